#include "ProcListForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "ListFile.h"

namespace proclist {

namespace {
const QString kListFilter = QStringLiteral("列表文件 (*.wblist);;所有文件 (*)");
}

TProcListForm::TProcListForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmProcList"));
  setWindowTitle(QStringLiteral("处理列表"));

  pnlButtons = new QWidget(this);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  buttonLayout_ = new QHBoxLayout(pnlButtons);
  buttonLayout_->setContentsMargins(0, 0, 0, 0);
  buttonLayout_->addStretch(1);

  model_ = new TProcListModel(this);
  lst1 = new QTableView(this);
  lst1->setObjectName(QStringLiteral("lst1"));
  lst1->setModel(model_);
  lst1->setSelectionBehavior(QAbstractItemView::SelectRows);
  lst1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lst1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lst1->setSortingEnabled(false);
  lst1->setWordWrap(false);
  lst1->setShowGrid(false);
  lst1->setAlternatingRowColors(true);
  // Fixed row heights keep scrolling through 100,000 rows free of per-row measuring.
  lst1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  lst1->verticalHeader()->setDefaultSectionSize(lst1->fontMetrics().height() + 6);
  lst1->verticalHeader()->hide();
  lst1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  lst1->horizontalHeader()->setStretchLastSection(true);
  columnFit_ = std::make_unique<TColumnFit>(lst1, model_);

  pnlProgress = new QWidget(this);
  pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
  auto* progressLayout = new QHBoxLayout(pnlProgress);
  progressLayout->setContentsMargins(0, 0, 0, 0);
  lblProgress = new QLabel(pnlProgress);
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  pbProgress = new QProgressBar(pnlProgress);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setTextVisible(false);
  progressLayout->addWidget(lblProgress);
  progressLayout->addWidget(pbProgress, 1);
  pnlProgress->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(pnlButtons);
  layout->addWidget(lst1, 1);
  layout->addWidget(pnlProgress);
  resize(620, 300);
}

void TProcListForm::ForEachRow(const common::TRowProc& proc) {
  if (!proc || model_->StoredRows() == 0) return;
  const int total = model_->StoredRows();
  // The last row walked is shown, and the progress goes away, also when a procedure throws.
  struct EndOfWalk {
    TProcListForm* form;
    ~EndOfWalk() {
      form->show_.RunNow();
      form->pnlProgress->hide();
    }
  } endOfWalk{this};
  sinceShown_.invalidate();  // the first row is shown at once
  // Rows may be deleted or added while the procedure lets events run, so the bound is checked
  // on every step and the procedure works on a copy of the row.
  for (int i = 0; i < model_->StoredRows(); ++i) {
    ShowWalk(i, std::max(total, model_->StoredRows()));
    std::uint8_t flag = 0;
    if (i == 0) flag |= rfFirstRow;
    if (i == model_->StoredRows() - 1) flag |= rfLastRow;
    const Json row = model_->Row(i);
    Json result = Json::object();
    proc(flag, row, result);
    if (i >= model_->StoredRows()) break;
    // When the list was edited while the procedure ran, the result belongs to a row no longer
    // here and is not written.
    if (model_->Row(i) == row) {
      model_->MergeIntoRow(i, result);
      columnFit_->Fit(result);
    }
    const auto quit = result.is_object() ? result.find("quit") : result.end();
    if (result.is_object() && quit != result.end() && quit->is_number() && quit->get<double>() == 1)
      break;
  }
}

void TProcListForm::ShowWalk(int row, int total) {
  shownRow_ = row;
  shownTotal_ = total;
  show_.Ask();
  // Nothing paints before the event loop turns; a procedure that runs no events still has its
  // walk shown this often (a bar that moves repaints the window at once).
  constexpr qint64 kShowEveryMs = 100;
  if (!sinceShown_.isValid() || sinceShown_.elapsed() >= kShowEveryMs) {
    show_.Cancel();
    ApplyWalkShown(true);
  }
}

void TProcListForm::ApplyWalkShown(bool paintNow) {
  sinceShown_.start();
  lblProgress->setText(QStringLiteral("第 %1 行，共 %2 行").arg(shownRow_ + 1).arg(shownTotal_));
  pnlProgress->show();
  if (options_ & loFollowWalk) {
    model_->Refresh();
    if (shownRow_ < model_->rowCount()) {  // or the rows went away
      const QModelIndex index = model_->index(shownRow_, 0);
      lst1->setCurrentIndex(index);
      lst1->scrollTo(index);
    }
  }
  // A bar that moves paints the window at once (last, so that all of the above is in it); at a
  // turn of the event loop it waits for the paint that comes anyway.
  if (!paintNow) pbProgress->setUpdatesEnabled(false);
  pbProgress->setRange(0, shownTotal_);
  pbProgress->setValue(shownRow_ + 1);
  if (!paintNow) pbProgress->setUpdatesEnabled(true);  // and marks the bar for that paint
}

void TProcListForm::SetFileTypes(const QStringList& lines) {
  QMap<QString, QString> types;
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf(u'=');
    const QString pattern = (eq < 0 ? line : line.left(eq)).trimmed();
    if (pattern.isEmpty()) continue;
    types.insert(pattern, eq < 0 ? QString() : line.mid(eq + 1).trimmed());
  }
  fileTypes_ = std::move(types);
}

void TProcListForm::SetColumns(const Json& columns) {
  model_->SetColumns(columns);
  columnFit_->Reset();
  for (int i = 0; i < model_->StoredRows(); ++i) columnFit_->Fit(model_->Row(i));
}

int TProcListForm::InsertRow(int index, const Json& row) {
  columnFit_->Fit(row);
  return model_->InsertRow(index, row);
}

void TProcListForm::ApplyDeferral() {
  const bool deferred = updateDepth_ > 0 || batchDepth_ > 0;
  if (deferred == model_->Deferred()) return;
  model_->SetDeferred(deferred);
  lst1->setUpdatesEnabled(!deferred);
}

void TProcListForm::BeginUpdate() {
  ++updateDepth_;
  ApplyDeferral();
}

void TProcListForm::EndUpdate() {
  // Also called without a BeginUpdate before it; then it only refreshes.
  if (updateDepth_ > 0) --updateDepth_;
  ApplyDeferral();
  if (!model_->Deferred()) {
    model_->Refresh();
    lst1->viewport()->update();
  }
}

void TProcListForm::BeginBatch() {
  // A batch does not give the event loop a turn, so the user sees a busy cursor meanwhile.
  if (batchDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  ApplyDeferral();
}

void TProcListForm::EndBatch() {
  if (batchDepth_ == 0) return;
  if (--batchDepth_ == 0) QApplication::restoreOverrideCursor();
  ApplyDeferral();
}

QPushButton* TProcListForm::AddButton(const QString& caption, const QString& hint,
                                      const common::TClickHandler& handler) {
  auto* button = new QPushButton(caption, pnlButtons);
  button->setObjectName(QStringLiteral("btn%1").arg(buttonLayout_->count()));
  button->setToolTip(hint);
  button->setEnabled(buttonStates_.value(caption, true));
  // Before the trailing stretch, so buttons keep the order they were added in.
  buttonLayout_->insertWidget(buttonLayout_->count() - 1, button);
  if (handler) connect(button, &QPushButton::clicked, this, [handler] { handler(); });
  return button;
}

void TProcListForm::SetButtonState(const QString& caption, bool enabled) {
  // Remembered, so a button added later with this caption starts in this state.
  buttonStates_[caption] = enabled;
  for (QPushButton* button : pnlButtons->findChildren<QPushButton*>())
    if (button->text() == caption) button->setEnabled(enabled);
}

int TProcListForm::RowCount() const {
  return model_->StoredRows();
}

int TProcListForm::FileCount() const {
  int count = 0;
  for (int i = 0; i < model_->StoredRows(); ++i)
    if (!CellText(model_->Row(i), "文件名").isEmpty()) ++count;
  return count;
}

Json TProcListForm::CurrentRow() const {
  const QModelIndex current = lst1->currentIndex();
  if (current.isValid() && lst1->selectionModel()->isRowSelected(current.row(), QModelIndex()))
    return model_->Row(current.row());
  const std::vector<int> selected = SelectedRows();
  if (selected.empty()) return Json();
  return model_->Row(selected.front());
}

std::vector<int> TProcListForm::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : lst1->selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TProcListForm::SelectRows(const std::vector<int>& rows) {
  model_->Refresh();
  QItemSelection selection;
  for (int row : rows)
    if (row >= 0 && row < model_->rowCount())
      selection.select(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
  lst1->selectionModel()->select(selection,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!rows.empty() && rows.front() >= 0 && rows.front() < model_->rowCount())
    lst1->selectionModel()->setCurrentIndex(model_->index(rows.front(), 0),
                                            QItemSelectionModel::NoUpdate);
}

void TProcListForm::DeleteSelectedRows() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  model_->RemoveRows(rows);
  // Keep a selection near the deleted rows so repeated deletes work from the keyboard.
  const int next = std::min(rows.front(), model_->StoredRows() - 1);
  if (next >= 0) SelectRows({next});
}

void TProcListForm::Move(int step) {
  std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  std::set<int> selected(rows.begin(), rows.end());
  if (step > 0) std::reverse(rows.begin(), rows.end());
  std::vector<int> moved;
  for (int row : rows) {
    const int target = row + step;
    // A selected row at the edge, or pressed against another selected row that could not move,
    // stays where it is.
    if (target < 0 || target >= model_->StoredRows() || selected.count(target)) {
      moved.push_back(row);
      continue;
    }
    model_->SwapRows(row, target);
    selected.erase(row);
    selected.insert(target);
    moved.push_back(target);
  }
  std::sort(moved.begin(), moved.end());
  SelectRows(moved);
  lst1->scrollTo(model_->index(step < 0 ? moved.front() : moved.back(), 0));
}

void TProcListForm::MoveUp() {
  Move(-1);
}
void TProcListForm::MoveDown() {
  Move(1);
}

void TProcListForm::ImportList() {
  QFileDialog dialog(this, QStringLiteral("导入"), lastFolder_, kListFilter);
  dialog.setObjectName(QStringLiteral("dlgImport"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  lastFolder_ = QFileInfo(path).absolutePath();
  QString error;
  std::optional<std::vector<Json>> rows = LoadListFile(path, error);
  if (!rows) {
    QMessageBox::warning(this, QStringLiteral("导入"),
                         QStringLiteral("无法导入列表文件 %1：%2").arg(path, error));
    return;
  }
  model_->ReplaceAll(std::move(*rows));
  for (int i = 0; i < model_->StoredRows(); ++i) columnFit_->Fit(model_->Row(i));
}

void TProcListForm::ExportList() {
  QFileDialog dialog(this, QStringLiteral("导出"), lastFolder_, kListFilter);
  dialog.setObjectName(QStringLiteral("dlgExport"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("wblist"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  lastFolder_ = QFileInfo(path).absolutePath();
  QString error;
  if (!SaveListFile(path, Rows(), error))
    QMessageBox::warning(this, QStringLiteral("导出"),
                         QStringLiteral("无法导出列表文件 %1：%2").arg(path, error));
}

void TProcListForm::ClearList() {
  model_->Clear();
}

void TProcListForm::SetListOption(int option) {
  options_ = option;
}

std::vector<Json> TProcListForm::Rows() const {
  std::vector<Json> rows;
  rows.reserve(static_cast<size_t>(model_->StoredRows()));
  for (int i = 0; i < model_->StoredRows(); ++i) rows.push_back(model_->Row(i));
  return rows;
}

}  // namespace proclist

/*
 * Shows a list of rules next to one inspector widget per rule, with a hint memo below. The buttons
 * change the rule model, and SyncView then brings the widgets in line: it deletes inspectors whose
 * rule has left the list and raises the one for the model's shown rule. Inspectors are made on
 * demand by InspOf and kept in insps_ under the address of their rule. What happens inside an
 * inspector goes back out through the model's events, which are looked up at the moment of the
 * call, so the owner can set them after construction.
 */
#include "ListBoxInspFrame.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

#include "rules/RuleFile.h"

namespace {

// The frame's image list: 0 strike-through "S", 1 shadowed "S".
QIcon Glyph(bool shadow) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  QFont f;
  f.setPixelSize(13);
  f.setBold(true);
  f.setStrikeOut(!shadow);
  p.setFont(f);
  if (shadow) {
    // The grey letter goes down first, 2 pixels right and 1 down, so the black one drawn next
    // covers it and leaves a rim that reads as a shadow.
    p.setPen(Qt::gray);
    p.drawText(QRect(2, 1, 15, 15), Qt::AlignCenter, QStringLiteral("S"));
  }
  p.setPen(Qt::black);
  p.drawText(QRect(0, 0, 15, 15), Qt::AlignCenter, QStringLiteral("S"));
  return QIcon(pixmap);
}

const char* kRuleFileFilter = "规则文件 (*.xml);;所有文件 (*)";

}  // namespace

TListBoxInspFrame::TListBoxInspFrame(QWidget* parent) : TListBoxFrame(parent) {
  setObjectName(QStringLiteral("lbInspFm1"));
  FontSizeList = rules::FontSizeList();
  il1 = {Glyph(false), Glyph(true)};

  // pnl1 docks left at 221 pixels; the inspectors fill the rest above the hint memo.
  auto* outer = static_cast<QVBoxLayout*>(layout());
  // The cast relies on the base constructor having installed a QVBoxLayout. pnl1 is taken out of
  // it first, so that it can be placed again in the new row.
  outer->removeWidget(pnl1);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  outer->addLayout(row);
  pnl1->setFixedWidth(221);
  row->addWidget(pnl1);

  nxspltr1 = new QSplitter(Qt::Vertical, this);
  nxspltr1->setObjectName(QStringLiteral("nxspltr1"));
  nxspltr1->setHandleWidth(3);
  nxspltr1->setChildrenCollapsible(false);
  nxspltr1->setStyleSheet(QStringLiteral("QSplitter::handle { background: #6b9bd1; }"));
  row->addWidget(nxspltr1, 1);

  pnl2 = new QWidget(nxspltr1);
  pnl2->setObjectName(QStringLiteral("pnl2"));
  stack_ = new QStackedLayout(pnl2);
  stack_->setContentsMargins(0, 0, 0, 0);
  blank_ = new QWidget(pnl2);
  stack_->addWidget(blank_);

  pnl3 = new QWidget(nxspltr1);
  pnl3->setObjectName(QStringLiteral("pnl3"));
  auto* memoLayout = new QVBoxLayout(pnl3);
  memoLayout->setContentsMargins(0, 0, 0, 0);
  mmo1 = new QPlainTextEdit(pnl3);
  mmo1->setObjectName(QStringLiteral("mmo1"));
  mmo1->setReadOnly(true);
  memoLayout->addWidget(mmo1);
  pnl3->setMinimumHeight(30);
  // This order fixes the splitter indexes: 0 is the inspectors, 1 the memo. The stretch factors
  // below and FitHintMemo count on it.
  nxspltr1->addWidget(pnl2);
  nxspltr1->addWidget(pnl3);
  // Extra height goes to the inspectors, while the memo keeps the height it has.
  nxspltr1->setStretchFactor(0, 1);
  nxspltr1->setStretchFactor(1, 0);
  nxspltr1->setSizes({240, 30});
  connect(mmo1, &QPlainTextEdit::textChanged, this, [this] { FitHintMemo(); });

  ChooseImportFile = [this] {
    QFileDialog* dialog = OpenDialog();
    // The Word form borrows this same dialog for pictures, so filter and title are set again
    // before each use.
    dialog->setNameFilter(QString::fromUtf8(kRuleFileFilter));
    dialog->setWindowTitle(QStringLiteral("导入"));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
    return dialog->selectedFiles().first();
  };
  ChooseExportFile = [this] {
    QFileDialog* dialog = SaveDialog();
    dialog->setNameFilter(QString::fromUtf8(kRuleFileFilter));
    // A name typed without an extension gets one: "rules" is saved as "rules.xml".
    dialog->setDefaultSuffix(QStringLiteral("xml"));
    dialog->setWindowTitle(QStringLiteral("导出"));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
    return dialog->selectedFiles().first();
  };
}

QFileDialog* TListBoxInspFrame::OpenDialog() {
  if (!dlgOpen1_) {
    dlgOpen1_ = new QFileDialog(this);
    dlgOpen1_->setObjectName(QStringLiteral("dlgOpen1"));
    dlgOpen1_->setFileMode(QFileDialog::ExistingFile);  // the file must exist
    dlgOpen1_->setAcceptMode(QFileDialog::AcceptOpen);
  }
  return dlgOpen1_;
}

QFileDialog* TListBoxInspFrame::SaveDialog() {
  if (!dlgSave1_) {
    dlgSave1_ = new QFileDialog(this);
    dlgSave1_->setObjectName(QStringLiteral("dlgSave1"));
    dlgSave1_->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave1_->setFileMode(QFileDialog::AnyFile);
  }
  return dlgSave1_;
}

// model_ lives in the base class and is destroyed after this class's own members, so its change
// callback is cut before they go.
TListBoxInspFrame::~TListBoxInspFrame() {
  model_.OnChanged = nullptr;
}

QSize TListBoxInspFrame::WholeRuleSize() const {
  // An invalid size means "not measured yet". As long as OnInitNxInspect is unset that is also the
  // result, and nothing is cached, so a later call can still measure.
  if (wholeRuleSize_.isValid() || !model_.OnInitNxInspect) return wholeRuleSize_;
  // A rule built as "+" builds it, measured in a widget never shown.
  auto rule = std::make_shared<rules::TInspModel>();
  model_.OnInitNxInspect(*rule);
  TInsp probe(rule, nullptr, il1);
  probe.setFont(font());
  // Polishing applies the style before the size is taken, which otherwise happens when a widget is
  // first shown.
  probe.ensurePolished();
  wholeRuleSize_ = probe.sizeHint();
  return wholeRuleSize_;
}

QSize TListBoxInspFrame::sizeHint() const {
  QSize hint = TListBoxFrame::sizeHint();
  // An unmeasured rule gives a size of -1 by -1, and expandedTo then simply yields the hint of
  // pnl2.
  const QSize rule = WholeRuleSize().expandedTo(pnl2->sizeHint());
  const int memo = std::max(pnl3->minimumHeight(), pnl3->height());
  // A rule 400 pixels high with the splitter handle of 3 and a memo of 30 asks for 433.
  hint.setHeight(std::max(hint.height(), rule.height() + nxspltr1->handleWidth() + memo));
  hint.setWidth(std::max(hint.width(), pnl1->width() + rule.width()));
  return hint;
}

void TListBoxInspFrame::resizeEvent(QResizeEvent* event) {
  TListBoxFrame::resizeEvent(event);
  // A new width wraps the hint differently, so the height it needs is worked out again.
  FitHintMemo();
}

void TListBoxInspFrame::FitHintMemo() {
  QTextDocument* doc = mmo1->document();
  if (doc->isEmpty() || mmo1->viewport()->width() <= 0) return;
  // The lines as the memo itself wraps them at its width; a line only partly in sight counts as
  // cut, so a pixel of slack.
  qreal lines = 0;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
    lines += doc->documentLayout()->blockBoundingRect(block).height();
  const int needed = qCeil(lines + 2 * doc->documentMargin()) + 2 * mmo1->frameWidth() + 1;
  const QList<int> sizes = nxspltr1->sizes();
  // The memo grows here but never shrinks, so the splitter does not jump between short and long
  // hints, and a height the user has dragged larger stays.
  if (sizes.size() != 2 || sizes[1] >= needed) return;
  const int total = sizes[0] + sizes[1];
  // The memo takes its height from the inspectors: with sizes 240 and 30 and 45 needed, the result
  // is 225 and 45. The floor of 0 covers a hint taller than both panes together.
  nxspltr1->setSizes({std::max(0, total - needed), needed});
}

// Returns the same widget on each call for a listed rule, and nullptr for a null rule. The widget
// is a child of pnl2 until SyncView deletes it.
TInsp* TListBoxInspFrame::InspOf(const std::shared_ptr<rules::TInspModel>& rule) {
  if (!rule) return nullptr;
  auto it = insps_.find(rule.get());
  if (it != insps_.end()) return it->second;
  auto* insp = new TInsp(rule, pnl2, il1);
  insp->setObjectName(QStringLiteral("Insp"));
  insp->OnEdit = [this](rules::TInspModel& sender, rules::TInspItem& item, const QString& value,
                        bool& accept) {
    if (model_.OnInspEdit) model_.OnInspEdit(sender, item, value, accept);
  };
  insp->OnSelItem = [this](rules::TInspModel& sender, rules::TInspItem* item) {
    if (model_.OnInspSelItem) model_.OnInspSelItem(sender, item);
  };
  insp->OnButtonClick = [this, insp](rules::TInspItem& item) {
    if (OnInspButtonClick) OnInspButtonClick(*insp, item);
  };
  QPalette palette = insp->palette();
  palette.setColor(QPalette::AlternateBase, palette.color(QPalette::Highlight).lighter(190));
  insp->setPalette(palette);
  // blank_ was added first and stays current, so adding an inspector does not yet show it;
  // SyncView makes the switch.
  stack_->addWidget(insp);
  insps_[rule.get()] = insp;
  return insp;
}

// Unlike InspOf this never makes a widget, so it also gives nullptr when the shown rule has no
// inspector yet.
TInsp* TListBoxInspFrame::Insp() const {
  auto rule = model_.Insp();
  if (!rule) return nullptr;
  auto it = insps_.find(rule.get());
  return it == insps_.end() ? nullptr : it->second;
}

void TListBoxInspFrame::SyncView() {
  TListBoxFrame::SyncView();
  // Inspectors of rules no longer listed go with them.
  std::set<const rules::TInspModel*> listed;
  for (int i = 0; i < model_.Count(); ++i) listed.insert(model_.Entry(i).Rule.get());
  for (auto it = insps_.begin(); it != insps_.end();) {
    if (!listed.count(it->first)) {
      // The widget leaves the stack before it is deleted, and erase hands back the next entry, so
      // the loop must not advance again in this branch.
      stack_->removeWidget(it->second);
      delete it->second;
      it = insps_.erase(it);
    } else {
      ++it;
    }
  }
  // InspOf makes a missing inspector here, so after a sync the shown rule has one.
  if (TInsp* shown = InspOf(model_.Insp()))
    stack_->setCurrentWidget(shown);
  else
    stack_->setCurrentWidget(blank_);
}

TInsp* TListBoxInspFrame::AddRule() {
  std::shared_ptr<rules::TInspModel> rule;
  Batch([&] { rule = model_.AddRule(); });
  return InspOf(rule);
}

void TListBoxInspFrame::CopyRule() {
  Batch([&] { model_.CopyRule(); });
  // By now Insp() is the inspector of the copy; reloading makes its editors show the values the
  // rule holds.
  if (TInsp* shown = Insp()) shown->Reload();
}

void TListBoxInspFrame::ShowSelectedRule() {
  model_.ShowSelectedRule();
}

void TListBoxInspFrame::ClearRules() {
  model_.ClearRules();
}

bool TListBoxInspFrame::ImportRules(const QString& text) {
  bool ok = false;
  // Batch takes a callback without a result, so the outcome is carried out through ok. However
  // many rules are read, the view is refreshed once.
  Batch([&] { ok = model_.ImportRules(text); });
  return ok;
}

QString TListBoxInspFrame::ExportRules() const {
  return model_.ExportRules();
}

bool TListBoxInspFrame::ImportRuleFile(const QString& path, QString* error) {
  QString text;
  // A failed read leaves its message to ReadRuleFile; text that was read but is not a rule list
  // gets its message below.
  if (!rules::ReadRuleFile(path, &text, error)) return false;
  if (!ImportRules(text)) {
    if (error) *error = QStringLiteral("不是有效的规则文件");
    return false;
  }
  return true;
}

bool TListBoxInspFrame::ExportRuleFile(const QString& path, QString* error) {
  return rules::WriteRuleFile(path, rules::WrapRules(ExportRules()), error);
}

void TListBoxInspFrame::rztbtn1Click() {
  AddRule();
}

void TListBoxInspFrame::rztbtn2Click() {
  Batch([&] { model_.DeleteSelected(); });
  // Cleared after the batch, because a selection made during the refresh may have put a hint into
  // the memo.
  mmo1->clear();
}

void TListBoxInspFrame::rztbtn5Click() {
  CopyRule();
}

void TListBoxInspFrame::rztbtn6Click() {
  TListBoxFrame::rztbtn6Click();
}

void TListBoxInspFrame::rztbtn7Click() {
  // A chooser that is not set counts as cancelled, as does an empty path.
  const QString path = ChooseImportFile ? ChooseImportFile() : QString();
  if (path.isEmpty()) return;
  QString error;
  // Both values go into one arg call, so a "%2" within a file name is not taken for the second
  // placeholder.
  if (!ImportRuleFile(path, &error) && Warn)
    Warn(this, QStringLiteral("导入失败: %1\n%2").arg(QFileInfo(path).fileName(), error),
         QStringLiteral("警告"));
}

void TListBoxInspFrame::rztbtn8Click() {
  const QString path = ChooseExportFile ? ChooseExportFile() : QString();
  if (path.isEmpty()) return;
  QString error;
  if (!ExportRuleFile(path, &error) && Warn)
    Warn(this, QStringLiteral("导出失败: %1\n%2").arg(QFileInfo(path).fileName(), error),
         QStringLiteral("警告"));
}

void TListBoxInspFrame::lst1Click() {
  ShowSelectedRule();
}

/*
 * Shows the journal in a read-only text box with a filter field and buttons to clear the filter,
 * clear the journal, copy and save. Filter text and clearing go to the log service, while the text
 * box is refreshed through render_, which runs the onRender callback. Methods that read the text
 * box call RenderPending first, so that they do not miss a refresh still waiting. JournalForm
 * creates the one window on first use and hands out the same one afterwards.
 */
#include "JournalForm.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QVBoxLayout>

#include <common/Align.h>
#include <common/BatchReportIntf.h>
#include <common/CommonIntf.h>

namespace journal {
namespace {

// Serves both as the filter shown in the dialog and as the key compared with the chosen filter, so
// both uses must share this one text.
constexpr const char* kReportFilter = "批处理报告 (*.jsonl)";

// A QPointer becomes null by itself when the window is destroyed, so no dangling pointer is handed
// out.
QPointer<TJournalForm> g_form;
bool g_formMade = false;  // the window is made once; after the main window freed it, none

// Looked up anew on each use and not kept; the callers test the result and do nothing without a
// service.
common::ILogServPtr Service() {
  auto journal = keystone::TryGet<common::IJournal>();
  return keystone::Supports<common::ILogServ>(journal);
}

QPushButton* ToolButton(const QString& caption, const char* name, int width, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setMinimumWidth(width);
  // Otherwise Enter could press one of these buttons when the form sits inside a dialog.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TJournalForm::TJournalForm(QWidget* owner)
    : QWidget(owner), render_(this, [this] {
        // Tested when the refresh runs, not at construction, so onRender may be assigned later.
        if (onRender) onRender();
      }) {
  setObjectName(QStringLiteral("JournalForm"));
  setWindowTitle(QStringLiteral("输出信息"));
  resize(550, 257);

  pnl1 = new QWidget(this);
  pnl1->setObjectName(QStringLiteral("pnl1"));
  pnl1->setFixedHeight(25);
  edt1 = new QLineEdit(pnl1);
  edt1->setObjectName(QStringLiteral("edt1"));
  btn1 = ToolButton(QStringLiteral("删过滤"), "btn1", 44, pnl1);
  btn2 = ToolButton(QStringLiteral("清空"), "btn2", 38, pnl1);
  btn3 = ToolButton(QStringLiteral("复制"), "btn3", 38, pnl1);
  btn4 = ToolButton(QStringLiteral("保存"), "btn4", 38, pnl1);
  auto* row = new QHBoxLayout(pnl1);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(edt1, 1);
  for (QPushButton* b : {btn1, btn2, btn3, btn4}) {
    b->setFixedHeight(25);
    row->addWidget(b);
  }

  mmo1 = new QPlainTextEdit(this);
  mmo1->setObjectName(QStringLiteral("mmo1"));
  mmo1->setReadOnly(true);
  mmo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The user cannot edit the text, so an undo history would only use memory.
  mmo1->setUndoRedoEnabled(false);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(pnl1);
  col->addWidget(mmo1, 1);

  connect(btn1, &QPushButton::clicked, this, &TJournalForm::btn1Click);
  connect(btn2, &QPushButton::clicked, this, &TJournalForm::btn2Click);
  connect(btn3, &QPushButton::clicked, this, &TJournalForm::btn3Click);
  connect(btn4, &QPushButton::clicked, this, &TJournalForm::btn4Click);
  // textChanged is also emitted when code changes the text, so clearing the field is enough to
  // reset the filter in the service.
  connect(edt1, &QLineEdit::textChanged, this, &TJournalForm::edt1Change);
  // Key presses go to the line edit itself; the form sees them first only through this filter.
  edt1->installEventFilter(this);
  common::SetAlign(this, common::TAlign::alBottom);
}

bool TJournalForm::eventFilter(QObject* obj, QEvent* ev) {
  // edt1KeyDown: Escape clears the filter.
  if (obj == edt1 && ev->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Escape) {
    edt1->clear();
    // True consumes the key, so Escape does not travel on to the line edit.
    return true;
  }
  return QWidget::eventFilter(obj, ev);
}

void TJournalForm::btn1Click() {
  edt1->clear();
}

void TJournalForm::edt1Change() {
  if (auto serv = Service()) serv->SetFilter(edt1->text());
}

void TJournalForm::btn2Click() {
  // Only the service is told; the text box is not touched here.
  if (auto serv = Service()) serv->Clear();
}

void TJournalForm::btn3Click() {
  // Without this, lines whose refresh is still waiting would be missing from the copy.
  RenderPending();
  QApplication::clipboard()->setText(mmo1->toPlainText());
}

void TJournalForm::ScheduleRender() {
  render_.Ask();
}

void TJournalForm::CancelRender() {
  render_.Cancel();
}

void TJournalForm::RenderPending() {
  render_.RunNow();
}

QStringList TJournalForm::VisibleLines() {
  RenderPending();
  QStringList lines;
  // An empty QTextDocument still holds one block, so without this test an empty journal would give
  // one empty line.
  if (mmo1->document()->isEmpty()) return lines;
  for (QTextBlock b = mmo1->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

// Made on first use and then reused, so the dialog keeps its state between saves. The form is its
// parent and frees it.
QFileDialog* TJournalForm::SaveDialog() {
  if (dlgSave1_) return dlgSave1_;
  dlgSave1_ = new QFileDialog(this);
  dlgSave1_->setObjectName(QStringLiteral("dlgSave1"));
  dlgSave1_->setAcceptMode(QFileDialog::AcceptSave);
  dlgSave1_->setFileMode(QFileDialog::AnyFile);
  dlgSave1_->setDefaultSuffix(QStringLiteral("log"));
  // The visible lines, or the record of the last batch as JSON Lines.
  dlgSave1_->setNameFilters({QStringLiteral("*.log"), QString::fromUtf8(kReportFilter)});
  // Keeps the suffix in step with the filter: "run" typed under the report filter is saved as
  // run.jsonl, under the other one as run.log.
  connect(dlgSave1_, &QFileDialog::filterSelected, this, [this](const QString& filter) {
    dlgSave1_->setDefaultSuffix(filter == QString::fromUtf8(kReportFilter) ? QStringLiteral("jsonl")
                                                                           : QStringLiteral("log"));
  });
  dlgSave1_->setSizeGripEnabled(true);
  dlgSave1_->setOption(QFileDialog::DontUseNativeDialog, true);
  return dlgSave1_;
}

// The file name can choose the format too: a name ending in .jsonl, in whatever case, gets the
// batch report even under the *.log filter.
void TJournalForm::btn4Click() {
  QFileDialog* dialog = SaveDialog();
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  const QString path = dialog->selectedFiles().constFirst();
  QByteArray data;
  if (dialog->selectedNameFilter() == QString::fromUtf8(kReportFilter) ||
      path.endsWith(QStringLiteral(".jsonl"), Qt::CaseInsensitive)) {
    // One JSON object a line, "\n" as JSON Lines has it; nothing when no batch has run.
    if (auto report = keystone::TryGet<common::IBatchReport>())
      for (const QString& line : report->ReportLines()) data += line.toUtf8() + '\n';
  } else {
    for (const QString& line : VisibleLines()) data += line.toUtf8() + "\r\n";
  }
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed save
  // leaves an existing file as it was.
  QSaveFile file(path);
  // The order matters: commit is reached only after the file was opened and every byte accepted.
  const bool ok =
      file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
  if (ok)
    QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("保存成功"));
  else
    QMessageBox::critical(this, QStringLiteral("错误"), QStringLiteral("保存失败"));
}

// Returns null once the window has been destroyed, since it is not made a second time; callers
// must be ready for that.
TJournalForm* JournalForm() {
  if (!g_form && !g_formMade) {
    // Set before the constructor runs, so a call arriving during construction cannot create a
    // second window.
    g_formMade = true;
    QWidget* owner = nullptr;
    if (auto main = keystone::TryGet<common::IMainForm>()) owner = main->GetForm();
    g_form = new TJournalForm(owner);
    // Owned by the main window but not shown until a container takes it.
    g_form->hide();
  }
  return g_form;
}

}  // namespace journal

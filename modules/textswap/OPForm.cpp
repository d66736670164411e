/*
 * Shows the operations of one document kind and routes commands to them. Each list item carries a
 * pointer to its form, and the first selected item decides which form is shown and which one gets
 * messages. A message sent to a text-replacement form passes through this window's event filter
 * first, and that is where StartOperate is called. StartOperate walks the whole processing list,
 * while ExecuteFile handles one row and leaves the walking to its caller.
 */
#include "OPForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <common/Align.h>
#include <common/CommonIntf.h>

#include "BatchSupport.h"
#include "ExtractBetween.h"
#include "RuleStore.h"

namespace textswap {
namespace {

// lst1 keeps each operation's form in its item.
constexpr int kFormRole = Qt::UserRole + 1;

// The pointer is stored as QWidget* in FormCreate and must be read back as that same type. A null
// item gives nullptr.
QWidget* FormOf(const QListWidgetItem* item) {
  return item ? item->data(kFormRole).value<QWidget*>() : nullptr;
}

// The ledger is looked up for each line, so a line logged while none is registered is dropped.
void ForwardToLedger(const QString& fmt, const QVariantList& args) {
  if (auto ledger = keystone::TryGet<common::ILedger>()) ledger->LogFmt(fmt, args, nullptr, 2);
}

}  // namespace

TOPForm::TOPForm(rules::TRuleKind kind, const QString& caption, QWidget* owner)
    : QWidget(owner), kind_(kind) {
  setWindowTitle(caption);
  resize(457, 217);

  pnl2 = new QWidget(this);
  pnl2->setObjectName(QStringLiteral("pnl2"));
  pnl2->setFixedWidth(101);
  lst1 = new QListWidget(pnl2);
  lst1->setObjectName(QStringLiteral("lst1"));
  lst1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  btn1 = new QPushButton(QStringLiteral("执行操作"), pnl2);
  btn1->setObjectName(QStringLiteral("btn1"));
  btn1->setVisible(false);
  auto* left = new QVBoxLayout(pnl2);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  left->addWidget(lst1, 1);
  left->addWidget(btn1);

  pnl1 = new QWidget(this);
  pnl1->setObjectName(QStringLiteral("pnl1"));
  auto* right = new QVBoxLayout(pnl1);
  right->setContentsMargins(0, 0, 0, 0);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(pnl2);
  // Stretch 1 gives pnl1 what the fixed column leaves: at width 457, 457 - 101 - 2 = 354 pixels.
  row->addWidget(pnl1, 1);

  connect(lst1, &QListWidget::itemClicked, this, [this] { lst1Click(); });
  connect(btn1, &QPushButton::clicked, this, &TOPForm::btn1Click);
}

TOPForm::~TOPForm() = default;

void TOPForm::FormCreate(TTextRepForm* textRep) {
  textRep->LogSink = &ForwardToLedger;
  // The filter must be in place before any message is sent, since btn1Click reaches StartOperate
  // only through it.
  textRep->installEventFilter(this);
  auto* item = new QListWidgetItem(textRep->windowTitle(), lst1);
  item->setData(kFormRole, QVariant::fromValue<QWidget*>(textRep));
  textRep->setParent(pnl1);
  textRep->hide();
  lst1->setCurrentRow(0);
  item->setSelected(true);
  // Selecting an item from code does not emit itemClicked, so the handler is called directly.
  lst1Click();
}

TTextRepForm* TOPForm::TextRepForm() const {
  for (int i = 0; i < lst1->count(); ++i)
    if (auto* form = qobject_cast<TTextRepForm*>(FormOf(lst1->item(i)))) return form;
  return nullptr;
}

QWidget* TOPForm::SelectedOperation() const {
  for (int i = 0; i < lst1->count(); ++i)
    if (lst1->item(i)->isSelected()) return FormOf(lst1->item(i));
  return nullptr;
}

void TOPForm::lst1Click() {
  QWidget* form = SelectedOperation();
  if (!form) return;
  if (form->parentWidget() != pnl1) form->setParent(pnl1);
  // Clicking an item again finds its form already in the layout, and the check keeps it from being
  // added twice.
  if (pnl1->layout()->indexOf(form) < 0) pnl1->layout()->addWidget(form);
  form->move(0, 0);
  form->setVisible(true);
  form->raise();
}

void TOPForm::btn1Click() {
  if (QWidget* form = SelectedOperation()) {
    // sendEvent returns only after delivery, so an event on the stack will do. The parameter must
    // be 1, or eventFilter swallows the message without starting anything.
    TOperateEvent ev(kMsgStartOperate, 1);
    QCoreApplication::sendEvent(form, &ev);
  }
}

bool TOPForm::event(QEvent* ev) {
  if (ev->type() == TOperateEvent::TypeOf(kMsgShowOperate)) {
    // Excel's operation form does not pass the message on.
    if (kind_ != rules::TRuleKind::Excel) {
      if (QWidget* form = SelectedOperation()) {
        TOperateEvent forward(kMsgShowOperate, 0);
        QCoreApplication::sendEvent(form, &forward);
      }
    }
    return true;
  }
  return QWidget::event(ev);
}

bool TOPForm::eventFilter(QObject* obj, QEvent* ev) {
  auto* form = qobject_cast<TTextRepForm*>(obj);
  if (!form) return QWidget::eventFilter(obj, ev);
  if (ev->type() == TOperateEvent::TypeOf(kMsgStartOperate)) {
    // The cast relies on this event type being used for TOperateEvent alone.
    if (static_cast<TOperateEvent*>(ev)->WParam() == 1) StartOperate(form);
    return true;
  }
  if (ev->type() == TOperateEvent::TypeOf(kMsgShowOperate)) {
    // An Excel form matches neither branch: the message is consumed and nothing is shown.
    if (form->Kind() == rules::TRuleKind::Word) {
      form->setVisible(true);
    } else if (form->Kind() == rules::TRuleKind::PPT) {
      form->setVisible(true);
      form->lbInspFm1->setVisible(true);
    }
    return true;
  }
  return QWidget::eventFilter(obj, ev);
}

// Adds up the counts found in the forms' status texts. Counts of 3 and 4 take sum from -1 to 3,
// then to 7, and the row shows 替换7次. Starting at -1 keeps "no count at all" apart from a true
// total of 0.
void TOPForm::ExecuteFile(std::uint8_t flag, const run::Json& row, run::Json& result,
                          const run::Json* saveOptions) {
  result = nullptr;
  long long sum = -1;  // no count seen yet
  run::Json last;
  bool lastIsTextRep = false;
  for (int i = 0; i < lst1->count(); ++i) {
    auto* form = qobject_cast<TTextRepForm*>(FormOf(lst1->item(i)));
    lastIsTextRep = form && form->Kind() == kind_;
    if (!lastIsTextRep) continue;
    last = run::Json::object();
    form->ProcessFile(flag, &row, last, saveOptions);
    const auto status = last.find("状态");
    if (status == last.end() || !status->is_string()) continue;
    const QString part = ExtractBetween(QString::fromStdString(status->get<std::string>()),
                                        QStringLiteral("替换"), QStringLiteral("次"));
    if (part.isEmpty()) continue;
    bool ok = false;
    long long count = part.toLongLong(&ok);
    // Text that is no number counts as 0 but still ends the "no count" state, so the row then
    // reports a total.
    if (!ok) count = 0;
    sum = sum == -1 ? count : sum + count;
  }
  if (sum == -1) {
    // With no count, the last form's own result is passed on, such as a status without a number.
    // It stays null when the last list item is not a form of this kind.
    if (lastIsTextRep) result = std::move(last);
  } else {
    result = run::Json::object();
    result["状态"] = QStringLiteral("替换%1次").arg(sum).toStdString();
  }
  // The size is added after the forms have run, because saving may have changed the file.
  const auto name = row.find("文件名");
  if (name != row.end() && name->is_string())
    AddFileSize(QString::fromStdString(name->get<std::string>()), result);
}

TWordOPForm::TWordOPForm(QWidget* owner)
    : TOPForm(rules::TRuleKind::Word, QStringLiteral("WORD操作"), owner) {
  setObjectName(QStringLiteral("WordOPForm"));
  // The form starts as a child of this window and FormCreate moves it under pnl1, so Qt's parent
  // chain still deletes it with the window.
  FormCreate(new TWordTextRepForm(this));
}

TExcelOPForm::TExcelOPForm(QWidget* owner)
    : TOPForm(rules::TRuleKind::Excel, QStringLiteral("EXCEL操作"), owner) {
  setObjectName(QStringLiteral("ExcelOPForm"));
  FormCreate(new TExcelTextRepForm(this));
}

TPPTOPForm::TPPTOPForm(QWidget* owner)
    : TOPForm(rules::TRuleKind::PPT, QStringLiteral("PPT操作"), owner) {
  setObjectName(QStringLiteral("PPTOPForm"));
  FormCreate(new TPPTTextRepForm(this));
}

void StartOperate(TTextRepForm* form) {
  auto list = keystone::TryGet<common::IProcessingList>();
  if (!list || list->FileCount() == 0) {
    ShowMessage(QStringLiteral("请增加文件到列表中！"));
    return;
  }
  if (form->lbInspFm1->Rules().empty()) {
    ShowMessage(QStringLiteral("请增加替换项！"));
    return;
  }
  // A separate first pass clears all rows, so results of an earlier run do not stand beside new
  // ones while files are processed.
  list->ForEachRow([](std::uint8_t, const common::Json& row, common::Json& result) {
    result = common::Json::object();
    if (!row.is_null()) result["状态"] = "";
  });
  const rules::TRuleKind kind = form->Kind();
  list->ForEachRow([form, kind](std::uint8_t flag, const common::Json& row, common::Json& result) {
    result = common::Json::object();
    if (!row.is_object()) return;
    const auto name = row.find("文件名");
    const QString path = name != row.end() && name->is_string()
                             ? QString::fromStdString(name->get<std::string>())
                             : QString();
    // Rows of another kind are left with an empty object, which also drops the blank status set by
    // the first pass.
    if (KindOfPath(path) != kind) return;
    if (FileExists(path)) {
      form->ProcessFile(flag, &row, result, nullptr);
      AddFileSize(path, result);
    } else {
      result["状态"] = "未找到";
    }
  });
  SaveRuleLists();
  ShowMessage(QStringLiteral("处理完成!"));
}

}  // namespace textswap

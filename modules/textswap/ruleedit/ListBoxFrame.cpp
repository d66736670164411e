/*
 * Shows a rule list model as a list box with a bar of buttons below it. When the model reports a
 * change, SyncView copies captions, selection and focus into the list; in the other direction,
 * TakeSelection copies what the user selected into the model. Two guards keep these directions
 * from triggering each other: syncing_ mutes the handlers of the list's signals while the view is
 * written, and batch_ above zero holds SyncView back while the model is written.
 */
#include "ListBoxFrame.h"

#include <QMessageBox>
#include <QVBoxLayout>

TListBoxFrame::TListBoxFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ListBoxFrame"));
  // Any answer but Yes, closing the box included, counts as no.
  AskYesNo = [](QWidget* owner, const QString& text, const QString& title) {
    return QMessageBox::warning(owner, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  Warn = [](QWidget* owner, const QString& text, const QString& title) {
    QMessageBox::warning(owner, title, text);
  };

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pnl1 = new QWidget(this);
  pnl1->setObjectName(QStringLiteral("pnl1"));
  outer->addWidget(pnl1);
  auto* layout = new QVBoxLayout(pnl1);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  lst1 = new QListWidget(pnl1);
  lst1->setObjectName(QStringLiteral("lst1"));
  lst1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(lst1, 1);
  rztlbr1 = new QToolBar(pnl1);
  rztlbr1->setObjectName(QStringLiteral("rztlbr1"));
  rztlbr1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  rztlbr1->setIconSize(QSize(16, 16));
  rztlbr1->setMovable(false);
  rztlbr1->setContentsMargins(0, 0, 0, 0);
  rztlbr1->layout()->setSpacing(0);
  // All eight buttons fit the 221 pixels of the panel; none goes into an overflow menu.
  rztlbr1->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; }"));
  layout->addWidget(rztlbr1);

  rztbtn1 = AddButton("rztbtn1", QStringLiteral("+"), QStringLiteral("增加"));
  rztbtn2 = AddButton("rztbtn2", QStringLiteral("-"), QStringLiteral("删除"));
  rztbtn3 = AddButton("rztbtn3", QStringLiteral("^"), QStringLiteral("上移"));
  rztbtn4 = AddButton("rztbtn4", QStringLiteral("v"), QStringLiteral("下移"));
  rztbtn5 = AddButton("rztbtn5", QStringLiteral("复"), QStringLiteral("复制"));
  rztbtn7 = AddButton("rztbtn7", QStringLiteral("入"), QStringLiteral("导入"));
  rztbtn8 = AddButton("rztbtn8", QStringLiteral("出"), QStringLiteral("导出"));
  // Added last to stand at the right end; the toolbar goes by the order of adding, not by the
  // number.
  rztbtn6 = AddButton("rztbtn6", QStringLiteral("清"), QStringLiteral("清空"));
  connect(rztbtn1, &QToolButton::clicked, this, [this] { rztbtn1Click(); });
  connect(rztbtn2, &QToolButton::clicked, this, [this] { rztbtn2Click(); });
  connect(rztbtn3, &QToolButton::clicked, this, [this] { rztbtn3Click(); });
  connect(rztbtn4, &QToolButton::clicked, this, [this] { rztbtn4Click(); });
  connect(rztbtn5, &QToolButton::clicked, this, [this] { rztbtn5Click(); });
  connect(rztbtn7, &QToolButton::clicked, this, [this] { rztbtn7Click(); });
  connect(rztbtn8, &QToolButton::clicked, this, [this] { rztbtn8Click(); });
  connect(rztbtn6, &QToolButton::clicked, this, [this] { rztbtn6Click(); });

  connect(lst1, &QListWidget::itemSelectionChanged, this, [this] {
    if (syncing_) return;
    // Has to come before lst1Click, which shows the rule the model holds as selected.
    TakeSelection();
    lst1Click();
  });
  // The list box moves its focus after it has changed the selection; the model follows both.
  connect(lst1, &QListWidget::currentRowChanged, this, [this](int row) {
    // With differing counts the rows do not match the entries, and the row number could point to
    // another entry.
    if (syncing_ || lst1->count() != model_.Count()) return;
    ++batch_;
    model_.SetItemIndex(row);
    --batch_;
  });
  // A change reported during a batch is dropped, not remembered; the code that ends the batch
  // decides whether to sync.
  model_.OnChanged = [this] {
    if (batch_ == 0) SyncView();
  };
  model_.CaptionMetrics = [this] {
    const QFontMetrics metrics(lst1->font());
    // Before the list is first laid out its size means nothing: use the panel's width.
    const int width = lst1->isVisible() ? lst1->viewport()->width() : 221 - 2 * lst1->frameWidth();
    // The metrics are copied into the inner function, which is called after this one has returned.
    return rules::TCaptionMetrics{
        width, [metrics](const QString& text) { return metrics.horizontalAdvance(text); }};
  };
}

TListBoxFrame::~TListBoxFrame() {
  // Keeps a late change of the model from calling SyncView on a frame that is being destroyed.
  model_.OnChanged = nullptr;
}

QToolButton* TListBoxFrame::AddButton(const char* name, const QString& caption,
                                      const QString& hint) {
  auto* button = new QToolButton(rztlbr1);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  button->setFixedSize(26, 24);
  rztlbr1->addWidget(button);
  return button;
}

void TListBoxFrame::TakeSelection() {
  // Rows and entries are matched by number alone, so nothing is taken over while the counts
  // differ.
  if (lst1->count() != model_.Count()) return;
  const int batchBefore = batch_;
  ++batch_;  // the view already shows this selection
  for (int i = 0; i < lst1->count(); ++i) model_.SetSelected(i, lst1->item(i)->isSelected());
  model_.SetItemIndex(lst1->currentRow());
  // Put back without the SyncView that Batch would run.
  batch_ = batchBefore;
}

// Adjusts the rows in place and writes only what differs. With 5 rows and 3 entries, rows 4 and 3
// are deleted from the end, then rows 0 to 2 are compared with their entries.
void TListBoxFrame::SyncView() {
  syncing_ = true;
  while (lst1->count() > model_.Count()) delete lst1->takeItem(lst1->count() - 1);
  while (lst1->count() < model_.Count()) lst1->addItem(QString());
  for (int i = 0; i < model_.Count(); ++i) {
    QListWidgetItem* row = lst1->item(i);
    if (row->text() != model_.Entry(i).Caption) row->setText(model_.Entry(i).Caption);
    if (row->isSelected() != model_.IsSelected(i)) row->setSelected(model_.IsSelected(i));
  }
  const int focus = model_.ItemIndex();
  // NoUpdate moves the focus alone; a plain setCurrentRow would replace the selection just copied.
  if (lst1->currentRow() != focus) lst1->setCurrentRow(focus, QItemSelectionModel::NoUpdate);
  syncing_ = false;
}

// Runs several model changes with one update of the view. batch_ is a counter so that calls can
// nest: an inner call goes from 2 to 1 and does not sync, the outer one reaches 0 and does.
void TListBoxFrame::Batch(const std::function<void()>& work) {
  ++batch_;
  work();
  --batch_;
  if (batch_ == 0) SyncView();
}

void TListBoxFrame::lst1Click() {
  model_.ShowSelectedRule();
}

// Like the handlers below, touches only the model; the rows follow through OnChanged.
void TListBoxFrame::rztbtn1Click() {
  model_.AddEntry(QString());
}

void TListBoxFrame::rztbtn2Click() {
  model_.DeleteSelected();
}

void TListBoxFrame::rztbtn3Click() {
  model_.MoveUp();
}

void TListBoxFrame::rztbtn4Click() {
  model_.MoveDown();
}

void TListBoxFrame::rztbtn6Click() {
  if (model_.Count() == 0) return;
  // Without an AskYesNo function nothing is cleared.
  if (AskYesNo && AskYesNo(this, QStringLiteral("确定清空所有项吗？"), QStringLiteral("警告")))
    model_.ClearRules();
}

/*
 * Builds the pattern dialog and runs it modally over a list of entries. RunExtFilterDialog fills
 * the check list from the entries, waits for the user, and on acceptance reads the list back in
 * two forms: everything with its flag, and the ticked patterns alone. While the dialog is open the
 * check list is the only copy of the data; the button slots change it through the list helpers and
 * nothing reaches the caller before acceptance.
 */
#include "Ext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ListBox.h"

namespace filepick {

namespace {
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}
}  // namespace

// The child widgets get the dialog as parent, which deletes them, so the raw member pointers are
// valid only while the dialog lives.
TfrmExt::TfrmExt(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmExt"));
  setWindowTitle(QStringLiteral("筛选文件"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  setFont(font);

  lbl1 = Named(new QLabel(QStringLiteral("文件名筛选"), this), "lbl1");
  chklst1 = Named(new QListWidget(this), "chklst1");
  chklst1->setSelectionMode(QAbstractItemView::SingleSelection);
  chklst1->setMinimumSize(105, 102);
  lbl2 = Named(new QLabel(QStringLiteral("* 任意多个字符\r\n? 一个字符\r\n[0-9] 任意一个数字\r\n"
                                         "[a-z] 任意小写字符\r\n[A-Z] 任意大写字符\r\n"),
                          this),
               "lbl2");
  chkSubDir = Named(new QCheckBox(QStringLiteral("子文件夹"), this), "chkSubDir");
  edt1 = Named(new QLineEdit(this), "edt1");
  btn1 = Named(new QPushButton(QStringLiteral("增加"), this), "btn1");
  btn5 = Named(new QPushButton(QStringLiteral("修改"), this), "btn5");
  btn2 = Named(new QPushButton(QStringLiteral("删除"), this), "btn2");
  btn3 = Named(new QPushButton(QStringLiteral("确定"), this), "btn3");
  btn4 = Named(new QPushButton(QStringLiteral("取消"), this), "btn4");
  btn3->setDefault(true);
  // Keeps Enter on btn3 while one of these buttons has the focus; an auto-default button would
  // take over the default role.
  for (QPushButton* b : {btn1, btn5, btn2}) b->setAutoDefault(false);

  auto* left = new QVBoxLayout;
  left->addWidget(lbl1);
  left->addWidget(chklst1, 1);
  left->addWidget(lbl2);
  auto* right = new QVBoxLayout;
  right->addWidget(chkSubDir);
  right->addWidget(edt1);
  right->addWidget(btn1);
  right->addWidget(btn5);
  right->addWidget(btn2);
  right->addStretch(1);
  right->addWidget(btn3);
  right->addWidget(btn4);
  auto* grid = new QGridLayout(this);
  grid->addLayout(left, 0, 0);
  grid->addLayout(right, 0, 1);
  resize(222, 216);

  // Each call puts its second widget behind its first, so the chain must be built in this
  // sequence. btn5 comes last in it, although it is laid out below btn1.
  setTabOrder(edt1, btn1);
  setTabOrder(btn1, btn2);
  setTabOrder(btn2, chkSubDir);
  setTabOrder(chkSubDir, chklst1);
  setTabOrder(chklst1, btn3);
  setTabOrder(btn3, btn4);
  setTabOrder(btn4, btn5);

  connect(btn1, &QPushButton::clicked, this, &TfrmExt::btn1Click);
  connect(btn5, &QPushButton::clicked, this, &TfrmExt::btn5Click);
  connect(btn2, &QPushButton::clicked, this, &TfrmExt::btn2Click);
  // itemClicked comes from the mouse, so selecting an item from code does not overwrite the text
  // in edt1.
  connect(chklst1, &QListWidget::itemClicked, this, &TfrmExt::chklst1Click);
  connect(btn3, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn4, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmExt::btn1Click() {
  const QString text = edt1->text().trimmed();
  if (text.isEmpty()) {
    edt1->setFocus();
    return;
  }
  // The text stays in the field when the pattern is already listed, so the user can correct it.
  if (FindItem(chklst1, text)) return;
  SelectItem(chklst1, AddUntickedItem(chklst1, text));
  edt1->clear();
  edt1->setFocus();
}

void TfrmExt::btn5Click() {
  // No duplicate check here: a rename may give a text that another item already has.
  if (edt1->text().isEmpty() || !SelectedItem(chklst1)) return;
  ReplaceSelected(chklst1, edt1->text());
}

void TfrmExt::btn2Click() {
  DeleteSelected(chklst1);
}

void TfrmExt::chklst1Click() {
  if (QListWidgetItem* item = SelectedItem(chklst1)) edt1->setText(item->text());
}

bool RunExtFilterDialog(QStringList& entries, QStringList& masks, int& subDir, QWidget* owner) {
  TfrmExt frmExt(owner);
  LoadEntries(frmExt.chklst1, entries, /*allowDuplicates=*/false);
  // Loading leaves the last added item selected. That is cleared so that the first ticked item, or
  // none, is selected at the start.
  DeselectAll(frmExt.chklst1);
  for (int i = 0; i < frmExt.chklst1->count(); ++i) {
    if (frmExt.chklst1->item(i)->checkState() == Qt::Checked) {
      SelectItem(frmExt.chklst1, frmExt.chklst1->item(i));
      break;
    }
  }
  // Emptied before the dialog runs, so a cancelled run returns no entries.
  entries.clear();
  // Only 1 starts ticked. A hidden box stays unticked, so -1 comes back as 0 on acceptance.
  if (subDir == -1)
    frmExt.chkSubDir->hide();
  else
    frmExt.chkSubDir->setChecked(subDir == 1);
  const bool ok = frmExt.exec() == QDialog::Accepted;
  if (ok) {
    entries = SaveEntries(frmExt.chklst1);
    masks = TickedTexts(frmExt.chklst1);
    subDir = frmExt.chkSubDir->isChecked() ? 1 : 0;
  }
  return ok;
}

}  // namespace filepick

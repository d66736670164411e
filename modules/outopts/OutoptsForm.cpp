/*
 * Builds the save-options dialog in code and runs it modally for one question at a time.
 * ShowSaveDialog takes optional start values from a JSON object, sets the controls, blocks until
 * the dialog closes and reads the controls into a new JSON object after OK. The OK handler checks
 * the folder text only when the folder choice is selected, and keeps the dialog open if the text
 * is refused. While the dialog runs, a file-level pointer makes it reachable through OutoptsForm.
 */
#include "OutoptsForm.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <common/CommonIntf.h>
#include <keystone/SysService.h>

#include "ClassifyDirText.h"

namespace outopts {
namespace {

// Points to a local variable of ShowSaveDialog, so it is valid only while that function runs.
TOutoptsForm* g_form = nullptr;

// A missing key and a value of another type both give the fallback, so badly typed input does not
// throw.
QString JsonString(const Json& j, const char* key, const QString& fallback) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return fallback;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

TOutoptsForm::TOutoptsForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("OutoptsForm"));
  setWindowTitle(QStringLiteral("保存文件"));
  // The three radio buttons share one parent, so Qt keeps them exclusive: checking one unchecks
  // the others. The result in ShowSaveDialog relies on this.
  rb1 = new QRadioButton(QStringLiteral("覆盖原文件"), this);
  rb2 = new QRadioButton(QStringLiteral("原文件名加后缀"), this);
  rb3 = new QRadioButton(QStringLiteral("保存到指定目录"), this);
  edt1 = new QLineEdit(this);
  edt2 = new QLineEdit(this);
  btn3 = new QPushButton(QStringLiteral("..."), this);
  btn1 = new QPushButton(QStringLiteral("确定"), this);
  btn2 = new QPushButton(QStringLiteral("取消"), this);
  rb1->setObjectName(QStringLiteral("rb1"));
  rb2->setObjectName(QStringLiteral("rb2"));
  rb3->setObjectName(QStringLiteral("rb3"));
  edt1->setObjectName(QStringLiteral("edt1"));
  edt2->setObjectName(QStringLiteral("edt2"));
  btn1->setObjectName(QStringLiteral("btn1"));
  btn2->setObjectName(QStringLiteral("btn2"));
  btn3->setObjectName(QStringLiteral("btn3"));
  btn3->setFixedWidth(28);
  // Enter means OK. The other two buttons give up auto-default, since with the focus on them they
  // would otherwise take the Enter key.
  btn1->setDefault(true);
  btn1->setAutoDefault(true);
  btn2->setAutoDefault(false);
  btn3->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(rb1, 0, 0);
  grid->addWidget(rb2, 1, 0);
  grid->addWidget(edt1, 1, 1, 1, 2);
  grid->addWidget(rb3, 2, 0);
  grid->addWidget(edt2, 2, 1);
  grid->addWidget(btn3, 2, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn1);
  buttons->addWidget(btn2);
  buttons->addStretch();
  grid->addLayout(buttons, 3, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  resize(370, 167);

  browseForFolder = &BrowseForFolder;
  connect(btn1, &QPushButton::clicked, this, &TOutoptsForm::btn1Click);
  connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn3, &QPushButton::clicked, this, &TOutoptsForm::btn3Click);
}

void TOutoptsForm::btn1Click() {
  if (rb3->isChecked()) {
    // Only class 1 closes the dialog: "/tmp/out" passes, while "out" (2) and blank text (0) bring
    // up the message.
    if (ClassifyDirText(edt2->text().trimmed()) == 1) {
      accept();
      return;
    }
    QMessageBox::information(this, QStringLiteral("提示"),
                             QStringLiteral("目录非法，请重新指定！"));
    // Selecting the refused text lets the next keystroke replace it.
    edt2->selectAll();
    edt2->setFocus();
    return;
  }
  accept();
}

void TOutoptsForm::btn3Click() {
  const QString folder = browseForFolder ? browseForFolder(this, QStringLiteral("选择保存目录"),
                                                           edt2->text().trimmed())
                                         : QString();
  // An empty answer means that no folder was chosen, so the current text stays.
  if (!folder.isEmpty()) edt2->setText(folder);
}

std::optional<Json> ShowSaveDialog(const Json* input) {
  QWidget* owner = nullptr;
  if (auto main = keystone::TryGet<common::IMainForm>()) owner = main->GetForm();
  TOutoptsForm form(owner);
  g_form = &form;
  // Resets the pointer on each way out, including cancel and an exception. Being declared after
  // the form, it runs before the form is destroyed, so the pointer never refers to a dead dialog.
  struct Clear {
    ~Clear() { g_form = nullptr; }
  } clear;

  // Neither 0 nor 2, so a missing or non-integer "outtype" ends in the last branch below and
  // selects the suffix choice, as does an unknown number such as 3.
  int outType = -1;
  QString suffix = QStringLiteral("_改");
  QString folder;
  if (input && input->is_object()) {
    if (auto it = input->find("Caption"); it != input->end() && it->is_string())
      form.setWindowTitle(QString::fromStdString(it->get<std::string>()));
    if (auto it = input->find("outtype"); it != input->end() && it->is_number_integer())
      outType = it->get<int>();
    suffix = JsonString(*input, "outsuffix", suffix);
    folder = JsonString(*input, "outdir", folder);
  }
  if (outType == 0)
    form.rb1->setChecked(true);
  else if (outType == 2)
    form.rb3->setChecked(true);
  else
    form.rb2->setChecked(true);
  form.edt1->setText(suffix);
  form.edt2->setText(folder);

  // move() places the top left corner, so half the form's size is taken off the screen centre: 184
  // and 83 pixels for 370 by 167.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    form.move(screen->availableGeometry().center() - form.rect().center());
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  Json out = Json::object();
  out["outtype"] = form.rb1->isChecked() ? 0 : form.rb2->isChecked() ? 1 : 2;
  // The suffix is returned exactly as typed, blanks included, whereas the folder is trimmed.
  out["outsuffix"] = form.edt1->text().toStdString();
  out["outdir"] = form.edt2->text().trimmed().toStdString();
  return out;
}

TOutoptsForm* OutoptsForm() {
  return g_form;
}

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) {
  return QFileDialog::getExistingDirectory(owner, title, initialFolder, QFileDialog::ShowDirsOnly);
}

}  // namespace outopts

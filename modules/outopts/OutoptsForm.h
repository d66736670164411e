#pragma once
// The save-options dialog: overwrite, suffix or output folder.
#include <QDialog>
#include <nlohmann/json.hpp>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace outopts {

using Json = nlohmann::ordered_json;

class TOutoptsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOutoptsForm(QWidget* owner = nullptr);

  QRadioButton* rb1;
  QRadioButton* rb2;
  QLineEdit* edt1;
  QRadioButton* rb3;
  QLineEdit* edt2;
  QPushButton* btn3;
  QPushButton* btn1;
  QPushButton* btn2;

  // Chooses a folder for edt2; replaceable so that a test can answer without a native dialog.
  std::function<QString(QWidget* owner, const QString& title, const QString& initial)>
      browseForFolder;

  void btn1Click();
  void btn3Click();
};

// The dialog run: pre-fills from `input` ("Caption", "outtype", "outsuffix", "outdir", each
// optional) and returns {"outtype","outsuffix","outdir"} after OK, nothing after cancel.
std::optional<Json> ShowSaveDialog(const Json* input);

// The dialog while it is shown (one at a time), nullptr otherwise.
TOutoptsForm* OutoptsForm();

// The folder browser: a chosen local folder, or empty when the user cancels.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder);

}  // namespace outopts

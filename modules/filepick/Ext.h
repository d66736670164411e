#pragma once
// The extension filter dialog ("筛选文件"): the user ticks the file-name patterns to take, adds,
// renames and deletes patterns, and chooses whether sub-folders are searched.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace filepick {

class TfrmExt : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmExt(QWidget* owner = nullptr);

  QLabel* lbl1;
  QListWidget* chklst1;
  QLabel* lbl2;
  QCheckBox* chkSubDir;
  QLineEdit* edt1;
  QPushButton* btn1;  // 增加
  QPushButton* btn5;  // 修改
  QPushButton* btn2;  // 删除
  QPushButton* btn3;  // 确定
  QPushButton* btn4;  // 取消

 public slots:
  void btn1Click();
  void btn5Click();
  void btn2Click();
  void chklst1Click();
};

// Runs the dialog over `entries` ("pattern|flag"). On "确定": `entries` holds one entry per
// pattern in list order, `masks` the ticked patterns and `subDir` 1 or 0; returns true. On
// "取消": `entries` is emptied, `masks` and `subDir` stay; returns false. A `subDir` of -1 hides
// the sub-folder box.
bool RunExtFilterDialog(QStringList& entries, QStringList& masks, int& subDir,
                        QWidget* owner = nullptr);

}  // namespace filepick

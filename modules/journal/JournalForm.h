#pragma once
// The log window: a filter row with four buttons above a read-only text area.
#include <QWidget>
#include <functional>

#include <common/NextTurn.h>

class QFileDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QKeyEvent;

namespace journal {

class TJournalForm : public QWidget {
  Q_OBJECT
 public:
  explicit TJournalForm(QWidget* owner = nullptr);

  QWidget* pnl1;
  QLineEdit* edt1;
  QPushButton* btn1;  // 删过滤
  QPushButton* btn2;  // 清空
  QPushButton* btn3;  // 复制
  QPushButton* btn4;  // 保存
  QPlainTextEdit* mmo1;
  // The save dialog dlgSave1, made when first asked for (a file dialog made with the form cost
  // the program's start some 10 ms).
  QFileDialog* SaveDialog();

  void btn1Click();
  void btn2Click();
  void btn3Click();
  void btn4Click();
  void edt1Change();

  // The lines the text area shows, in order.
  QStringList VisibleLines();

  // Lines logged one after another are shown together: the log service asks for its rendering
  // (`onRender`) at the next turn of the event loop, before the window next paints, and whatever
  // reads the text area here catches it up first. Rendering each line at once laid out every one
  // of them, most never seen (a batch of small files: a tenth of its time).
  std::function<void()> onRender;
  void ScheduleRender();
  void CancelRender();  // the service renders now itself
  void RenderPending();

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  common::TNextTurn render_;
  QFileDialog* dlgSave1_ = nullptr;
};

// The one log window, created on first use (owned by the main window when there is one);
// nullptr once its owner has freed it.
TJournalForm* JournalForm();

}  // namespace journal

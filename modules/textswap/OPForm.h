#pragma once
// The operation form of one document kind: a list of operations on the left (one, the kind's
// text-replacement form), the selected operation's form on the right, and a hidden run button.
#include <QEvent>
#include <QWidget>
#include <cstdint>

#include "TextRepForms.h"
#include "run/RunSupport.h"

class QListWidget;
class QPushButton;

namespace textswap {

// Messages between the operation forms and their operations (as custom event types).
inline constexpr int kMsgStartOperate = 0x464;  // 1124: first parameter 1 runs StartOperate
inline constexpr int kMsgShowOperate = 0x465;   // 1125: make the operation visible

class TOperateEvent : public QEvent {
 public:
  static QEvent::Type TypeOf(int msg) { return static_cast<QEvent::Type>(QEvent::User + msg); }
  TOperateEvent(int msg, int wParam) : QEvent(TypeOf(msg)), msg_(msg), wParam_(wParam) {}
  int Msg() const { return msg_; }
  int WParam() const { return wParam_; }

 private:
  int msg_;
  int wParam_;
};

class TOPForm : public QWidget {
  Q_OBJECT
 public:
  ~TOPForm() override;

  QWidget* pnl1;
  QWidget* pnl2;
  QListWidget* lst1;
  QPushButton* btn1;

  rules::TRuleKind Kind() const { return kind_; }
  // The first text-replacement operation, or nullptr.
  TTextRepForm* TextRepForm() const;
  // The first selected operation's form, or nullptr.
  QWidget* SelectedOperation() const;

  // Runs every operation on the row's file and sums the replacement counts (see the .cpp).
  void ExecuteFile(std::uint8_t flag, const run::Json& row, run::Json& result,
                   const run::Json* saveOptions);

  void lst1Click();
  void btn1Click();

 protected:
  TOPForm(rules::TRuleKind kind, const QString& caption, QWidget* owner);
  // Adds the kind's text-replacement form as the one operation, selects it and shows it.
  void FormCreate(TTextRepForm* textRep);
  bool event(QEvent* ev) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  rules::TRuleKind kind_;
};

class TWordOPForm : public TOPForm {
  Q_OBJECT
 public:
  explicit TWordOPForm(QWidget* owner = nullptr);
};

class TExcelOPForm : public TOPForm {
  Q_OBJECT
 public:
  explicit TExcelOPForm(QWidget* owner = nullptr);
};

class TPPTOPForm : public TOPForm {
  Q_OBJECT
 public:
  explicit TPPTOPForm(QWidget* owner = nullptr);
};

// A text-replacement form run on its own over the processing list, saving over the sources.
void StartOperate(TTextRepForm* form);

}  // namespace textswap

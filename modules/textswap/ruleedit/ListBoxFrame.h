#pragma once
// TListBoxFrame: a multi-select list with a toolbar (+ - ^ v 复 入 出 清) under it. The entries
// live in a rules::TRuleListModel; the list box shows it.
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "rules/RuleListModel.h"

class TListBoxFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TListBoxFrame(QWidget* parent = nullptr);
  ~TListBoxFrame() override;

  rules::TRuleListModel& Model() { return model_; }
  const rules::TRuleListModel& Model() const { return model_; }

  // Asks a Yes/No question with a warning icon; true for Yes. Tests replace it.
  std::function<bool(QWidget* parent, const QString& text, const QString& title)> AskYesNo;
  // Tells the user something with a warning icon. Tests replace it.
  std::function<void(QWidget* parent, const QString& text, const QString& title)> Warn;

  QWidget* pnl1;
  QListWidget* lst1;
  QToolBar* rztlbr1;
  QToolButton* rztbtn1;  // + 增加
  QToolButton* rztbtn2;  // - 删除
  QToolButton* rztbtn3;  // ^ 上移
  QToolButton* rztbtn4;  // v 下移
  QToolButton* rztbtn5;  // 复 复制
  QToolButton* rztbtn7;  // 入 导入
  QToolButton* rztbtn8;  // 出 导出
  QToolButton* rztbtn6;  // 清 清空

 public slots:
  virtual void rztbtn1Click();
  virtual void rztbtn2Click();
  virtual void rztbtn3Click();
  virtual void rztbtn4Click();
  virtual void rztbtn5Click() {}
  virtual void rztbtn6Click();
  virtual void rztbtn7Click() {}
  virtual void rztbtn8Click() {}
  virtual void lst1Click();

 protected:
  // Shows the model in the list box (captions, selection, focus). Called after every change.
  virtual void SyncView();
  // Runs `work` with view updates held back, then shows the result once.
  void Batch(const std::function<void()>& work);
  // Copies the list box's selection and focus into the model (they change by the user).
  void TakeSelection();

  rules::TRuleListModel model_;
  int batch_ = 0;
  bool syncing_ = false;

 private:
  QToolButton* AddButton(const char* name, const QString& caption, const QString& hint);
};

#pragma once
// The page container (IHandleList): every form handed to it becomes one page, titled with the
// form's caption (windowTitle).
#include <common/CommonIntf.h>

#include <QPointer>
#include <QWidget>
#include <memory>

class QTabWidget;

namespace pages {

class TPagesForm : public QWidget {
  Q_OBJECT
 public:
  explicit TPagesForm(QWidget* parent = nullptr);
  QTabWidget* Tabs() const { return pgc1; }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTabWidget* pgc1;
};

class TPagesImpl : public common::IHandleList, public std::enable_shared_from_this<TPagesImpl> {
 public:
  // Creates the container form and docks it into the main window through the Arranger.
  TPagesImpl();
  ~TPagesImpl() override;
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IHandleList, common::IUIForm>(this, iid);
  }

  QWidget* GetForm() override { return form_; }
  // Takes the form in as a new page, then sends message 115 with this container.
  void AddForm(QWidget* form) override;
  // Takes the page out and hands the form back to the main window (hidden), or leaves it
  // without a parent when there is none.
  void RemoveForm(QWidget* form) override;
  // Shows the first page.
  void SelectFirstPage();

 private:
  QPointer<TPagesForm> form_;
};

}  // namespace pages

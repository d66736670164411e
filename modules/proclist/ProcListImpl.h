#pragma once
// The processing list service (IProcessingList) over its form, and the notifier (INotifier).
#include <common/CommonIntf.h>

#include <QPointer>

#include "ProcListForm.h"

namespace proclist {

class TProcessingListImpl : public common::IProcessingList {
 public:
  // Creates the form and docks it into the main window through the Arranger, when there is one.
  TProcessingListImpl();
  ~TProcessingListImpl() override;
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IProcessingList, common::IUIForm>(this, iid);
  }

  QWidget* GetForm() override { return form_; }
  TProcListForm* Form() const { return form_; }

  void ForEachRow(const common::TRowProc& proc) override;
  void SetFileTypes(const QStringList& types) override;
  QMap<QString, QString> GetFileTypes() override;
  void SetColumns(const common::Json& columns) override;
  int InsertRow(int index, const common::Json& row) override;
  void BeginUpdate() override;
  void AddButton(const QString& caption, const QString& hint,
                 common::TClickHandler onClick) override;
  void SetButtonState(const QString& caption, bool enabled) override;
  int RowCount() override;
  int FileCount() override;
  common::Json CurrentRow() override;
  void EndUpdate() override;
  void BeginBatch() override;
  void EndBatch() override;
  void DeleteSelectedRows() override;
  void MoveUp() override;
  void MoveDown() override;
  void ImportList() override;
  void ExportList() override;
  void ClearList() override;
  void SetListOption(int option) override;

 private:
  // The main window owns the form once docked; it may be gone before this service is.
  QPointer<TProcListForm> form_;
};

// Delivers every message to Notify of every loaded module.
class TNotifierImpl : public common::INotifier {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::INotifier>(this, iid);
  }
  void Notify(int msg, common::IInterfacePtr sender, int param) override;
};

}  // namespace proclist

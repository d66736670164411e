/*
 * Passes processing list calls on to a single form held through a QPointer, which becomes null by
 * itself when the form is destroyed. From then on a call does nothing, and one that returns a
 * value gives a neutral answer, such as zero rows or an empty map. The notifier is independent of
 * the form and keeps no state; it hands its arguments straight to the module framework.
 */
#include "ProcListImpl.h"

#include <common/Align.h>

namespace proclist {

TProcessingListImpl::TProcessingListImpl() : form_(new TProcListForm) {
  // Set before the form is handed over, so the arranger receives a form that already carries its
  // alignment.
  common::SetAlign(form_, common::TAlign::alTop);
  if (auto arranger = keystone::TryGet<common::IArranger>()) arranger->AddForm(form_);
}

// A form with a parent is left alone, because Qt deletes child widgets together with their parent.
TProcessingListImpl::~TProcessingListImpl() {
  // Without a main window to own it, the form is this service's.
  if (form_ && !form_->parent()) delete form_.data();
}

void TProcessingListImpl::ForEachRow(const common::TRowProc& proc) {
  if (form_) form_->ForEachRow(proc);
}

void TProcessingListImpl::SetFileTypes(const QStringList& types) {
  if (form_) form_->SetFileTypes(types);
}

QMap<QString, QString> TProcessingListImpl::GetFileTypes() {
  return form_ ? form_->GetFileTypes() : QMap<QString, QString>();
}

void TProcessingListImpl::SetColumns(const common::Json& columns) {
  if (form_) form_->SetColumns(columns);
}

int TProcessingListImpl::InsertRow(int index, const common::Json& row) {
  // Row indexes start at 0, so -1 tells the caller that nothing was inserted.
  return form_ ? form_->InsertRow(index, row) : -1;
}

void TProcessingListImpl::BeginUpdate() {
  if (form_) form_->BeginUpdate();
}

void TProcessingListImpl::AddButton(const QString& caption, const QString& hint,
                                    common::TClickHandler onClick) {
  if (form_) form_->AddButton(caption, hint, onClick);
}

void TProcessingListImpl::SetButtonState(const QString& caption, bool enabled) {
  if (form_) form_->SetButtonState(caption, enabled);
}

int TProcessingListImpl::RowCount() {
  return form_ ? form_->RowCount() : 0;
}

int TProcessingListImpl::FileCount() {
  return form_ ? form_->FileCount() : 0;
}

common::Json TProcessingListImpl::CurrentRow() {
  // A null value is also what the form returns when no row is selected, so callers need only one
  // check.
  return form_ ? form_->CurrentRow() : common::Json();
}

void TProcessingListImpl::EndUpdate() {
  if (form_) form_->EndUpdate();
}

void TProcessingListImpl::BeginBatch() {
  if (form_) form_->BeginBatch();
}

void TProcessingListImpl::EndBatch() {
  if (form_) form_->EndBatch();
}

void TProcessingListImpl::DeleteSelectedRows() {
  if (form_) form_->DeleteSelectedRows();
}

void TProcessingListImpl::MoveUp() {
  if (form_) form_->MoveUp();
}

void TProcessingListImpl::MoveDown() {
  if (form_) form_->MoveDown();
}

void TProcessingListImpl::ImportList() {
  if (form_) form_->ImportList();
}

void TProcessingListImpl::ExportList() {
  if (form_) form_->ExportList();
}

void TProcessingListImpl::ClearList() {
  if (form_) form_->ClearList();
}

void TProcessingListImpl::SetListOption(int option) {
  if (form_) form_->SetListOption(option);
}

void TNotifierImpl::Notify(int msg, common::IInterfacePtr sender, int param) {
  keystone::NotifyModules(msg, sender, param);
}

}  // namespace proclist

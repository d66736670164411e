#pragma once
// IArranger: docks module forms into the main window.
#include <common/CommonIntf.h>

class TArrangerImpl : public common::IArranger {
 public:
  void* QueryInterface(const QUuid& iid) override;
  QWidget* GetForm() override { return nullptr; }
  // Sizes the main window's client area for the form by its alignment, then makes the main window
  // its parent and shows it (the main window's alignment host lays it out).
  void AddForm(QWidget* form) override;
  // Frees the form; nullptr does nothing.
  void RemoveForm(QWidget* form) override;
};

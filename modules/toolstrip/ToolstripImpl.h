#pragma once
// IToolstrip: the button bar. One form per process (created by the first GetForm).
#include <common/CommonIntf.h>

#include <list>

class TToolstripForm;

class TToolstripImpl : public common::IToolstrip {
 public:
  TToolstripImpl();
  ~TToolstripImpl() override;
  void* QueryInterface(const QUuid& iid) override;
  QWidget* GetForm() override;
  common::TButtonHandle* AddButton(const QString& caption, const QString& hint, int width,
                                   common::TClickHandler onClick) override;
  void RemoveButton(common::TButtonHandle* handle) override;
  void SetButtonWidth(int width) override;
  void SetSpacerWidth(int width) override;

 private:
  TToolstripForm* Form();
  void ApplyWidths();

  std::list<std::unique_ptr<common::TButtonHandle>> handles_;
  int buttonWidth_ = 0;
  int spacerWidth_ = 0;
};

// The library-wide form (nullptr before the first GetForm or after it was destroyed).
TToolstripForm* ToolstripFormInstance();

// The "Toolstrip" module: docks the button bar at the bottom of the main window.
#include <common/Align.h>
#include <common/CommonIntf.h>
#include <common/QuiltModule.h>

class TToolstripMod : public common::TQuiltModule {
 public:
  void Init() override {
    auto toolstrip = keystone::TryGet<common::IToolstrip>();
    auto arranger = keystone::TryGet<common::IArranger>();
    if (toolstrip && arranger) {
      QWidget* form = toolstrip->GetForm();
      arranger->AddForm(form);
      // Below every other bottom-aligned form.
      form->move(form->x(), 1000);
      common::AlignChildren(form->parentWidget());
    }
    common::TQuiltModule::Init();
  }
};

QUILT_MODULE(TToolstripMod)

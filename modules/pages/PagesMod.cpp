// The Pages module library: the page container behind IHandleList.
#include <common/QuiltModule.h>
#include <keystone/Factory.h>

#include "PagesImpl.h"

namespace pages {

class TPagesMod : public common::TQuiltModule {
 public:
  void Notify(int flags, const common::IInterfacePtr& intf, int param) override {
    // Once the main window shows, the first page is the one in front.
    if (flags == common::kMsgMainFormShown)
      if (auto list = keystone::TryGet<common::IHandleList>())
        if (auto* impl = dynamic_cast<TPagesImpl*>(list.get())) impl->SelectFirstPage();
    common::TQuiltModule::Notify(flags, intf, param);
  }
};

namespace {
keystone::TSingletonFactory gPagesFactory(common::IHandleList::IID(), [](int) {
  return keystone::IInterfacePtr(std::make_shared<TPagesImpl>());
});
}  // namespace

}  // namespace pages

using pages::TPagesMod;
QUILT_MODULE(TPagesMod)

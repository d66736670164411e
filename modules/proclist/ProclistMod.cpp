// The Proclist module library: the processing list and the notifier.
#include <common/QuiltModule.h>
#include <keystone/Factory.h>

#include "ProcListImpl.h"

namespace proclist {

class TProclistMod : public common::TQuiltModule {};

namespace {
keystone::TSingletonFactory gListFactory(common::IProcessingList::IID(), [](int) {
  return keystone::IInterfacePtr(std::make_shared<TProcessingListImpl>());
});
keystone::TSingletonFactory gNotifierFactory(common::INotifier::IID(), [](int) {
  return keystone::IInterfacePtr(std::make_shared<TNotifierImpl>());
});
}  // namespace

}  // namespace proclist

using proclist::TProclistMod;
QUILT_MODULE(TProclistMod)

// The Filepick module library.
#include <keystone/Factory.h>

#include "FilepickImpl.h"

namespace filepick {
namespace {
keystone::TSingletonFactory gFilepickFactory(common::IFilepick::IID(), [](int) {
  return keystone::IInterfacePtr(std::make_shared<TFilepickImpl>());
});
}  // namespace
}  // namespace filepick

using filepick::TFilepickMod;
QUILT_MODULE(TFilepickMod)

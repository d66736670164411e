#pragma once
// The service registry: services are looked up by interface GUID.
//
//   auto ledger = keystone::TryGet<ILedger>();   // guarded: nullptr when absent
//   auto loader = keystone::Get<IModuleLoader>(); // forced: throws EIntfCastError when absent
#include <keystone/Export.h>
#include <keystone/Interface.h>

#include <QString>
#include <stdexcept>

namespace keystone {

class KS_API EIntfCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ISysService : public virtual IInterface {
 public:
  KS_INTERFACE("{6B4C1E0A-3F5D-4C7B-9A61-2D8E4F1B7C30}")
  // The service registered for `iid`, created by its factory on demand; nullptr when absent.
  virtual IInterfacePtr Lookup(const QUuid& iid) = 0;
};

// The process-wide registry. Callers pass an empty name and 0.
KS_API ISysService& SysService(const QString& name = QString(), int reserved = 0);

template <class I>
std::shared_ptr<I> TryGet() {
  return Supports<I>(SysService().Lookup(I::IID()));
}

template <class I>
std::shared_ptr<I> Get() {
  auto p = TryGet<I>();
  if (!p) throw EIntfCastError("Interface not supported: " + I::IID().toString().toStdString());
  return p;
}

}  // namespace keystone

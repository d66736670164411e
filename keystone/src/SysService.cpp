// The process-wide service registry.
#include "ServiceRegistry.h"

#include <keystone/Factory.h>
#include <keystone/SysService.h>

#include <algorithm>

namespace keystone {

TServiceRegistry& TServiceRegistry::Instance() {
  // Never destroyed: factories in module libraries unregister from their static destructors,
  // which run at process exit in an order nobody controls.
  static TServiceRegistry* registry = new TServiceRegistry;
  return *registry;
}

void* TServiceRegistry::QueryInterface(const QUuid& iid) {
  return QueryAs<ISysService>(this, iid);
}

IInterfacePtr TServiceRegistry::Lookup(const QUuid& iid) {
  // The latest registration answers.
  for (auto it = factories_.rbegin(); it != factories_.rend(); ++it) {
    TFactory* f = *it;
    if (f->IIDs().contains(iid)) return f->GetInstance();
  }
  return nullptr;
}

void TServiceRegistry::Add(TFactory* f) {
  factories_.push_back(f);
}

void TServiceRegistry::Remove(TFactory* f) {
  factories_.erase(std::remove(factories_.begin(), factories_.end(), f), factories_.end());
  auto owned = std::find_if(owned_.begin(), owned_.end(),
                            [f](const std::unique_ptr<TFactory>& p) { return p.get() == f; });
  if (owned != owned_.end()) {
    (void)owned->release();  // `f` is being destroyed by its caller
    owned_.erase(owned);
  }
}

void TServiceRegistry::Adopt(TFactory* f) {
  owned_.emplace_back(f);
}

void TServiceRegistry::ReleaseAll() {
  // Copy first: releasing an instance may run destructors that look services up or unregister.
  std::vector<TFactory*> snapshot = factories_;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (std::find(factories_.begin(), factories_.end(), *it) != factories_.end())
      (*it)->ReleaseInstance();
  }
  while (!owned_.empty()) {
    TFactory* f = owned_.back().get();
    delete f;  // its destructor removes it from factories_ and owned_
  }
}

ISysService& SysService(const QString&, int) {
  return TServiceRegistry::Instance();
}

void ReleaseServices() {
  TServiceRegistry::Instance().ReleaseAll();
}

}  // namespace keystone

/*
 * Ties the lifetime of a service provider to its registration. Each concrete constructor calls
 * Register once its base is built, and the base destructor takes the entry out again. Lookups
 * reach the service through GetInstance, which creates it, caches it or merely points at it,
 * depending on the factory.
 */
#include <keystone/Factory.h>

#include "ServiceRegistry.h"

namespace keystone {

TFactory::TFactory(QList<QUuid> iids) : iids_(std::move(iids)) {}

TFactory::~TFactory() {
  if (registered_) TServiceRegistry::Instance().Remove(this);
}

void TFactory::Register() {
  if (registered_) return;
  TServiceRegistry::Instance().Add(this);
  registered_ = true;
}

TIntfFactory::TIntfFactory(const QUuid& iid, TCreatorFunc creator)
    : TFactory({iid}), creator_(std::move(creator)) {
  Register();
}

IInterfacePtr TIntfFactory::GetInstance() {
  return creator_ ? creator_(0) : nullptr;
}

TSingletonFactory::TSingletonFactory(const QUuid& iid, TCreatorFunc creator, bool)
    : TFactory({iid}), creator_(std::move(creator)) {
  Register();
}

TSingletonFactory::~TSingletonFactory() = default;

IInterfacePtr TSingletonFactory::GetInstance() {
  // A creator that looks its own service up would otherwise recurse without end.
  if (!instance_ && creator_ && !creating_) {
    creating_ = true;
    try {
      instance_ = creator_(0);
    } catch (...) {
      // Cleared on failure too, so the next lookup tries the creator again instead of getting
      // nullptr for good.
      creating_ = false;
      throw;
    }
    creating_ = false;
  }
  return instance_;
}

void TSingletonFactory::ReleaseInstance() {
  IInterfacePtr dying = std::move(instance_);
  instance_.reset();
  dying.reset();  // destructor runs with the factory already empty
}

TObjFactoryEx::TObjFactoryEx(QList<QUuid> iids, IInterface* obj, bool, bool, QObject* lifetime)
    : TFactory(std::move(iids)), obj_(obj) {
  Register();
  TServiceRegistry::Instance().Adopt(this);
  if (lifetime) {
    lifetimeConnection_ = QObject::connect(lifetime, &QObject::destroyed, [this] { delete this; });
  }
}

TObjFactoryEx::~TObjFactoryEx() {
  // When the factory is deleted before the lifetime object, this keeps a later destroyed signal
  // from deleting it a second time.
  QObject::disconnect(lifetimeConnection_);
}

IInterfacePtr TObjFactoryEx::GetInstance() {
  return Unowned(obj_);
}

}  // namespace keystone

#pragma once
// Factories make services available: constructing one registers it with the service registry
// (SysService), destroying it unregisters it.
//
//   TIntfFactory       a new object per lookup (callers keep no state in it)
//   TSingletonFactory  one object, created at the first lookup, the same for every later lookup;
//                      it lives until the factory is destroyed or the services are released at
//                      shutdown (ReleaseServices)
//   TObjFactoryEx      an existing object that someone else owns; the registry owns the factory
//
// A module keeps its TIntfFactory / TSingletonFactory in a library-level variable (a static
// registrar object), so it is created when the library is loaded:
//
//   static keystone::TSingletonFactory gAppFactory(IApp::IID(),
//       [](int) -> keystone::IInterfacePtr { return std::make_shared<TAppImpl>(); });
//
// When several factories are registered for one GUID the latest registration answers.
#include <keystone/Export.h>
#include <keystone/Interface.h>

#include <QList>
#include <QObject>
#include <QUuid>
#include <functional>

namespace keystone {

// Creates the service object; the integer parameter is always 0.
using TCreatorFunc = std::function<IInterfacePtr(int param)>;

class KS_API TFactory {
 public:
  explicit TFactory(QList<QUuid> iids);
  virtual ~TFactory();
  TFactory(const TFactory&) = delete;
  TFactory& operator=(const TFactory&) = delete;

  const QList<QUuid>& IIDs() const { return iids_; }
  // The object that answers a lookup of one of IIDs(), or nullptr.
  virtual IInterfacePtr GetInstance() = 0;
  // Drops a cached object so that it is destroyed while the application still runs.
  virtual void ReleaseInstance() {}

 protected:
  // Registers with the service registry; called once by the concrete constructor.
  void Register();

 private:
  QList<QUuid> iids_;
  bool registered_ = false;
};

class KS_API TIntfFactory : public TFactory {
 public:
  TIntfFactory(const QUuid& iid, TCreatorFunc creator);
  IInterfacePtr GetInstance() override;

 private:
  TCreatorFunc creator_;
};

class KS_API TSingletonFactory : public TFactory {
 public:
  // `option` is kept for the record; every module passes false and it changes nothing.
  TSingletonFactory(const QUuid& iid, TCreatorFunc creator, bool option = false);
  ~TSingletonFactory() override;
  IInterfacePtr GetInstance() override;
  void ReleaseInstance() override;

 private:
  TCreatorFunc creator_;
  IInterfacePtr instance_;
  bool creating_ = false;
};

// Publishes an existing object under several GUIDs. The object is not owned; create the factory
// with `new`: the registry owns it and deletes it at ReleaseServices, or as soon as `lifetime`
// (usually the object itself, when it is a QObject) is destroyed, so a lookup never hands out a
// dead object.
class KS_API TObjFactoryEx : public TFactory {
 public:
  TObjFactoryEx(QList<QUuid> iids, IInterface* obj, bool option1 = false, bool option2 = false,
                QObject* lifetime = nullptr);
  ~TObjFactoryEx() override;
  IInterfacePtr GetInstance() override;

 private:
  IInterface* obj_;
  QMetaObject::Connection lifetimeConnection_;
};

// Releases every singleton instance and deletes the registry-owned TObjFactoryEx factories. The
// host calls it at shutdown, after every module's final and while the application object still
// exists, so services that hold widgets die before the application does.
KS_API void ReleaseServices();

}  // namespace keystone

#pragma once
// Interfaces that cross library boundaries.
//
// An interface is an abstract class that derives virtually from IInterface and names its GUID with
// KS_INTERFACE. Objects are shared (std::shared_ptr). Whether an object supports an interface is
// asked explicitly through QueryInterface, never through dynamic_cast, so the answer does not
// depend on RTTI being shared between libraries.
#include <QUuid>
#include <memory>

namespace keystone {

class IInterface {
 public:
  virtual ~IInterface() = default;
  // The address of this object's sub-object for interface `iid`, or nullptr when unsupported.
  virtual void* QueryInterface(const QUuid& iid) = 0;
  static const QUuid& IID() {
    static const QUuid id(QStringLiteral("{00000000-0000-0000-C000-000000000046}"));
    return id;
  }
};

using IInterfacePtr = std::shared_ptr<IInterface>;

// Declares the GUID of an interface inside its class body.
#define KS_INTERFACE(guid)                       \
  static const QUuid& IID() {                    \
    static const QUuid id(QStringLiteral(guid)); \
    return id;                                   \
  }

// "Does `obj` support I?": the interface sharing ownership with `obj`, or nullptr.
template <class I, class T>
std::shared_ptr<I> Supports(const std::shared_ptr<T>& obj) {
  if (!obj) return nullptr;
  void* p = obj->QueryInterface(I::IID());
  return p ? std::shared_ptr<I>(obj, static_cast<I*>(p)) : nullptr;
}

// Implements QueryInterface for an object: answers the listed interfaces (list parents too, e.g.
// QueryAs<IArranger, IHandleList, IUIForm>(this, iid)) and IInterface.
//   void* QueryInterface(const QUuid& iid) override { return keystone::QueryAs<IA, IB>(this, iid);
//   }
template <class... Intfs, class Self>
void* QueryAs(Self* self, const QUuid& iid) {
  void* result = nullptr;
  ((result == nullptr && iid == Intfs::IID() ? (result = static_cast<Intfs*>(self)) : nullptr),
   ...);
  if (result == nullptr && iid == IInterface::IID()) result = static_cast<IInterface*>(self);
  return result;
}

// A reference that does not own `obj`: for objects whose lifetime something else manages (the main
// window, which the application owns). The pointer stays valid only as long as that owner keeps it.
template <class T>
std::shared_ptr<T> Unowned(T* obj) {
  return std::shared_ptr<T>(std::shared_ptr<void>(), obj);
}

}  // namespace keystone

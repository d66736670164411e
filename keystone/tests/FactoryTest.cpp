// The service registry and its three factory kinds.
#include <gtest/gtest.h>
#include <keystone/Factory.h>
#include <keystone/SysService.h>
#include <QObject>

namespace {

class IGreeter : public virtual keystone::IInterface {
 public:
  KS_INTERFACE("{0B7F3C2E-1D4A-4E59-8C61-7A2B9D0E4F11}")
  virtual int Id() = 0;
};
class ILoud : public virtual IGreeter {
 public:
  KS_INTERFACE("{0B7F3C2E-1D4A-4E59-8C61-7A2B9D0E4F12}")
};
class IUnrelated : public virtual keystone::IInterface {
 public:
  KS_INTERFACE("{0B7F3C2E-1D4A-4E59-8C61-7A2B9D0E4F13}")
};

// Each object takes its creation number as its id, so tests can tell instances apart; SetUp
// restarts both counts.
int gCreated = 0;
int gDestroyed = 0;

class TGreeter : public ILoud {
 public:
  TGreeter() : id_(++gCreated) {}
  ~TGreeter() override { ++gDestroyed; }
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<ILoud, IGreeter>(this, iid);
  }
  int Id() override { return id_; }

 private:
  int id_;
};

// Each call of the returned creator makes a fresh object. It also checks that a lookup without a
// parameter reaches the creator as 0.
keystone::TCreatorFunc MakeGreeter() {
  return [](int param) -> keystone::IInterfacePtr {
    EXPECT_EQ(param, 0);
    return std::make_shared<TGreeter>();
  };
}

// The registry is shared by the whole process, so a test must leave no factory behind: the next
// one would find its service. Factories on the stack unregister when their scope ends.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { gCreated = gDestroyed = 0; }
};

// A missing service is null through TryGet and Lookup, but an exception through Get.
TEST_F(Registry, AbsentServiceGuardedAndForced) {
  EXPECT_EQ(keystone::TryGet<IGreeter>(), nullptr);
  EXPECT_THROW(keystone::Get<IGreeter>(), keystone::EIntfCastError);
  EXPECT_EQ(keystone::SysService(QString(), 0).Lookup(IGreeter::IID()), nullptr);
}

TEST_F(Registry, IntfFactoryMakesANewObjectPerLookup) {
  keystone::TIntfFactory f(IGreeter::IID(), MakeGreeter());
  auto a = keystone::Get<IGreeter>();
  auto b = keystone::Get<IGreeter>();
  EXPECT_NE(a.get(), b.get());
  // `a` is the only reference to the first object, so it dies here; `b` keeps the second one alive
  // and the count stops at 1.
  a.reset();
  EXPECT_EQ(gDestroyed, 1);  // lives as long as the caller's reference
}

TEST_F(Registry, SingletonFactoryCreatesOnceAtFirstLookup) {
  {
    keystone::TSingletonFactory f(IGreeter::IID(), MakeGreeter(), false);
    EXPECT_EQ(gCreated, 0);
    auto a = keystone::Get<IGreeter>();
    auto b = keystone::Get<IGreeter>();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(gCreated, 1);
    // Both callers let go first, so that the factory's own reference is the only thing left
    // keeping the object alive.
    a.reset();
    b.reset();
    EXPECT_EQ(gDestroyed, 0);  // the factory still holds it
  }
  EXPECT_EQ(gDestroyed, 1);  // until the factory goes
  EXPECT_EQ(keystone::TryGet<IGreeter>(), nullptr);
}

TEST_F(Registry, ReleaseServicesDropsSingletonsWhileFactoriesStay) {
  keystone::TSingletonFactory f(IGreeter::IID(), MakeGreeter());
  // The temporary pointer is gone at the end of this statement. The factory then holds the last
  // reference, and ReleaseServices really destroys the object. The ids run 1, then 2 for the
  // object made by the next lookup.
  const int first = keystone::Get<IGreeter>()->Id();
  keystone::ReleaseServices();
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_NE(keystone::Get<IGreeter>()->Id(), first);
}

TEST_F(Registry, LatestRegistrationAnswersAndRemovalRestoresTheEarlier) {
  // The ids seen are 1, 2 and 1 again: the older factory keeps its instance while the newer one
  // hides it.
  keystone::TSingletonFactory older(IGreeter::IID(), MakeGreeter());
  const int olderId = keystone::Get<IGreeter>()->Id();
  {
    keystone::TSingletonFactory newer(IGreeter::IID(), MakeGreeter());
    EXPECT_NE(keystone::Get<IGreeter>()->Id(), olderId);
  }
  EXPECT_EQ(keystone::Get<IGreeter>()->Id(), olderId);
}

TEST_F(Registry, ObjectFactoryHandsOutAnObjectItDoesNotOwn) {
  auto owner = std::make_unique<TGreeter>();
  auto* lifetime = new QObject;
  // Nothing here deletes the factory: it is tied to `lifetime` and goes when that object is
  // deleted. `owner` must outlive it, since the factory only points at the greeter.
  new keystone::TObjFactoryEx({IGreeter::IID(), ILoud::IID()}, owner.get(), false, false, lifetime);
  EXPECT_EQ(keystone::Get<IGreeter>()->Id(), owner->Id());
  EXPECT_EQ(keystone::Get<ILoud>()->Id(), owner->Id());
  EXPECT_EQ(keystone::TryGet<IUnrelated>(), nullptr);
  // Dropping a handed-out pointer must not destroy the object, which still belongs to `owner`.
  keystone::Get<IGreeter>().reset();
  EXPECT_EQ(gDestroyed, 0);
  delete lifetime;  // the factory goes with it
  EXPECT_EQ(keystone::TryGet<IGreeter>(), nullptr);
  EXPECT_EQ(gDestroyed, 0);
}

// With no lifetime object given, ReleaseServices ends the factory. `obj` is on the stack, so the
// factory must never delete it.
TEST_F(Registry, ObjectFactoriesWithoutLifetimeGoAtReleaseServices) {
  TGreeter obj;
  new keystone::TObjFactoryEx({IGreeter::IID()}, &obj);
  ASSERT_NE(keystone::TryGet<IGreeter>(), nullptr);
  keystone::ReleaseServices();
  EXPECT_EQ(keystone::TryGet<IGreeter>(), nullptr);
}

TEST_F(Registry, SupportsAnswersParentsAndIInterfaceButNotOthers) {
  keystone::IInterfacePtr obj = std::make_shared<TGreeter>();
  EXPECT_NE(keystone::Supports<ILoud>(obj), nullptr);
  EXPECT_NE(keystone::Supports<IGreeter>(obj), nullptr);
  EXPECT_NE(keystone::Supports<keystone::IInterface>(obj), nullptr);
  EXPECT_EQ(keystone::Supports<IUnrelated>(obj), nullptr);
  EXPECT_EQ(keystone::Supports<IGreeter>(keystone::IInterfacePtr()), nullptr);
  // The interface shares ownership with the object.
  auto g = keystone::Supports<IGreeter>(obj);
  obj.reset();
  EXPECT_EQ(gDestroyed, 0);
  g.reset();
  EXPECT_EQ(gDestroyed, 1);
}

// The creator runs inside the first lookup, so its own TryGet reaches a factory that has no
// instance yet. That inner lookup gives null, and the outer one still gets the object.
TEST_F(Registry, ASingletonCreatorThatLooksItselfUpDoesNotRecurse) {
  keystone::TSingletonFactory f(IGreeter::IID(), [](int) -> keystone::IInterfacePtr {
    EXPECT_EQ(keystone::TryGet<IGreeter>(), nullptr);
    return std::make_shared<TGreeter>();
  });
  EXPECT_NE(keystone::TryGet<IGreeter>(), nullptr);
}

}  // namespace

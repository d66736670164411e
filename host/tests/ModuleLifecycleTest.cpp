// A module library installed, loaded, initialised, notified, finalised and uninstalled through
// the real framework (in this process).
#include <common/CommonIntf.h>
#include <gtest/gtest.h>
#include <keystone/Module.h>
#include <keystone/ModuleRegistry.h>
#include <QLibrary>

#include "TestSupport.h"

using wbtest::CountLines;
using wbtest::Sandbox;

namespace {

const QString kKey = QString::fromLatin1(keystone::kLoadModuleKey);

// A real file registry that counts Commit calls and can refuse to open keys.
class TCountingRegistry : public keystone::IModuleRegistry {
 public:
  // The real registry behind it writes to the given path, so what a module commits can be read
  // back through a second, independent registry.
  explicit TCountingRegistry(const QString& path) : inner_(keystone::OpenFileRegistry(path)) {}
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<keystone::IModuleRegistry>(this, iid);
  }
  // A refusal does not reach inner_, so the file registry behind it never learns of the key.
  bool OpenKey(const QString& key, bool create) override {
    return refuseKeys ? false : inner_->OpenKey(key, create);
  }
  void WriteString(const QString& n, const QString& v) override { inner_->WriteString(n, v); }
  bool DeleteValue(const QString& n) override { return inner_->DeleteValue(n); }
  void Commit() override {
    // Counts calls, whether or not there was anything new to write.
    ++commits;
    inner_->Commit();
  }
  QString ReadString(const QString& n, const QString& d) override {
    return inner_->ReadString(n, d);
  }
  bool ValueExists(const QString& n) override { return inner_->ValueExists(n); }
  QStringList GetValueNames() override { return inner_->GetValueNames(); }

  bool refuseKeys = false;
  int commits = 0;

 private:
  keystone::IModuleRegistryPtr inner_;
};

// A pointer stays null when the library does not export the symbol. Resolve reports just a failed
// load, so the caller has to check the pointers.
struct ModuleExports {
  keystone::TInstallModuleFunc install = nullptr;
  keystone::TUnInstallModuleFunc uninstall = nullptr;
  keystone::TGetModuleClassFunc getClass = nullptr;
};

ModuleExports Resolve(const QString& path) {
  QLibrary lib(path);  // stays loaded: QLibrary does not unload on destruction
  EXPECT_TRUE(lib.load()) << qPrintable(lib.errorString());
  ModuleExports e;
  e.install = reinterpret_cast<keystone::TInstallModuleFunc>(lib.resolve("InstallModule"));
  e.uninstall = reinterpret_cast<keystone::TUnInstallModuleFunc>(lib.resolve("UnInstallModule"));
  e.getClass = reinterpret_cast<keystone::TGetModuleClassFunc>(lib.resolve("GetModuleClass"));
  return e;
}

// One sandbox and one copy of the test module for the whole program: a library is loaded once
// per process. The sandbox is never destroyed (the library stays loaded to the end); its folder
// is removed when the tests are done.
Sandbox* gBox = nullptr;
// ModulePath() goes through here, so the copied library and the log variable are in place before
// Resolve can load anything.
Sandbox& Box() {
  if (!gBox) {
    gBox = new Sandbox;
    gBox->AddProbe(QStringLiteral("TestMod"));
    qputenv("WB_PROBE_LOG", gBox->Log().toUtf8());
  }
  return *gBox;
}
// Environments are torn down after the last test. gBox is still null when a test filter left out
// every test that uses it.
struct RemoveTheSandbox : ::testing::Environment {
  void TearDown() override {
    if (gBox) gBox->tmp.remove();
  }
};
// This initialiser runs before main(), so the environment is registered in time for RUN_ALL_TESTS;
// googletest takes ownership of it.
[[maybe_unused]] const auto* const kRemoveTheSandbox =
    ::testing::AddGlobalTestEnvironment(new RemoveTheSandbox);
QString ModulePath() {
  return QDir(Box().ModuleDir()).filePath(QStringLiteral("TestMod.so"));
}

enum class Step { Install, Uninstall };
// The steps run in order on one registry. expectCommits is the total over all of them, and
// expectValue tells whether the module's value is left at the end.
struct InstallCase {
  const char* name;
  std::vector<Step> steps;
  bool refuseKeys;
  bool expectValue;
  int expectCommits;
};
void PrintTo(const InstallCase& c, std::ostream* os) {
  *os << c.name;
}

class InstallEntry : public ::testing::TestWithParam<InstallCase> {};

// Runs the steps through the counting registry, then judges the result through a freshly opened
// one, so that only what reached the file counts.
TEST_P(InstallEntry, LeavesTheExpectedRegistry) {
  const InstallCase& c = GetParam();
  // The sandbox is shared by the whole program, so every case needs a file of its own, named after
  // the case.
  const QString regPath = Box().Path(QString::fromLatin1(c.name) + QStringLiteral(".json"));
  auto reg = std::make_shared<TCountingRegistry>(regPath);
  reg->refuseKeys = c.refuseKeys;
  const ModuleExports e = Resolve(ModulePath());
  ASSERT_TRUE(e.install && e.uninstall && e.getClass);
  for (Step s : c.steps) (s == Step::Install ? e.install : e.uninstall)(reg.get());
  EXPECT_EQ(reg->commits, c.expectCommits);

  auto fresh = keystone::OpenFileRegistry(regPath);
  // Opened without creating, so that the check cannot add the key itself. A key that is absent
  // counts as having no values, which is a valid outcome for an uninstall without an install.
  const bool keyExists = fresh->OpenKey(kKey, false);
  const QStringList names = keyExists ? fresh->GetValueNames() : QStringList();
  if (c.expectValue) {
    // The bare file name names the value; the value holds the full path.
    ASSERT_EQ(names, QStringList{QStringLiteral("TestMod.so")});
    EXPECT_EQ(fresh->ReadString(QStringLiteral("TestMod.so")),
              QStringLiteral("Module=%1;load=True").arg(ModulePath()));
  } else {
    EXPECT_TRUE(names.isEmpty()) << qPrintable(names.join(','));
  }
  // Neither step may commit when the key cannot be opened, so no registry file must appear.
  if (c.refuseKeys) {
    EXPECT_FALSE(QFile::exists(regPath));
  }
}

// Install commits every time, even over an existing value, so two installs make 2 commits.
// Uninstall commits only when it found a value to delete: install, uninstall, uninstall makes 1 +
// 1 + 0 = 2.
INSTANTIATE_TEST_SUITE_P(
    Skeleton, InstallEntry,
    ::testing::Values(
        InstallCase{"InstallOnce", {Step::Install}, false, true, 1},
        InstallCase{"InstallTwiceLeavesOneValue", {Step::Install, Step::Install}, false, true, 2},
        InstallCase{"InstallThenUninstall", {Step::Install, Step::Uninstall}, false, false, 2},
        InstallCase{"UninstallWithoutValueDoesNotCommit", {Step::Uninstall}, false, false, 0},
        InstallCase{"UninstallTwiceCommitsOnce",
                    {Step::Install, Step::Uninstall, Step::Uninstall},
                    false,
                    false,
                    2},
        InstallCase{"KeyThatCannotBeOpened", {Step::Install, Step::Uninstall}, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Both entry points must accept a null registry; the test passes this part by returning from the
// calls. The module class can be asked for without any manager.
TEST(Skeleton, NoRegistryDoesNothing) {
  const ModuleExports e = Resolve(ModulePath());
  e.install(nullptr);
  e.uninstall(nullptr);
  const keystone::TModuleClass* cls = e.getClass();
  ASSERT_NE(cls, nullptr);
  EXPECT_STREQ(cls->name, "TProbeMod");
}

// Follows one module through its whole life and compares the complete probe log, so a missing,
// repeated or misplaced call fails the test.
TEST(Skeleton, LoadedInitialisedNotifiedFinalisedAndUninstalled) {
  const QString regPath = Box().Path(QStringLiteral("lifecycle.json"));
  const ModuleExports e = Resolve(ModulePath());
  {
    auto reg = keystone::OpenFileRegistry(regPath);
    e.install(reg.get());
  }
  // The log is shared by all tests of the program. Lines left by earlier ones would break the
  // exact comparison below.
  QFile::remove(Box().Log());
  {
    // The manager lives in a block of its own, so that it is destroyed before the log and the
    // loader service are checked.
    keystone::TModuleMgr mgr(regPath, Box().ModuleDir());
    mgr.LoadModules();
    EXPECT_EQ(mgr.LoadedModules(), QStringList{ModulePath()});
    // Loading by name what the registry already loaded loads nothing new.
    auto loader = keystone::Get<keystone::IModuleLoader>();
    EXPECT_TRUE(loader->LoadModule(QStringLiteral("TestMod")));
    // A second pass over the registry must not load the library again either.
    mgr.LoadModules();
    EXPECT_EQ(mgr.LoadedModules().size(), 1);
    mgr.Init();
    // Repeating Init, and final further down, must have no effect: the log expects a single line
    // for each.
    mgr.Init();
    // One notification goes through the free function and the next through the manager itself.
    // Both must reach the module, in this order, with their message number and last argument: 115
    // with 7, then 111 with 0.
    keystone::NotifyModules(common::kMsgHandleListReady, nullptr, 7);
    mgr.Notify(common::kMsgMainFormShown, nullptr, 0);
    mgr.final();
    mgr.final();
  }
  const QStringList log = Box().LogLines();
  // "destroy" has to follow "final", so the module object is still alive while it is being
  // finalised.
  EXPECT_EQ(log,
            (QStringList{"TestMod.so create", "TestMod.so Init", "TestMod.so Notify 115 7",
                         "TestMod.so Notify 111 0", "TestMod.so final", "TestMod.so destroy"}));
  // The loader service goes away with its manager.
  EXPECT_EQ(keystone::TryGet<keystone::IModuleLoader>(), nullptr);
  {
    auto reg = keystone::OpenFileRegistry(regPath);
    e.uninstall(reg.get());
  }
  auto reg = keystone::OpenFileRegistry(regPath);
  // Uninstalling deletes the value but leaves the key, so opening it without creating must still
  // succeed.
  ASSERT_TRUE(reg->OpenKey(kKey, false));
  EXPECT_TRUE(reg->GetValueNames().isEmpty());
}

// Covers an unknown name, a name that leads out of the module folder and a library given by path.
// A refused library must leave no entry in LoadedModules.
TEST(Skeleton, MissingAndForeignLibrariesAreNotLoaded) {
  keystone::TModuleMgr mgr(Box().Path(QStringLiteral("none.json")), Box().ModuleDir());
  EXPECT_FALSE(mgr.LoadByName(QStringLiteral("DoesNotExist")));
  EXPECT_FALSE(mgr.LoadByName(QStringLiteral("../TestMod")));
  EXPECT_FALSE(mgr.LoadLibrary(wbtest::NotAModuleLibrary()));
  EXPECT_TRUE(mgr.LoadedModules().isEmpty());
}

}  // namespace

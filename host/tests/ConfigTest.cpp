// The configuration store of the "Config" module.
#include <common/CommonIntf.h>
#include <gtest/gtest.h>
#include <keystone/Module.h>

#include "TestSupport.h"

extern keystone::TModuleMgr* gTestModuleMgr;

namespace {

// The module stays loaded across tests, so each test looks up the same store again.
class ConfigStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gTestModuleMgr->LoadByName(QStringLiteral("Config")));
    store = keystone::Get<common::IConfigStore>();
  }
  std::shared_ptr<common::IConfigStore> store;
};

TEST_F(ConfigStore, SettingsAreOneSharedObjectInTheConfigFolder) {
  common::TSettings* s = store->Settings();
  ASSERT_NE(s, nullptr);
  // Callers may keep the raw pointer: repeated calls and a second service lookup must both lead to
  // the same object.
  EXPECT_EQ(store->Settings(), s);
  EXPECT_EQ(keystone::Get<common::IConfigStore>()->Settings(), s);
  s->WriteString(QStringLiteral("FileList"), QStringLiteral("Probe"), QStringLiteral("值"));
  // Written through at once, into $WB_CONFIG_DIR (set by the test program), never elsewhere.
  const QString file =
      QDir(qEnvironmentVariable("WB_CONFIG_DIR")).filePath(QStringLiteral("settings.ini"));
  // A separate object reads the file while s is still alive, so the value must already have left
  // the memory of s.
  common::TIniSettings onDisk(file);
  EXPECT_EQ(onDisk.ReadString(QStringLiteral("FileList"), QStringLiteral("Probe"), {}),
            QStringLiteral("值"));
}

// WB_DATA_DIR is set after SetUp has loaded the module, so the store must read the variable when
// it is asked, not when it is loaded.
TEST_F(ConfigStore, DescriptionAndRootFileLiveInTheDataFolder) {
  wbtest::Sandbox box;
  box.WriteAppDescription("[App]\nName=X\n");
  qputenv("WB_DATA_DIR", box.DataDir().toUtf8());
  EXPECT_EQ(store->RootFilePath(), QDir(box.DataDir()).filePath(QStringLiteral("Root.dat")));
  auto a = store->NewAppSettings();
  auto b = store->NewAppSettings();
  // Unlike Settings, each call hands out a new object. Both are alive here, so equal addresses
  // could only mean a shared one.
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->ReadString(QStringLiteral("App"), QStringLiteral("Name"), {}), QStringLiteral("X"));
  // Later tests in this process would otherwise look into a sandbox that has gone out of scope. A
  // failed EXPECT above does not skip this line.
  qunsetenv("WB_DATA_DIR");
}

// Checks the description file named by WB_TEST_APP_INI instead of one written by a sandbox. The
// title must still contain a macro opener, since reading the file directly expands nothing.
TEST_F(ConfigStore, InstalledDescriptionHasTheAppSection) {
  common::TIniSettings ini(QStringLiteral(WB_TEST_APP_INI));
  EXPECT_FALSE(ini.ReadString(QStringLiteral("App"), QStringLiteral("Name"), {}).isEmpty());
  EXPECT_TRUE(ini.ReadString(QStringLiteral("App"), QStringLiteral("Title"), {})
                  .contains(QLatin1String("($")));
  // "?" is the default passed in, so getting it back means that the key is absent.
  for (const char* key : {"Ver", "HomePage", "UpUrl", "UP_VerType", "UP_AccessType"})
    EXPECT_NE(ini.ReadString(QStringLiteral("App"), QString::fromLatin1(key), QStringLiteral("?")),
              QStringLiteral("?"))
        << key;
}

}  // namespace

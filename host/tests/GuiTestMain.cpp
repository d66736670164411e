// main() of the in-process tests: an offscreen application and one module manager that loads
// the built modules by name.
#include <gtest/gtest.h>
#include <keystone/Factory.h>
#include <keystone/Module.h>
#include <QApplication>
#include <QTemporaryDir>

#include "TestSupport.h"

keystone::TModuleMgr* gTestModuleMgr = nullptr;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("WB_CONFIG_DIR", config.path().toUtf8());  // never the user's settings
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = 0;
  {
    keystone::TModuleMgr mgr(QDir(config.path()).filePath(QStringLiteral("none.json")),
                             QStringLiteral(WB_TEST_MODULE_BUILD_DIR));
    gTestModuleMgr = &mgr;
    rc = RUN_ALL_TESTS();
    gTestModuleMgr = nullptr;
  }
  keystone::ReleaseServices();
  return rc;
}

// workbench: starts the framework, the core modules and the main window, then every installed
// module around the message loop.
#include <QApplication>
#include <cstdio>
#include <exception>

#include "MainForm.h"
#include "QuiltFramework.h"
#include "package/LocalTimeZone.h"

namespace {
// Both pointers live at file scope so that main can release them even when RunProgram returns
// early or throws.
std::shared_ptr<common::IConfigStore> ConfigStore;
std::shared_ptr<common::IApp> App;

int RunProgram(int argc, char** argv) {
  QuiltApp->Initialize(argc, argv);                        // 1
  auto loader = keystone::Get<keystone::IModuleLoader>();  // 2
  loader->PrepareLoad();
  loader->LoadModule(QStringLiteral("Config"));
  ConfigStore = keystone::TryGet<common::IConfigStore>();  // 3
  // A missing store ends the program quietly, with no window, no message loop and exit status 0; a
  // missing App service below does the same.
  if (!ConfigStore) {
    QuiltApp->Terminate();
    return 0;
  }
  loader->LoadModule(QStringLiteral("App"));  // 4
  App = keystone::TryGet<common::IApp>();     // 5
  if (!App) {
    QuiltApp->Terminate();
    return 0;
  }
  loader.reset();  // 6
  ConfigStore.reset();
  App.reset();
  QuiltApp->SetMainFormOnTaskBar(true);  // 7
  QuiltApp->CreateForm(FrmMain);         // 8
  QuiltApp->Run();                       // 9
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  pkg::NameLocalTimeZone();  // before any thread
  int rc = 0;
  try {
    rc = RunProgram(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "workbench: %s\n", e.what());
    rc = 1;
  }
  // Early returns and exceptions bypass the resets in RunProgram. After a normal run the pointers
  // are already empty and this does nothing.
  ConfigStore.reset();
  App.reset();
  // FinalizeQuiltFramework deletes the window itself, so the global is cleared first and does not
  // dangle.
  FrmMain = nullptr;
  FinalizeQuiltFramework();  // 10
  return rc;
}

#pragma once
// The skeleton every module library shares. A module library is a few lines:
//
//   #include <common/QuiltModule.h>
//   class TFooMod : public common::TQuiltModule {
//    public:
//     void Init() override { /* own wiring */ common::TQuiltModule::Init(); }
//   };
//   QUILT_MODULE(TFooMod)
//
// QUILT_MODULE records the class when the library is loaded (RegisterModuleClass). The library
// exports InstallModule, UnInstallModule and GetModuleClass (defined in QuiltModule.cpp of
// wb_common, which every module links statically).
#include <keystone/Module.h>
#include <keystone/ModuleRegistry.h>

#include <QString>

namespace common {

// Stores the library's module class (one per library; a later call replaces it).
void RegisterModuleClass(const keystone::TModuleClass* cls);
// The recorded class, or nullptr.
const keystone::TModuleClass* RecordedModuleClass();

// Writes "<library file name>" = "Module=<full path>;load=True|False" under `key`, then Commit.
// Nothing happens when `reg` is null or the key cannot be opened.
void WriteModuleEntry(keystone::IModuleRegistry* reg, const QString& key, bool load);
// Deletes the value named after this library under `key`; Commit only when one was deleted.
void DeleteModuleEntry(keystone::IModuleRegistry* reg, const QString& key);

// Full path of the library (or program) this code is compiled into.
QString ThisLibraryPath();
// Its file name without directory.
QString ThisLibraryFileName();

// Base of the module classes of this program: the standard install entry.
class TQuiltModule : public keystone::TModule {
 public:
  static void RegisterModule(keystone::IModuleRegistry* reg) {
    WriteModuleEntry(reg, QString::fromLatin1(keystone::kLoadModuleKey), true);
  }
  static void UnregisterModule(keystone::IModuleRegistry* reg) {
    DeleteModuleEntry(reg, QString::fromLatin1(keystone::kLoadModuleKey));
  }
};

// Records the module class at load time.
template <class T>
struct TModuleClassRegistrar {
  explicit TModuleClassRegistrar(const char* name) : cls(keystone::ModuleClassOf<T>(name)) {
    RegisterModuleClass(&cls);
  }
  ~TModuleClassRegistrar() {
    if (RecordedModuleClass() == &cls) RegisterModuleClass(nullptr);
  }
  keystone::TModuleClass cls;
};

}  // namespace common

#define QUILT_MODULE(TClass) \
  static ::common::TModuleClassRegistrar<TClass> quiltModuleRegistrar_##TClass(#TClass);

// The exports (defined once in wb_common).
extern "C" {
__attribute__((visibility("default"))) void InstallModule(keystone::IModuleRegistry* reg);
__attribute__((visibility("default"))) void UnInstallModule(keystone::IModuleRegistry* reg);
__attribute__((visibility("default"))) const keystone::TModuleClass* GetModuleClass();
}

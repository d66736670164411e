#pragma once
// Modules: every module library derives one class from TModule and records it (see
// common/QuiltModule.h). The module manager loads the libraries, constructs one module object
// per library and drives Init, Notify and final.
#include <keystone/Export.h>
#include <keystone/Interface.h>
#include <keystone/ModuleRegistry.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace keystone {

class KS_API TModule {
 public:
  // The virtual constructor `Create` is the constructor of the derived class, reached through
  // TModuleClass::create.
  TModule();
  virtual ~TModule();
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  // Overrides do their own work and then call the inherited operation.
  virtual void Init();
  virtual void final();
  virtual void Notify(int flags, const IInterfacePtr& intf, int param);

  // Class-level operations; a module class hides them with its own static functions
  // (common::TQuiltModule writes the standard install entry).
  static void RegisterModule(IModuleRegistry* reg);
  static void UnregisterModule(IModuleRegistry* reg);
};

// What a library hands out through GetModuleClass: the class's name, its virtual constructor
// and its two class-level operations.
struct TModuleClass {
  const char* name = nullptr;
  std::function<std::unique_ptr<TModule>()> create;
  void (*registerModule)(IModuleRegistry*) = nullptr;
  void (*unregisterModule)(IModuleRegistry*) = nullptr;
};

template <class T>
TModuleClass ModuleClassOf(const char* name) {
  TModuleClass c;
  c.name = name;
  c.create = [] { return std::unique_ptr<TModule>(new T()); };
  c.registerModule = &T::RegisterModule;
  c.unregisterModule = &T::UnregisterModule;
  return c;
}

// Signatures of the three exports of a module library.
using TInstallModuleFunc = void (*)(IModuleRegistry*);
using TUnInstallModuleFunc = void (*)(IModuleRegistry*);
using TGetModuleClassFunc = const TModuleClass* (*)();

// The module loader service (registered by TModuleMgr while it exists).
class IModuleLoader : public virtual IInterface {
 public:
  KS_INTERFACE("{04EBD77D-1313-4469-B522-1ABC2A40DD49}")
  virtual void PrepareLoad() = 0;
  // Loads the library <module dir>/<name>.so unless it is loaded already; its services can be
  // looked up afterwards and its module takes part in Init/final. False when it could not be
  // loaded (one line on stderr says why).
  virtual bool LoadModule(const QString& name) = 0;
};
using IModuleLoaderPtr = std::shared_ptr<IModuleLoader>;

class TModuleMgrPrivate;

// Loads module libraries, owns their module objects and drives them. One per process; while it
// exists it answers IModuleLoader. Libraries stay mapped until the process ends (objects they
// created, such as forms owned by the main window, may outlive the module objects).
class KS_API TModuleMgr {
 public:
  // `registryPath` / `moduleDir` default to DefaultRegistryPath() / DefaultModuleDir().
  explicit TModuleMgr(const QString& registryPath = QString(),
                      const QString& moduleDir = QString());
  ~TModuleMgr();  // destroys the module objects, last loaded first
  TModuleMgr(const TModuleMgr&) = delete;
  TModuleMgr& operator=(const TModuleMgr&) = delete;

  // Loads every library that the install registry lists under kLoadModuleKey with load=True and
  // that is not loaded yet, in the registry's order. A missing, unreadable or non-module library
  // is skipped with one line on stderr.
  void LoadModules();
  // Init of every loaded module not initialised yet, in load order. An exception from one
  // module's Init is reported on stderr and the others still run.
  void Init();
  // final of every initialised module, once, in load order; exceptions as for Init.
  void final();
  // Delivers a notification to Notify of every loaded module, in load order.
  void Notify(int flags, const IInterfacePtr& intf, int param);

  // Loads one library file (absolute path); true when it is (now or already) loaded.
  bool LoadLibrary(const QString& path);
  bool LoadByName(const QString& name);
  // Full paths of the loaded module libraries, in load order.
  QStringList LoadedModules() const;

 private:
  std::unique_ptr<TModuleMgrPrivate> d;
};

// The notifier's way to reach the modules: Notify of every module of the current module manager
// (does nothing when there is none).
KS_API void NotifyModules(int flags, const IInterfacePtr& intf, int param);

}  // namespace keystone

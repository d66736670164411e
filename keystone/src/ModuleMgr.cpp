// The module manager and the module loader service.
#include <keystone/Factory.h>
#include <keystone/Module.h>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <cstdio>
#include <exception>

namespace keystone {

namespace {

TModuleMgr* gCurrentMgr = nullptr;

void Complain(const QString& line) {
  std::fprintf(stderr, "keystone: %s\n", qUtf8Printable(line));
  std::fflush(stderr);
}

// Runs one module entry point; an exception is reported and swallowed so the others still run.
template <class F>
void Guarded(const QString& what, const QString& path, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Complain(QStringLiteral("%1 of %2 failed: %3").arg(what, path, QString::fromUtf8(e.what())));
  } catch (...) {
    Complain(QStringLiteral("%1 of %2 failed").arg(what, path));
  }
}

}  // namespace

// One accepted library. The record stays even when module is null, which happens when the library
// offers no creator or the constructor threw; Init, final and Notify pass over such a record.
struct TLoadedModule {
  QString path;  // canonical
  QLibrary* library = nullptr;
  std::unique_ptr<TModule> module;
  bool initialised = false;
  bool finalised = false;
};

class TModuleLoaderImpl : public IModuleLoader {
 public:
  explicit TModuleLoaderImpl(TModuleMgr* mgr) : mgr_(mgr) {}
  void* QueryInterface(const QUuid& iid) override { return QueryAs<IModuleLoader>(this, iid); }
  void PrepareLoad() override {}
  bool LoadModule(const QString& name) override { return mgr_->LoadByName(name); }

 private:
  // Borrowed: the manager owns the loader, so a loader obtained from a lookup must not be used
  // after the manager is gone.
  TModuleMgr* mgr_;
};

class TModuleMgrPrivate {
 public:
  QString registryPath;
  QString moduleDir;
  std::vector<TLoadedModule> modules;
  std::shared_ptr<TModuleLoaderImpl> loader;
  std::unique_ptr<TIntfFactory> loaderFactory;
};

TModuleMgr::TModuleMgr(const QString& registryPath, const QString& moduleDir)
    : d(std::make_unique<TModuleMgrPrivate>()) {
  // Empty paths are resolved at first use: the manager may exist before the application object
  // that knows the program's folder.
  d->registryPath = registryPath;
  d->moduleDir = moduleDir;
  d->loader = std::make_shared<TModuleLoaderImpl>(this);
  // The creator holds its own reference, so each lookup returns this one loader although
  // TIntfFactory runs the creator every time.
  auto loader = d->loader;
  d->loaderFactory = std::make_unique<TIntfFactory>(
      IModuleLoader::IID(), [loader](int) -> IInterfacePtr { return loader; });
  gCurrentMgr = this;
}

TModuleMgr::~TModuleMgr() {
  if (gCurrentMgr == this) gCurrentMgr = nullptr;
  // Withdrawn first, so that module destructors no longer find the loader while the modules are
  // being taken down. Nothing here calls final(); a caller that wants it must do so beforehand.
  d->loaderFactory.reset();
  for (auto it = d->modules.rbegin(); it != d->modules.rend(); ++it) {
    Guarded(QStringLiteral("destroying the module"), it->path, [&] { it->module.reset(); });
  }
  // The QLibrary objects are dropped without unloading: code of the libraries may still be in use
  // (forms, services) until the process ends.
  for (auto& m : d->modules) delete m.library;
}

bool TModuleMgr::LoadLibrary(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  if (canonical.isEmpty() || !info.isFile()) {
    Complain(QStringLiteral("skipped module %1: file not found").arg(path));
    return false;
  }
  // Canonical paths resolve links and dots, so /m/a.so and /m/../m/a.so are one module; the second
  // request succeeds without loading anything.
  for (const auto& m : d->modules)
    if (m.path == canonical) return true;

  auto* lib = new QLibrary(canonical);
  lib->setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!lib->load()) {
    Complain(QStringLiteral("skipped module %1: %2").arg(path, lib->errorString()));
    delete lib;
    return false;
  }
  auto getClass = reinterpret_cast<TGetModuleClassFunc>(lib->resolve("GetModuleClass"));
  if (!getClass) {
    Complain(QStringLiteral("skipped module %1: not a module library").arg(path));
    lib->unload();
    delete lib;
    return false;
  }
  TLoadedModule rec;
  rec.path = canonical;
  rec.library = lib;
  // Recorded before the module is constructed, so a constructor that loads another module by
  // name cannot load this one twice.
  d->modules.push_back(std::move(rec));
  // Kept as an index because the constructor may load another module, and that push_back can move
  // the records.
  const std::size_t index = d->modules.size() - 1;
  const TModuleClass* cls = getClass();
  if (cls && cls->create) {
    std::unique_ptr<TModule> module;
    // If the constructor throws, the record keeps a null module, and this call as well as later
    // ones for the same path still return true.
    Guarded(QStringLiteral("creating the module"), canonical, [&] { module = cls->create(); });
    d->modules[index].module = std::move(module);
  }
  return true;
}

bool TModuleMgr::LoadByName(const QString& name) {
  // Without separators the name cannot lead out of the module folder: "a" becomes a.so in that
  // folder, while "../a" is refused.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
    Complain(QStringLiteral("skipped module \"%1\": not a module name").arg(name));
    return false;
  }
  const QString dir = d->moduleDir.isEmpty() ? DefaultModuleDir() : d->moduleDir;
  return LoadLibrary(QDir(dir).filePath(name + QStringLiteral(".so")));
}

void TModuleMgr::LoadModules() {
  IModuleRegistryPtr reg =
      OpenFileRegistry(d->registryPath.isEmpty() ? DefaultRegistryPath() : d->registryPath);
  if (!reg->OpenKey(QString::fromLatin1(kLoadModuleKey), false)) return;
  const QStringList names = reg->GetValueNames();
  for (const QString& name : names) {
    QString path;
    bool load = false;
    if (!ParseModuleEntry(reg->ReadString(name), &path, &load)) {
      Complain(QStringLiteral("skipped registry entry %1: malformed").arg(name));
      continue;
    }
    // An entry with load=False is well formed, so it is passed over silently. A library that fails
    // to load has already been reported and does not stop the rest.
    if (load) LoadLibrary(path);
  }
}

void TModuleMgr::Init() {
  // By index: an Init may load further modules, which are initialised in the same pass.
  for (std::size_t i = 0; i < d->modules.size(); ++i) {
    if (d->modules[i].initialised || !d->modules[i].module) continue;
    // Set before the call, so a nested call of this function does not start the same Init again,
    // and an Init that throws is not retried but still gets its final().
    d->modules[i].initialised = true;
    TModule* m = d->modules[i].module.get();
    Guarded(QStringLiteral("Init"), d->modules[i].path, [m] { m->Init(); });
  }
}

void TModuleMgr::final() {
  for (std::size_t i = 0; i < d->modules.size(); ++i) {
    // A module that was loaded but never initialised gets no final, and the finalised flag makes a
    // repeated call skip those already done.
    if (!d->modules[i].initialised || d->modules[i].finalised || !d->modules[i].module) continue;
    d->modules[i].finalised = true;
    TModule* m = d->modules[i].module.get();
    Guarded(QStringLiteral("final"), d->modules[i].path, [m] { m->final(); });
  }
}

void TModuleMgr::Notify(int flags, const IInterfacePtr& intf, int param) {
  // The initialised flag is not checked, so a module can be notified before its Init. The size is
  // read again each round, so a module loaded by a handler also receives the current notification.
  for (std::size_t i = 0; i < d->modules.size(); ++i) {
    TModule* m = d->modules[i].module.get();
    if (!m) continue;
    Guarded(QStringLiteral("Notify"), d->modules[i].path, [&] { m->Notify(flags, intf, param); });
  }
}

QStringList TModuleMgr::LoadedModules() const {
  QStringList out;
  // Includes libraries whose module object could not be created.
  for (const auto& m : d->modules) out << m.path;
  return out;
}

void NotifyModules(int flags, const IInterfacePtr& intf, int param) {
  if (gCurrentMgr) gCurrentMgr->Notify(flags, intf, param);
}

}  // namespace keystone

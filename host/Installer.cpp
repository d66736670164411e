// wbinstall: runs InstallModule / UnInstallModule of module libraries against an install registry.
//
//   wbinstall [--registry FILE] [--fresh] install|uninstall LIBRARY...
//
// --fresh starts from an empty registry (the build uses it so the registry lists exactly the
// modules it built). Exit status 1 when a library could not be loaded or is not a module.
#include <keystone/Module.h>
#include <keystone/ModuleRegistry.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <cstdio>

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: wbinstall [--registry FILE] [--fresh] install|uninstall LIBRARY...\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString registryPath;
  bool fresh = false;
  while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
    const QString opt = args.takeFirst();
    if (opt == QLatin1String("--registry") && !args.isEmpty())
      registryPath = args.takeFirst();
    else if (opt == QLatin1String("--fresh"))
      fresh = true;
    else
      return Usage();
  }
  if (args.size() < 1) return Usage();
  const QString action = args.takeFirst();
  const bool install = action == QLatin1String("install");
  if (!install && action != QLatin1String("uninstall")) return Usage();
  if (registryPath.isEmpty()) registryPath = keystone::DefaultRegistryPath();
  if (fresh) QFile::remove(registryPath);

  keystone::IModuleRegistryPtr reg = keystone::OpenFileRegistry(registryPath);
  if (fresh) {
    // An empty registry still gets its file, so the program finds a (complete) registry.
    reg->OpenKey(QString::fromLatin1(keystone::kLoadModuleKey), true);
    reg->Commit();
  }
  int rc = 0;
  for (const QString& path : args) {
    QLibrary lib(QFileInfo(path).absoluteFilePath());
    lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!lib.load()) {
      std::fprintf(stderr, "wbinstall: %s: %s\n", qUtf8Printable(path),
                   qUtf8Printable(lib.errorString()));
      rc = 1;
      continue;
    }
    const char* symbol = install ? "InstallModule" : "UnInstallModule";
    auto fn = reinterpret_cast<keystone::TInstallModuleFunc>(lib.resolve(symbol));
    if (!fn) {
      std::fprintf(stderr, "wbinstall: %s: not a module library\n", qUtf8Printable(path));
      rc = 1;
      continue;
    }
    fn(reg.get());
  }
  return rc;
}

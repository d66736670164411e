// The module skeleton compiled into every module library: the recorded module class, the install
// entry and the three exports.
#include <common/QuiltModule.h>

#include <dlfcn.h>
#include <QFileInfo>

namespace common {

namespace {
const keystone::TModuleClass* gModuleClass = nullptr;
}

void RegisterModuleClass(const keystone::TModuleClass* cls) {
  gModuleClass = cls;
}

const keystone::TModuleClass* RecordedModuleClass() {
  return gModuleClass;
}

QString ThisLibraryPath() {
  // The address of a function of this static library resolves to the library (or program) it is
  // linked into, not to the host.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ThisLibraryPath), &info) == 0 || !info.dli_fname)
    return QString();
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

QString ThisLibraryFileName() {
  return QFileInfo(ThisLibraryPath()).fileName();
}

void WriteModuleEntry(keystone::IModuleRegistry* reg, const QString& key, bool load) {
  if (!reg) return;
  if (!reg->OpenKey(key, true)) return;
  const QString path = ThisLibraryPath();
  const QString value = QStringLiteral("Module=%1;load=%2")
                            .arg(path, load ? QStringLiteral("True") : QStringLiteral("False"));
  reg->WriteString(QFileInfo(path).fileName(), value);
  reg->Commit();
}

void DeleteModuleEntry(keystone::IModuleRegistry* reg, const QString& key) {
  if (!reg) return;
  if (!reg->OpenKey(key, false)) return;
  if (reg->DeleteValue(ThisLibraryFileName())) reg->Commit();
}

}  // namespace common

extern "C" {

void InstallModule(keystone::IModuleRegistry* reg) {
  if (const keystone::TModuleClass* cls = common::RecordedModuleClass())
    if (cls->registerModule) cls->registerModule(reg);
}

void UnInstallModule(keystone::IModuleRegistry* reg) {
  if (const keystone::TModuleClass* cls = common::RecordedModuleClass())
    if (cls->unregisterModule) cls->unregisterModule(reg);
}

const keystone::TModuleClass* GetModuleClass() {
  return common::RecordedModuleClass();
}
}

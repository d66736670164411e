#pragma once
// The install registry: a hierarchical key/value store over a file. Installers write one value
// per module library under a key; the module manager reads that key to know what to load.
//
// Storage: a JSON object {"<key path>": {"<value name>": "<value>", ...}, ...}; key paths use
// backslashes ("SYSTEM\\LOADMODULE\\USER") and are compared ignoring case, value names exactly.
// A missing or corrupt file reads as an empty registry; Commit writes the file atomically.
#include <keystone/Export.h>
#include <keystone/Interface.h>

#include <QString>
#include <QStringList>
#include <memory>

namespace keystone {

class IModuleRegistry : public virtual IInterface {
 public:
  KS_INTERFACE("{3E6D2B7A-8C41-4F0E-9D25-71B0A4C8E613}")
  // Makes `key` the current key; creates it when `create`. False when it does not exist.
  virtual bool OpenKey(const QString& key, bool create) = 0;
  virtual void WriteString(const QString& name, const QString& value) = 0;
  // True when the current key held the value and it was removed.
  virtual bool DeleteValue(const QString& name) = 0;
  // Stores the changes.
  virtual void Commit() = 0;

  // Reading (used by the module manager and the tests).
  virtual QString ReadString(const QString& name, const QString& def = QString()) = 0;
  virtual bool ValueExists(const QString& name) = 0;
  // Value names of the current key in the order they were first written.
  virtual QStringList GetValueNames() = 0;
};
using IModuleRegistryPtr = std::shared_ptr<IModuleRegistry>;

// The key every module of this program installs under.
inline constexpr const char* kLoadModuleKey = "SYSTEM\\LOADMODULE\\USER";

// A registry over `path`, read now. Missing or unreadable files give an empty registry.
KS_API IModuleRegistryPtr OpenFileRegistry(const QString& path);

// Where the program's install registry lives: $WB_REGISTRY when set, else
// <program folder>/workbench.modules.json.
KS_API QString DefaultRegistryPath();

// Where module libraries are looked up by name: $WB_MODULE_DIR when set, else
// <program folder>/../modules.
KS_API QString DefaultModuleDir();

// One entry "Module=<path>;load=<True|False>" taken apart; false when it is not of that form.
KS_API bool ParseModuleEntry(const QString& value, QString* path, bool* load);

}  // namespace keystone

/*
 * Reads and writes two keys of one settings section. The store is looked up again on each call, so
 * the object has no state of its own and setting changes are seen at the next read.
 */
#include "Config.h"

#include <common/CommonIntf.h>

namespace filepick {

namespace {
const QString kSection = QStringLiteral("FileList");

// The returned object belongs to the store, so callers use it at once and do not keep it.
common::TSettings* Settings() {
  auto store = keystone::TryGet<common::IConfigStore>();
  return store ? store->Settings() : nullptr;
}
}  // namespace

QString TConfig::ext() const {
  common::TSettings* s = Settings();
  return s ? s->ReadString(kSection, QStringLiteral("ext"), QString()) : QString();
}

void TConfig::setExt(const QString& value) {
  if (common::TSettings* s = Settings()) s->WriteString(kSection, QStringLiteral("ext"), value);
}

int TConfig::extSubDir() const {
  common::TSettings* s = Settings();
  return s ? s->ReadInteger(kSection, QStringLiteral("extsubdir"), 0) : 0;
}

void TConfig::setExtSubDir(int value) {
  if (common::TSettings* s = Settings())
    s->WriteInteger(kSection, QStringLiteral("extsubdir"), value);
}

}  // namespace filepick

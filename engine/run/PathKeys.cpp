/*
 * Reduces paths to comparable spellings by making them absolute and resolving their folder, with
 * the resolved folders cached. Of goes one step further than EntryOf and follows a link in the
 * last place.
 */
#include "run/PathKeys.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include "package/NativeName.h"
#include "run/RunSupport.h"

namespace run {

QString TPathKeys::Of(const QString& path) {
  const QString entry = EntryOf(path);
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it. A plain or absent file keeps its
  // entry name and needs no further resolving.
  if (::lstat(pkg::EncodeName(entry).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
    const QString resolved = pkg::CanonicalName(entry);
    return resolved.isEmpty() ? entry : resolved;  // a dangling link is its own name
  }
  return entry;
}

QString TPathKeys::EntryOf(const QString& path) {
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const qsizetype slash = absolute.lastIndexOf(u'/');
  const QString folder = slash > 0 ? absolute.left(slash) : QStringLiteral("/");
  auto it = folders_.constFind(folder);
  if (it == folders_.constEnd()) {
    const QString resolved = pkg::CanonicalName(folder);
    // A folder that does not resolve is kept as written, and that answer is cached too.
    it = folders_.insert(folder, resolved.isEmpty() ? folder : resolved);
  }
  return JoinPath(*it, absolute.mid(slash + 1));
}

}  // namespace run

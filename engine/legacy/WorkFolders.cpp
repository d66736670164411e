#include "legacy/WorkFolders.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace legacy {
namespace {

const QString kProfileStem = QStringLiteral("wb-lo");

bool ProcessGone(qint64 pid) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

QString OwnPrefix(const QString& stem) {
  return QDir::tempPath() + u'/' + stem + u'-' + QString::number(::getpid()) + u'-';
}

}  // namespace

QStringList OwnedOfficeMarkers() {
  const QString prefix = OwnPrefix(kProfileStem);
  QStringList markers{prefix};
  const QString url = QUrl::fromLocalFile(prefix).toString(QUrl::FullyEncoded);
  if (!markers.contains(url)) markers << url;
  return markers;
}

namespace detail {

int RemoveLeftoversOfDeadRuns(const QString& folder) {
  // Exactly the names MakeOwnedFolder gives (QTemporaryDir fills the six X).
  static const QRegularExpression owned(QStringLiteral("^wb-(?:legacy|lo)-(\\d+)-[A-Za-z0-9]{6}$"));
  int removed = 0;
  const QDir dir(folder);
  // Read as the folder lists itself: a shared temporary folder may hold thousands of entries,
  // and QDir would look up and sort every one of them at every start of the program.
  std::unique_ptr<DIR, int (*)(DIR*)> list(::opendir(QFile::encodeName(folder).constData()),
                                           ::closedir);
  if (!list) return 0;
  while (const dirent* entry = ::readdir(list.get())) {
    if (std::strncmp(entry->d_name, "wb-", 3) != 0) continue;
    const QString name = QFile::decodeName(entry->d_name);
    const QRegularExpressionMatch match = owned.match(name);
    if (!match.hasMatch() || !ProcessGone(match.captured(1).toLongLong())) continue;
    // A shared temporary folder holds other users' entries too: only a real folder this user
    // made is ours. Someone else's link named like ours would otherwise have the folder it
    // points to emptied, by root in the worst case.
    struct stat st {};
    if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) != 0 ||
        !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    if (QDir(dir.filePath(name)).removeRecursively()) ++removed;
  }
  return removed;
}

std::unique_ptr<QTemporaryDir> MakeOwnedFolder(const QString& stem) {
  static std::once_flag swept;
  std::call_once(swept, [] { RemoveLeftoversOfDeadRuns(QDir::tempPath()); });
  auto dir = std::make_unique<QTemporaryDir>(OwnPrefix(stem) + QStringLiteral("XXXXXX"));
  return dir->isValid() ? std::move(dir) : nullptr;
}

}  // namespace detail

int RemoveLeftoversOfDeadRuns() {
  return detail::RemoveLeftoversOfDeadRuns(QDir::tempPath());
}

}  // namespace legacy

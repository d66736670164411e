#include "legacy/WorkFolders.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <functional>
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

namespace {

// Calls `take` with each name in `folder` that begins with `prefix`, read as the folder lists
// itself: a shared temporary folder may hold thousands of entries, and QDir would look up and
// sort every one of them at every start of the program.
void ForEachNamed(const QString& folder, const QByteArray& prefix,
                  const std::function<void(const QString&)>& take) {
  std::unique_ptr<DIR, int (*)(DIR*)> list(::opendir(QFile::encodeName(folder).constData()),
                                           ::closedir);
  if (!list) return;
  while (const dirent* entry = ::readdir(list.get()))
    if (std::strncmp(entry->d_name, prefix.constData(), static_cast<std::size_t>(prefix.size())) ==
        0)
      take(QFile::decodeName(entry->d_name));
}

// Whether `path` is an entry of this type that this user made (not a link to one, not someone
// else's: a root run must never remove what another user's name points at).
bool OwnEntryOfType(const QString& path, mode_t type) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == type &&
         st.st_uid == ::geteuid();
}

// Removes the socket `name` in `pipes` when it is this user's.
bool RemovePipe(const QString& pipes, const QString& name) {
  const QString path = QDir(pipes).filePath(name);
  return OwnEntryOfType(path, S_IFSOCK) && ::unlink(QFile::encodeName(path).constData()) == 0;
}

}  // namespace

QString UserInstallationUrl(const QString& profile) {
  return QUrl::fromLocalFile(QDir(profile).filePath(QStringLiteral("user")))
      .toString(QUrl::FullyEncoded);
}

QString SingleInstancePipeOf(const QString& profile) {
  const QString url = UserInstallationUrl(profile);
  const QByteArray units(reinterpret_cast<const char*>(url.utf16()),
                         url.size() * static_cast<qsizetype>(sizeof(char16_t)));
  QString hex;
  for (const char byte : QCryptographicHash::hash(units, QCryptographicHash::Md5))
    hex += QString::number(static_cast<unsigned char>(byte), 16);
  return QStringLiteral("OSL_PIPE_%1_SingleOfficeIPC_%2").arg(::geteuid()).arg(hex);
}

void RemoveSingleInstancePipe(const QString& profile, const QString& pipes) {
  RemovePipe(pipes, SingleInstancePipeOf(profile));
}

int RemoveLeftoversOfDeadRuns(const QString& folder, const QString& pipes) {
  // Exactly the names MakeOwnedFolder gives (QTemporaryDir fills the six X).
  static const QRegularExpression owned(QStringLiteral("^wb-(?:legacy|lo)-(\\d+)-[A-Za-z0-9]{6}$"));
  int removed = 0;
  const QDir dir(folder);
  ForEachNamed(folder, "wb-", [&](const QString& name) {
    const QRegularExpressionMatch match = owned.match(name);
    if (match.hasMatch() && ProcessGone(match.captured(1).toLongLong()) &&
        OwnEntryOfType(dir.filePath(name), S_IFDIR) &&
        QDir(dir.filePath(name)).removeRecursively()) {
      ++removed;
      if (RemovePipe(pipes, SingleInstancePipeOf(dir.filePath(name)))) ++removed;
    }
  });
  // An office that ends removes its pipe sockets; one that was killed (a time-out, a crash)
  // leaves them. Its accept pipe is named after the bridge that started it (wb_lo_bridge.py):
  // "OSL_PIPE_<uid>_wb_lo_<bridge pid>_<16 hex digits>".
  static const QRegularExpression pipe(QStringLiteral("^OSL_PIPE_\\d+_wb_lo_(\\d+)_[0-9a-f]{16}$"));
  const QDir pipeDir(pipes);
  ForEachNamed(pipes, "OSL_PIPE_" + QByteArray::number(::geteuid()) + "_wb_lo_",
               [&](const QString& name) {
                 const QRegularExpressionMatch match = pipe.match(name);
                 if (match.hasMatch() && ProcessGone(match.captured(1).toLongLong()) &&
                     RemovePipe(pipes, name))
                   ++removed;
               });
  return removed;
}

std::unique_ptr<QTemporaryDir> MakeOwnedFolder(const QString& stem) {
  static std::once_flag swept;
  std::call_once(swept, [] { RemoveLeftoversOfDeadRuns(QDir::tempPath(), kOfficePipes); });
  auto dir = std::make_unique<QTemporaryDir>(OwnPrefix(stem) + QStringLiteral("XXXXXX"));
  return dir->isValid() ? std::move(dir) : nullptr;
}

}  // namespace detail

int RemoveLeftoversOfDeadRuns() {
  return detail::RemoveLeftoversOfDeadRuns(QDir::tempPath(), detail::kOfficePipes);
}

}  // namespace legacy

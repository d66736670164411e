#include "legacy/WorkFolders.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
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
  static const QRegularExpression owned(QStringLiteral("^wb-(?:legacy|lo)-(\\d+)-"));
  int removed = 0;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({QStringLiteral("wb-*")}, QDir::Dirs | QDir::Hidden)) {
    const QRegularExpressionMatch match = owned.match(name);
    if (!match.hasMatch() || !ProcessGone(match.captured(1).toLongLong())) continue;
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
}  // namespace legacy

#include "batch/FileCollect.h"

#include <QDir>
#include <QFileInfo>

#include "run/FileMask.h"
#include "run/RunSupport.h"

namespace batch {
namespace {

void WalkFolder(const QString& folder, const QString& sub, const QStringList& masks, bool recursive,
                TCollected* out) {
  const QFileInfoList entries = QDir(folder).entryInfoList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& entry : entries) {
    const QString path = run::JoinPath(folder, entry.fileName());
    if (entry.isDir()) {
      if (recursive && !entry.isSymLink())
        WalkFolder(path, run::JoinPath(sub, entry.fileName()), masks, recursive, out);
    } else if (run::MatchesAnyMask(entry.fileName(), masks)) {
      out->files << path;
      out->subFolders << sub;
    }
  }
}

}  // namespace

TCollected CollectFiles(const QStringList& paths, const QStringList& masks, bool recursive) {
  TCollected out;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isDir()) {
      WalkFolder(path, QString(), masks, recursive, &out);
    } else if (!info.exists() || run::MatchesAnyMask(info.fileName(), masks)) {
      out.files << path;
      out.subFolders << QString();
    } else {
      out.skipped << path;
    }
  }
  return out;
}

}  // namespace batch

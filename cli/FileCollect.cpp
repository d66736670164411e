/*
 * Expands the given paths into a flat list of files, in argument order, with each folder replaced
 * by its mask-matching entries in name order.
 */
#include "FileCollect.h"

#include <QDir>
#include <QFileInfo>

#include "FileMask.h"
#include "run/RunSupport.h"

namespace cli {
namespace {

void WalkFolder(const QString& folder, const QStringList& masks, bool recursive,
                QStringList* files) {
  const QFileInfoList entries = QDir(folder).entryInfoList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& entry : entries) {
    const QString path = run::JoinPath(folder, entry.fileName());
    if (entry.isDir()) {
      // Symbolic links to folders are not entered, so a link back to a parent cannot make the
      // recursion endless.
      if (recursive && !entry.isSymLink()) WalkFolder(path, masks, recursive, files);
    } else if (MatchesAnyMask(entry.fileName(), masks)) {
      *files << path;
    }
  }
}

}  // namespace

TCollected CollectFiles(const QStringList& paths, const QStringList& masks, bool recursive) {
  TCollected out;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isDir()) {
      WalkFolder(path, masks, recursive, &out.files);
    } else if (!info.exists() || MatchesAnyMask(info.fileName(), masks)) {
      // A path that does not exist is kept whatever its name, so that processing can report it
      // instead of it counting as skipped.
      out.files << path;
    } else {
      out.skipped << path;
    }
  }
  return out;
}

}  // namespace cli

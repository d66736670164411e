/*
 * Turns the paths given to a run into one ordered list of files, asking the file system through
 * POSIX calls. CollectFiles sorts out each path in turn and hands folders to WalkFolder, which
 * reads one level with ReadFolder and calls itself for subfolders. Both add to the same
 * TCollected, where files and subFolders grow in step, so an index means the same file in both. A
 * path that cannot be used is recorded and the others go on.
 */
#include "batch/FileCollect.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "package/FileReplace.h"
#include "package/NativeName.h"
#include "run/FileMask.h"
#include "run/RunSupport.h"

namespace batch {
namespace {

struct TEntry {
  QString name;
  bool folder = false;  // a real folder, not a link to one
};

void Refuse(TCollected* out, const QString& path, const char* format, const QString& reason) {
  out->refused.push_back({path, QString::fromUtf8(format), reason});
}

// Longer paths cannot be handed to the system: no file below them can be opened or saved.
bool TooLong(const QString& path) {
  // PATH_MAX counts the closing NUL, so with a limit of 4096 a path of 4095 bytes passes and one
  // of 4096 does not. The encoded bytes count, not the characters.
  return pkg::EncodeName(path).size() >= PATH_MAX;
}

void RefuseTooLong(TCollected* out, const QString& path) {
  Refuse(out, path, "[失败] 路径过长: %s",
         QStringLiteral("路径超过 %1 字节，系统无法打开").arg(PATH_MAX - 1));
}

// The entries of `folder`, by name; false with errno when it cannot be read.
bool ReadFolder(const QString& folder, std::vector<TEntry>* entries) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(pkg::EncodeName(folder).constData()),
                                                ::closedir);
  if (!dir) return false;
  errno = 0;
  while (const dirent* e = ::readdir(dir.get())) {
    const QByteArray name(e->d_name);
    if (name == "." || name == "..") continue;
    bool isFolder = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {  // some file systems do not tell: ask without following links
      struct stat st {};
      isFolder = ::fstatat(::dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISDIR(st.st_mode);
    }
    entries->push_back({pkg::DecodeName(name), isFolder});
    // readdir answers null at the end and on an error alike, and only errno tells them apart. The
    // work on this entry may have set errno, which would make a normal end look like a failure.
    errno = 0;
  }
  if (errno != 0) return false;
  // readdir promises no order; sorting makes two runs over the same folder process its files
  // alike.
  std::sort(entries->begin(), entries->end(),
            [](const TEntry& a, const TEntry& b) { return a.name < b.name; });
  return true;
}

bool IsLinkToFolder(const QString& path) {
  struct stat st {};
  return ::lstat(pkg::EncodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
         pkg::IsFolder(path);
}

void WalkFolder(const QString& folder, const QString& sub, const QStringList& masks, bool recursive,
                TCollected* out) {
  std::vector<TEntry> entries;
  if (!ReadFolder(folder, &entries)) {
    Refuse(out, folder, "[失败] 无法读取文件夹: %s", pkg::ReasonForErrno(errno));
    return;
  }
  for (const TEntry& entry : entries) {
    const QString path = run::JoinPath(folder, entry.name);
    if (entry.folder) {
      if (!recursive) continue;
      if (TooLong(path)) {
        RefuseTooLong(out, path);
        continue;
      }
      WalkFolder(path, run::JoinPath(sub, entry.name), masks, recursive, out);
    } else if (IsLinkToFolder(path)) {
      continue;  // not entered (no loops), and not a document either
    } else if (run::MatchesAnyMask(entry.name, masks)) {
      // Asked after the masks, so an overlong file name that no mask takes is passed over without
      // being reported.
      if (TooLong(path)) {
        RefuseTooLong(out, path);
        continue;
      }
      out->files << path;
      out->subFolders << sub;
    }
  }
}

}  // namespace

TCollected CollectFiles(const QStringList& paths, const QStringList& masks, bool recursive) {
  TCollected out;
  for (const QString& path : paths) {
    if (TooLong(path)) {
      RefuseTooLong(&out, path);
    } else if (pkg::IsFolder(path)) {
      WalkFolder(path, QString(), masks, recursive, &out);
    } else if (struct stat st{}; !pkg::StatName(path, &st) ||
                                 run::MatchesAnyMask(QFileInfo(path).fileName(), masks)) {
      // A path that cannot be examined gets here whatever the masks say, since the failed StatName
      // decides first.
      out.files << path;
      out.subFolders << QString();
    } else {
      out.skipped << path;
    }
  }
  return out;
}

}  // namespace batch

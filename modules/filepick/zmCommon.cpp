/*
 * Walks folders in natural name order for a caller's callback, and also compares names, asks for a
 * folder in a dialog and cuts a path down to its last part. WalkFolder turns the folder text into
 * a prefix ending in a slash and hands it to a Walker, which calls itself for sub-folders. At each
 * level the folder is identified, read and sorted completely before its first entry is reported. A
 * true from the callback is passed up through the levels as their return value, which ends the
 * whole walk.
 */
#include "zmCommon.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

namespace zm {

namespace {

// Takes decimal digits of other scripts as well as 0 to 9, which is why digits are compared by
// digitValue and not by character.
bool IsDigit(QChar c) {
  return c.digitValue() >= 0;
}

}  // namespace

// Each text has its own index because equal numbers can differ in width, as 007 and 7 do.
int CompareNatural(QStringView a, QStringView b) {
  qsizetype i = 0;
  qsizetype j = 0;
  int zerosTie = 0;  // fewer leading zeros first, when nothing else differs
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // ai and bj skip the leading zeros. A run made only of zeros ends up with length 0, so 0 and
      // 00 have equal values and differ just in their zeros.
      qsizetype ai = i;
      qsizetype bj = j;
      while (ai < a.size() && a[ai].digitValue() == 0) ++ai;
      while (bj < b.size() && b[bj].digitValue() == 0) ++bj;
      qsizetype ae = ai;
      qsizetype be = bj;
      while (ae < a.size() && IsDigit(a[ae])) ++ae;
      while (be < b.size() && IsDigit(b[be])) ++be;
      // Numbers compare by value: the longer run without leading zeros is the larger.
      if (ae - ai != be - bj) return ae - ai < be - bj ? -1 : 1;
      // Both runs have the same length here, so the first differing digit decides.
      for (qsizetype k = 0; k < ae - ai; ++k) {
        const int da = a[ai + k].digitValue();
        const int db = b[bj + k].digitValue();
        if (da != db) return da < db ? -1 : 1;
      }
      // Only the first difference in leading zeros is kept: for a007 and a7 it is 2 against 0,
      // giving 1.
      if (zerosTie == 0 && (ai - i) != (bj - j)) zerosTie = (ai - i) < (bj - j) ? -1 : 1;
      i = ae;
      j = be;
      continue;
    }
    const QChar ca = a[i].toCaseFolded();
    const QChar cb = b[j].toCaseFolded();
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  // The text that runs out first comes first, and this outranks the zeros: a07 sorts before a7b.
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  if (zerosTie != 0) return zerosTie;
  return a.compare(b);  // differ only in letter case: a fixed order all the same
}

namespace {

namespace fs = std::filesystem;

// An inode number is unique only within one file system, so the device belongs to the identity.
struct DirId {
  dev_t dev;
  ino_t ino;
  bool operator==(const DirId&) const = default;
};

// stat follows symbolic links, so a link gets the identity of the folder it leads to.
bool IdentifyDir(const fs::path& dir, DirId& id) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

bool TakesEveryName(const QString& pattern) {
  return pattern.isEmpty() || pattern == QLatin1String("*") || pattern == QLatin1String("*.*");
}

class Walker {
 public:
  Walker(const QString& pattern, bool recursive, int user, const WalkCallback& callback,
         bool reportFolders)
      : pattern_(pattern),
        everyName_(TakesEveryName(pattern)),
        recursive_(recursive),
        user_(user),
        callback_(callback),
        reportFolders_(reportFolders) {}

  // `prefix` is empty or ends in a slash, so names are appended directly. False means only that
  // the callback did not stop the walk; a folder that could not be read gives false too.
  bool Walk(const QString& prefix) {
    const fs::path dir(
        QFile::encodeName(prefix.isEmpty() ? QStringLiteral(".") : prefix).toStdString());
    DirId id{};
    if (!IdentifyDir(dir, id)) return false;
    // A symbolic link pointing back up the tree would otherwise be walked without end.
    for (const DirId& ancestor : ancestors_)
      if (ancestor == id) return false;
    std::vector<Entry> entries;
    if (!ReadEntries(dir, entries)) return false;
    // Holds just the folders on the current path and is popped after a stop as well. A folder
    // reached by two separate branches is therefore walked in both.
    ancestors_.push_back(id);
    bool stopped = false;
    for (const auto& [name, isFolder] : entries) {
      const bool named = everyName_ || MatchesMask(name, pattern_);
      const QString full = prefix + name;
      if (isFolder) {
        if (reportFolders_ && named && callback_(full, true, user_)) {
          stopped = true;
          break;
        }
        if (recursive_ && Walk(full + u'/')) {
          stopped = true;
          break;
        }
      } else if (named && callback_(full, false, user_)) {
        stopped = true;
        break;
      }
    }
    ancestors_.pop_back();
    return stopped;
  }

 private:
  struct Entry {
    QString name;
    bool isFolder;
  };

  // The folder's entries in name order as file managers show it (a2 before a10), rather than
  // the file system's own order, which users read as random.
  static bool ReadEntries(const fs::path& dir, std::vector<Entry>& entries) {
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return false;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      QString name = QFile::decodeName(it->path().filename().c_str());
      if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
      std::error_code typeEc;
      // A link with no target counts as no folder, so it is reported like a file.
      const bool isFolder = it->is_directory(typeEc);  // follows symbolic links
      entries.push_back({std::move(name), isFolder});
    }
    // CompareNatural gives 0 only for identical names, so the order does not depend on the sort
    // being stable.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return CompareNatural(a.name, b.name) < 0; });
    return true;
  }

  QString pattern_;
  bool everyName_;
  bool recursive_;
  int user_;
  // A reference, so the caller's callback must outlive the Walker.
  const WalkCallback& callback_;
  bool reportFolders_;
  std::vector<DirId> ancestors_;
};

}  // namespace

bool WalkFolder(const QString& folder, const QString& pattern, bool recursive, int user,
                const WalkCallback& callback, bool reportFolders) {
  // Calling an empty std::function would throw.
  if (!callback) return false;
  QString prefix = folder.trimmed();
  if (!prefix.isEmpty()) {
    while (prefix.endsWith(u'/')) prefix.chop(1);
    // "/" is first chopped to nothing and gets its slash back here. An empty folder text stays
    // empty and means the current folder.
    prefix += u'/';
  }
  Walker walker(pattern, recursive, user, callback, reportFolders);
  return walker.Walk(prefix);
}

bool BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder,
                     bool allowNewFolder, QString& folder) {
  // Cleared first, so each way out without a choice leaves it empty.
  folder.clear();
  QFileDialog dialog(owner, title, initialFolder);
  dialog.setObjectName(QStringLiteral("BrowseForFolder"));
  dialog.setFileMode(QFileDialog::Directory);
  QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
  // ReadOnly takes away the dialog's means of creating folders.
  if (!allowNewFolder) options |= QFileDialog::ReadOnly;
  dialog.setOptions(options);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
  folder = chosen.first();
  return true;
}

QString FileNamePart(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace zm

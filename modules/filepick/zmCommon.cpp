#include "zmCommon.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

namespace zm {

SizeText FormatFileSize(int decimals, qint64 size) {
  struct Step {
    qint64 threshold;
    const char* unit;
  };
  static constexpr Step kSteps[] = {{qint64(1) << 40, "T"},
                                    {qint64(1) << 30, "G"},
                                    {qint64(1) << 20, "M"},
                                    {qint64(1) << 10, "K"}};
  SizeText out{QString::number(size), QString()};
  for (const Step& step : kSteps) {
    if (size < step.threshold) continue;
    // Rounded here, half away from zero, because printf-style formatting rounds half to even.
    const long double scale = std::pow(10.0L, decimals);
    const long double quotient = static_cast<long double>(size) / step.threshold;
    const double rounded = static_cast<double>(std::round(quotient * scale) / scale);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    out.number = locale.toString(rounded, 'f', decimals);
    out.unit = QString::fromLatin1(step.unit);
    break;
  }
  return out;
}

qint64 GetFileSize(const QString& path) {
  if (path.endsWith(u':') || path.endsWith(QStringLiteral(":\\"))) return -1;
  const QFileInfo info(path);  // follows symbolic links
  if (!info.exists() || info.isDir()) return -1;
  return info.size();
}

namespace {

namespace fs = std::filesystem;

struct DirId {
  dev_t dev;
  ino_t ino;
  bool operator==(const DirId&) const = default;
};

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

  bool Walk(const QString& prefix) {
    const fs::path dir(
        QFile::encodeName(prefix.isEmpty() ? QStringLiteral(".") : prefix).toStdString());
    DirId id{};
    if (!IdentifyDir(dir, id)) return false;
    // A symbolic link pointing back up the tree would otherwise be walked without end.
    for (const DirId& ancestor : ancestors_)
      if (ancestor == id) return false;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return false;
    ancestors_.push_back(id);
    bool stopped = false;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const QString name = QFile::decodeName(it->path().filename().c_str());
      if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
      std::error_code typeEc;
      const bool isFolder = it->is_directory(typeEc);  // follows symbolic links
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
  QString pattern_;
  bool everyName_;
  bool recursive_;
  int user_;
  const WalkCallback& callback_;
  bool reportFolders_;
  std::vector<DirId> ancestors_;
};

}  // namespace

bool WalkFolder(const QString& folder, const QString& pattern, bool recursive, int user,
                const WalkCallback& callback, bool reportFolders) {
  if (!callback) return false;
  QString prefix = folder.trimmed();
  if (!prefix.isEmpty()) {
    while (prefix.endsWith(u'/')) prefix.chop(1);
    prefix += u'/';
  }
  Walker walker(pattern, recursive, user, callback, reportFolders);
  return walker.Walk(prefix);
}

bool BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder,
                     bool allowNewFolder, QString& folder) {
  folder.clear();
  QFileDialog dialog(owner, title, initialFolder);
  dialog.setObjectName(QStringLiteral("BrowseForFolder"));
  dialog.setFileMode(QFileDialog::Directory);
  QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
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

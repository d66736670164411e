/*
 * Helpers for log lines and output paths. ResolveSaveTarget turns the save options into a path,
 * building it from the two string helpers, and creates the output folder when that mode asks for
 * one.
 */
#include "run/RunSupport.h"

#include <QDir>
#include <QFileInfo>

namespace run {

// "%d" and "%s" both insert the next argument as text: "%s: %d%%" with "a" and 5 gives "a: 5%". A
// placeholder without an argument disappears.
QString FormatLog(const QString& fmt, const QVariantList& args) {
  QString out;
  out.reserve(fmt.size() + 64);
  int next = 0;
  for (qsizetype i = 0; i < fmt.size(); ++i) {
    const QChar c = fmt[i];
    if (c != u'%' || i + 1 >= fmt.size()) {
      out += c;
      continue;
    }
    const QChar spec = fmt[i + 1];
    if (spec == u'%') {
      out += u'%';
    } else if (spec == u'd' || spec == u's') {
      if (next < args.size()) out += args[next].toString();
      ++next;
    } else {
      // An unknown specifier is kept: the percent sign goes out here and the character after it in
      // the next pass. A lone percent sign at the end is copied above.
      out += c;
      continue;
    }
    ++i;
  }
  return out;
}

// Repeated extensions all go, so "a.docx.docx" gives "a". The size test keeps a name that is
// nothing but the extension from becoming empty.
QString StripTrailing(const QString& name, const QString& ext) {
  if (ext.isEmpty()) return name;
  QString result = name;
  while (result.size() > ext.size() && result.endsWith(ext)) result.chop(ext.size());
  return result;
}

QString JoinPath(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  QString f = folder;
  while (f.size() > 1 && (f.endsWith(u'/') || f.endsWith(QDir::separator()))) f.chop(1);
  // The root already ends in a slash, so adding another would give "//x".
  if (f == QStringLiteral("/")) return f + name;
  return f + u'/' + name;
}

// Without an options object, or with an output type other than 1 and 2, the target is the source
// itself.
SaveTarget ResolveSaveTarget(const QString& source, const Json* saveOptions,
                             QSet<QString>* madeFolders) {
  SaveTarget target{source, false};
  if (saveOptions == nullptr || !saveOptions->is_object()) return target;
  const QFileInfo info(source);
  const auto readString = [&](const char* key) {
    auto it = saveOptions->find(key);
    return it != saveOptions->end() && it->is_string()
               ? QString::fromStdString(it->get<std::string>())
               : QString();
  };
  int outType = 0;
  // Only an integer counts: the text "2" leaves the type at 0, which saves over the source.
  if (auto it = saveOptions->find("outtype"); it != saveOptions->end() && it->is_number_integer())
    outType = it->get<int>();
  const QString fileName = info.fileName();
  if (outType == 1) {
    const int dot = fileName.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? fileName.mid(dot) : QString();
    const QString stem = StripTrailing(fileName, ext);
    // With the suffix "_new", "x.docx" becomes "x_new.docx", and so does "x.docx.docx".
    target.path = JoinPath(info.path(), stem + readString("outsuffix") + ext);
  } else if (outType == 2) {
    const QString dir = readString("outdir");
    const bool made = madeFolders && madeFolders->contains(dir);
    // A folder already made in this batch skips the disk calls. An empty folder name fails here
    // and is therefore never remembered as made.
    if (!made && (dir.isEmpty() || !(QDir().mkpath(dir) && QFileInfo(dir).isDir()))) {
      target.folderMissing = true;
      target.path = dir;  // what could not be made, for the message
      return target;
    }
    if (madeFolders) madeFolders->insert(dir);
    target.path = JoinPath(dir, fileName);
  }
  return target;
}

// Compares cleaned absolute spellings without resolving links, so two names that reach one file
// through a link count as different.
bool SamePath(const QString& a, const QString& b) {
  const QString ca = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
  const QString cb = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return ca.compare(cb, Qt::CaseInsensitive) == 0;
#else
  return ca == cb;  // the file system tells letter case apart
#endif
}

}  // namespace run

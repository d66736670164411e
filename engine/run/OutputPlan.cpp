/*
 * Picks a target path for each source of a batch and keeps the targets apart. The save options
 * give the wanted path, that path is reduced to a key, and numbered names are tried until a key is
 * free. The keys taken persist between calls, so the order of the sources decides which one keeps
 * the plain name.
 */
#include "run/OutputPlan.h"

#include <QFileInfo>

namespace run {
namespace {

QString Numbered(const QString& path, int n) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  // A dot in first place starts no extension: ".profile" becomes ".profile (2)", while "a.tar.gz"
  // becomes "a.tar (2).gz".
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString stem = dot > 0 ? name.left(dot) : name;
  const QString ext = dot > 0 ? name.mid(dot) : QString();
  return JoinPath(info.path(), QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext));
}

}  // namespace

SaveTarget TOutputPlan::Plan(const QString& source, const QString& subFolder) {
  const Json* options = options_.is_object() ? &options_ : nullptr;
  Json withSub;
  if (options && !subFolder.isEmpty() && options->value("outtype", 0) == 2) {
    // Changed in a copy, so that one source's sub-folder does not carry over to the next.
    withSub = *options;
    withSub["outdir"] =
        JoinPath(QString::fromStdString(options->value("outdir", std::string())), subFolder)
            .toStdString();
    options = &withSub;
  }
  SaveTarget target = ResolveSaveTarget(source, options, &madeFolders_);
  if (target.folderMissing) return target;
  // What a save writes: over its source, the file a link names; elsewhere the folder entry.
  const QString sourceEntry = keys_.EntryOf(source);
  const auto written = [&](const QString& path) {
    const QString entry = keys_.EntryOf(path);
    return entry == sourceEntry ? keys_.Of(source) : entry;
  };
  QString key = written(target.path);
  if (taken_.contains(key)) {
    const QString plain = target.path;
    int n = 2;
    do {
      // Numbered from the plain name each time, so "x (2)" is followed by "x (3)" and not "x (2)
      // (2)".
      target.path = Numbered(plain, n++);
      key = written(target.path);
    } while (taken_.contains(key));
    target.renamed = true;
  }
  taken_.insert(key);
  return target;
}

}  // namespace run

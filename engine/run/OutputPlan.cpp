#include "run/OutputPlan.h"

#include <QDir>
#include <QFileInfo>

namespace run {
namespace {

QString Key(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString Numbered(const QString& path, int n) {
  const QFileInfo info(path);
  const QString name = info.fileName();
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
    withSub = *options;
    withSub["outdir"] =
        JoinPath(QString::fromStdString(options->value("outdir", std::string())), subFolder)
            .toStdString();
    options = &withSub;
  }
  SaveTarget target = ResolveSaveTarget(source, options, &madeFolders_);
  if (target.folderMissing) return target;
  if (taken_.contains(Key(target.path))) {
    const QString plain = target.path;
    int n = 2;
    do target.path = Numbered(plain, n++);
    while (taken_.contains(Key(target.path)));
    target.renamed = true;
  }
  taken_.insert(Key(target.path));
  return target;
}

}  // namespace run

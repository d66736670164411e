#include "RunFiles.h"

#include <QSet>

#include "batch/FileList.h"
#include "batch/PrintableName.h"
#include "batch/Report.h"
#include "batch/Shard.h"

namespace cli {

bool GatherRunFiles(const TCliOptions& options, const QStringList& masks, const QString& rulesHash,
                    TRunFiles* files, QString* error) {
  QStringList paths = options.paths;
  for (const QString& list : options.filesFrom)
    if (!batch::ReadFileList(list, options.nulSeparated, &paths, error)) return false;
  QSet<QString> done;
  if (!options.resume.isEmpty() &&
      !batch::FinishedInReport(options.resume, rulesHash, &done, error))
    return false;

  const QSet<QString> named(paths.begin(), paths.end());
  const batch::TCollected all = batch::CollectFiles(paths, masks, options.recursive);
  files->collected.skipped = all.skipped;
  // A folder the walk could not take is reported by the one shard its name falls to.
  for (const batch::TRefused& refused : all.refused)
    if (batch::InShard(batch::ShardKey(refused.path, QString(), true), options.shard))
      files->collected.refused.push_back(refused);
  for (qsizetype i = 0; i < all.files.size(); ++i) {
    const QString& path = all.files[i];
    const QString& sub = all.subFolders.value(i);
    if (!batch::InShard(batch::ShardKey(path, sub, sub.isEmpty() && named.contains(path)),
                        options.shard))
      continue;
    // The report holds each name as the runner prints it, which tells every two names apart.
    if (done.contains(batch::PrintableName(path))) {
      ++files->resumed;
      continue;
    }
    files->collected.files << path;
    files->collected.subFolders << sub;
  }
  return true;
}

}  // namespace cli

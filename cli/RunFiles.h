#pragma once
// The files of one run of textswap: the PATH arguments and the --files-from lists, walked like
// the folder search, then this shard's share (--shard), less the files a previous report lists
// as done with the same rules (--resume).
#include <QString>
#include <QStringList>

#include "CliOptions.h"
#include "batch/FileCollect.h"

namespace cli {

struct TRunFiles {
  batch::TCollected collected;
  int resumed = 0;  // files left out because the --resume report lists them as done
};

// False with `error` when a list or the report to resume cannot be read.
bool GatherRunFiles(const TCliOptions& options, const QStringList& masks, const QString& rulesHash,
                    TRunFiles* files, QString* error);

}  // namespace cli

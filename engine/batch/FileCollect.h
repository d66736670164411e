#pragma once
// The files a run processes: the files named on the command line and those found in the named
// folders, filtered by the masks, in the order they are met. Names are read as the file system
// holds them (pkg::DecodeName), so a name that is not UTF-8 is found, processed and saved too.
#include <QString>
#include <QStringList>
#include <vector>

namespace batch {

// A file or folder the run cannot take, with the line that says so.
struct TRefused {
  QString path;
  QString logFormat;  // "[失败] 无法读取文件夹: %s", "[失败] 路径过长: %s"
  QString reason;     // why, in Chinese
};

struct TCollected {
  QStringList files;       // in processing order; missing paths stay in so they can be reported
  QStringList subFolders;  // for each file, its folder below the walked folder ("" for named files)
  QStringList skipped;     // named files that no mask takes
  std::vector<TRefused> refused;  // folders that cannot be read, paths too long to use
};

// Folders are walked by name order, depth first when `recursive`; folders reached through a
// symbolic link are not entered (no loops). Hidden files count like any other.
TCollected CollectFiles(const QStringList& paths, const QStringList& masks, bool recursive);

}  // namespace batch

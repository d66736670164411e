#pragma once
// The files a run processes: the files named on the command line and those found in the named
// folders, filtered by the masks, in the order they are met.
#include <QString>
#include <QStringList>

namespace batch {

struct TCollected {
  QStringList files;       // in processing order; missing paths stay in so they can be reported
  QStringList subFolders;  // for each file, its folder below the walked folder ("" for named files)
  QStringList skipped;     // named files that no mask takes
};

// Folders are walked by name order, depth first when `recursive`; folders reached through a
// symbolic link are not entered (no loops). Hidden files count like any other.
TCollected CollectFiles(const QStringList& paths, const QStringList& masks, bool recursive);

}  // namespace batch

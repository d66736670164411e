#pragma once
// The paths of a --files-from list, as `find` writes them: one per line, or separated by NUL
// bytes (`find -print0`, for names that hold a line break).
#include <QString>
#include <QStringList>

namespace batch {

// `source` "-" reads standard input. Empty entries are passed over; a "\r" before a line end is
// part of no name and is dropped. False with `error` when the list cannot be read.
bool ReadFileList(const QString& source, bool nulSeparated, QStringList* paths, QString* error);

}  // namespace batch

#pragma once
// The size of a file as the processing list shows it in "大小". Shared by the module that adds
// rows and the module that overwrites the files, so a refreshed size reads like the first one.
#include <QString>

namespace common {

// Size of a file as a number text and a unit text ("1.5" + "M", "812" + ""). Sizes of at least
// 1 KiB are divided down to K, M, G or T and written with `decimals` decimals, rounded half away
// from zero; smaller and negative sizes stay plain decimals.
struct SizeText {
  QString number;
  QString unit;
  QString Joined() const { return number + unit; }
};
SizeText FormatFileSize(int decimals, qint64 size);

// Byte size of the file at `path` (symbolic links followed); -1 for a folder, a bare drive name or
// anything that does not exist.
qint64 GetFileSize(const QString& path);

// The "大小" text of the file at `path`: one decimal, "-1" when there is no file.
QString FileSizeCellText(const QString& path);

}  // namespace common

/*
 * Reads the whole list into memory and cuts it into paths, which are added after those the
 * caller's list already holds.
 */
#include "batch/FileList.h"

#include <QFile>
#include <cstdio>

#include "package/NativeName.h"

namespace batch {

bool ReadFileList(const QString& source, bool nulSeparated, QStringList* paths, QString* error) {
  QFile file;
  const bool opened = source == QLatin1String("-")
                          ? file.open(stdin, QIODevice::ReadOnly)
                          : (file.setFileName(source), file.open(QIODevice::ReadOnly));
  if (!opened) {
    *error = QStringLiteral("无法读取文件列表：%1").arg(source);
    return false;
  }
  const QByteArray all = file.readAll();
  for (QByteArray entry : all.split(nulSeparated ? '\0' : '\n')) {
    // Only for lines: between NUL bytes a closing "\r" belongs to the name.
    if (!nulSeparated && entry.endsWith('\r')) entry.chop(1);
    if (!entry.isEmpty()) *paths << pkg::DecodeName(entry);  // any bytes, kept as they are
  }
  return true;
}

}  // namespace batch

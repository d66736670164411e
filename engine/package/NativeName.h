#pragma once
// File names as the file system holds them: bytes, which need not be UTF-8. Qt's own conversion
// (QFile::encodeName/decodeName) turns every byte that is not UTF-8 into U+FFFD, so a file named
// that way can be listed but never found again. Here such a byte 0xNN becomes the lone surrogate
// U+DCNN (as Python's "surrogateescape"), which turns back into the same byte: any name goes
// from the folder listing or the command line through the program and back to the file system
// unchanged. For UTF-8 names both conversions agree.
//
// Paths that may hold such names reach the file system only through these functions (or through
// the bytes of EncodeName), never through QFile/QFileInfo/QDir, which would re-encode them.
#include <sys/stat.h>

#include <QByteArray>
#include <QString>

class QFile;

namespace pkg {

QByteArray EncodeName(const QString& name);
QString DecodeName(const QByteArray& bytes);

// stat(2) of the path; false with errno set when it fails.
bool StatName(const QString& path, struct stat* st);
bool IsRegularFile(const QString& path);
bool IsFolder(const QString& path);

// Opens `file` (not yet open) for reading the file at `path`.
bool OpenForReading(QFile* file, const QString& path);

// The absolute path without links, "." or ".."; empty when the path does not exist.
QString CanonicalName(const QString& path);

}  // namespace pkg

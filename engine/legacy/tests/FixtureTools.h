#pragma once
// Helpers shared by the legacy-format and runner tests: OOXML fixtures through office_fixture.py
// (python-docx, openpyxl, LibreOffice for .pptx) and small file utilities.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace fixture {

inline bool HasSoffice() {
  return !QStandardPaths::findExecutable("soffice").isEmpty();
}

// Runs office_fixture.py; returns its standard output, or a null string when it failed.
inline QString RunFixture(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(QStringLiteral("/usr/bin/python3"),
          QStringList{QStringLiteral(WB_OFFICE_FIXTURE)} + args);
  if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QString();
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  return out.isNull() ? QStringLiteral("") : out;
}

inline bool Make(const QString& path, const QStringList& texts) {
  return !RunFixture(QStringList{"make", path} + texts).isNull();
}
inline QString Text(const QString& path) {
  return RunFixture({"text", path});
}
inline bool Replace(const QString& path, const QString& from, const QString& to) {
  return !RunFixture({"replace", path, from, to}).isNull();
}

// SHA-256 of a package with its entry times zeroed (see office_fixture.py digest).
inline QString ZipDigest(const QString& path) {
  return RunFixture({"digest", path}).trimmed();
}

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// OLE2 compound file signature: what LibreOffice writes for .doc/.xls/.ppt.
inline bool IsCompoundFile(const QString& path) {
  return ReadAll(path).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"));
}

// Every entry below `dir`, recursively, relative to it.
inline QStringList Entries(const QString& dir) {
  QStringList out;
  QDir base(dir);
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << base.relativeFilePath(it.next());
  out.sort();
  return out;
}

}  // namespace fixture

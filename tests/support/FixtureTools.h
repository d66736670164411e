#pragma once
// Helpers shared by the legacy-format, package and runner tests: OOXML fixtures through
// office_fixture.py (python-docx, openpyxl, LibreOffice for .pptx) and small file utilities.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <signal.h>

#include <ostream>
#include <vector>

#include "LibreOffice.h"

namespace fixture {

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

// Ids of the live processes in process group `group`, from /proc.
inline std::vector<pid_t> GroupMembers(qint64 group) {
  std::vector<pid_t> members;
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool isPid = false;
    const pid_t pid = static_cast<pid_t>(name.toLong(&isPid));
    if (!isPid) continue;
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (rest.size() > 2 && rest[0] != "Z" && rest[2].toLongLong() == group) members.push_back(pid);
  }
  return members;
}

// Waits (bounded) until no live process is left in `group`.
inline bool GroupEnds(qint64 group) {
  for (int i = 0; i < 200; ++i) {
    if (GroupMembers(group).empty()) return true;
    QThread::msleep(50);
  }
  return false;
}

// Signals a resident office itself: every member of its group but the bridge helper leading it.
inline void SignalOffice(qint64 group, int signal) {
  for (pid_t pid : GroupMembers(group))
    if (pid != group) ::kill(pid, signal);
}

}  // namespace fixture

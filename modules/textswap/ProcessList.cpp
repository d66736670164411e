/*
 * Turns the numbered folders of /proc into records and sends SIGKILL to the processes picked from
 * them. KillProcessesWithCommandLine narrows the list by id and user before it reads a command
 * line, and EndOwnedOffice only supplies the markers. Nothing is kept between calls, so each one
 * scans afresh.
 */
#include "ProcessList.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>

#include "legacy/WorkFolders.h"

namespace textswap {
namespace {

// /proc/<pid>/stat: "pid (comm) state ppid ..."; comm may itself hold blanks and parentheses.
bool ReadStat(const QString& dir, QString* command, pid_t* parentPid) {
  QFile f(dir + QStringLiteral("/stat"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray stat = f.readAll();
  const qsizetype open = stat.indexOf('(');
  // Taking the last parenthesis keeps a name that contains one whole: "42 (a) b) S 7" gives the
  // command "a) b", and the rest splits into "S" and the parent id 7.
  const qsizetype close = stat.lastIndexOf(')');
  if (open < 0 || close < open) return false;
  *command = QString::fromLocal8Bit(stat.mid(open + 1, close - open - 1));
  const QList<QByteArray> rest = stat.mid(close + 1).trimmed().split(' ');
  *parentPid = rest.size() > 1 ? static_cast<pid_t>(rest[1].toLong()) : 0;
  return true;
}

bool ReadRealUid(const QString& dir, uid_t* uid) {
  QFile f(dir + QStringLiteral("/status"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  // Files of /proc report a size of 0: read to the end instead of asking for it.
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("Uid:")) {
      // The line lists several ids separated by tabs; simplified() turns these into single blanks,
      // and the real id comes first.
      const QList<QByteArray> parts = line.mid(4).simplified().split(' ');
      if (parts.isEmpty()) return false;
      bool ok = false;
      *uid = static_cast<uid_t>(parts[0].toULong(&ok));
      return ok;
    }
  }
  return false;
}

// The arguments of a process, NUL-separated as the kernel keeps them; empty when unreadable.
QByteArray ReadCommandLine(pid_t pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

std::vector<TProcessInfo> ListProcesses(const QString& procRoot) {
  std::vector<TProcessInfo> result;
  const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : entries) {
    bool isPid = false;
    const long pid = name.toLong(&isPid);
    // Folders such as "self" or "sys" are not numbers and are passed over.
    if (!isPid || pid <= 0) continue;
    const QString dir = procRoot + QLatin1Char('/') + name;
    TProcessInfo info;
    info.pid = static_cast<pid_t>(pid);
    if (!ReadStat(dir, &info.command, &info.parentPid)) continue;  // ended meanwhile
    if (!ReadRealUid(dir, &info.uid)) continue;
    const QString exe = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
    info.fullExe = exe.left(260);
    // The link cannot be read for kernel threads or, often, other users' processes, so the command
    // name stands in.
    info.exeFile = exe.isEmpty() ? info.command : QFileInfo(exe).fileName();
    result.push_back(info);
  }
  std::sort(result.begin(), result.end(),
            [](const TProcessInfo& a, const TProcessInfo& b) { return a.pid < b.pid; });
  return result;
}

std::vector<pid_t> KillProcessesWithCommandLine(const QStringList& markers) {
  std::vector<pid_t> killed;
  if (markers.isEmpty()) return killed;
  const pid_t self = getpid();
  const uid_t user = getuid();
  for (const TProcessInfo& p : ListProcesses()) {
    if (p.pid <= 1 || p.pid == self || p.uid != user) continue;
    const QByteArray commandLine = ReadCommandLine(p.pid);
    const bool match = std::any_of(markers.begin(), markers.end(), [&](const QString& m) {
      // An empty marker is contained in every command line and would match all of the user's
      // processes, so it is ignored.
      return !m.isEmpty() && commandLine.contains(m.toLocal8Bit());
    });
    // An id is recorded when the signal was accepted; the process may not have ended yet when the
    // function returns.
    if (match && ::kill(p.pid, SIGKILL) == 0) killed.push_back(p.pid);
  }
  return killed;
}

std::vector<pid_t> EndOwnedOffice() {
  return KillProcessesWithCommandLine(legacy::OwnedOfficeMarkers());
}

}  // namespace textswap

#pragma once
// Running processes read from /proc, and ending the office processes this program started.
#include <sys/types.h>
#include <QString>
#include <QStringList>
#include <vector>

namespace textswap {

struct TProcessInfo {
  QString exeFile;  // file name of the executable (the command name when the link is unreadable)
  QString fullExe;  // the executable's path, at most 260 characters; empty when unreadable
  QString command;  // the kernel's command name (for a script, the script's name)
  pid_t pid = 0;
  pid_t parentPid = 0;
  uid_t uid = 0;  // real user id
};

// Every process visible in `procRoot`, in ascending id order.
std::vector<TProcessInfo> ListProcesses(const QString& procRoot = QStringLiteral("/proc"));

// Ends every process whose command line contains one of `markers`. Only processes of the calling
// user are touched, never process 1 nor the caller itself; a process that cannot be ended is
// skipped. Returns the ids that were signalled.
std::vector<pid_t> KillProcessesWithCommandLine(const QStringList& markers);

// What "结束Office" ends: the office converters this program started, known by their private
// profile folders on their command lines. A user's own office programs, whatever their name,
// are never touched. Returns the ids that were signalled.
std::vector<pid_t> EndOwnedOffice();

}  // namespace textswap

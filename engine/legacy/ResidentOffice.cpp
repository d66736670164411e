/*
 * Runs one LibreOffice behind a Python helper process and exchanges one JSON line per request with
 * it over a socket pair. Start makes a private profile folder, spawns the helper and waits for its
 * ready line; Convert then sends a request and blocks for the answer. SendLine and ReadLine carry
 * that traffic, with buffer_ keeping bytes that arrived beyond a line. A broken exchange makes
 * usable_ false and leads to Shutdown, which ends the process group, reaps the helper, then closes
 * the socket and deletes the profile. The flag reaped_ decides whether pid_ may still be
 * signalled.
 */
#include "legacy/ResidentOffice.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>

#include "legacy/WorkFolders.h"

extern char** environ;

namespace legacy::detail {
namespace {

// Longest wait for the helper to exit after a quit request; the group is killed afterwards in
// either case.
constexpr int kQuitGraceMs = 25000;
constexpr int kPollStepMs = 20;

QString PythonProgram() {
  // Debian's interpreter is the one that sees python3-uno.
  const QString debian = QStringLiteral("/usr/bin/python3");
  return QFileInfo(debian).isExecutable()
             ? debian
             : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// The last lines the helper wrote on its standard error: why it could not start.
QString LogTail(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  // Blank lines are dropped before counting, so "a\n\nb\nc\n" gives "b; c".
  QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  while (lines.size() > 2) lines.removeFirst();
  return lines.join(QStringLiteral("; ")).trimmed();
}

// Spawns `argv` as the leader of a new session (so of a new process group) with `channel` as its
// standard input and output and `errorLog` as its standard error. No shell is involved.
pid_t Spawn(const QList<QByteArray>& argv, int channel, const QByteArray& errorLog) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The socket pair is close-on-exec; the copies made by dup2 are not, so the child keeps the
  // channel as descriptors 0 and 1 alone.
  posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // A clean signal state whatever the calling thread blocks or ignores.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A session leader's process group id equals its pid, which is what lets the other methods
  // signal the whole group through -pid_.
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // These pointers borrow from `argv`, which outlives the spawn call; posix_spawn wants the array
  // to end in a null pointer.
  std::vector<char*> args;
  for (const QByteArray& a : argv) args.push_back(const_cast<char*>(a.constData()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

}  // namespace

QString BridgeScriptPath() {
  // Links are resolved first: a program run through /usr/bin/wb that points to /opt/wb/wb looks
  // for the script in /opt/wb.
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return QFileInfo(exe).dir().filePath(QStringLiteral("wb_lo_bridge.py"));
}

std::unique_ptr<TResidentOffice> TResidentOffice::Start(const QString& soffice, int startSeconds,
                                                        QString* error) {
  const auto fail = [&](const QString& text) {
    if (error) *error = text;
    return nullptr;
  };
  const QString script = BridgeScriptPath();
  if (!QFileInfo(script).isFile()) return fail(QStringLiteral("找不到桥接程序 %1").arg(script));
  const QString python = PythonProgram();
  if (python.isEmpty()) return fail(QStringLiteral("找不到 python3"));

  std::unique_ptr<TResidentOffice> office(new TResidentOffice);
  office->profile_ = MakeOwnedFolder(QStringLiteral("wb-lo"));
  if (!office->profile_)
    return fail(QStringLiteral("无法创建临时文件夹: %1").arg(QDir::tempPath()));
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return fail(QStringLiteral("无法建立与 LibreOffice 的连接"));
  const QString errorLog = office->profile_->filePath(QStringLiteral("bridge.log"));
  office->pid_ = Spawn({QFile::encodeName(python), QFile::encodeName(script),
                        QFile::encodeName(office->profile_->path()), QFile::encodeName(soffice)},
                       pair[1], QFile::encodeName(errorLog));
  ::close(pair[1]);
  // With this process's copy of the helper's end closed, the death of the helper's side shows up
  // as end of stream in ReadLine instead of a wait until the time-out.
  office->socket_ = pair[0];
  // On this path reaped_ is still true, so the destructor's Shutdown sends no signal; pid_ is -1
  // here and -pid_ would address process 1.
  if (office->pid_ <= 0) return fail(QStringLiteral("无法启动 %1").arg(python));
  office->reaped_ = false;

  QByteArray line;
  bool timedOut = false;
  if (!office->ReadLine(startSeconds * 1000, &line, &timedOut)) {
    office->Kill();
    // The log lies in the profile folder, so it must be read before Shutdown deletes that folder.
    const QString tail = LogTail(errorLog);
    office->Shutdown();
    if (timedOut) return fail(QStringLiteral("LibreOffice 在 %1 秒内没有就绪").arg(startSeconds));
    return fail(QStringLiteral("桥接程序意外退出") + (tail.isEmpty() ? QString() : u'：' + tail));
  }
  const QJsonObject answer = QJsonDocument::fromJson(line).object();
  if (!answer.value(QStringLiteral("ready")).toBool()) {
    // usable_ is still false, so Shutdown skips the quit request and its grace period.
    office->Shutdown();
    const QString text = answer.value(QStringLiteral("error")).toString();
    return fail(text.isEmpty() ? QString::fromUtf8(line) : text);
  }
  office->usable_ = true;
  return office;
}

TResidentOffice::~TResidentOffice() {
  Shutdown();
}

bool TResidentOffice::SendLine(const QByteArray& line) {
  qsizetype sent = 0;
  while (sent < line.size()) {
    // MSG_NOSIGNAL: a helper that died must not take this process down with SIGPIPE.
    const ssize_t n = ::send(socket_, line.constData() + sent,
                             static_cast<size_t>(line.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

// Bytes after the newline stay in buffer_ for the next call: if `{"ok":true}\n{"a` arrives, the
// first object is returned and `{"a` is kept. A false result with `timedOut` unset means the
// stream ended or failed.
bool TResidentOffice::ReadLine(int timeoutMs, QByteArray* line, bool* timedOut) {
  *timedOut = false;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const qsizetype end = buffer_.indexOf('\n');
    if (end >= 0) {
      *line = buffer_.left(end);
      buffer_.remove(0, end + 1);
      return true;
    }
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) {
      *timedOut = true;
      return false;
    }
    pollfd p{socket_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the clock decides
    char chunk[4096];
    const ssize_t n = ::read(socket_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the helper is gone
    buffer_.append(chunk, n);
  }
}

bool TResidentOffice::Convert(const QString& input, const QString& output,
                              const QString& filterName, int timeoutSeconds, QString* error) {
  const auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (!usable_) return fail(QStringLiteral("LibreOffice 常驻进程已结束"));
  const QJsonObject request{{QStringLiteral("in"), input},
                            {QStringLiteral("out"), output},
                            {QStringLiteral("filter"), filterName}};
  // Compact JSON escapes newlines inside strings, so even a path containing one cannot end the
  // request early.
  QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
  bool timedOut = false;
  // After a time-out the office cannot be kept: its late answer would be read as the reply to the
  // next request. Clearing usable_ first also keeps Shutdown from asking a hung helper to quit.
  if (!SendLine(line) || !ReadLine(timeoutSeconds * 1000, &line, &timedOut)) {
    usable_ = false;
    Kill();
    Shutdown();
    if (timedOut)
      return fail(QStringLiteral("LibreOffice 转换超时（%1 秒），已终止；下一个文件将重新启动 "
                                 "LibreOffice")
                      .arg(timeoutSeconds));
    return fail(
        QStringLiteral("LibreOffice 进程在转换中意外退出；下一个文件将重新启动 LibreOffice"));
  }
  const QJsonObject answer = QJsonDocument::fromJson(line).object();
  if (answer.value(QStringLiteral("ok")).toBool()) return true;
  const QString text = answer.value(QStringLiteral("error")).toString();
  // A missing "alive" counts as true. So {"ok":false,"error":"x"} fails this file and keeps the
  // office for the next, while "alive":false ends it.
  if (!answer.value(QStringLiteral("alive")).toBool(true)) {
    usable_ = false;
    Shutdown();
    return fail(QStringLiteral("LibreOffice 进程在转换中意外退出（%1）；下一个文件将重新启动 "
                               "LibreOffice")
                    .arg(text));
  }
  return fail(QStringLiteral("LibreOffice 转换失败: %1").arg(text));
}

bool TResidentOffice::Exited(int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    // With WNOHANG, waitid also returns 0 when nothing has exited; si_pid then stays at the zero
    // set here, hence the comparison with pid_.
    siginfo_t info{};
    // WNOWAIT: the helper stays a zombie, so its id (the group id) cannot be reused before the
    // rest of the group has been killed.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_)
      return true;
    if (clock.elapsed() >= timeoutMs) return false;
    QThread::msleep(kPollStepMs);
  }
}

void TResidentOffice::Kill() {
  if (!reaped_ && pid_ > 0) ::kill(-pid_, SIGKILL);
}

// Blocks until the leader ends, so Shutdown calls it after SIGKILL. Once reaped, the pid may be
// given to another process, and reaped_ stops later signals to it.
void TResidentOffice::Reap() {
  if (reaped_ || pid_ <= 0) return;
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

void TResidentOffice::Shutdown() {
  if (!reaped_) {
    if (usable_ && SendLine(QByteArrayLiteral("{\"quit\":true}\n"))) Exited(kQuitGraceMs);
    usable_ = false;
    // Whatever of the group is left (LibreOffice's own children, or all of it after a hang).
    ::kill(-pid_, SIGKILL);
    // Signal 0 only tests whether the group still has a member, zombies included. The wait is
    // bounded at 100 steps of 20 ms, about two seconds.
    for (int i = 0; i < 100 && ::kill(-pid_, 0) == 0; ++i) {
      Reap();  // the leader itself must be reaped before the group can be empty
      QThread::msleep(kPollStepMs);
    }
    Reap();
  }
  usable_ = false;
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  // An office that quit removed its single-instance pipe; a killed one left it.
  if (profile_) RemoveSingleInstancePipe(profile_->path());
  // Last, because the pipe's name is derived from the profile path, which is gone once the folder
  // object is.
  profile_.reset();
}

}  // namespace legacy::detail

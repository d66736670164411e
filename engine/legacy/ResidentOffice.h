#pragma once
// One resident headless LibreOffice behind the bridge helper (wb_lo_bridge.py, installed beside
// the programs): the helper is spawned directly (no shell) as the leader of its own process
// group, talks one JSON line per request over a socket pair, and keeps LibreOffice in its group,
// so a time-out or a shutdown ends both at once. Not shared between threads: the pool hands an
// office to one conversion at a time. Internal to wb_legacy.
#include <sys/types.h>

#include <QString>
#include <atomic>
#include <memory>

class QTemporaryDir;

namespace legacy::detail {

class TResidentOffice {
 public:
  // Starts the helper and its office with a private profile; nullptr with `error` naming the
  // cause when either cannot start within `startSeconds`.
  static std::unique_ptr<TResidentOffice> Start(const QString& soffice, int startSeconds,
                                                QString* error);
  ~TResidentOffice();  // Shutdown()
  TResidentOffice(const TResidentOffice&) = delete;
  TResidentOffice& operator=(const TResidentOffice&) = delete;

  // Loads `input` and stores it as `output` with LibreOffice's filter `filterName`. On failure
  // `error` names the cause; after a time-out, a crash or a lost helper the office is ended and
  // Usable() turns false.
  bool Convert(const QString& input, const QString& output, const QString& filterName,
               int timeoutSeconds, QString* error);
  bool Usable() const { return usable_; }

  // Asks the office to end, kills what is left of its process group after a grace period and
  // removes the profile folder. Idempotent.
  void Shutdown();
  // Ends the process group at once (any thread may call it; the owner still calls Shutdown).
  void Kill();
  pid_t GroupId() const { return pid_; }

 private:
  TResidentOffice() = default;
  bool SendLine(const QByteArray& line);
  // One line from the helper within `timeoutMs`; false on time-out or end of stream.
  bool ReadLine(int timeoutMs, QByteArray* line, bool* timedOut);
  bool Exited(int timeoutMs);
  void Reap();

  std::unique_ptr<QTemporaryDir> profile_;
  pid_t pid_ = -1;
  int socket_ = -1;
  bool usable_ = false;
  std::atomic<bool> reaped_{true};  // read by Kill() from other threads
  QByteArray buffer_;
};

// Where the bridge helper lives: beside the running program.
QString BridgeScriptPath();

}  // namespace legacy::detail

#include "batch/StopSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace batch {
namespace {

std::atomic<int> gSignal{0};
int gPipe[2] = {-1, -1};
static_assert(std::atomic<int>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

void WriteWakeByte() {
  const int saved = errno;  // the interrupted code may be about to read errno
  const char byte = 1;
  if (gPipe[1] >= 0) {
    // A full pipe already holds a wake-up; nothing is lost when this write fails.
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  }
  errno = saved;
}

void OnStopSignal(int signal) {
  int none = 0;
  gSignal.compare_exchange_strong(none, signal);
  // The next SIGINT or SIGTERM takes the default action.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ::sigaction(SIGINT, &defaults, nullptr);
  ::sigaction(SIGTERM, &defaults, nullptr);
  WriteWakeByte();
}

}  // namespace

int InstallStopSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      gPipe[0] = gPipe[1] = -1;
      return;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;  // the code in hand keeps its reads and writes uninterrupted
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
  });
  return gPipe[0];
}

int StopSignal() {
  return gSignal.load();
}

void WakeStopWatchers() {
  WriteWakeByte();
}

int ExitStatusForSignal(int signal) {
  return 128 + signal;
}

}  // namespace batch

// LD_PRELOAD library for save-path tests: makes one kind of call fail, or changes a file at the
// moment of that call, on a chosen path. Configured by the environment:
//   WB_FAULT_CALL   write | fdatasync | close | rename
//   WB_FAULT_PATH   the call is chosen when its file's path (for rename: either path) contains this
//   WB_FAULT_AFTER  let this many chosen calls through first (default 0)
//   WB_FAULT_ERRNO  the error the chosen call returns (default EIO)
//   WB_FAULT_TOUCH  instead of failing, append a byte to this file and let the call go on
//                   (another program editing the file at that moment)
//   WB_FAULT_SIGNAL instead of failing, send this signal number to the calling thread, the first
//                   time only, and let the call go on (a user pressing Ctrl-C in the middle of
//                   that save)
// and, apart from the faults, records what reaches the disk and the user in the order it happens:
//   WB_TRACE        append a line per rename ("rename <old name> -> <new name>"), per completed
//                   fdatasync ("fdatasync <file>") and fsync of a folder ("fsync <folder>") and
//                   per fwrite ("print <text>") to this file
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::atomic<int> gChosenCalls{0};

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

std::string PathOfFd(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// True when this call is the one to fail; a touch is done here and reports false.
bool Chosen(const char* call, const std::string& path, const std::string& other = {}) {
  const char* wanted = Env("WB_FAULT_CALL");
  const char* needle = Env("WB_FAULT_PATH");
  if (!wanted || std::strcmp(wanted, call) != 0 || !needle) return false;
  if (path.find(needle) == std::string::npos && other.find(needle) == std::string::npos)
    return false;
  const char* after = Env("WB_FAULT_AFTER");
  if (gChosenCalls++ < (after ? std::atoi(after) : 0)) return false;
  if (const char* touch = Env("WB_FAULT_TOUCH")) {
    static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
    const int fd = open(touch, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
      realWrite(fd, "!", 1);
      static auto realClose = Next<int (*)(int)>("close");
      realClose(fd);
    }
    return false;
  }
  if (const char* signal = Env("WB_FAULT_SIGNAL")) {
    // To this thread, so that its handler has run when the call goes on. A signal to the process
    // goes to its main thread, which a loaded machine may run only after this worker has started
    // the next file. Once: a user presses Ctrl-C once (a second one kills the process).
    static std::atomic<bool> sent{false};
    if (!sent.exchange(true)) raise(std::atoi(signal));
    return false;
  }
  const char* code = Env("WB_FAULT_ERRNO");
  errno = code ? std::atoi(code) : EIO;
  return true;
}

void Trace(const char* what, const std::string& detail) {
  const char* file = Env("WB_TRACE");
  if (!file) return;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
  static auto realClose = Next<int (*)(int)>("close");
  const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string line = std::string(what) + " " + detail + "\n";
  realWrite(fd, line.data(), line.size());
  realClose(fd);
}

}  // namespace

extern "C" {

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  static auto real = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  Trace("print", std::string(static_cast<const char*>(data), size * count));
  return real(data, size, count, stream);
}

ssize_t write(int fd, const void* buf, size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd > 2 && Chosen("write", PathOfFd(fd))) return -1;
  return real(fd, buf, count);
}

int fdatasync(int fd) {
  static auto real = Next<int (*)(int)>("fdatasync");
  if (Chosen("fdatasync", PathOfFd(fd))) return -1;
  const int result = real(fd);
  if (result == 0) Trace("fdatasync", PathOfFd(fd));
  return result;
}

int fsync(int fd) {  // some writers sync with fsync: chosen as "fdatasync" too
  static auto real = Next<int (*)(int)>("fsync");
  if (Chosen("fdatasync", PathOfFd(fd))) return -1;
  const int result = real(fd);
  struct stat st {};
  if (result == 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) Trace("fsync", PathOfFd(fd));
  return result;
}

int close(int fd) {
  static auto real = Next<int (*)(int)>("close");
  // As NFS does: the descriptor is gone, and the write error it kept is reported now.
  const bool fail = fd > 2 && Chosen("close", PathOfFd(fd));
  const int saved = errno;
  const int result = real(fd);
  if (fail) {
    errno = saved;
    return -1;
  }
  return result;
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  if (Chosen("rename", from, to)) return -1;
  const int result = real(from, to);
  if (result == 0) Trace("rename", std::string(from) + " -> " + to);
  return result;
}

}  // extern "C"

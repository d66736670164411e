// The atomic replace of a file, with every error of the write path checked.
#include "package/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "package/FolderSync.h"
#include "package/NativeName.h"

namespace pkg {

namespace {

bool Fail(SaveFailure* failure, const QString& reason, const QString& message) {
  if (failure) *failure = SaveFailure{message, reason};
  return false;
}

// True when `target` is the source's own directory entry, whatever the spelling of the path
// (relative, through linked folders); another name for the same inode (a hard link) is not.
bool NamesSource(const QString& target, const QString& source) {
  if (source.isEmpty()) return false;
  const QFileInfo t(target), s(source);
  if (t.absoluteFilePath() == s.absoluteFilePath()) return true;
  if (t.fileName() != s.fileName()) return false;
  // The same folder however it is reached: two status calls, where resolving both paths would
  // read every link on the way, for every file saved into a folder of its own name.
  struct stat tDir {};
  struct stat sDir {};
  return StatName(t.absolutePath(), &tDir) && StatName(s.absolutePath(), &sDir) &&
         tDir.st_dev == sDir.st_dev && tDir.st_ino == sDir.st_ino;
}

// A short name, so that a target whose own name is close to the file system's limit of 255
// bytes can still be saved.
QByteArray TemporaryName(const QByteArray& folder) {
  thread_local std::mt19937_64 random(std::random_device{}() ^
                                      std::hash<std::thread::id>{}(std::this_thread::get_id()));
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray name = folder + "/.~wb";
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name + ".tmp";
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), std::min<size_t>(bytes.size(), 1u << 30));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// Held by a pending commit, which other files may name: not in the anonymous namespace.
namespace detail {

// A temporary file being written; removed unless it was renamed into place.
class TemporaryFile {
 public:
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.isEmpty()) ::unlink(path_.constData());
  }
  bool Create(const QByteArray& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const QByteArray path = TemporaryName(folder);
      // 0666 before the umask, as any new file of the user's.
      fd_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        path_ = path;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }
  int Fd() const { return fd_; }
  const QByteArray& Path() const { return path_; }
  // close() reports write errors that the file system keeps until then (NFS, quotas).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Keep() { path_.clear(); }

 private:
  int fd_ = -1;
  QByteArray path_;
};

}  // namespace detail

bool FileStamp::operator==(const FileStamp& o) const {
  return valid == o.valid && device == o.device && inode == o.inode && size == o.size &&
         mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
}

FileStamp StampOf(const QString& path) {
  struct stat st;
  return StatName(path, &st) ? StampOf(st) : FileStamp();
}

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.valid = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtime = st.st_mtim;
  return stamp;
}

QString ReasonForErrno(int code) {
  switch (code) {
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("磁盘已满");
    case EACCES:
    case EPERM:
      return QStringLiteral("没有权限");
    case EROFS:
      return QStringLiteral("只读文件系统");
    case EIO:
      return QStringLiteral("磁盘读写错误");
    case ENAMETOOLONG:
      return QStringLiteral("文件名太长");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("文件夹不存在");
    case EISDIR:
      return QStringLiteral("目标不是文件");
    default:
      return QStringLiteral("写入失败（%1）").arg(QString::fromLocal8Bit(std::strerror(code)));
  }
}

namespace detail {

// Where a request writes and what is there now.
struct Destination {
  QByteArray path;
  QByteArray folder;
  bool exists = false;
  bool replacesFile = false;  // a regular file is replaced (not a link, not nothing)
  struct stat existing {};
};

}  // namespace detail

namespace {

using detail::Destination;
using detail::TemporaryFile;

// The wrappers' text for a target that exists and may not be replaced.
QString DeleteFailed(const ReplaceRequest& request) {
  return QStringLiteral("delete \"%1\" failed!").arg(request.target);
}

bool FailErrno(SaveFailure* failure, const ReplaceRequest& request, int code, bool targetExists) {
  const QString reason = ReasonForErrno(code);
  return Fail(failure, reason,
              targetExists && (code == EACCES || code == EPERM || code == EROFS)
                  ? DeleteFailed(request)
                  : QStringLiteral("%1: %2").arg(reason, request.target));
}

bool Prepare(const ReplaceRequest& request, Destination* d, SaveFailure* failure) {
  // Saved over its source, a link names the file the user means; elsewhere the output replaces a
  // link itself (rename never follows one), so no file behind a link is ever overwritten.
  QString destination = request.target;
  if (NamesSource(request.target, request.source)) {
    const QString named = CanonicalName(request.source);
    if (!named.isEmpty()) destination = named;
  }
  d->path = EncodeName(destination);
  d->folder = EncodeName(QFileInfo(destination).absolutePath());
  d->exists = ::lstat(d->path.constData(), &d->existing) == 0;
  if (!d->exists && errno != ENOENT) return FailErrno(failure, request, errno, false);
  d->replacesFile = d->exists && S_ISREG(d->existing.st_mode);
  if (d->exists && !d->replacesFile && !S_ISLNK(d->existing.st_mode))
    return Fail(failure, QStringLiteral("目标不是文件"), DeleteFailed(request));
  if (d->replacesFile) {
    // A file without its owner's write bit is read-only, also for an administrator who could
    // write it anyway.
    if (!(d->existing.st_mode & S_IWUSR))
      return Fail(failure, QStringLiteral("只读文件"), DeleteFailed(request));
    if (::access(d->path.constData(), W_OK) != 0) return FailErrno(failure, request, errno, true);
  }
  struct stat folder {};
  if (::stat(d->folder.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
    return Fail(failure, QStringLiteral("文件夹不存在"),
                QStringLiteral("Folder not found: %1").arg(QFileInfo(request.target).path()));
  return true;
}

}  // namespace

bool CanReplace(const ReplaceRequest& request, SaveFailure* failure) {
  Destination d;
  return Prepare(request, &d, failure);
}

struct TPendingCommit::State {
  ReplaceRequest request;
  detail::Destination d;
  detail::TemporaryFile temp;
};

TPendingCommit::TPendingCommit(std::unique_ptr<State> state) : state_(std::move(state)) {}

TPendingCommit::~TPendingCommit() = default;

bool TPendingCommit::Finish(SaveFailure* failure) {
  // Used up whatever happens: the temporary file goes with the state unless it was renamed.
  const std::unique_ptr<State> s = std::move(state_);
  if (!s) return Fail(failure, QStringLiteral("写入失败"), QStringLiteral("save finished twice"));
  auto failErrno = [&](int code) { return FailErrno(failure, s->request, code, s->d.exists); };
  if (::fdatasync(s->temp.Fd()) != 0) return failErrno(errno);
  if (!s->temp.Close()) return failErrno(errno);

  // Someone else changed the source while it was processed: replacing now would throw their
  // change away.
  const ReplaceRequest& request = s->request;
  if (request.sourceStamp.valid && !(StampOf(request.source) == request.sourceStamp))
    return Fail(failure, QStringLiteral("文件在处理期间被修改"),
                QStringLiteral("文件在处理期间被修改: %1").arg(request.source));

  if (::rename(s->temp.Path().constData(), s->d.path.constData()) != 0) return failErrno(errno);
  s->temp.Keep();
  // The new name reaches the disk with the folder; the content is already synced.
  SyncFolder(s->d.folder);
  return true;
}

namespace {

thread_local QString tDeferTarget;
thread_local std::unique_ptr<TPendingCommit> tDeferred;

bool Defers(const QString& target) {
  return !tDeferTarget.isEmpty() &&
         QFileInfo(target).absoluteFilePath() == QFileInfo(tDeferTarget).absoluteFilePath();
}

}  // namespace

void DeferCommitOf(const QString& target) {
  tDeferTarget = target;
}

std::unique_ptr<TPendingCommit> TakeDeferredCommit() {
  return std::move(tDeferred);
}

bool ReplaceFile(const ReplaceRequest& request, std::string_view bytes, SaveFailure* failure) {
  // A commit left pending by this thread comes first: saves reach the disk in their order.
  if (std::unique_ptr<TPendingCommit> earlier = TakeDeferredCommit())
    if (!earlier->Finish(failure)) return false;
  auto s = std::make_unique<TPendingCommit::State>();
  s->request = request;
  Destination& d = s->d;
  if (!Prepare(request, &d, failure)) return false;
  auto failErrno = [&](int code) { return FailErrno(failure, request, code, d.exists); };

  TemporaryFile& temp = s->temp;
  if (!temp.Create(d.folder)) return failErrno(errno);
  if (d.replacesFile) {
    // The replaced file's owner, group and mode (set-id bits included, so chown comes first,
    // which would clear them).
    struct stat made;
    if (::fstat(temp.Fd(), &made) != 0) return failErrno(errno);
    if ((made.st_uid != d.existing.st_uid || made.st_gid != d.existing.st_gid) &&
        ::fchown(temp.Fd(), d.existing.st_uid, d.existing.st_gid) != 0)
      return Fail(failure, QStringLiteral("无法保留文件的所有者"),
                  QStringLiteral("无法保留文件的所有者: %1").arg(request.target));
    if (::fchmod(temp.Fd(), d.existing.st_mode & 07777) != 0) return failErrno(errno);
  }
  if (!WriteAll(temp.Fd(), bytes)) return failErrno(errno);
  if (Defers(request.target)) {
    tDeferTarget.clear();
#ifdef __linux__
    // The disk starts on the bytes now; the sync later mostly waits for the journal.
    ::sync_file_range(temp.Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    tDeferred = std::make_unique<TPendingCommit>(std::move(s));
    return true;
  }
  return TPendingCommit(std::move(s)).Finish(failure);
}

}  // namespace pkg

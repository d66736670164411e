#pragma once
// The one way a document reaches the disk: a temporary file in the target's folder, written,
// synced and closed with every error checked, given the replaced file's owner and mode, then
// renamed over the target. On any failure the temporary file is removed and the target and the
// source are exactly as they were.
#include <sys/stat.h>
#include <sys/types.h>

#include <QString>
#include <ctime>
#include <memory>
#include <string_view>

namespace pkg {

// What a source file looked like when it was opened: a save refuses to go on when another
// program has changed it since (a lost update).
struct FileStamp {
  bool valid = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec mtime{};
  bool operator==(const FileStamp& o) const;
};

// The stamp of the file `path` names (links followed); invalid when it cannot be read.
FileStamp StampOf(const QString& path);
FileStamp StampOf(const struct stat& st);  // of a file already looked at

// Why a save failed. `message` is the wrappers' error text; `reason` the short words a user reads
// ("只读文件", "文件在处理期间被修改", "磁盘已满", "没有权限", ...).
struct SaveFailure {
  QString message;
  QString reason;
};

struct ReplaceRequest {
  QString target;
  // The file the content was made from, with its stamp at open. When `target` names the source
  // itself, a link there is followed (the user means the file it names); any other link at the
  // target is replaced itself, never what it points to.
  QString source;
  FileStamp sourceStamp;
};

// The checks of ReplaceFile that need no content: a target that may not be replaced (read-only,
// not a file, folder missing, no permission) is refused before any slow work.
bool CanReplace(const ReplaceRequest& request, SaveFailure* failure);

// Writes `bytes` to the request's target as described above.
bool ReplaceFile(const ReplaceRequest& request, std::string_view bytes, SaveFailure* failure);

// A save whose bytes are in its temporary file, still to be synced, checked against its source
// and renamed into place (see DeferCommitOf).
class TPendingCommit {
 public:
  struct State;
  explicit TPendingCommit(std::unique_ptr<State> state);
  ~TPendingCommit();  // never finished: the temporary file is removed
  TPendingCommit(const TPendingCommit&) = delete;
  TPendingCommit& operator=(const TPendingCommit&) = delete;

  // The rest of ReplaceFile: sync, close, the source's stamp, rename, the folder's sync. False
  // with the failure ReplaceFile would give; either way the commit is used up.
  bool Finish(SaveFailure* failure);

 private:
  std::unique_ptr<State> state_;
};

// Until called again with an empty path, the next ReplaceFile on the calling thread whose target
// is `target` returns once its bytes are written and leaves the rest to a TPendingCommit, taken
// with TakeDeferredCommit: a batch's worker goes on with its next file while the thread that
// reports waits for the disk. The commit is the caller's to finish before it reports the file.
void DeferCommitOf(const QString& target);
std::unique_ptr<TPendingCommit> TakeDeferredCommit();

// The Chinese reason for an errno value of a failed write, sync, close or rename.
QString ReasonForErrno(int code);

}  // namespace pkg

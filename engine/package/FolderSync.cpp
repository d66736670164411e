/*
 * Syncs folders with fsync, either at once or, on a thread that has set a collector, by queueing
 * the path in a mutex-guarded set that SyncAll later drains.
 */
#include "package/FolderSync.h"

#include <fcntl.h>
#include <unistd.h>

namespace pkg {

namespace {

thread_local TFolderSyncs* tDeferredTo = nullptr;

void SyncNow(const QByteArray& folder) {
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

}  // namespace

void TFolderSyncs::Add(const QByteArray& folder) {
  std::lock_guard lock(mutex_);
  pending_.insert(folder);
}

void TFolderSyncs::SyncAll() {
  std::set<QByteArray> folders;
  {
    std::lock_guard lock(mutex_);
    // Emptying the set under the lock keeps the slow syncs outside it; a folder added meanwhile
    // waits for the next SyncAll.
    folders.swap(pending_);
  }
  for (const QByteArray& folder : folders) SyncNow(folder);
}

void DeferFolderSyncsTo(TFolderSyncs* syncs) {
  // Not owned: reset it on this same thread before the collector is destroyed, or SyncFolder would
  // use a dangling pointer.
  tDeferredTo = syncs;
}

void SyncFolder(const QByteArray& folder) {
  if (tDeferredTo)
    tDeferredTo->Add(folder);
  else
    SyncNow(folder);
}

}  // namespace pkg

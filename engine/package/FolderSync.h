#pragma once
// Syncing the folder a file was renamed into, so that the new name is on disk too. A folder sync
// is a journal commit, costing about as much as a small file's own sync, and one sync covers
// every rename made in the folder before it: a batch lets its workers leave the folders to one
// `TFolderSyncs`, which syncs each once before the batch reports a file done.
#include <QByteArray>
#include <mutex>
#include <set>

namespace pkg {

class TFolderSyncs {
 public:
  // Remembers `folder` (a native path) for the next SyncAll.
  void Add(const QByteArray& folder);
  // Syncs every folder added before the call, each once. A folder that cannot be synced (some
  // file systems refuse) is passed over: the files in it are complete either way.
  void SyncAll();

 private:
  std::mutex mutex_;
  std::set<QByteArray> pending_;
};

// Until called again with nullptr, the calling thread leaves its folder syncs to `syncs`.
void DeferFolderSyncsTo(TFolderSyncs* syncs);

// Syncs `folder` now, or leaves it to the calling thread's TFolderSyncs.
void SyncFolder(const QByteArray& folder);

}  // namespace pkg

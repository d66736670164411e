#include "batch/BatchRun.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

#include "batch/AllocatorTuning.h"
#include "package/FileReplace.h"
#include "package/FolderSync.h"
#include "run/PathKeys.h"
#include "run/RunSupport.h"

namespace batch {
namespace {

// Saves waiting for their sync hold a temporary file open each; past this many a worker finishes
// its own.
constexpr int kMaxPendingSaves = 64;

int Root(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

std::vector<std::vector<int>> GroupDependentFiles(const QStringList& sources,
                                                  const QStringList& targets) {
  const int n = static_cast<int>(sources.size());
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  QHash<QString, int> owner;  // path -> first file that touches it
  run::TPathKeys keys;
  const auto touch = [&](const QString& path, int i) {
    const QString key = keys.Of(path);
    const auto it = owner.constFind(key);
    if (it == owner.constEnd()) {
      owner.insert(key, i);
      return;
    }
    const int a = Root(parent, *it), b = Root(parent, i);
    parent[std::max(a, b)] = std::min(a, b);
  };
  for (int i = 0; i < n; ++i) {
    touch(sources[i], i);
    if (i < targets.size() && !targets[i].isEmpty()) touch(targets[i], i);
  }
  std::vector<std::vector<int>> groups;
  std::vector<int> groupOfRoot(n, -1);
  for (int i = 0; i < n; ++i) {
    const int root = Root(parent, i);
    if (groupOfRoot[root] < 0) {
      groupOfRoot[root] = static_cast<int>(groups.size());
      groups.emplace_back();
    }
    groups[groupOfRoot[root]].push_back(i);
  }
  return groups;
}

std::vector<std::vector<int>> GroupDependentItems(const std::vector<TBatchItem>& items) {
  QStringList sources, targets;
  for (const TBatchItem& item : items) {
    sources << item.path;
    targets << (item.target && !item.target->folderMissing ? item.target->path : QString());
  }
  return GroupDependentFiles(sources, targets);
}

int RunBatch(const std::vector<TBatchItem>& items, const std::vector<std::vector<int>>& groups,
             int jobs, const ProcessorFactory& makeProcessor, const OutcomeHandler& onOutcome,
             const StopCheck& stopRequested, int maxAhead) {
  TuneAllocatorForBatches();
  const size_t n = items.size();
  std::vector<std::optional<run::TOutcome>> outcomes(n);
  std::vector<char> leftOut(n, 0);
  std::mutex mutex;
  std::condition_variable ready;
  std::condition_variable handedOn;  // `handed` grew
  size_t handed = 0;                 // files handed on (or left out) so far, a prefix of the list
  size_t nextGroup = 0;              // the group to be taken next (under the mutex)
  std::atomic<int> pendingSaves{0};

  // The disk's part of a save is left to this thread, which finishes it before it reports the
  // file: a worker's output is synced and renamed while the worker goes on with its next file,
  // and one sync of a folder covers every rename before it.
  pkg::TFolderSyncs folderSyncs;
  pkg::DeferFolderSyncsTo(&folderSyncs);
  const auto work = [&] {
    pkg::DeferFolderSyncsTo(&folderSyncs);
    std::unique_ptr<TFileProcessor> processor;
    for (;;) {
      // Groups are taken, and started or left out, one at a time in list order, so that the
      // files left out after a stop are all the files after those that ran. A group taken runs
      // whole: its files may depend on each other.
      size_t g = 0;
      {
        std::unique_lock lock(mutex);
        const auto stopped = [&] { return stopRequested && stopRequested(); };
        if (maxAhead > 0) {
          // Only a group's start waits: a worker in the middle of a group must be free to go on,
          // or two workers holding groups whose files interleave could each wait for the other.
          handedOn.wait(lock, [&] {
            return nextGroup >= groups.size() ||
                   static_cast<size_t>(groups[nextGroup].front()) <
                       handed + static_cast<size_t>(maxAhead) ||
                   stopped();
          });
        }
        if (nextGroup >= groups.size()) break;
        g = nextGroup++;
        if (stopped()) {
          for (int index : groups[g]) leftOut[static_cast<size_t>(index)] = 1;
          lock.unlock();
          ready.notify_one();
          continue;
        }
      }
      for (int index : groups[g]) {
        if (!processor) processor = makeProcessor();
        const TBatchItem& item = items[static_cast<size_t>(index)];
        // A later file of the group may read this one's output: only the last one's save waits.
        // A slow disk holds the workers back once enough saves wait.
        const bool defer =
            item.target && index == groups[g].back() && pendingSaves.load() < kMaxPendingSaves;
        if (defer) pkg::DeferCommitOf(item.target->path);
        run::TOutcome outcome = processor->Process(item.path, item.target);
        pkg::DeferCommitOf(QString());
        if (outcome.deferredSave) ++pendingSaves;
        {
          std::lock_guard lock(mutex);
          outcomes[static_cast<size_t>(index)] = std::move(outcome);
        }
        ready.notify_one();
      }
    }
  };

  const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(groups.size())));
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t) workers.emplace_back(work);

  int skipped = 0;
  std::vector<std::pair<size_t, run::TOutcome>> done;
  for (size_t i = 0; i < n;) {
    // Every outcome ready in order from i: their saves are finished together, so that one sync
    // of a folder covers them all.
    done.clear();
    {
      std::unique_lock lock(mutex);
      ready.wait(lock, [&] { return outcomes[i].has_value() || leftOut[i]; });
      for (; i < n && (outcomes[i].has_value() || leftOut[i]); ++i) {
        if (leftOut[i]) {
          ++skipped;
          continue;
        }
        done.emplace_back(i, std::move(*outcomes[i]));
        outcomes[i].reset();
      }
    }
    for (auto& [index, outcome] : done) {
      if (!outcome.deferredSave) continue;
      run::FinishSave(outcome);
      --pendingSaves;
    }
    folderSyncs.SyncAll();
    for (const auto& [index, outcome] : done) {
      onOutcome(static_cast<int>(index), outcome);
      {
        std::lock_guard lock(mutex);
        handed = std::max(handed, index + 1);
      }
      handedOn.notify_all();
    }
    {
      std::lock_guard lock(mutex);
      handed = i;  // the files left out count as handed on too
    }
    handedOn.notify_all();
  }
  for (std::thread& worker : workers) worker.join();
  pkg::DeferFolderSyncsTo(nullptr);
  return skipped;
}

}  // namespace batch

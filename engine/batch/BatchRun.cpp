#include "batch/BatchRun.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

#include "package/FolderSync.h"

namespace batch {
namespace {

QString PathKey(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();  // empty when it does not exist yet
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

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
  const auto touch = [&](const QString& path, int i) {
    const QString key = PathKey(path);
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

int RunBatch(const std::vector<TBatchItem>& items, const std::vector<std::vector<int>>& groups,
             int jobs, const ProcessorFactory& makeProcessor, const OutcomeHandler& onOutcome,
             const StopCheck& stopRequested) {
  const size_t n = items.size();
  std::vector<std::optional<run::TOutcome>> outcomes(n);
  std::vector<char> leftOut(n, 0);
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<size_t> nextGroup{0};

  // Workers leave folder syncs to this thread, which makes them before it reports a file done:
  // the sync of a file's folder overlaps the next file's work, and covers every rename before it.
  pkg::TFolderSyncs folderSyncs;
  const auto work = [&] {
    pkg::DeferFolderSyncsTo(&folderSyncs);
    std::unique_ptr<TFileProcessor> processor;
    for (size_t g = nextGroup++; g < groups.size(); g = nextGroup++) {
      for (int index : groups[g]) {
        if (stopRequested && stopRequested()) {
          {
            std::lock_guard lock(mutex);
            leftOut[static_cast<size_t>(index)] = 1;
          }
          ready.notify_one();
          continue;
        }
        if (!processor) processor = makeProcessor();
        const TBatchItem& item = items[static_cast<size_t>(index)];
        run::TOutcome outcome = processor->Process(item.path, item.target);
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
  for (size_t i = 0; i < n; ++i) {
    run::TOutcome outcome;
    {
      std::unique_lock lock(mutex);
      ready.wait(lock, [&] { return outcomes[i].has_value() || leftOut[i]; });
      if (leftOut[i]) {
        ++skipped;
        continue;
      }
      outcome = std::move(*outcomes[i]);
      outcomes[i].reset();
    }
    folderSyncs.SyncAll();
    onOutcome(static_cast<int>(i), outcome);
  }
  for (std::thread& worker : workers) worker.join();
  return skipped;
}

}  // namespace batch

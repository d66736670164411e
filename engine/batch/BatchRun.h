#pragma once
// Runs a list of files on worker threads and hands the outcomes back in list order.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "batch/FileProcessor.h"

namespace batch {

// Files that touch the same path (one's target is another's source, two share a target, or the
// same file is listed twice) must run one after the other in list order, or the result would
// depend on timing. Returns groups of indices into `sources`; each group is in list order and
// the groups are ordered by their first index.
std::vector<std::vector<int>> GroupDependentFiles(const QStringList& sources,
                                                  const QStringList& targets);

// One file of a batch and the output the batch chose for it (unset: from the save options).
struct TBatchItem {
  QString path;
  std::optional<run::SaveTarget> target;
};

// GroupDependentFiles for a batch's items: each file's source and the output planned for it.
std::vector<std::vector<int>> GroupDependentItems(const std::vector<TBatchItem>& items);

using ProcessorFactory = std::function<std::unique_ptr<TFileProcessor>()>;
using OutcomeHandler = std::function<void(int index, const run::TOutcome& outcome)>;
using StopCheck = std::function<bool()>;

// Processes `groups` on `jobs` threads, each with its own processor. `onOutcome` runs on the
// calling thread for every file, in index order, as soon as that file and all before it are done
// and on disk: the calling thread finishes the saves the workers leave pending (their sync and
// rename) and syncs the folders before it hands an outcome on.
// Once `stopRequested` answers true no further group starts: the groups in hand finish (a group
// runs whole) and are handed back, the others are left out; groups start in order, so those left
// out come after every group that ran. With `maxAhead` > 0 a group starts only when fewer than
// that many files before it wait to be handed on, so the work never runs far ahead of what the
// caller has taken (`onOutcome` may wait for its reader). Returns how many files were left out.
int RunBatch(const std::vector<TBatchItem>& items, const std::vector<std::vector<int>>& groups,
             int jobs, const ProcessorFactory& makeProcessor, const OutcomeHandler& onOutcome,
             const StopCheck& stopRequested = {}, int maxAhead = 0);

}  // namespace batch

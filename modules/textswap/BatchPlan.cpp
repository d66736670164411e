/*
 * Sorts the rows into missing, skipped and planned ones, and links each planned row and its item
 * in both directions.
 */
#include "BatchPlan.h"

#include "BatchSupport.h"
#include "run/OutputPlan.h"

namespace textswap {

TBatchPlan PlanBatch(const QStringList& rowPaths, bool preview, const run::Json& saveOptions,
                     const HandleLookup& handleOf) {
  TBatchPlan plan;
  // Starting from kSkipped covers the rows that `continue` passes over and those after the
  // `break`.
  plan.itemOfRow.assign(static_cast<size_t>(rowPaths.size()), TBatchPlan::kSkipped);
  run::TOutputPlan outputs(saveOptions.is_null() ? nullptr : &saveOptions);
  for (qsizetype row = 0; row < rowPaths.size(); ++row) {
    const QString& path = rowPaths[row];
    if (path.isEmpty()) continue;
    if (!FileExists(path)) {
      plan.itemOfRow[static_cast<size_t>(row)] = TBatchPlan::kMissing;
      continue;
    }
    const auto kind = KindOfPath(path);
    if (!kind || !handleOf(*kind)) continue;
    std::optional<run::SaveTarget> target;
    if (!preview) target = outputs.Plan(path);
    // With rows a.docx, an empty path and b.xlsx, both handled, itemOfRow becomes {0, -1, 1} and
    // rowOfItem {0, 2}.
    plan.itemOfRow[static_cast<size_t>(row)] = static_cast<int>(plan.items.size());
    plan.rowOfItem.push_back(static_cast<int>(row));
    plan.items.push_back({path, target});
    if (target && target->folderMissing) break;
  }
  return plan;
}

}  // namespace textswap

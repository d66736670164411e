#pragma once
// Which rows of the list a press of "处理" or "预览" works on, and where each output goes.
#include <QStringList>
#include <functional>
#include <vector>

#include "batch/BatchRun.h"
#include "rules/InspModel.h"

namespace common {
class IOfficeHandle;
}

namespace textswap {

struct TBatchPlan {
  static constexpr int kMissing = -2;    // the row's file does not exist
  static constexpr int kSkipped = -1;    // no file, a type no handle takes, or past a stop
  std::vector<batch::TBatchItem> items;  // the files to process, in row order
  std::vector<int> itemOfRow;            // row -> index into items, or kMissing / kSkipped
  std::vector<int> rowOfItem;            // item -> row
};

using HandleLookup = std::function<common::IOfficeHandle*(rules::TRuleKind)>;

// Plans the rows' outputs in row order (a preview plans none: planning makes output folders).
// A row whose output folder cannot be made is the last one planned: the batch stops there.
TBatchPlan PlanBatch(const QStringList& rowPaths, bool preview, const run::Json& saveOptions,
                     const HandleLookup& handleOf);

}  // namespace textswap

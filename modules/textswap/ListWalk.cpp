#include "ListWalk.h"

#include <algorithm>
#include <utility>

namespace textswap {

using common::Json;

QString RowPathOf(const Json& row) {
  const auto name = row.find("文件名");
  return name != row.end() && name->is_string() ? QString::fromStdString(name->get<std::string>())
                                                : QString();
}

TListWalk::TListWalk(const QStringList& rowPaths, const TBatchPlan& plan, TWindowBatch& work,
                     TStopping stopping, TReport report, TMissing missing, int& rowsWalked)
    : rowPaths_(rowPaths),
      plan_(plan),
      work_(work),
      stopping_(std::move(stopping)),
      report_(std::move(report)),
      missing_(std::move(missing)),
      rowsWalked_(rowsWalked) {
  rowsWalked_ = 0;
}

void TListWalk::Row(const Json& rowData, Json& result) {
  result = Json::object();
  const int row = ++row_;
  if (rowData.is_null() || stoppedAt_ > 0 || listChanged_) return;
  // Rows moved or went away while the batch ran: what it started finishes, nothing more.
  if (row >= static_cast<int>(rowPaths_.size()) || RowPathOf(rowData) != rowPaths_[row]) {
    listChanged_ = true;
    work_.Stop();
    return;
  }
  // The files in hand finish and are shown, no further file starts.
  const bool stopping = stopping_();
  if (stopping) work_.Stop();
  const int item = plan_.itemOfRow[static_cast<std::size_t>(row)];
  if (item == TBatchPlan::kMissing) {
    // After a stop the row of a missing file is shown as the rows around it are: "未找到" while a
    // file in hand is still shown after it, blank once none is.
    if (stopping && !work_.NextComes()) return;
    rowsWalked_ = row + 1;
    result["状态"] = "未找到";
    missing_(rowPaths_[row]);
    return;
  }
  if (item < 0) {
    if (!stopping) rowsWalked_ = row + 1;
    return;
  }
  const auto [index, outcome] = work_.Next();
  if (!outcome) return;  // the batch stopped before this file started
  Report(index, *outcome, &result);
  if (outcome->Quit()) {
    stoppedAt_ = rowsWalked_;
    missingFolder_ = plan_.items[static_cast<std::size_t>(index)].target->path;
  }
}

void TListWalk::Finish() {
  // Files in hand whose rows went away still finish, and the log says so.
  work_.Stop();
  while (work_.HasNext())
    if (const auto [index, outcome] = work_.Next(); outcome) Report(index, *outcome, nullptr);
}

void TListWalk::Report(int item, const run::TOutcome& outcome, Json* result) {
  rowsWalked_ = std::max(rowsWalked_, plan_.rowOfItem[static_cast<std::size_t>(item)] + 1);
  report_(plan_.items[static_cast<std::size_t>(item)].path, outcome, result);
}

}  // namespace textswap

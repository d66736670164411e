#pragma once
// The rows of one press of "处理" or "预览", taken in list order on the user-interface thread:
// each row gets its file's outcome from the window's batch (or "未找到"), and the walk stops the
// batch when it must end early: a stop asked for (a signal, the window closed, the rules
// cleared), the list changed under it, or an output folder that could not be made.
#include <QString>
#include <QStringList>
#include <functional>

#include <common/CommonIntf.h>

#include "BatchPlan.h"
#include "WindowBatch.h"

namespace textswap {

// The file a row of the list names ("文件名"), empty when none.
QString RowPathOf(const common::Json& row);

class TListWalk {
 public:
  // `report`: a file's outcome, with its row's result when the row is still there.
  using TReport = std::function<void(const QString& path, const run::TOutcome&, common::Json*)>;
  using TMissing = std::function<void(const QString& path)>;  // a row whose file is not there
  using TStopping = std::function<bool()>;                    // whether the batch must end now

  // `rowPaths`: the rows' files when the batch started; `rowsWalked` counts the rows handled.
  TListWalk(const QStringList& rowPaths, const TBatchPlan& plan, TWindowBatch& work,
            TStopping stopping, TReport report, TMissing missing, int& rowsWalked);

  // The next row of the list (IProcessingList::ForEachRow, row by row from the first).
  void Row(const common::Json& rowData, common::Json& result);
  // After the last row: the files still in hand finish and are reported without a row.
  void Finish();

  int RowsWalked() const { return rowsWalked_; }
  bool ListChanged() const { return listChanged_; }
  int StoppedAt() const { return stoppedAt_; }  // the row whose output folder was not made, or 0
  const QString& MissingFolder() const { return missingFolder_; }

 private:
  void Report(int item, const run::TOutcome& outcome, common::Json* result);

  const QStringList& rowPaths_;
  const TBatchPlan& plan_;
  TWindowBatch& work_;
  TStopping stopping_;
  TReport report_;
  TMissing missing_;
  int& rowsWalked_;
  int row_ = -1;
  int stoppedAt_ = 0;
  bool listChanged_ = false;
  QString missingFolder_;
};

}  // namespace textswap

#pragma once
// The record of the window's last "处理" or "预览", one JSON line per file (batch/Report.h), which
// the log window's 保存 offers through IBatchReport. Used on the user-interface thread only.
#include <QString>

#include "batch/FileProcessor.h"

namespace textswap {

// A new batch starts: the record of the previous one goes.
void StartBatchReport();
void AddToBatchReport(const QString& path, const run::TOutcome& outcome,
                      const batch::TKindRules& rules);

}  // namespace textswap

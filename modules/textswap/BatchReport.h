#pragma once
// The record of the window's last "处理" or "预览", one JSON line per file (batch/Report.h), which
// the log window's 保存 offers through IBatchReport. Used on the user-interface thread only.
//
// A row keeps only what its line needs, and the lines are made when asked for: a glossary of a
// thousand rules would otherwise cost a thousand-entry JSON array per file, made while the batch
// runs and held for the whole batch.
#include <QString>

#include "batch/FileProcessor.h"

namespace textswap {

// A new batch, with the rules its lines list: the record of the previous one goes.
void StartBatchReport(const batch::TKindRules& rules);
void AddToBatchReport(const QString& path, const run::TOutcome& outcome);

}  // namespace textswap

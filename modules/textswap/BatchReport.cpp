/*
 * Keeps the latest batch's outcomes in one shared record and turns them into JSON lines on
 * request. StartBatchReport must come first, since it replaces both rules and rows;
 * AddToBatchReport then appends a row per call, and the registered service reads the record.
 */
#include "BatchReport.h"

#include <common/BatchReportIntf.h>
#include <keystone/Factory.h>

#include <QStringList>
#include <vector>

#include "batch/Report.h"

namespace textswap {
namespace {

struct TReportRow {
  QString path;
  run::TOutcome outcome;  // what a line tells of it, nothing more
};

struct TBatchRecord {
  batch::TKindRules rules;
  std::vector<TReportRow> rows;
};

// Being local to the function, the record is built on first use, whatever the order of static
// initialization.
TBatchRecord& Record() {
  static TBatchRecord record;
  return record;
}

class TBatchReportImpl : public common::IBatchReport {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IBatchReport>(this, iid);
  }
  QStringList ReportLines() override {
    const TBatchRecord& record = Record();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(record.rows.size()));
    // An indent of -1 keeps each record on one line, and `replace` substitutes invalid UTF-8 where
    // dump() would otherwise throw.
    for (const TReportRow& row : record.rows)
      lines << QString::fromStdString(
          batch::ReportRecord(row.path, row.outcome, record.rules, QString())
              .dump(-1, ' ', false, run::Json::error_handler_t::replace));
    return lines;
  }
};

keystone::TSingletonFactory gBatchReportFactory(common::IBatchReport::IID(), [](int) {
  return keystone::IInterfacePtr(std::make_shared<TBatchReportImpl>());
});

}  // namespace

void StartBatchReport(const batch::TKindRules& rules) {
  Record() = {rules, {}};
}

void AddToBatchReport(const QString& path, const run::TOutcome& outcome) {
  TReportRow row{path, {}};
  run::TOutcome& kept = row.outcome;
  kept.status = outcome.status;
  kept.count = outcome.count;
  kept.outputPath = outcome.outputPath;
  kept.reason = outcome.reason;
  kept.ms = outcome.ms;
  // A rule past the last one that counted something reads as 0.
  kept.ruleCounts = outcome.ruleCounts;
  while (!kept.ruleCounts.empty() && kept.ruleCounts.back() == 0) kept.ruleCounts.pop_back();
  // Counts of {0, 3, 0, 0} are now {0, 3}; pop_back leaves the capacity as it was, so the spare
  // memory is given back here.
  kept.ruleCounts.shrink_to_fit();
  Record().rows.push_back(std::move(row));
}

}  // namespace textswap

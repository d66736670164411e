#include "BatchReport.h"

#include <common/BatchReportIntf.h>
#include <keystone/Factory.h>

#include <QStringList>

#include "batch/Report.h"

namespace textswap {
namespace {

QStringList& Lines() {
  static QStringList lines;
  return lines;
}

class TBatchReportImpl : public common::IBatchReport {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IBatchReport>(this, iid);
  }
  QStringList ReportLines() override { return Lines(); }
};

keystone::TSingletonFactory gBatchReportFactory(common::IBatchReport::IID(), [](int) {
  return keystone::IInterfacePtr(std::make_shared<TBatchReportImpl>());
});

}  // namespace

void StartBatchReport() {
  Lines().clear();
}

void AddToBatchReport(const QString& path, const run::TOutcome& outcome,
                      const batch::TKindRules& rules) {
  const run::Json record = batch::ReportRecord(path, outcome, rules, QString());
  Lines() << QString::fromStdString(
      record.dump(-1, ' ', false, run::Json::error_handler_t::replace));
}

}  // namespace textswap

#pragma once
// Excel text replacement: what the per-file run (run/FileRun.h) needs from Excel, on the Excel
// automation classes: every active rule on its chosen worksheets. The flow, statuses ("替换成功",
// "未替换", ...) and log lines are the shared run's.
#include <memory>

#include "rules/InspModel.h"
#include "run/FileRun.h"

class TExcelApp;
class TExcelBook;

class TExcelTextRep : public run::IDocEngine {  // owns its TExcelApp; one instance per thread
 public:
  TExcelTextRep();
  ~TExcelTextRep() override;
  TExcelTextRep(const TExcelTextRep&) = delete;
  TExcelTextRep& operator=(const TExcelTextRep&) = delete;

  TExcelApp* App() const { return app_.get(); }

  const run::TKindTraits& Traits() const override;
  bool Open(const QString& path, bool readOnly, QString* error) override;
  void RestartApp() override;
  // 1 when any rule replaced anything, else 0.
  int Apply(const run::TRules& rules, std::vector<int>* ruleCounts, QString* failure) override;
  bool Save(const QString& target, bool inPlace, QString* error) override;
  void Close() override;

 private:
  std::unique_ptr<TExcelApp> app_;
  std::unique_ptr<TExcelBook> book_;
};

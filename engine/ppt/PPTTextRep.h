#pragma once
// PowerPoint text replacement: what the per-file run (run/FileRun.h) needs from PowerPoint, on the
// PowerPoint automation classes: every active rule replaced on every slide. The flow, statuses and
// log lines are the shared run's.
#include <memory>

#include "rules/InspModel.h"
#include "run/FileRun.h"

class TPPTApp;
class TPPTPresent;

class TPPTTextRep : public run::IDocEngine {  // owns its TPPTApp; one instance per thread
 public:
  TPPTTextRep();
  ~TPPTTextRep() override;
  TPPTTextRep(const TPPTTextRep&) = delete;
  TPPTTextRep& operator=(const TPPTTextRep&) = delete;

  TPPTApp* App() const { return app_.get(); }

  const run::TKindTraits& Traits() const override;
  bool Ready() const override { return app_ != nullptr; }
  bool Open(const QString& path, bool readOnly, QString* error) override;
  void RestartApp() override;
  int Apply(const run::TRules& rules, std::vector<int>* ruleCounts, QString* failure) override;
  bool Save(const QString& target, bool inPlace, QString* error) override;
  void Close() override;

 private:
  std::unique_ptr<TPPTApp> app_;
  std::unique_ptr<TPPTPresent> present_;
};

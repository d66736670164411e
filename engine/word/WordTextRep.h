#pragma once
// Word text replacement: what the per-file run (run/FileRun.h) needs from Word, on the Word
// automation classes. The flow, statuses and log lines are the shared run's.
#include <functional>
#include <memory>
#include <vector>

#include "rules/InspModel.h"
#include "run/FileRun.h"
#include "word/WordMatcher.h"

class TWordApp;
class TWordDoc;

class TWordTextRep : public run::IDocEngine {  // owns its TWordApp; one instance per thread
 public:
  TWordTextRep();
  ~TWordTextRep() override;
  TWordTextRep(const TWordTextRep&) = delete;
  TWordTextRep& operator=(const TWordTextRep&) = delete;

  TWordApp* App() const { return app_.get(); }
  // What one rule's searches over a document may spend (tests set small limits).
  void SetFindStepLimits(word::TStepLimits limits) { findSteps_ = limits; }

  const run::TKindTraits& Traits() const override;
  bool Open(const QString& path, bool readOnly, QString* error) override;
  void RestartApp() override;
  int Apply(const run::TRules& rules, std::vector<int>* ruleCounts, QString* failure) override;
  bool Save(const QString& target, bool inPlace, QString* error) override;
  void Close() override;

 private:
  void NewApp();
  int ApplyRule(const run::TRule& rule, QString* failure);
  // Rules that one pass applies together (independent plain text rules of one scope).
  void ApplyTogether(const run::TRules& rules, const std::vector<std::size_t>& members,
                     std::vector<int>& counts, QString* failure);
  // Runs `pass` over every story of `scope` in the order rules search them; the sum.
  int ForEachPass(const run::TWordScope& scope, const std::function<int()>& pass);

  std::unique_ptr<TWordApp> app_;
  std::unique_ptr<TWordDoc> doc_;
  word::TStepLimits findSteps_ = word::kFindStepLimits;
};

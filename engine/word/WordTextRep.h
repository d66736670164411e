#pragma once
// The per-file engine of Word text replacement: applies every enabled rule to one document, saves
// it as the save options say, and reports the outcome in the row status and one log line.
#include <cstdint>
#include <memory>

#include "rules/InspModel.h"
#include "run/RunSupport.h"

class TWordApp;
class TWordDoc;

class TWordTextRep {  // owns its TWordApp; one instance per thread
 public:
  TWordTextRep();
  ~TWordTextRep();
  TWordTextRep(const TWordTextRep&) = delete;
  TWordTextRep& operator=(const TWordTextRep&) = delete;

  void ProcessFile(std::uint8_t flag, const run::Json* row, run::Json& result,
                   const run::Json* saveOptions, const rules::TRuleList& rules,
                   const run::LogSink& log);  // log may be empty: then nothing is written

  TWordApp* App() const { return app_.get(); }

 private:
  void NewApp();
  int ApplyRule(TWordDoc& doc, const rules::TInspModel& rule);

  std::unique_ptr<TWordApp> app_;
};

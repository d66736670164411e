#pragma once
// The PowerPoint per-file engine: every enabled rule replaced on every slide of one presentation,
// the result saved as the save options say, the count reported as status and log line.
#include <cstdint>
#include <memory>

#include "rules/InspModel.h"
#include "run/RunSupport.h"

class TPPTApp;

class TPPTTextRep {  // owns its TPPTApp; one instance per thread
 public:
  TPPTTextRep();
  ~TPPTTextRep();
  TPPTTextRep(const TPPTTextRep&) = delete;
  TPPTTextRep& operator=(const TPPTTextRep&) = delete;

  // `log` may be empty: then nothing is written.
  void ProcessFile(std::uint8_t flag, const run::Json* row, run::Json& result,
                   const run::Json* saveOptions, const rules::TRuleList& rules,
                   const run::LogSink& log);

  TPPTApp* App() const { return app_.get(); }

 private:
  std::unique_ptr<TPPTApp> app_;
};

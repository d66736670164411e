#pragma once
// Runs one document through the engine of its kind. One processor per worker thread: it owns its
// engines and its own copies of the rules, so workers share nothing.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "RuleSet.h"
#include "run/RunSupport.h"

namespace cli {

struct TFileOutcome {
  QStringList lines;  // the engine's log lines, formatted
  bool ok = false;    // every line is a success line
};

// The kind of a document by its extension (.doc/.docx, .xls/.xlsx, .ppt/.pptx, case ignored).
std::optional<rules::TRuleKind> KindOfPath(const QString& path);

class TFileProcessor {
 public:
  TFileProcessor(const TRuleTexts& rules, const run::Json& saveOptions);
  ~TFileProcessor();
  TFileProcessor(const TFileProcessor&) = delete;
  TFileProcessor& operator=(const TFileProcessor&) = delete;

  TFileOutcome Process(const QString& path);

 private:
  struct Engines;
  const TRuleTexts& rules_;
  run::Json saveOptions_;
  std::unique_ptr<Engines> engines_;
};

}  // namespace cli

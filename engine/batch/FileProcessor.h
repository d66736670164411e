#pragma once
// Runs one document through the engine of its kind. One processor per worker thread: it owns its
// engines (made when the first file of a kind comes) and reads the batch's rules, which no one
// changes while the batch runs.
#include <QString>
#include <memory>
#include <optional>

#include "run/FileRun.h"

namespace batch {

// The typed rules of every kind, read once when the batch starts.
struct TKindRules {
  run::TRules word, excel, ppt;
  const run::TRules& Of(rules::TRuleKind kind) const;
};

// The kind of a document by its extension (.doc/.docx, .xls/.xlsx, .ppt/.pptx, case ignored).
std::optional<rules::TRuleKind> KindOfPath(const QString& path);

// How a batch runs its files: for real, or as a preview that writes nothing.
struct TRunMode {
  bool dryRun = false;
  bool collectMatches = false;  // a preview that also shows each replacement in its context
};

class TFileProcessor {
 public:
  // `rules` and `saveOptions` must outlive the processor.
  TFileProcessor(const TKindRules& rules, const run::Json* saveOptions, TRunMode mode = {});
  ~TFileProcessor();
  TFileProcessor(const TFileProcessor&) = delete;
  TFileProcessor& operator=(const TFileProcessor&) = delete;

  // A path of no kind gets "文件未找到" (only a path naming nothing gets here from the runner).
  // `target` is the batch's choice of output; unset: from the save options.
  run::TOutcome Process(const QString& path,
                        const std::optional<run::SaveTarget>& target = std::nullopt);

 private:
  run::TOutcome ProcessTimed(const QString& path, const std::optional<run::SaveTarget>& target);
  run::IDocEngine& EngineOf(rules::TRuleKind kind);

  const TKindRules& rules_;
  const run::Json* saveOptions_;
  TRunMode mode_;
  std::unique_ptr<run::IDocEngine> engines_[3];
};

}  // namespace batch

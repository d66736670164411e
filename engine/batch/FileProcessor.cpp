/*
 * Takes one document from its path to an outcome: the extension gives the kind, and the kind picks
 * both the rules and the engine. Process times the work and ProcessTimed does it, filling a job
 * that run::ProcessFile carries out. Engines stay in the processor between files, so a processor
 * must not be used by two threads at once.
 */
#include "batch/FileProcessor.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <exception>

#include "excel/ExcelTextRep.h"
#include "ppt/PPTTextRep.h"
#include "rules/DocumentKinds.h"
#include "word/WordTextRep.h"

namespace batch {

const run::TRules& TKindRules::Of(rules::TRuleKind kind) const {
  switch (kind) {
    case rules::TRuleKind::Word:
      return word;
    case rules::TRuleKind::Excel:
      return excel;
    case rules::TRuleKind::PPT:
      break;
  }
  return ppt;
}

std::optional<rules::TRuleKind> KindOfPath(const QString& path) {
  return rules::KindOfPath(path);
}

TFileProcessor::TFileProcessor(const TKindRules& rules, const run::Json* saveOptions, TRunMode mode)
    : rules_(rules), saveOptions_(saveOptions), mode_(mode) {}

TFileProcessor::~TFileProcessor() = default;

// The kind's numeric value is the index into engines_, so a new kind needs a larger array as well
// as a case here. If a constructor throws, the slot stays empty and the next file of that kind
// tries again.
run::IDocEngine& TFileProcessor::EngineOf(rules::TRuleKind kind) {
  std::unique_ptr<run::IDocEngine>& engine = engines_[static_cast<int>(kind)];
  if (!engine) {
    switch (kind) {
      case rules::TRuleKind::Word:
        engine = std::make_unique<TWordTextRep>();
        break;
      case rules::TRuleKind::Excel:
        engine = std::make_unique<TExcelTextRep>();
        break;
      case rules::TRuleKind::PPT:
        engine = std::make_unique<TPPTTextRep>();
        break;
    }
  }
  return *engine;
}

// The time includes making the engine, so the first file of a kind can show more milliseconds than
// later ones.
run::TOutcome TFileProcessor::Process(const QString& path,
                                      const std::optional<run::SaveTarget>& target) {
  QElapsedTimer clock;
  clock.start();
  run::TOutcome out = ProcessTimed(path, target);
  out.ms = clock.elapsed();
  return out;
}

run::TOutcome TFileProcessor::ProcessTimed(const QString& path,
                                           const std::optional<run::SaveTarget>& target) {
  const auto kind = KindOfPath(path);
  if (!kind) {
    run::TOutcome out;
    out.status = run::TStatus::NotFound;
    out.result["状态"] = "未找到";
    out.logFormat = QStringLiteral("[失败] 文件未找到: %s");
    out.logArgs = {path};
    return out;
  }
  run::TFileJob job;
  job.path = path;
  // The job only points at the rules, which therefore have to stay unchanged until ProcessFile
  // returns.
  job.rules = &rules_.Of(*kind);
  job.saveOptions = saveOptions_;
  job.target = target;
  job.dryRun = mode_.dryRun;
  job.collectMatches = mode_.collectMatches;
  try {
    return run::ProcessFile(EngineOf(*kind), job);
  } catch (const std::exception& e) {
    // Only making an engine can throw here; the per-file run catches everything else.
    run::TOutcome out;
    out.status = run::TStatus::Failed;
    out.logFormat = QStringLiteral("[失败] 未知错误: %s");
    out.logArgs = {path};
    out.reason = QStringLiteral("无法启动处理程序：%1").arg(QString::fromLocal8Bit(e.what()));
    return out;
  }
}

}  // namespace batch

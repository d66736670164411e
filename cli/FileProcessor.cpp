/*
 * Runs a document through the engine its extension selects and turns the engine's log into a
 * TFileOutcome. Process picks the kind, and that kind's TKindEngine imports its rules and builds
 * its engine at the first such file, then reuses both. Process changes this state without a lock,
 * so an instance serves one thread at a time.
 */
#include "FileProcessor.h"

#include <QFileInfo>
#include <exception>

#if WB_HAVE_WORD
#include "word/WordTextRep.h"
#endif
#if WB_HAVE_EXCEL
#include "excel/ExcelTextRep.h"
#endif
#if WB_HAVE_PPT
#include "ppt/PPTTextRep.h"
#endif

namespace cli {
namespace {

const QString kSuccess = QStringLiteral("[成功]");

// An engine of one kind with the rules it runs, made when the first file of the kind comes.
template <typename Engine>
struct TKindEngine {
  std::unique_ptr<Engine> engine;
  rules::TRuleList rules;

  // The engine pointer also marks the rules as loaded. It is set last, so if importing throws, the
  // next file of the kind tries again.
  void Run(const TRuleTexts& texts, rules::TRuleKind kind, const run::Json& row, run::Json& result,
           const run::Json& saveOptions, const run::LogSink& log) {
    if (!engine) {
      rules = ImportKind(texts, kind);
      engine = std::make_unique<Engine>();
    }
    engine->ProcessFile(0, &row, result, &saveOptions, rules, log);
  }
};

}  // namespace

// Defined here so that the header needs no engine headers; a kind has a member only when its
// engine is built in.
struct TFileProcessor::Engines {
#if WB_HAVE_WORD
  TKindEngine<TWordTextRep> word;
#endif
#if WB_HAVE_EXCEL
  TKindEngine<TExcelTextRep> excel;
#endif
#if WB_HAVE_PPT
  TKindEngine<TPPTTextRep> ppt;
#endif
};

// Only the part after the last dot counts: "a.b.DOCX" is Word.
std::optional<rules::TRuleKind> KindOfPath(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("doc") || ext == QLatin1String("docx")) return rules::TRuleKind::Word;
  if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx")) return rules::TRuleKind::Excel;
  if (ext == QLatin1String("ppt") || ext == QLatin1String("pptx")) return rules::TRuleKind::PPT;
  return std::nullopt;
}

// The rule texts are held by reference and must outlive the processor; the save options are
// copied.
TFileProcessor::TFileProcessor(const TRuleTexts& rules, const run::Json& saveOptions)
    : rules_(rules), saveOptions_(saveOptions), engines_(std::make_unique<Engines>()) {}

// Must stay in this file, where Engines is complete, because unique_ptr deletes it here.
TFileProcessor::~TFileProcessor() = default;

TFileOutcome TFileProcessor::Process(const QString& path) {
  TFileOutcome out;
  bool failed = false;
  // The format string is tested, not the finished line, so a path cannot affect the result. One
  // line without the success prefix fails the whole file.
  const run::LogSink log = [&](const QString& fmt, const QVariantList& args) {
    out.lines << run::FormatLog(fmt, args);
    if (!fmt.startsWith(kSuccess)) failed = true;
  };
  const auto kind = KindOfPath(path);
  if (!kind) {
    // Only a path that names nothing gets here: existing files of other types are skipped.
    log(QStringLiteral("[失败] 文件未找到: %s"), {path});
    return out;
  }
  const run::Json row = {{"文件名", path.toStdString()}};
  run::Json result = run::Json::object();
  bool ran = false;
  // An exception becomes a failure line for this document instead of leaving Process.
  try {
    switch (*kind) {
      case rules::TRuleKind::Word:
#if WB_HAVE_WORD
        engines_->word.Run(rules_, *kind, row, result, saveOptions_, log);
        ran = true;
#endif
        break;
      case rules::TRuleKind::Excel:
#if WB_HAVE_EXCEL
        engines_->excel.Run(rules_, *kind, row, result, saveOptions_, log);
        ran = true;
#endif
        break;
      case rules::TRuleKind::PPT:
#if WB_HAVE_PPT
        engines_->ppt.Run(rules_, *kind, row, result, saveOptions_, log);
        ran = true;
#endif
        break;
    }
  } catch (const std::exception&) {
    log(QStringLiteral("[失败] 未知错误: %s"), {path});
  } catch (...) {
    log(QStringLiteral("[失败] 未知错误: %s"), {path});
  }
  // ran stays false when the kind's engine is not built in, and also after an exception; in that
  // case a line is already logged, and the isEmpty test prevents a second one.
  if (!ran && out.lines.isEmpty()) log(QStringLiteral("[失败] 打开失败: %s"), {path});
  // Every file of the six types ends with one line; none means the engine stopped early.
  if (out.lines.isEmpty()) log(QStringLiteral("[失败] 未知错误: %s"), {path});
  out.ok = !failed;
  return out;
}

}  // namespace cli

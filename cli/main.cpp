// textswap: replaces text in batches of Office documents from the command line, with the rule
// files of the rule editor and the same engines as the program's window.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <csignal>
#include <cstdio>

#include "CliOptions.h"
#include "RunFiles.h"
#include "batch/BatchRun.h"
#include "batch/FileCollect.h"
#include "batch/FileProcessor.h"
#include "batch/PrintableName.h"
#include "batch/Report.h"
#include "batch/RuleSet.h"
#include "batch/StopSignal.h"
#include "legacy/OfficeBridge.h"
#include "package/LocalTimeZone.h"
#include "package/MemoryBudget.h"
#include "package/NativeName.h"
#include "run/FileMask.h"
#include "run/OutputPlan.h"

namespace {

constexpr int kAllSucceeded = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

void Print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

int UsageError(const QString& message) {
  Print(stderr, QStringLiteral("textswap: %1\n用 textswap --help 查看用法。\n").arg(message));
  return kUsageError;
}

// The "done k of n" line on a terminal's standard error; redrawn around every result line.
class Progress {
 public:
  explicit Progress(int total) : total_(total), shown_(isatty(fileno(stderr)) == 1) {}
  void Clear() {
    if (shown_ && drawn_) Print(stderr, QStringLiteral("\r\033[K"));
    drawn_ = false;
  }
  void Draw(int done) {
    if (!shown_ || done >= total_) return;
    Clear();
    Print(stderr, QStringLiteral("\r已完成 %1/%2").arg(done).arg(total_));
    drawn_ = true;
  }

 private:
  int total_;
  bool shown_;
  bool drawn_ = false;
};

// The arguments as the file system's names: bytes that are not UTF-8 kept (pkg::DecodeName),
// where QCoreApplication::arguments() would turn them into U+FFFD.
QStringList Arguments(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << pkg::DecodeName(QByteArray(argv[i]));
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  pkg::NameLocalTimeZone();     // before any thread
  batch::InstallStopSignals();  // before any file is touched or any converter started
  QCoreApplication app(argc, argv);
  legacy::RemoveLeftoversOfDeadRuns();  // what killed runs could not remove
  cli::TCliOptions options;
  QString error;
  if (!cli::ParseArguments(Arguments(argc, argv), &options, &error)) return UsageError(error);
  if (options.help) {
    Print(stdout, cli::HelpText());
    return kAllSucceeded;
  }

  batch::TKindRules rules;
  if (!batch::LoadRuleFiles(options.ruleFiles, &rules, &error)) return UsageError(error);

  // What a report records and a resume compares; a run without either does not hash the rules.
  const bool hashed = !options.report.isEmpty() || !options.resume.isEmpty();
  const QString rulesHash = hashed ? batch::RulesHash(options.ruleFiles, &error) : QString();
  if (hashed && rulesHash.isEmpty()) return UsageError(error);

  const run::Json saveOptions = options.SaveOptions();
  // A preview makes no folder: it never reaches the save.
  if (options.outType == 2 && !options.dryRun) {
    // Made once up front: when it cannot be made no file can be saved.
    const run::SaveTarget probe = run::ResolveSaveTarget(QStringLiteral("probe"), &saveOptions);
    if (probe.folderMissing)
      return UsageError(QStringLiteral("无法创建输出目录：%1").arg(options.outDir.trimmed()));
  }

  const QStringList masks =
      options.masks.isEmpty() ? run::DefaultMasks() : run::SplitMasks(options.masks.join(u';'));
  cli::TRunFiles runFiles;
  if (!cli::GatherRunFiles(options, masks, rulesHash, &runFiles, &error)) return UsageError(error);
  const batch::TCollected& collected = runFiles.collected;
  if (runFiles.resumed > 0)
    Print(stderr, QStringLiteral("textswap: 跳过 %1 个报告中已完成的文件\n").arg(runFiles.resumed));
  // The report to resume is read first, so it may be the one this run continues.
  batch::TReportWriter report;
  const bool continues = !options.resume.isEmpty() && run::SamePath(options.resume, options.report);
  if (!options.report.isEmpty() && !report.Open(options.report, continues, &error))
    return UsageError(error);
  for (const QString& path : collected.skipped)
    Print(stderr, QStringLiteral("textswap: 跳过（不在 -m 指定的文件类型中）：%1\n")
                      .arg(batch::PrintableName(path)));
  for (const batch::TRefused& refused : collected.refused) {
    Print(stdout, batch::PrintableLine(refused.logFormat, {refused.path}) + u'\n');
    Print(stderr, QStringLiteral("textswap: %1：%2\n")
                      .arg(batch::PrintableName(refused.path), refused.reason));
  }
  bool anyFailed = !collected.refused.empty();

  // Every output of the run gets its own path: sub-folders of a walked folder are kept under the
  // output folder, and names that still meet are numbered.
  run::TOutputPlan plan(&saveOptions);
  std::vector<batch::TBatchItem> items;
  for (qsizetype i = 0; i < collected.files.size(); ++i) {
    const QString& path = collected.files[i];
    if (struct stat st{}; pkg::StatName(path, &st) && !batch::KindOfPath(path)) {
      Print(stderr, QStringLiteral("textswap: 跳过（不支持的文件类型）：%1\n")
                        .arg(batch::PrintableName(path)));
      continue;
    }
    // A preview plans no output: planning makes the output folders.
    std::optional<run::SaveTarget> target;
    if (!options.dryRun) target = plan.Plan(path, collected.subFolders.value(i));
    items.push_back({path, target});
  }
  if (items.empty()) {
    Print(stderr, QStringLiteral("textswap: 没有要处理的文件\n"));
    return anyFailed ? kSomeFailed : kAllSucceeded;
  }

  const int jobs = options.jobs > 0 ? options.jobs : std::max(1, QThread::idealThreadCount());
  pkg::SetFileMemoryBudget(options.maxMemory > 0 ? options.maxMemory / static_cast<unsigned>(jobs)
                                                 : pkg::DefaultFileMemoryBudget(jobs));
  legacy::SetOfficeLimit(jobs);  // one resident LibreOffice per worker at most
  Progress progress(static_cast<int>(items.size()));
  progress.Draw(0);
  const int leftOut = batch::RunBatch(
      items, batch::GroupDependentItems(items), jobs,
      [&] {
        return std::make_unique<batch::TFileProcessor>(
            rules, &saveOptions,
            batch::TRunMode{options.dryRun, options.dryRun && options.verbose});
      },
      [&](int index, const run::TOutcome& outcome) {
        progress.Clear();
        const QString path = batch::PrintableName(items[static_cast<size_t>(index)].path);
        if (outcome.HasLine()) {
          Print(stdout, batch::PrintableLine(outcome.logFormat, outcome.logArgs) + u'\n');
        } else {
          // Every file of the six types ends with a line; none means no engine could take it.
          Print(stdout, run::FormatLog(QStringLiteral("[失败] 未知错误: %s"), {path}) + u'\n');
        }
        if (!outcome.reason.isEmpty())
          Print(stderr, QStringLiteral("textswap: %1：%2\n").arg(path, outcome.reason));
        if (!outcome.note.isEmpty())
          Print(stderr, QStringLiteral("textswap: %1：%2\n").arg(path, outcome.note));
        for (const run::TMatch& match : outcome.matches)
          Print(stdout, run::MatchLine(path, match) + u'\n');
        if (report.IsOpen()) report.Write(batch::ReportRecord(path, outcome, rules, rulesHash));
        anyFailed = anyFailed || !outcome.Succeeded();
        progress.Draw(index + 1);
      },
      batch::StopRequested);
  progress.Clear();
  if (const int signal = batch::StopSignal()) {
    legacy::ShutdownOffices();  // the converters go, and with them their folders
    Print(stderr, QStringLiteral("textswap: 收到 %1，已中断：%2 个文件未处理\n")
                      .arg(signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"))
                      .arg(leftOut));
    return batch::ExitStatusForSignal(signal);
  }
  return anyFailed ? kSomeFailed : kAllSucceeded;
}

#pragma once
// The machine-readable record of a run: JSON Lines, one object per file as it finishes, each line
// flushed on its own so that a run killed half-way leaves a valid prefix. Each line carries a hash
// of the rule files, so a later run can skip what was already done with the same rules.
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <string>

#include "batch/FileProcessor.h"

namespace batch {

// "done", "preview", "not_found", "open_failed", "folder_missing", "save_failed", "failed",
// "skipped": the status words of a report line.
const char* StatusName(run::TStatus status);

// {"path","kind","status","count","output","reason","ms","rules":[{"find","count"}…],"rules_hash"}
// (`rules` lists the rules of the file's kind, in order, with their counts in this file). The
// runner records `path` as it prints it (batch::PrintableName), and `output` is written in that
// form too, which keeps the line UTF-8 and every name's bytes.
run::Json ReportRecord(const QString& path, const run::TOutcome& outcome, const TKindRules& rules,
                       const QString& rulesHash);

// SHA-256 of the rule files' bytes, in command-line order, as hex; empty with `error` set when a
// file cannot be read.
QString RulesHash(const QStringList& ruleFiles, QString* error);

// The paths a report lists with status "done" under `rulesHash`, as the report writes them. Lines
// that do not parse (the last line of a killed run, say) are passed over; a report that does not
// exist lists nothing. False with `error` when the file cannot be read.
bool FinishedInReport(const QString& reportPath, const QString& rulesHash, QSet<QString>* done,
                      QString* error);

class TReportWriter {
 public:
  TReportWriter() = default;
  ~TReportWriter();
  TReportWriter(const TReportWriter&) = delete;
  TReportWriter& operator=(const TReportWriter&) = delete;

  // Truncates the file, or with `append` continues it (on a line of its own when a killed run
  // left half a line). False with `error` when it cannot be opened.
  bool Open(const QString& path, bool append, QString* error);
  bool IsOpen() const { return file_ != nullptr; }
  // One line, written and flushed at once.
  void Write(const run::Json& record);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace batch

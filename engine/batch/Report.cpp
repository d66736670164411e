/*
 * Writes each file's outcome as a line of JSON and reads such lines back to learn which files are
 * finished. ReportRecord builds the object and TReportWriter puts it on disk; FinishedInReport
 * later compares each line's status and rules hash with what it looks for. Both sides must agree
 * on the key names, the word "done" and the way RulesHash is computed, or earlier reports no
 * longer count.
 */
#include "batch/Report.h"

#include <QCryptographicHash>
#include <QFile>

#include "batch/PrintableName.h"

namespace batch {
namespace {

const char* KindName(rules::TRuleKind kind) {
  switch (kind) {
    case rules::TRuleKind::Word:
      return "word";
    case rules::TRuleKind::Excel:
      return "excel";
    case rules::TRuleKind::PPT:
      break;
  }
  return "ppt";
}

// Whether the file ends in the middle of a line (a run killed while writing it).
bool EndsMidLine(const QString& path) {
  QFile file(path);
  // A missing or empty file has no half line to close.
  if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return false;
  file.seek(file.size() - 1);
  return file.read(1) != "\n";
}

}  // namespace

const char* StatusName(run::TStatus status) {
  switch (status) {
    case run::TStatus::Skipped:
      return "skipped";
    case run::TStatus::NotFound:
      return "not_found";
    case run::TStatus::OpenFailed:
      return "open_failed";
    case run::TStatus::FolderMissing:
      return "folder_missing";
    case run::TStatus::Done:
      return "done";
    case run::TStatus::Previewed:
      return "preview";
    case run::TStatus::SaveFailed:
      return "save_failed";
    case run::TStatus::Failed:
      break;
  }
  return "failed";
}

run::Json ReportRecord(const QString& path, const run::TOutcome& outcome, const TKindRules& rules,
                       const QString& rulesHash) {
  run::Json record = run::Json::object();
  record["path"] = path.toStdString();
  const auto kind = KindOfPath(path);
  // A path of no kind still gets a full record, with an empty kind and an empty list of rules.
  record["kind"] = kind ? KindName(*kind) : "";
  record["status"] = StatusName(outcome.status);
  record["count"] = outcome.count;
  // In the printed form too: a name that is not UTF-8 keeps its bytes as \xNN.
  record["output"] = outcome.outputPath.isEmpty() ? std::string()
                                                  : PrintableName(outcome.outputPath).toStdString();
  record["reason"] = outcome.reason.toStdString();
  record["ms"] = outcome.ms;
  run::Json list = run::Json::array();
  if (kind) {
    const run::TRules& ofKind = rules.Of(*kind);
    for (std::size_t i = 0; i < ofKind.size(); ++i) {
      // An outcome may hold fewer counts than there are rules, or none; the rest are reported as
      // 0, so the list always covers every rule of the kind.
      const int count = i < outcome.ruleCounts.size() ? outcome.ruleCounts[i] : 0;
      list.push_back({{"find", ofKind[i].find.toStdString()}, {"count", count}});
    }
  }
  record["rules"] = std::move(list);
  record["rules_hash"] = rulesHash.toStdString();
  return record;
}

QString RulesHash(const QStringList& ruleFiles, QString* error) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const QString& path : ruleFiles) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      *error = QStringLiteral("无法读取规则文件：%1").arg(path);
      return QString();
    }
    const QByteArray bytes = file.readAll();
    // The length first, so that moving bytes from one file to the next changes the hash.
    hash.addData(QByteArray::number(bytes.size()) + ':');
    // Files "ab" and "c" are hashed as "2:ab1:c", but "a" and "bc" as "1:a2:bc". The order of the
    // files counts too.
    hash.addData(bytes);
  }
  return QString::fromLatin1(hash.result().toHex());
}

// Paths are added to `done` without clearing it. Only "done" under the same hash qualifies, so
// files that failed, were skipped or were merely previewed are not listed, nor are those done with
// other rules.
bool FinishedInReport(const QString& reportPath, const QString& rulesHash, QSet<QString>* done,
                      QString* error) {
  QFile file(reportPath);
  // No report yet (the first attempt of a job that is retried with the same command): nothing
  // is finished.
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("无法读取报告文件：%1").arg(reportPath);
    return false;
  }
  while (!file.atEnd()) {
    const QByteArray line = file.readLine();
    const run::Json record =
        run::Json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
    // With exceptions turned off, a broken line parses to a discarded value, which is no object
    // and is dropped here with any other stray JSON.
    if (!record.is_object()) continue;
    const auto text = [&](const char* key) {
      const auto it = record.find(key);
      // The type is checked first because get would throw on a number or null; such a field reads
      // as empty, like a missing one.
      return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                   : QString();
    };
    if (text("status") == QLatin1String("done") && text("rules_hash") == rulesHash)
      done->insert(text("path"));
  }
  return true;
}

TReportWriter::~TReportWriter() {
  if (file_) std::fclose(file_);
}

bool TReportWriter::Open(const QString& path, bool append, QString* error) {
  const bool mend = append && EndsMidLine(path);
  file_ = std::fopen(QFile::encodeName(path).constData(), append ? "ab" : "wb");
  if (!file_) {
    *error = QStringLiteral("无法写入报告文件：%1").arg(path);
    return false;
  }
  if (mend) {
    // Closes the half line, which then fails to parse on its own. Without this the next record
    // would be glued to it and lost as well.
    std::fputc('\n', file_);
    std::fflush(file_);
  }
  return true;
}

void TReportWriter::Write(const run::Json& record) {
  // A writer that was never opened ignores records, so callers need not ask whether a report is
  // wanted.
  if (!file_) return;
  // Invalid UTF-8 in a path is written as U+FFFD rather than throwing mid-run.
  const std::string line = record.dump(-1, ' ', false, run::Json::error_handler_t::replace) + '\n';
  std::fwrite(line.data(), 1, line.size(), file_);
  // Hands the line to the system at once, so it outlives this process being killed; it does not
  // force the line to the disk.
  std::fflush(file_);
}

}  // namespace batch

#pragma once
// The per-file run every document kind shares: which files a kind takes, a missing file, open
// (with one restart of a lost application), the output target, the rules, the save, and what the
// user is told: the row status, the one specified log line, and the reason of a failure. Each
// engine brings only open / apply rules / save / close (IDocEngine); everything the user sees is
// decided here, once.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "run/MatchLog.h"
#include "run/Rule.h"
#include "run/RunSupport.h"

namespace run {

enum class TStatus {
  Skipped,        // not a file of the engine's kind (or no application): no status, no line
  NotFound,       // "未找到"
  OpenFailed,     // "打开失败"
  FolderMissing,  // "保存目录不存在"; the batch stops after this row
  Done,           // "替换N次" / "替换成功" / "未替换": the result is on disk
  Previewed,  // "将替换N次" / "将替换" / "无匹配": a dry run counted, nothing was written
  SaveFailed,  // "保存失败"
  Failed,      // an unexpected fault: "未知错误" (Word also shows the status "失败")
};

struct TDeferredSave;

struct TOutcome {
  TStatus status = TStatus::Skipped;
  int count = 0;       // replacements (Excel: 1 when anything was replaced)
  QString reason;      // why it failed, in Chinese; empty when there is nothing to add
  QString outputPath;  // where the result is, when status is Done
  QString note;  // a detail for the user (an output saved under a new name, a converter's fallback)
  QString logFormat;  // the specified line ("[成功] 替换%d次: %s") and its arguments
  QVariantList logArgs;
  Json result = Json::object();  // the row's new members: "状态", and "quit" = 1
  std::vector<int> ruleCounts;   // per rule of the job, in order, once the rules were applied
  std::vector<TMatch> matches;   // the replacements, when the job asked for them
  std::int64_t ms = 0;           // how long the file took (set by the batch's processor)
  // Done, with the sync and rename of its output still to come (pkg::DeferCommitOf): FinishSave
  // completes them before the outcome is handed on.
  std::shared_ptr<TDeferredSave> deferredSave;

  bool Succeeded() const { return status == TStatus::Done || status == TStatus::Previewed; }
  bool Quit() const { return status == TStatus::FolderMissing; }
  bool HasLine() const { return !logFormat.isEmpty(); }
  QString LogLine() const { return FormatLog(logFormat, logArgs); }
};

// How a kind's flow differs from the others'.
struct TKindTraits {
  QStringList extensions;  // with their dot, compared ignoring case
  bool counts = true;  // status "替换N次" (Word, PowerPoint) or "替换成功"/"未替换" (Excel)
  enum class TSaveWhen {
    ChangedOrElsewhere,  // Word: a file left in place with nothing replaced is not saved
    Changed,             // Excel: saved only when something was replaced
    Always,              // PowerPoint
  } saveWhen = TSaveWhen::Always;
  bool failedStatus = false;  // Word shows "失败" for an unexpected fault; the others no status
  rules::TRuleKind kind = rules::TRuleKind::Word;  // whose rule trees ProcessFile reads
};

// What one document kind does to one file. One object per thread; it keeps at most one document
// open between Open and Close.
class IDocEngine {
 public:
  virtual ~IDocEngine() = default;
  virtual const TKindTraits& Traits() const = 0;
  // False when the engine has no application to work with: files are then skipped.
  virtual bool Ready() const { return true; }
  // Opens the file (`readOnly`: for a dry run, which must not save over it); false with the
  // application's error text.
  virtual bool Open(const QString& path, bool readOnly, QString* error) = 0;
  // Replaces the application after it went away (an open error beginning with "rpc").
  virtual void RestartApp() = 0;
  // Applies the rules in order to the open document; the number of replacements. `ruleCounts`
  // (when given) gets each rule's own number, in the order of `rules`. `failure` is set when a
  // rule could not be carried out (a search that ran out of steps): the document is then closed
  // unsaved and the file fails with that reason.
  virtual int Apply(const TRules& rules, std::vector<int>* ruleCounts, QString* failure) = 0;
  // Writes the open document to `target` (`inPlace`: the source itself); false with an error text.
  virtual bool Save(const QString& target, bool inPlace, QString* error) = 0;
  // Closes the open document without saving; nothing when none is open.
  virtual void Close() = 0;
  // What the application said about the last document worth a detail line (a legacy converter
  // that fell back to a slower way); valid after Close until the next Open.
  const QStringList& Notices() const { return notices_; }

  // The row form of the editor forms: `row` holds the path in "文件名", `result` is replaced by
  // the row's new members ("状态", "quit"), `log` gets the one specified line (may be empty). The
  // rules are read from their trees for this one file.
  void ProcessFile(std::uint8_t flag, const Json* row, Json& result, const Json* saveOptions,
                   const rules::TRuleList& rules, const LogSink& log);

 protected:
  // For Open: the notices of an earlier document are no longer the current ones.
  void ForgetNotices() { notices_.clear(); }
  // For Close: keeps what the closing document (null: none was open) had to say, so that the run
  // can read it once the document is gone.
  template <class TDocument>
  void KeepNoticesOf(const TDocument* document) {
    if (document) notices_ = document->Notices();
  }

 private:
  QStringList notices_;
};

struct TFileJob {
  QString path;
  const TRules* rules = nullptr;
  const Json* saveOptions = nullptr;  // nullptr: save over the source
  // The target chosen by a batch that keeps its outputs apart; unset: from the save options.
  std::optional<SaveTarget> target;
  // A preview: open read-only, apply and count, never save and never make a folder.
  bool dryRun = false;
  bool collectMatches = false;  // fill TOutcome::matches (each replacement in its context)
};

// Whether the engine takes the path, by its extension.
bool TakesPath(const IDocEngine& engine, const QString& path);

TOutcome ProcessFile(IDocEngine& engine, const TFileJob& job);

// Completes the save an outcome left pending; when it fails, the outcome becomes that of a save
// that failed at once.
void FinishSave(TOutcome& out);

// The row form of the editor forms: `row` holds the path in "文件名", `result` gets the row's
// members, `log` the one specified line.
void ProcessRow(IDocEngine& engine, const Json* row, Json& result, const Json* saveOptions,
                const TRules& rules, const LogSink& log);

// The log line of a failure's reason, written after the specified line at the detail level.
inline constexpr const char* kReasonFormat = "    原因：%s";
inline constexpr int kLineLevel = 2;    // the specified lines
inline constexpr int kReasonLevel = 1;  // the detail level

// A save error in words the user understands, from what the target's folder shows.
QString SaveFailureReason(const QString& target, const QString& error);

}  // namespace run

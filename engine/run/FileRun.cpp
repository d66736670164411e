#include "run/FileRun.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <exception>

#include "package/FileReplace.h"
#include "package/NativeName.h"

namespace run {

// A save that left its sync and rename to the batch, with what its failure needs.
struct TDeferredSave {
  std::unique_ptr<pkg::TPendingCommit> commit;
  QString path;
  QString target;
  QString notices;  // the engine's, which a failed save keeps
};

namespace {

constexpr qint64 kLowDiskBytes = 1 << 20;

void Fail(TOutcome& out, TStatus status, const char* statusText, const char* format,
          const QString& path, const QString& reason) {
  out.status = status;
  if (statusText) out.result["状态"] = statusText;
  out.logFormat = QString::fromUtf8(format);
  out.logArgs = {path};
  out.reason = reason;
}

// An output is reported done only when it is there: the error for one that is not.
QString MissingOutput(const QString& target) {
  return pkg::IsRegularFile(target) ? QString()
                                    : QStringLiteral("保存后找不到输出文件：%1").arg(target);
}

// The outcome of a file whose save failed, at once or when its commit was finished.
void SaveFailed(TOutcome& out, const QString& path, const QString& target, const QString& error) {
  Fail(out, TStatus::SaveFailed, "保存失败", "[失败] 保存失败: %s", path,
       SaveFailureReason(target, error));
}

QString ExceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    const QString what = QString::fromUtf8(e.what());
    return what.isEmpty() ? QStringLiteral("程序内部错误")
                          : QStringLiteral("程序内部错误：") + what;
  } catch (...) {
  }
  return QStringLiteral("程序内部错误");
}

// Opens, and once more with a new application when the old one went away.
bool OpenWithRestart(IDocEngine& engine, const QString& path, bool readOnly, QString* error) {
  if (engine.Open(path, readOnly, error)) return true;
  if (!error->startsWith(QStringLiteral("rpc"), Qt::CaseInsensitive)) return false;
  try {
    engine.RestartApp();
    return engine.Open(path, readOnly, error);
  } catch (...) {
    return false;
  }
}

// Applies the job's rules to the open document, with each rule's count and, when asked, every
// replacement in its context.
int ApplyRules(IDocEngine& engine, const TFileJob& job, TOutcome& out, QString* failure) {
  const TRules none;
  const TRules& rules = job.rules ? *job.rules : none;
  out.ruleCounts.assign(rules.size(), 0);
  if (!job.collectMatches) return engine.Apply(rules, &out.ruleCounts, failure);
  const TMatchCapture capture(&out.matches);
  return engine.Apply(rules, &out.ruleCounts, failure);
}

// A rule that could not be carried out fails the file; the document is closed unsaved.
bool FailedRule(IDocEngine& engine, const QString& path, const QString& failure, TOutcome& out) {
  if (failure.isEmpty()) return false;
  engine.Close();
  Fail(out, TStatus::Failed, engine.Traits().failedStatus ? "失败" : nullptr, "[失败] 未知错误: %s",
       path, failure);
  return true;
}

// What the status column and the log say of a file that got through: the counting kinds give
// the number, Excel only whether anything changed.
struct TResultTexts {
  const char* countStatus;  // with %1: the count
  const char* countLine;    // with %d and %s
  const char* changedStatus;
  const char* changedLine;
  const char* unchangedStatus;
  const char* unchangedLine;
};
constexpr TResultTexts kDoneTexts{"替换%1次", "[成功] 替换%d次: %s",
                                  "替换成功", "[成功] 替换成功: %s",
                                  "未替换",   "[成功] 未替换: %s"};
constexpr TResultTexts kPreviewTexts{"将替换%1次", "[预览] 将替换%d次: %s",
                                     "将替换",     "[预览] 将替换: %s",
                                     "无匹配",     "[预览] 无匹配: %s"};

void SetResult(TOutcome& out, const TResultTexts& texts, bool counts, int count,
               const QString& path) {
  if (counts) {
    out.result["状态"] = QString::fromUtf8(texts.countStatus).arg(count).toStdString();
    out.logFormat = QString::fromUtf8(texts.countLine);
    out.logArgs = {count, path};
    return;
  }
  const bool changed = count > 0;
  out.result["状态"] = changed ? texts.changedStatus : texts.unchangedStatus;
  out.logFormat = QString::fromUtf8(changed ? texts.changedLine : texts.unchangedLine);
  out.logArgs = {path};
}

// A dry run: the count a real run would make, with nothing saved and no folder made.
void PreviewOpen(IDocEngine& engine, const TFileJob& job, TOutcome& out) {
  const QString& path = job.path;
  QString failure;
  const int count = ApplyRules(engine, job, out, &failure);
  if (FailedRule(engine, path, failure, out)) return;
  engine.Close();
  out.status = TStatus::Previewed;
  out.count = count;
  SetResult(out, kPreviewTexts, engine.Traits().counts, count, path);
}

// Runs the steps after a successful open; the document is open on entry.
void ProcessOpen(IDocEngine& engine, const TFileJob& job, TOutcome& out) {
  if (job.dryRun) return PreviewOpen(engine, job, out);
  const TKindTraits& traits = engine.Traits();
  const QString& path = job.path;
  const SaveTarget target = job.target ? *job.target : ResolveSaveTarget(path, job.saveOptions);
  if (target.folderMissing) {
    Fail(out, TStatus::FolderMissing, "保存目录不存在", "[失败] 保存目录不存在: %s", path,
         QStringLiteral("无法创建保存目录：%1").arg(target.path));
    out.result["quit"] = 1;
    engine.Close();
    return;
  }
  QString failure;
  const int count = ApplyRules(engine, job, out, &failure);
  if (FailedRule(engine, path, failure, out)) return;
  const bool inPlace = SamePath(target.path, path);
  bool save = true;
  switch (traits.saveWhen) {
    case TKindTraits::TSaveWhen::ChangedOrElsewhere:
      save = count > 0 || !inPlace;
      break;
    case TKindTraits::TSaveWhen::Changed:
      save = count > 0;
      break;
    case TKindTraits::TSaveWhen::Always:
      break;
  }
  std::unique_ptr<pkg::TPendingCommit> pending;
  if (save) {
    QString error;
    bool saved = engine.Save(target.path, inPlace, &error);
    pending = pkg::TakeDeferredCommit();
    // What is not on disk is never reported as done (a pending output is checked once renamed).
    if (saved && !pending) {
      error = MissingOutput(target.path);
      saved = error.isEmpty();
    }
    if (!saved) {
      pending.reset();
      engine.Close();
      SaveFailed(out, path, target.path, error);
      return;
    }
  }
  engine.Close();
  out.status = TStatus::Done;
  out.count = count;
  out.outputPath = save ? target.path : path;
  if (target.renamed)
    out.note = QStringLiteral("同名输出已被本批次的其他文件占用，结果另存为：%1").arg(target.path);
  SetResult(out, kDoneTexts, traits.counts, count, path);
  if (pending)
    out.deferredSave = std::make_shared<TDeferredSave>(
        TDeferredSave{std::move(pending), path, target.path, QString()});
}

}  // namespace

bool TakesPath(const IDocEngine& engine, const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  if (dot < 0) return false;
  const QString ext = path.mid(dot);
  for (const QString& known : engine.Traits().extensions)
    if (ext.compare(known, Qt::CaseInsensitive) == 0) return true;
  return false;
}

TOutcome ProcessFile(IDocEngine& engine, const TFileJob& job) {
  TOutcome out;
  const QString& path = job.path;
  if (!engine.Ready() || !TakesPath(engine, path)) return out;
  if (!pkg::IsRegularFile(path)) {
    Fail(out, TStatus::NotFound, "未找到", "[失败] 文件未找到: %s", path, QString());
    return out;
  }
  try {
    QString error;
    if (!OpenWithRestart(engine, path, job.dryRun, &error)) {
      Fail(out, TStatus::OpenFailed, "打开失败", "[失败] 打开失败: %s", path,
           error.isEmpty() ? QStringLiteral("无法打开文件") : error);
      return out;
    }
    ProcessOpen(engine, job, out);
    const QString notices = engine.Notices().join(QStringLiteral("；"));
    if (!notices.isEmpty())
      out.note = out.note.isEmpty() ? notices : out.note + QStringLiteral("；") + notices;
    if (out.deferredSave) out.deferredSave->notices = notices;
  } catch (...) {
    pkg::TakeDeferredCommit();  // a save that went no further is not kept
    const QString reason = ExceptionText(std::current_exception());
    try {
      engine.Close();
    } catch (...) {
    }
    out = TOutcome();
    Fail(out, TStatus::Failed, engine.Traits().failedStatus ? "失败" : nullptr,
         "[失败] 未知错误: %s", path, reason);
  }
  return out;
}

void ProcessRow(IDocEngine& engine, const Json* row, Json& result, const Json* saveOptions,
                const TRules& rules, const LogSink& log) {
  result = Json::object();
  if (row == nullptr || !row->is_object()) return;
  const auto name = row->find("文件名");
  TFileJob job;
  job.path = name != row->end() && name->is_string()
                 ? QString::fromStdString(name->get<std::string>())
                 : QString();
  job.rules = &rules;
  job.saveOptions = saveOptions;
  TOutcome out = ProcessFile(engine, job);
  result = std::move(out.result);
  if (log && out.HasLine()) log(out.logFormat, out.logArgs);
}

void IDocEngine::ProcessFile(std::uint8_t /*flag*/, const Json* row, Json& result,
                             const Json* saveOptions, const rules::TRuleList& rules,
                             const LogSink& log) {
  ProcessRow(*this, row, result, saveOptions, ReadRules(Traits().kind, rules), log);
}

void FinishSave(TOutcome& out) {
  const std::shared_ptr<TDeferredSave> save = std::move(out.deferredSave);
  if (!save) return;
  pkg::SaveFailure failure;
  const bool committed = save->commit->Finish(&failure);
  const QString error = committed ? MissingOutput(save->target) : failure.message;
  if (committed && error.isEmpty()) return;
  // What the run gives a save that fails at once: nothing of the result stays.
  out.count = 0;
  out.outputPath.clear();
  out.result = Json::object();
  out.note = save->notices;
  SaveFailed(out, save->path, save->target, error);
}

QString SaveFailureReason(const QString& target, const QString& error) {
  const QFileInfo file(target);
  const QFileInfo folder(file.absolutePath());
  if (!folder.isDir()) return QStringLiteral("保存目录不存在：%1").arg(folder.filePath());
  if (file.exists() && !file.isWritable())
    return QStringLiteral("目标文件只读，无法替换：%1").arg(target);
  if (!folder.isWritable())
    return QStringLiteral("没有写入保存目录的权限：%1").arg(folder.filePath());
  const QStorageInfo storage(folder.filePath());
  if (error.contains(QStringLiteral("No space"), Qt::CaseInsensitive) ||
      (storage.isValid() && storage.bytesAvailable() < kLowDiskBytes))
    return QStringLiteral("磁盘空间不足：%1").arg(storage.rootPath());
  if (error.startsWith(QStringLiteral("delete \"")))
    return QStringLiteral("目标文件无法替换（只读或被其他程序占用）：%1").arg(target);
  if (error.isEmpty()) return QStringLiteral("无法写入：%1").arg(target);
  return QStringLiteral("写入出错：%1").arg(error);
}

}  // namespace run

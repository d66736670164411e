#include "TextswapMod.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <exception>

#include <common/Align.h>

#include "BatchPlan.h"
#include "BatchReport.h"
#include "BatchSupport.h"
#include "HandleImpl.h"
#include "ListWalk.h"
#include "ProcessList.h"
#include "QuitOnSignal.h"
#include "RuleStore.h"
#include "WindowBatch.h"
#include "batch/StopSignal.h"
#include "legacy/OfficeBridge.h"
#include "package/MemoryBudget.h"
#include "rules/DocumentKinds.h"

namespace textswap {

using common::Json;

namespace {

// One press of "处理": the handles and the save options of that run.
struct TExecContext {
  std::shared_ptr<common::IWordHandle> word;
  std::shared_ptr<common::IExcelHandle> excel;
  std::shared_ptr<common::IPPTHandle> ppt;
  Json saveOptions;  // null: none (save over the sources)

  common::IOfficeHandle* HandleOf(rules::TRuleKind kind) const {
    switch (kind) {
      case rules::TRuleKind::Word:
        return word.get();
      case rules::TRuleKind::Excel:
        return excel.get();
      case rules::TRuleKind::PPT:
        return ppt.get();
    }
    return nullptr;
  }
};

// The typed rules of every kind as the editors hold them now; the batch works on this copy, so
// edits made while it runs take effect at the next press of "处理".
batch::TKindRules SnapshotRules() {
  batch::TKindRules out;
  const auto read = [](rules::TRuleKind kind) {
    TOPForm* form = OperationForm(kind);
    TTextRepForm* textRep = form ? form->TextRepForm() : nullptr;
    return textRep ? run::ReadRules(kind, textRep->lbInspFm1->Rules()) : run::TRules();
  };
  out.word = read(rules::TRuleKind::Word);
  out.excel = read(rules::TRuleKind::Excel);
  out.ppt = read(rules::TRuleKind::PPT);
  return out;
}

// The three kinds' handles, when each that is there can run now (else nullptr).
std::shared_ptr<TExecContext> ReadyContext() {
  auto ctx = std::make_shared<TExecContext>();
  ctx->word = keystone::TryGet<common::IWordHandle>();
  if (ctx->word && !ctx->word->CanExecute()) return nullptr;
  ctx->excel = keystone::TryGet<common::IExcelHandle>();
  if (ctx->excel && !ctx->excel->CanExecute()) return nullptr;
  ctx->ppt = keystone::TryGet<common::IPPTHandle>();
  if (ctx->ppt && !ctx->ppt->CanExecute()) return nullptr;
  return ctx;
}

// Clears every row's result (a row with a file shows an empty status) and gives the rows' files:
// the files of the batch are the rows as they are now.
QStringList StartRows(common::IProcessingList& list) {
  QStringList rowPaths;
  list.ForEachRow([&rowPaths](std::uint8_t, const Json& row, Json& result) {
    result = Json::object();
    if (!row.is_null()) result["状态"] = "";
    rowPaths << (row.is_null() ? QString() : RowPathOf(row));
  });
  return rowPaths;
}

void LogLine(const QString& fmt, const QVariantList& args, int level = run::kLineLevel) {
  if (auto ledger = keystone::TryGet<common::ILedger>()) ledger->LogFmt(fmt, args, nullptr, level);
}

// The specified line, then what the user needs to know besides: why it failed, where it went.
void LogOutcome(const QString& path, const run::TOutcome& outcome) {
  if (outcome.HasLine()) LogLine(outcome.logFormat, outcome.logArgs);
  if (!outcome.reason.isEmpty())
    LogLine(QString::fromUtf8(run::kReasonFormat), {outcome.reason}, run::kReasonLevel);
  if (!outcome.note.isEmpty()) LogLine(QStringLiteral("    %s"), {outcome.note}, run::kReasonLevel);
  // A preview's replacements, one line each, at the detail level.
  for (const run::TMatch& match : outcome.matches)
    LogLine(QStringLiteral("    %s"), {run::MatchLine(path, match)}, run::kReasonLevel);
}

}  // namespace

void TTextswapMod::Init() {
  InitSelf();
  TQuiltModule::Init();
}

void TTextswapMod::InitSelf() {
  QuitOnStopSignal(qApp);
  auto handles = keystone::TryGet<common::IHandleList>();
  auto list = keystone::TryGet<common::IProcessingList>();
  if (auto ledger = keystone::TryGet<common::ILedger>()) ledger->ClearLevelNames();
  if (list) {
    list->SetListOption(2);
    list->SetButtonState(QStringLiteral("导入"), false);
    list->SetButtonState(QStringLiteral("导出"), false);
  }
  if (auto textswap = keystone::TryGet<common::ITextswap>()) {
    QWidget* forms[] = {textswap->GetWordForm(), textswap->GetExcelForm(), textswap->GetPPTForm()};
    if (handles)
      for (QWidget* form : forms) handles->AddForm(form);
  }
  if (list) {
    list->SetFileTypes(rules::DocumentTypeEntries());
  }
  if (auto toolstrip = keystone::TryGet<common::IToolstrip>()) {
    toolstrip->SetSpacerWidth(5);
    toolstrip->AddButton(QStringLiteral("处理"), QStringLiteral("处理"), 0,
                         [this] { OnExecuteClick(); });
    toolstrip->AddButton(QStringLiteral("预览"), QStringLiteral("预览"), 0,
                         [this] { OnPreviewClick(); });
    toolstrip->AddButton(QStringLiteral("清空"), QStringLiteral("清空"), 0,
                         [this] { OnClearClick(); });
    toolstrip->AddButton(QStringLiteral("结束Office"), QStringLiteral("结束Office"), 0,
                         [this] { OnEndOfficeClick(); });
  }
  if (auto info = keystone::TryGet<IProductInfo>()) {
    if (auto app = keystone::TryGet<common::IApp>()) {
      info->SetProductInfo(app->GetName() + QStringLiteral("v") + app->GetVersion(),
                           QStringLiteral("Word/Excel/PPT 批量文本替换"),
                           QStringLiteral("批量替换 Office 文档中的文本与图片"), app->GetHomePage(),
                           0);
    }
  }
  // The page container selects its first page once it is shown; no simulated click is needed.

  KeepRulesBetweenRuns();  // rule lists read back at the first showing, written at closing
}

void TTextswapMod::final() {
  auto handles = keystone::TryGet<common::IHandleList>();
  auto textswap = keystone::TryGet<common::ITextswap>();
  if (handles && textswap) {
    handles->RemoveForm(textswap->GetWordForm());
    handles->RemoveForm(textswap->GetExcelForm());
    handles->RemoveForm(textswap->GetPPTForm());
  }
  TQuiltModule::final();
}

void TTextswapMod::Notify(int flags, const keystone::IInterfacePtr& intf, int param) {
  if (flags == common::kMsgHandleListReady && keystone::Supports<common::IHandleList>(intf)) {
    if (auto textswap = keystone::TryGet<common::ITextswap>()) {
      common::SetAlign(textswap->GetWordForm(), common::TAlign::alClient);
      common::SetAlign(textswap->GetExcelForm(), common::TAlign::alClient);
      common::SetAlign(textswap->GetPPTForm(), common::TAlign::alClient);
    }
  }
  TQuiltModule::Notify(flags, intf, param);
}

void TTextswapMod::OnExecuteClick() {
  WalkList(false);
}

void TTextswapMod::OnPreviewClick() {
  WalkList(true);
}

void TTextswapMod::WalkList(bool preview) {
  // Events run while a batch works: one batch at a time.
  if (running_) return;
  auto list = keystone::TryGet<common::IProcessingList>();
  if (!list) return;
  if (list->FileCount() == 0) {
    ShowMessage(QStringLiteral("请增加文件到列表中！"));
    return;
  }
  const std::shared_ptr<TExecContext> ctx = ReadyContext();
  if (!ctx) return;

  running_ = true;
  stopRequested_ = false;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{running_};

  const QStringList rowPaths = StartRows(*list);

  // A preview writes nothing, so where it would write does not matter.
  if (auto outopts = preview ? nullptr : keystone::TryGet<common::IOutopts>()) {
    Json options;
    if (!outopts->AskSaveOptions(QStringLiteral("保存文件方式"), options)) return;
    ctx->saveOptions = std::move(options);
  }

  const batch::TKindRules rules = SnapshotRules();
  StartBatchReport(rules);
  const TBatchPlan plan = PlanBatch(rowPaths, preview, ctx->saveOptions,
                                    [&ctx](rules::TRuleKind kind) { return ctx->HandleOf(kind); });
  // One worker per core, up to four: past that the rows the window shows are the limit, and each
  // worker may hold a resident LibreOffice and its share of the memory a file may take.
  constexpr int kMaxWindowWorkers = 4;
  const int jobs = std::clamp(QThread::idealThreadCount(), 1, kMaxWindowWorkers);
  pkg::SetFileMemoryBudget(pkg::DefaultFileMemoryBudget(jobs));
  legacy::SetOfficeLimit(jobs);  // one resident LibreOffice per worker at most
  TWindowBatch work(rules, ctx->saveOptions, batch::TRunMode{preview, preview}, plan.items, jobs);

  // A file's outcome: its row's status (when the row is still there), its log lines and its
  // record in the report.
  const auto report = [](const QString& path, const run::TOutcome& outcome, Json* result) {
    if (result) {
      *result = outcome.result;
      AddFileSize(path, *result);  // the file may have been overwritten
    }
    LogOutcome(path, outcome);
    AddToBatchReport(path, outcome);
  };
  const auto missing = [](const QString& path) {
    LogLine(QStringLiteral("[失败] 文件未找到: %s"), {path});
    run::TOutcome outcome;
    outcome.status = run::TStatus::NotFound;
    AddToBatchReport(path, outcome);
  };
  const int rowsAtStart = list->RowCount();
  // Closing the window (the program is ending) stops the batch like a stop signal, and so do
  // cleared rules.
  const QPointer<QWidget> window = MainWindow();
  const bool windowShown = window && window->isVisible();
  const auto windowClosed = [&] { return windowShown && (!window || !window->isVisible()); };
  const auto stopping = [&] {
    return stopRequested_ || batch::StopRequested() || work.Quitting() || windowClosed();
  };
  TListWalk walk(rowPaths, plan, work, stopping, report, missing, lastRows_);
  list->ForEachRow(
      [&walk](std::uint8_t, const Json& rowData, Json& result) { walk.Row(rowData, result); });
  walk.Finish();

  SaveRuleLists();  // a batch is a point the user's rules have proved worth keeping
  // No message box to answer: the window is closing.
  if (batch::StopRequested() || work.Quitting() || windowClosed()) return;
  const QString message = EndMessage(walk.StoppedAt(), walk.MissingFolder(), walk.ListChanged(),
                                     walk.RowsWalked(), rowsAtStart, list->RowCount());
  ShowMessage(preview && message == QStringLiteral("处理完成") ? QStringLiteral("预览完成")
                                                               : message);
}

QString TTextswapMod::EndMessage(int stoppedAt, const QString& missingFolder, bool listChanged,
                                 int rowsWalked, int rowsAtStart, int rowsNow) const {
  if (stoppedAt > 0)
    return QStringLiteral("处理中止：第%1行的保存目录无法创建（%2），其后的文件未处理。")
        .arg(stoppedAt)
        .arg(missingFolder);
  if (stopRequested_)
    return QStringLiteral("处理中止：替换项已被清空，第%1行之后的文件未处理。").arg(rowsWalked);
  if (rowsNow == 0 && rowsWalked < rowsAtStart)
    return QStringLiteral("处理中止：列表已被清空，第%1行之后的文件未处理。").arg(rowsWalked);
  if (listChanged)
    return QStringLiteral("处理中止：列表已被修改，第%1行之后的文件未处理。").arg(rowsWalked);
  return QStringLiteral("处理完成");
}

void TTextswapMod::OnClearClick() {
  const auto answer =
      QMessageBox::warning(MainWindow(), QStringLiteral("警告"),
                           QStringLiteral("确定清空Word/Excel/PPT中的所有替换项吗？"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  // A running batch works on its own copy of the rules; it ends after the file in hand.
  if (running_) stopRequested_ = true;
  keystone::Get<common::IWordHandle>()->ClearRules();
  keystone::Get<common::IExcelHandle>()->ClearRules();
  keystone::Get<common::IPPTHandle>()->ClearRules();
}

void TTextswapMod::OnEndOfficeClick() {
  QMessageBox box(
      QMessageBox::NoIcon, QStringLiteral("警告"),
      QStringLiteral("结束所有Excel, Word, PowerPoint前请确认没有未保存的内容，") +
          QStringLiteral("\r\n") +
          QStringLiteral("结束Office软件后本软件也将关闭，是否强制结束所有Office软件？"),
      QMessageBox::Yes | QMessageBox::No, MainWindow());
  if (box.exec() != QMessageBox::Yes) return;
  EndOwnedOffice();
  if (QWidget* main = MainWindow()) main->close();
}

}  // namespace textswap

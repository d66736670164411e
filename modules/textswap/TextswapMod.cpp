#include "TextswapMod.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <exception>

#include <common/Align.h>

#include "BatchSupport.h"
#include "HandleImpl.h"
#include "ProcessList.h"
#include "RuleStore.h"

namespace textswap {

using common::Json;

namespace {

// One press of "处理": the handles, the save options and the row counter of that run.
struct TExecContext {
  std::shared_ptr<common::IWordHandle> word;
  std::shared_ptr<common::IExcelHandle> excel;
  std::shared_ptr<common::IPPTHandle> ppt;
  Json saveOptions;  // null: none (save over the sources)
  int rowCounter = 0;
  int eventPasses = 0;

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

QString RowPath(const Json& row) {
  const auto name = row.find("文件名");
  return name != row.end() && name->is_string() ? QString::fromStdString(name->get<std::string>())
                                                : QString();
}

void LogLine(const QString& fmt, const QVariantList& args) {
  if (auto ledger = keystone::TryGet<common::ILedger>()) ledger->LogFmt(fmt, args, nullptr, 2);
}

}  // namespace

void TTextswapMod::Init() {
  InitSelf();
  TQuiltModule::Init();
}

void TTextswapMod::InitSelf() {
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
    list->SetFileTypes({QStringLiteral("*.doc=Word2003"), QStringLiteral("*.docx=Word2007"),
                        QStringLiteral("*.xls=Excel2003"), QStringLiteral("*.xlsx=Excel2007"),
                        QStringLiteral("*.ppt=PPT2003"), QStringLiteral("*.pptx=PPT2007")});
  }
  if (auto toolstrip = keystone::TryGet<common::IToolstrip>()) {
    toolstrip->SetSpacerWidth(5);
    toolstrip->AddButton(QStringLiteral("处理"), QStringLiteral("处理"), 0,
                         [this] { OnExecuteClick(); });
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
  // Pending events are processed while a batch runs, so the button can be pressed again: one
  // batch at a time.
  if (running_) return;
  auto ctx = std::make_shared<TExecContext>();
  auto list = keystone::TryGet<common::IProcessingList>();
  if (!list) return;
  if (list->FileCount() == 0) {
    ShowMessage(QStringLiteral("请增加文件到列表中！"));
    return;
  }
  ctx->word = keystone::TryGet<common::IWordHandle>();
  if (ctx->word && !ctx->word->CanExecute()) return;
  ctx->excel = keystone::TryGet<common::IExcelHandle>();
  if (ctx->excel && !ctx->excel->CanExecute()) return;
  ctx->ppt = keystone::TryGet<common::IPPTHandle>();
  if (ctx->ppt && !ctx->ppt->CanExecute()) return;

  running_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{running_};
  lastRows_ = 0;
  lastEventPasses_ = 0;

  list->ForEachRow([](std::uint8_t, const Json& row, Json& result) {
    result = Json::object();
    if (!row.is_null()) result["状态"] = "";
  });

  if (auto outopts = keystone::TryGet<common::IOutopts>()) {
    Json options;
    if (!outopts->AskSaveOptions(QStringLiteral("保存文件方式"), options)) return;
    ctx->saveOptions = std::move(options);
  }

  list->ForEachRow([this, ctx](std::uint8_t flag, const Json& row, Json& result) {
    result = Json::object();
    if (row.is_null()) return;
    ++ctx->rowCounter;
    lastRows_ = ctx->rowCounter;
    const QString path = RowPath(row);
    if (!FileExists(path)) {
      result["状态"] = "未找到";
      LogLine(QStringLiteral("[失败] 文件未找到: %s"), {path});
      return;
    }
    if (const auto kind = KindOfPath(path)) {
      if (common::IOfficeHandle* handle = ctx->HandleOf(*kind)) {
        const Json* options = ctx->saveOptions.is_null() ? nullptr : &ctx->saveOptions;
        try {
          handle->ExecuteFile(flag, row, result, options);
        } catch (...) {
          // An engine fault must not end the batch or the program: the row fails as the engines
          // report their own unexpected faults.
          result = Json::object();
          result["状态"] = "失败";
          LogLine(QStringLiteral("[失败] 未知错误: %s"), {path});
        }
        if (!result.is_object()) result = Json::object();
      }
    }
    if (ctx->rowCounter % 3 == 0) {
      ++ctx->eventPasses;
      lastEventPasses_ = ctx->eventPasses;
      QCoreApplication::processEvents();
    }
  });
  ctx->saveOptions = nullptr;

  SaveRuleLists();  // a batch is a point the user's rules have proved worth keeping
  ShowMessage(QStringLiteral("处理完成"));
}

void TTextswapMod::OnClearClick() {
  const auto answer =
      QMessageBox::warning(MainWindow(), QStringLiteral("警告"),
                           QStringLiteral("确定清空Word/Excel/PPT中的所有替换项吗？"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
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
  KillProcesses(OfficeProcessNames());
  if (QWidget* main = MainWindow()) main->close();
}

}  // namespace textswap

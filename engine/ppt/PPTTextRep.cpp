#include "ppt/PPTTextRep.h"

#include <QFileInfo>
#include <QVariantList>
#include <exception>

#include "ppt/PPTOP.h"
#include "ppt/Presentation.h"

namespace {

const QString kEnabled = QStringLiteral("启用");
const QString kFind = QStringLiteral("原文本");
const QString kMatchCase = QStringLiteral("区分大小写");
const QString kWholeWords = QStringLiteral("全字匹配");
const QString kReplace = QStringLiteral("新文本");
const QString kStatus = QStringLiteral("状态");

}  // namespace

TPPTTextRep::TPPTTextRep() : app_(std::make_unique<TPPTApp>(false, false)) {}

TPPTTextRep::~TPPTTextRep() = default;

void TPPTTextRep::ProcessFile(std::uint8_t, const run::Json* row, run::Json& result,
                              const run::Json* saveOptions, const rules::TRuleList& rules,
                              const run::LogSink& log) {
  result = run::Json::object();
  if (row == nullptr || !app_) return;

  auto write = [&](const char* format, const QVariantList& args) {
    if (log) log(QString::fromUtf8(format), args);
  };
  auto status = [&](const char* text) { result[kStatus.toStdString()] = text; };

  QString path;
  std::unique_ptr<TPPTPresent> present;
  try {
    if (row->is_object()) {
      const auto it = row->find("文件名");
      if (it != row->end() && it->is_string())
        path = QString::fromStdString(it->get<std::string>());
    }
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QStringLiteral("ppt"), Qt::CaseInsensitive) != 0 &&
        suffix.compare(QStringLiteral("pptx"), Qt::CaseInsensitive) != 0)
      return;
    if (!QFileInfo::exists(path)) {
      status("未找到");
      write("[失败] 文件未找到: %s", {path});
      return;
    }

    present.reset(app_->OpenPresentation(path, false));
    if (!present && app_->ErrMsg.startsWith(QStringLiteral("rpc"), Qt::CaseInsensitive)) {
      // The application went away: one new application and one more attempt.
      try {
        app_.reset();
        app_ = std::make_unique<TPPTApp>(false, false);
        present.reset(app_->OpenPresentation(path, false));
      } catch (...) {
        present.reset();
      }
    }
    if (!present) {
      status("打开失败");
      write("[失败] 打开失败: %s", {path});
      return;
    }

    const run::SaveTarget target = run::ResolveSaveTarget(path, saveOptions);
    if (target.folderMissing) {
      status("保存目录不存在");
      result["quit"] = 1;
      write("[失败] 保存目录不存在: %s", {path});
      present.reset();  // closes without saving
      return;
    }

    int total = 0;
    for (const std::shared_ptr<rules::TInspModel>& rule : rules) {
      if (!rule) continue;
      const QString find = rules::ValueOf(rules::FindItem(*rule, QString(), kFind));
      if (!rules::IsChecked(rules::FindItem(*rule, QString(), kEnabled)) || find.isEmpty())
        continue;
      const bool matchCase = rules::IsChecked(rules::FindItem(*rule, kFind, kMatchCase));
      const bool wholeWords = rules::IsChecked(rules::FindItem(*rule, kFind, kWholeWords));
      const QString replacement = rules::ValueOf(rules::FindItem(*rule, QString(), kReplace));
      const std::optional<run::Json> findFormat =
          rules::BuildFontFormat(*rule, rules::TFormatSide::Find);
      const std::optional<run::Json> replaceFormat =
          rules::BuildFontFormat(*rule, rules::TFormatSide::Replace, true);
      // Places beyond the top-level shapes; a rule file without these items searches none.
      ppt::SearchScope scope;
      scope.tables = rules::IsChecked(rules::FindItem(*rule, rules::kScope, rules::kScopeTables));
      scope.groups = rules::IsChecked(rules::FindItem(*rule, rules::kScope, rules::kScopeGroups));
      scope.notes =
          rules::IsChecked(rules::FindItem(*rule, rules::kScope, rules::kScopeSpeakerNotes));
      total += present->ReplaceAll(find, replacement, matchCase, wholeWords, false,
                                   findFormat ? &*findFormat : nullptr,
                                   replaceFormat ? &*replaceFormat : nullptr, scope);
    }

    // Saved in every case, also when nothing was replaced.
    if (present->SaveAs(target.path)) {
      result[kStatus.toStdString()] = QStringLiteral("替换%1次").arg(total).toStdString();
      write("[成功] 替换%d次: %s", {total, path});
    } else {
      status("保存失败");
      write("[失败] 保存失败: %s", {path});
    }
    present.reset();
  } catch (const std::exception&) {
    present.reset();
    write("[失败] 未知错误: %s", {path});
  } catch (...) {
    present.reset();
    write("[失败] 未知错误: %s", {path});
  }
}

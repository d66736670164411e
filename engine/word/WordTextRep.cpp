#include "word/WordTextRep.h"

#include <QFileInfo>

#include "word/WordOP.h"

namespace {

const QString kAnyParent;

void Log(const run::LogSink& log, const char* fmt, const QVariantList& args) {
  if (log) log(QString::fromUtf8(fmt), args);
}

// The extension from the last dot of the path.
bool IsWordPath(const QString& path) {
  qsizetype dot = path.lastIndexOf(u'.');
  if (dot < 0) return false;
  QString ext = path.mid(dot);
  return ext.compare(QStringLiteral(".doc"), Qt::CaseInsensitive) == 0 ||
         ext.compare(QStringLiteral(".docx"), Qt::CaseInsensitive) == 0;
}

}  // namespace

TWordTextRep::TWordTextRep() {
  NewApp();
}
TWordTextRep::~TWordTextRep() = default;

void TWordTextRep::NewApp() {
  app_ = std::make_unique<TWordApp>(false, false);
  app_->SetOnQuit([](TWordEventSink*) {});
  app_->SetOnDocumentChange([](TWordEventSink*) {});
}

int TWordTextRep::ApplyRule(TWordDoc& doc, const rules::TInspModel& rule) {
  using rules::FindItem;
  using rules::IsChecked;
  if (!IsChecked(FindItem(rule, kAnyParent, QStringLiteral("启用")))) return 0;
  const QString findText = rules::ValueOf(FindItem(rule, kAnyParent, QStringLiteral("原文本")));
  if (findText.isEmpty()) return 0;
  const bool matchCase =
      IsChecked(FindItem(rule, QStringLiteral("原文本"), QStringLiteral("区分大小写")));
  const bool wildcards =
      IsChecked(FindItem(rule, QStringLiteral("原文本"), QStringLiteral("含通配符")));
  const std::optional<run::Json> findFormat =
      rules::BuildFontFormat(rule, rules::TFormatSide::Find);
  const std::optional<run::Json> replaceFormat =
      rules::BuildFontFormat(rule, rules::TFormatSide::Replace);
  const QString newText = rules::ValueOf(FindItem(rule, kAnyParent, QStringLiteral("新文本")));
  const QString kind = rules::ValueOf(FindItem(rule, kAnyParent, QStringLiteral("替换方式")));
  const bool picture = kind == QString::fromUtf8(rules::kKindPicture);
  const QString picturePath =
      rules::ValueOf(FindItem(rule, QStringLiteral("新图片"), QStringLiteral("路径"))).trimmed();
  // A picture rule whose picture is missing is skipped without a word.
  if (picture && !QFileInfo(picturePath).isFile()) return 0;
  const bool body = IsChecked(FindItem(rule, QStringLiteral("查找范围"), QStringLiteral("正文")));
  const bool boxes =
      IsChecked(FindItem(rule, QStringLiteral("查找范围"), QStringLiteral("文本框")));
  const bool headers =
      IsChecked(FindItem(rule, QStringLiteral("查找范围"), QStringLiteral("页眉页脚")));

  const run::Json* ff = findFormat ? &*findFormat : nullptr;
  const run::Json* rf = replaceFormat ? &*replaceFormat : nullptr;
  auto pass = [&] {
    return picture ? doc.ReplaceWithPicture(findText, picturePath, ff, wildcards, matchCase)
                   : doc.ReplaceText(findText, newText, rf, ff, wildcards, matchCase);
  };

  int count = 0;
  if (body) {
    doc.SetView(0);
    doc.EscapeKey();
    doc.EscapeKey();
    count += pass();
    if (boxes) {
      const int n = doc.ShapeCount();
      for (int i = 0; i < n; ++i) {
        if (std::unique_ptr<TWordShape> shape = doc.GetWordShape(i)) shape->Select();
        count += pass();
      }
    }
  }
  if (headers) {
    doc.SetView(2);
    count += pass();
    doc.SetView(1);
    count += pass();
    if (boxes) {
      const int n = doc.HeaderShapeCount();
      for (int k = 1; k <= n; ++k) {
        doc.HeaderShapeItem(k)->Select();
        count += pass();
      }
    }
  }
  // Notes and comments; a rule file without these items searches neither.
  if (IsChecked(FindItem(rule, rules::kScope, rules::kScopeNotes))) {
    for (int story : {2, 3}) {  // footnotes, endnotes
      doc.SelectStory(story);
      count += pass();
    }
  }
  if (IsChecked(FindItem(rule, rules::kScope, rules::kScopeComments))) {
    doc.SelectStory(4);
    count += pass();
  }
  return count;
}

void TWordTextRep::ProcessFile(std::uint8_t /*flag*/, const run::Json* row, run::Json& result,
                               const run::Json* saveOptions, const rules::TRuleList& rules,
                               const run::LogSink& log) {
  result = run::Json::object();
  if (!row || !row->is_object()) return;
  auto name = row->find("文件名");
  const QString path = name != row->end() && name->is_string()
                           ? QString::fromStdString(name->get<std::string>())
                           : QString();
  if (!IsWordPath(path)) return;
  const QVariantList pathArg{path};
  if (!QFileInfo(path).isFile()) {
    result["状态"] = "未找到";
    Log(log, "[失败] 文件未找到: %s", pathArg);
    return;
  }

  std::unique_ptr<TWordDoc> doc = app_->Open(path, false);
  if (!doc && app_->ErrMsg().startsWith(QStringLiteral("rpc"), Qt::CaseInsensitive)) {
    // The application has gone away: start a new one and try once more.
    try {
      app_.reset();
    } catch (...) {
    }
    try {
      NewApp();
      doc = app_->Open(path, false);
    } catch (...) {
      doc.reset();
    }
  }
  if (!doc) {
    result["状态"] = "打开失败";
    Log(log, "[失败] 打开失败: %s", pathArg);
    return;
  }

  try {
    doc->PageCount();
    const run::SaveTarget target = run::ResolveSaveTarget(path, saveOptions);
    if (target.folderMissing) {
      result["状态"] = "保存目录不存在";
      result["quit"] = 1;
      Log(log, "[失败] 保存目录不存在: %s", pathArg);
      doc->Close(false);
    } else {
      doc->SetSelectionRange(0, 0);
      int count = 0;
      for (const std::shared_ptr<rules::TInspModel>& rule : rules)
        if (rule) count += ApplyRule(*doc, *rule);
      result["状态"] = QStringLiteral("替换%1次").arg(count).toStdString();
      bool success = true;
      if (run::SamePath(target.path, path)) {
        if (count >= 1) success = doc->Close(true);
      } else {
        success = doc->SaveAs(target.path);
        doc->Close(false);
      }
      if (success) {
        Log(log, "[成功] 替换%d次: %s", {count, path});
      } else {
        result["状态"] = "保存失败";
        Log(log, "[失败] 保存失败: %s", pathArg);
      }
    }
  } catch (...) {
    result["状态"] = "失败";
    Log(log, "[失败] 未知错误: %s", pathArg);
  }
  if (!doc->IsClosed()) doc->Close(false);
  doc.reset();
}

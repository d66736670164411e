#include "excel/ExcelTextRep.h"

#include <QFileInfo>
#include <exception>
#include <vector>

#include "excel/ExcelOP.h"

namespace {

const char* const kStatus = "状态";

bool IsExcelPath(const QString& path) {
  const int dot = path.lastIndexOf(u'.');
  if (dot < 0) return false;
  const QString ext = path.mid(dot);
  return ext.compare(QLatin1String(".xls"), Qt::CaseInsensitive) == 0 ||
         ext.compare(QLatin1String(".xlsx"), Qt::CaseInsensitive) == 0;
}

// The worksheets a rule searches, in order; a sheet named twice is searched twice.
std::vector<int> ChosenSheets(const rules::TInspModel& rule, const TExcelBook& book) {
  std::vector<int> chosen;
  const QString scope = QStringLiteral("查找范围");
  const QString choice = rules::ValueOf(rules::FindItem(rule, scope, QStringLiteral("工作表")));
  if (choice.compare(QString::fromUtf8(rules::kAllSheets), Qt::CaseInsensitive) == 0) {
    for (int i = 0; i < book.SheetCount(); ++i) chosen.push_back(i);
  } else if (choice.compare(QString::fromUtf8(rules::kSomeSheets), Qt::CaseInsensitive) == 0) {
    const QString names =
        rules::ValueOf(rules::FindItem(rule, scope, QString::fromUtf8(rules::kSomeSheets)))
            .trimmed();
    // Pieces keep their blanks; "//" gives an empty piece, which names no sheet.
    for (const QString& piece : names.split(u'/', Qt::KeepEmptyParts)) {
      const int index = book.IndexOfSheet(piece);
      if (index >= 0) chosen.push_back(index);
    }
  }
  return chosen;
}

// Applies one rule to the book; true when a cell changed.
bool ApplyRule(const rules::TInspModel& rule, TExcelBook& book) {
  if (!rules::IsChecked(rules::FindItem(rule, QString(), QStringLiteral("启用")))) return false;
  const QString what = rules::ValueOf(rules::FindItem(rule, QString(), QStringLiteral("原文本")));
  if (what.isEmpty()) return false;
  const QString source = QStringLiteral("原文本");
  const bool matchCase =
      rules::IsChecked(rules::FindItem(rule, source, QStringLiteral("区分大小写")));
  const bool wholeCell =
      rules::IsChecked(rules::FindItem(rule, source, QStringLiteral("全字匹配")));
  const QString replacement =
      rules::ValueOf(rules::FindItem(rule, QString(), QStringLiteral("新文本")));
  const auto findFormat = rules::BuildFontFormat(rule, rules::TFormatSide::Find);
  const auto replaceFormat = rules::BuildFontFormat(rule, rules::TFormatSide::Replace);

  bool replaced = false;
  for (int index : ChosenSheets(rule, book)) {
    TExcelSheet* sheet = book.Sheets(index);
    if (!sheet) continue;
    std::unique_ptr<TExcelRange> cells = sheet->GetCells();
    // Every chosen sheet is searched, also after an earlier one reported a change.
    const bool changed =
        cells->Replace(what, replacement, wholeCell, matchCase, findFormat ? &*findFormat : nullptr,
                       replaceFormat ? &*replaceFormat : nullptr);
    replaced = replaced || changed;
  }
  return replaced;
}

}  // namespace

TExcelTextRep::TExcelTextRep() : app_(std::make_unique<TExcelApp>(false, false)) {}

TExcelTextRep::~TExcelTextRep() = default;

void TExcelTextRep::ProcessFile(std::uint8_t /*flag*/, const run::Json* row, run::Json& result,
                                const run::Json* saveOptions, const rules::TRuleList& rules,
                                const run::LogSink& log) {
  result = run::Json::object();
  if (row == nullptr) return;
  QString path;
  auto writeLog = [&](const char* format) {
    if (log) log(QString::fromUtf8(format), QVariantList{path});
  };
  auto setStatus = [&](const char* status) { result[kStatus] = status; };

  std::unique_ptr<TExcelBook> book;
  try {
    if (row->is_object()) {
      auto it = row->find("文件名");
      if (it != row->end() && it->is_string())
        path = QString::fromStdString(it->get<std::string>());
    }
    if (!IsExcelPath(path)) return;
    if (!QFileInfo(path).isFile()) {
      setStatus("未找到");
      writeLog("[失败] 文件未找到: %s");
      return;
    }
    if (!app_) throw std::runtime_error("no Excel application");
    book.reset(app_->OpenBook(path, false));
    if (!book && app_->ErrMsg.startsWith(QLatin1String("rpc"), Qt::CaseInsensitive)) {
      // The application went away: start a new one and try once more.
      try {
        app_.reset();
      } catch (...) {
      }
      try {
        app_ = std::make_unique<TExcelApp>(false, false);
        book.reset(app_->OpenBook(path, false));
      } catch (...) {
        book.reset();
      }
    }
    if (!book) {
      setStatus("打开失败");
      writeLog("[失败] 打开失败: %s");
      return;
    }

    const run::SaveTarget target = run::ResolveSaveTarget(path, saveOptions);
    if (target.folderMissing) {
      setStatus("保存目录不存在");
      result["quit"] = 1;
      writeLog("[失败] 保存目录不存在: %s");
      book.reset();
      return;
    }

    bool replaced = false;
    for (const auto& rule : rules)
      if (rule && ApplyRule(*rule, *book)) replaced = true;

    if (replaced) {
      if (book->SaveAs(target.path)) {
        setStatus("替换成功");
        writeLog("[成功] 替换成功: %s");
      } else {
        setStatus("保存失败");
        writeLog("[失败] 保存失败: %s");
      }
    } else {
      setStatus("未替换");
      writeLog("[成功] 未替换: %s");
    }
    book.reset();
  } catch (...) {
    book.reset();
    writeLog("[失败] 未知错误: %s");
  }
}

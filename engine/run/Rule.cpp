/*
 * Copies inspector trees into plain rule structs. Items are looked up by caption, some also by
 * parent, and the rule kind decides which of the kind-specific members are read; the others keep
 * their defaults. The result holds its own values, so a run does not need the tree again.
 */
#include "run/Rule.h"

namespace run {
namespace {

using rules::FindItem;
using rules::IsChecked;
using rules::ValueOf;

const QString kAnyParent;

bool CheckedUnder(const rules::TInspModel& rule, const char* parent, const char* caption) {
  return IsChecked(FindItem(rule, QString::fromUtf8(parent), QString::fromUtf8(caption)));
}

// The choice stays None, with no names, when the value is neither of the two known ones; letter
// case does not matter in that comparison.
TSheetChoice ReadSheets(const rules::TInspModel& rule) {
  TSheetChoice choice;
  const QString scope = QStringLiteral("查找范围");
  const QString value = ValueOf(FindItem(rule, scope, QStringLiteral("工作表")));
  if (value.compare(QString::fromUtf8(rules::kAllSheets), Qt::CaseInsensitive) == 0) {
    choice.kind = TSheetChoice::All;
  } else if (value.compare(QString::fromUtf8(rules::kSomeSheets), Qt::CaseInsensitive) == 0) {
    choice.kind = TSheetChoice::Named;
    // Pieces keep their blanks; "//" gives an empty piece, which names no sheet.
    choice.names = ValueOf(FindItem(rule, scope, QString::fromUtf8(rules::kSomeSheets)))
                       .trimmed()
                       .split(u'/', Qt::KeepEmptyParts);
  }
  return choice;
}

}  // namespace

TRule ReadRule(rules::TRuleKind kind, const rules::TInspModel& rule) {
  TRule r;
  r.kind = kind;
  r.enabled = IsChecked(FindItem(rule, kAnyParent, QStringLiteral("启用")));
  r.find = ValueOf(FindItem(rule, kAnyParent, QStringLiteral("原文本")));
  r.replacement = ValueOf(FindItem(rule, kAnyParent, QStringLiteral("新文本")));
  r.matchCase = CheckedUnder(rule, "原文本", "区分大小写");
  r.findFormat = rules::BuildFontFormat(rule, rules::TFormatSide::Find);
  // Shadow is asked for on the replacement side of PowerPoint rules only.
  r.replaceFormat = rules::BuildFontFormat(rule, rules::TFormatSide::Replace,
                                           /*withShadow=*/kind == rules::TRuleKind::PPT);
  switch (kind) {
    case rules::TRuleKind::Word:
      r.wildcards = CheckedUnder(rule, "原文本", "含通配符");
      // Compared exactly, unlike the sheet choice: any other value leaves the rule a text
      // replacement.
      r.picture = ValueOf(FindItem(rule, kAnyParent, QStringLiteral("替换方式"))) ==
                  QString::fromUtf8(rules::kKindPicture);
      r.picturePath =
          ValueOf(FindItem(rule, QStringLiteral("新图片"), QStringLiteral("路径"))).trimmed();
      r.word.body = CheckedUnder(rule, "查找范围", "正文");
      r.word.textBoxes = CheckedUnder(rule, "查找范围", "文本框");
      r.word.headersFooters = CheckedUnder(rule, "查找范围", "页眉页脚");
      break;
    case rules::TRuleKind::Excel:
      // Excel and PowerPoint share this caption but not its meaning: here it sets `wholeCell`,
      // below `wholeWords`.
      r.wholeCell = CheckedUnder(rule, "原文本", "全字匹配");
      r.sheets = ReadSheets(rule);
      break;
    case rules::TRuleKind::PPT:
      r.wholeWords = CheckedUnder(rule, "原文本", "全字匹配");
      break;
  }
  return r;
}

TRules ReadRules(rules::TRuleKind kind, const rules::TRuleList& list) {
  TRules out;
  out.reserve(list.size());
  // Null entries are dropped, so positions in the result can be lower than in the list: after one
  // null, entry 3 becomes rule 2.
  for (const auto& rule : list)
    if (rule) out.push_back(ReadRule(kind, *rule));
  return out;
}

}  // namespace run

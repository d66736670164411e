/*
 * Builds the default item tree of a Word, Excel or PowerPoint rule, and the header that identifies
 * the kind in rule files. NewRule creates an empty model and BuildRule passes it to the builder of
 * the kind, which appends three top-level groups: basics, search scope and replace settings. Later
 * code finds items by caption and parent caption, and TInspModel::Assign pairs them by flat
 * position, so captions and the order of the Add calls are both part of the contract.
 */
#include "rules/InspModel.h"

namespace rules {
namespace {

// The order gives the button indexes, so bold stays 0 and fsStrikeOut 3; a further style has to go
// at the end.
const QStringList kFourStyles = {QStringLiteral("bold"), QStringLiteral("italic"),
                                 QStringLiteral("underline"), QStringLiteral("fsStrikeOut")};

TInspItem* AddHeading(TInspModel& rule, TInspItem* parent, const QString& caption) {
  return rule.AddText(parent, caption, QString(), true);
}

// A place to search that rule files written before it existed do not list: those files read
// it as off, a new rule starts with `checked`.
void AddLaterScope(TInspModel& rule, TInspItem* scope, const QString& caption, bool checked) {
  // The two defaults are independent: "脚注尾注" starts checked in a new Word rule, yet reads as
  // "false" from a file that does not list it.
  rule.AddCheckBox(scope, caption, checked)->ValueWhenUnlisted = QStringLiteral("false");
}

// "基本设置" with "启用" and "替换方式".
void AddBasics(TInspModel& rule, const QStringList& kinds) {
  TInspItem* basics = AddHeading(rule, nullptr, QStringLiteral("基本设置"));
  rule.AddCheckBox(basics, QStringLiteral("启用"), true);
  rule.AddComboBox(basics, QStringLiteral("替换方式"), kinds, TComboStyle::DropDownList,
                   QString::fromUtf8(kKindText));
}

// "文本色", "大小", "字体" under a format check box.
void AddFontItems(TInspModel& rule, TInspItem* group) {
  // No value is passed, so a new rule starts with no colour, and likewise with no size and no font
  // name.
  rule.AddItem(group, TItemKind::Color, QStringLiteral("文本色"));
  // The editable style lets a user type a size that is not in the list, such as "10.5", which
  // ResolveFontSize accepts as a decimal number.
  rule.AddComboBox(group, QStringLiteral("大小"), FontSizeNames(), TComboStyle::DropDown);
  rule.AddItem(group, TItemKind::FontName, QStringLiteral("字体"));
}

// "原文本" with its switches, then both format groups and "新文本", as all kinds share them.
// `secondSwitch` is "含通配符" (Word) or "全字匹配" (Excel, PowerPoint).
TInspItem* AddReplaceSettings(TInspModel& rule, const QString& secondSwitch,
                              const QStringList& replaceStyles) {
  TInspItem* settings = AddHeading(rule, nullptr, QStringLiteral("替换设置"));
  TInspItem* find = rule.AddText(settings, QStringLiteral("原文本"));
  rule.AddCheckBox(find, QStringLiteral("区分大小写"), false);
  rule.AddCheckBox(find, secondSwitch, false);
  TInspItem* findFormat = rule.AddCheckBox(settings, QStringLiteral("原文本带格式"), false);
  AddFontItems(rule, findFormat);
  // On the find side the style buttons sit one level deeper, under their own switch, so a rule can
  // ask for a colour or font without also constraining the styles.
  TInspItem* styleSwitch = rule.AddCheckBox(findFormat, QStringLiteral("启用风格"), false);
  rule.AddFontStyle(styleSwitch, QStringLiteral("风格"), kFourStyles);
  rule.AddText(settings, QStringLiteral("新文本"));
  TInspItem* newFormat = rule.AddCheckBox(settings, QStringLiteral("新文本带格式"), false);
  AddFontItems(rule, newFormat);
  rule.AddFontStyle(newFormat, QStringLiteral("风格"), replaceStyles);
  return settings;
}

}  // namespace

void BuildWordRule(TInspModel& rule) {
  // The order of the entries matters: RecaptionOnEdit takes ItemIndex 0 as text replacement and 1
  // as picture replacement.
  AddBasics(rule, {QString::fromUtf8(kKindText), QString::fromUtf8(kKindPicture)});
  TInspItem* scope = AddHeading(rule, nullptr, QStringLiteral("查找范围"));
  rule.AddCheckBox(scope, QStringLiteral("页眉页脚"), false);
  rule.AddCheckBox(scope, QStringLiteral("文本框"), true);
  rule.AddCheckBox(scope, QStringLiteral("正文"), true);
  AddLaterScope(rule, scope, kScopeNotes, true);
  AddLaterScope(rule, scope, kScopeComments, false);
  // The returned heading is kept so that the picture group can be added under the same settings,
  // after the items shared by all kinds.
  TInspItem* settings = AddReplaceSettings(rule, QStringLiteral("含通配符"), kFourStyles);
  TInspItem* picture = AddHeading(rule, settings, QStringLiteral("新图片"));
  TInspItem* path = rule.AddItem(picture, TItemKind::Button, QStringLiteral("路径"));
  path->ButtonCaption = QStringLiteral("...");
}

void BuildExcelRule(TInspModel& rule) {
  AddBasics(rule, {QString::fromUtf8(kKindText)});
  TInspItem* scope = AddHeading(rule, nullptr, QStringLiteral("查找范围"));
  rule.AddComboBox(scope, QStringLiteral("工作表"),
                   {QString::fromUtf8(kAllSheets), QString::fromUtf8(kSomeSheets)},
                   TComboStyle::DropDownList, QString::fromUtf8(kAllSheets));
  rule.AddText(scope, QString::fromUtf8(kSomeSheets));
  AddReplaceSettings(rule, QStringLiteral("全字匹配"), kFourStyles);
}

void BuildPPTRule(TInspModel& rule) {
  AddBasics(rule, {QString::fromUtf8(kKindText)});
  TInspItem* scope = AddHeading(rule, nullptr, kScope);
  AddLaterScope(rule, scope, kScopeTables, true);
  AddLaterScope(rule, scope, kScopeGroups, true);
  AddLaterScope(rule, scope, kScopeSpeakerNotes, false);
  // The shadow button is appended fifth, at index 4, and only on the replace side; the find side
  // keeps the four common styles.
  AddReplaceSettings(rule, QStringLiteral("全字匹配"), kFourStyles + QStringList{"fsShadow"});
}

// The model must be empty, because the builders only append and a second call would add a second
// set of groups.
void BuildRule(TRuleKind kind, TInspModel& rule) {
  switch (kind) {
    case TRuleKind::Word:
      BuildWordRule(rule);
      break;
    case TRuleKind::Excel:
      BuildExcelRule(rule);
      break;
    case TRuleKind::PPT:
      BuildPPTRule(rule);
      break;
  }
}

std::shared_ptr<TInspModel> NewRule(TRuleKind kind) {
  auto rule = std::make_shared<TInspModel>();
  BuildRule(kind, *rule);
  return rule;
}

// The JSON type keeps insertion order, so "Version" is written before "ID".
Json RuleHeader(TRuleKind kind) {
  Json header = Json::object();
  header["Version"] = "1.0";
  switch (kind) {
    case TRuleKind::Word:
      header["ID"] = "Word";
      break;
    case TRuleKind::Excel:
      header["ID"] = "Excel";
      break;
    case TRuleKind::PPT:
      header["ID"] = "PPT";
      break;
  }
  return header;
}

}  // namespace rules

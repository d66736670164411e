/*
 * Checks the item trees that NewRule builds for Word, Excel and PPT rules, and what is done with
 * them: lookup, setting values, copying, and turning the format items into JSON. Most tests build
 * a fresh rule, pick items with FindItem by parent caption and caption, change them and read the
 * result back. Items are also addressed by their position in the flat order, so adding or moving
 * an item in a builder shifts the index numbers expected here.
 */
#include <gtest/gtest.h>

#include "rules/InspModel.h"

using namespace rules;

namespace {

// One expected item. The nesting is given by level alone: a row's parent is the nearest earlier
// row whose level is one lower.
struct FlatRow {
  const char* caption;
  int level;
  const char* value;
};

void ExpectTree(const TInspModel& rule, const std::vector<FlatRow>& rows) {
  // ASSERT_EQ returns from this helper, so rows is not indexed past its end when the counts
  // differ; the calling test still goes on with its next statement.
  ASSERT_EQ(rule.Count(), static_cast<int>(rows.size()));
  for (int i = 0; i < rule.Count(); ++i) {
    SCOPED_TRACE(i);
    const TInspItem* item = rule.Item(i);
    EXPECT_EQ(item->Caption, QString::fromUtf8(rows[i].caption));
    EXPECT_EQ(item->Level(), rows[i].level);
    EXPECT_EQ(item->Value(), QString::fromUtf8(rows[i].value));
    // An item's Index is its position in the flat order, which ReadItem relies on when it starts a
    // child search at Index() + 1.
    EXPECT_EQ(item->Index(), i);
  }
}

}  // namespace

// The order and captions matter beyond display, since rule files are matched to items by caption
// and parent. For example, 风格 at index 18 has level 3 and so belongs to 启用风格 at 17, while 风格 at 24
// has level 2 and belongs to 新文本带格式 at 20.
TEST(RuleBuilders, WordRuleHasTheItemsInFlatOrderWithDefaults) {
  auto rule = NewRule(TRuleKind::Word);
  ExpectTree(*rule, {{"基本设置", 0, ""},
                     {"启用", 1, "true"},
                     {"替换方式", 1, "文本->文本"},
                     {"查找范围", 0, ""},
                     {"页眉页脚", 1, "false"},
                     {"文本框", 1, "true"},
                     {"正文", 1, "true"},
                     {"脚注尾注", 1, "true"},
                     {"批注", 1, "false"},
                     {"替换设置", 0, ""},
                     {"原文本", 1, ""},
                     {"区分大小写", 2, "false"},
                     {"含通配符", 2, "false"},
                     {"原文本带格式", 1, "false"},
                     {"文本色", 2, ""},
                     {"大小", 2, ""},
                     {"字体", 2, ""},
                     {"启用风格", 2, "false"},
                     {"风格", 3, ""},
                     {"新文本", 1, ""},
                     {"新文本带格式", 1, "false"},
                     {"文本色", 2, ""},
                     {"大小", 2, ""},
                     {"字体", 2, ""},
                     {"风格", 2, ""},
                     {"新图片", 1, ""},
                     {"路径", 2, ""}});
  // ItemIndex is the position of the chosen line, here 文本->文本, and has to agree with the value
  // expected above.
  EXPECT_EQ(rule->Item(2)->ItemIndex, 0);
  EXPECT_EQ(rule->Item(26)->Kind, TItemKind::Button);
  EXPECT_EQ(rule->Item(26)->ButtonCaption, "...");
  // The size item offers as many lines as FontSizeList has entries.
  EXPECT_EQ(rule->Item(15)->Lines.size(), 37);
  EXPECT_EQ(rule->Item(18)->Buttons.size(), 4u);
  EXPECT_EQ(rule->Item(24)->Buttons.size(), 4u);
}

// The places added after rule files were first written: a new rule starts with its own default,
// a rule file that does not list one reads it as off.
TEST(RuleBuilders, LaterScopesStartWithTheirDefaultsAndReadAsOffWhenUnlisted) {
  struct Row {
    TRuleKind kind;
    const char* caption;
    int index;
    bool fresh;
  };
  const Row rows[] = {{TRuleKind::Word, "脚注尾注", 7, true},
                      {TRuleKind::Word, "批注", 8, false},
                      {TRuleKind::PPT, "表格", 4, true},
                      {TRuleKind::PPT, "组合", 5, true},
                      {TRuleKind::PPT, "备注", 6, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    auto rule = NewRule(r.kind);
    const TInspItem* item = FindItem(*rule, "查找范围", QString::fromUtf8(r.caption));
    // Ends the test here when the item is missing, before the pointer is used below.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Index(), r.index);
    EXPECT_EQ(item->Kind, TItemKind::CheckBox);
    EXPECT_EQ(item->Checked(), r.fresh);
    // ReadRule writes this value into the item before it reads the elements, and a listed item
    // then overwrites it. So 脚注尾注 is "true" in a new rule but ends as "false" after reading a file
    // that leaves it out.
    EXPECT_EQ(item->ValueWhenUnlisted, std::optional<QString>("false"));
    // A clone that lost this value would keep its "true" default when read from a file without the
    // item.
    EXPECT_EQ(rule->Clone()->Item(r.index)->ValueWhenUnlisted, item->ValueWhenUnlisted);
  }
  // The scopes every rule file has always had are read as they are written.
  auto word = NewRule(TRuleKind::Word);
  // With no such value, ReadRule leaves the item as it was when a file omits it: 文本框 in a new rule
  // stays "true".
  for (const char* caption : {"页眉页脚", "文本框", "正文"})
    EXPECT_FALSE(FindItem(*word, "查找范围", QString::fromUtf8(caption))->ValueWhenUnlisted);
}

TEST(RuleBuilders, ExcelRule) {
  auto rule = NewRule(TRuleKind::Excel);
  ExpectTree(*rule, {{"基本设置", 0, ""},
                     {"启用", 1, "true"},
                     {"替换方式", 1, "文本->文本"},
                     {"查找范围", 0, ""},
                     {"工作表", 1, "所有工作表"},
                     {"特定工作表", 1, ""},
                     {"替换设置", 0, ""},
                     {"原文本", 1, ""},
                     {"区分大小写", 2, "false"},
                     {"全字匹配", 2, "false"},
                     {"原文本带格式", 1, "false"},
                     {"文本色", 2, ""},
                     {"大小", 2, ""},
                     {"字体", 2, ""},
                     {"启用风格", 2, "false"},
                     {"风格", 3, ""},
                     {"新文本", 1, ""},
                     {"新文本带格式", 1, "false"},
                     {"文本色", 2, ""},
                     {"大小", 2, ""},
                     {"字体", 2, ""},
                     {"风格", 2, ""}});
  // Excel rules offer text replacement alone, which matches the tree above having no 新图片 item.
  EXPECT_EQ(rule->Item(2)->Lines, QStringList{"文本->文本"});
  EXPECT_EQ(rule->Item(4)->ItemIndex, 0);
}

TEST(RuleBuilders, PPTRuleHasShadowOnlyOnTheReplacementStyle) {
  auto rule = NewRule(TRuleKind::PPT);
  ASSERT_EQ(rule->Count(), 23);
  EXPECT_EQ(FindItem(*rule, "启用风格", "风格")->Buttons.size(), 4u);
  const TInspItem* style = FindItem(*rule, "新文本带格式", "风格");
  // Has to be an ASSERT, as the next line reads the fifth button.
  ASSERT_EQ(style->Buttons.size(), 5u);
  EXPECT_EQ(style->Buttons[4].Name, "fsShadow");
  EXPECT_EQ(style->Index(), 22);
}

// An empty parent matches an item under any parent, "<nil>" matches top-level items, and any other
// text has to be the caption of the direct parent. The search runs in flat order from the given
// index and returns the first match or null. ReadRule uses "<nil>" for the outer elements of a
// rule, and ReadItem passes the parent's caption for the nested ones.
TEST(FindItem, MatchesCaptionAndParent) {
  auto rule = NewRule(TRuleKind::Word);
  EXPECT_EQ(FindItem(*rule, "", "大小")->Index(), 15);
  EXPECT_EQ(FindItem(*rule, "新文本带格式", "大小")->Index(), 22);
  // Starting at 16 skips the 大小 of the original text at 15 and reaches the one of the new text at
  // 22.
  EXPECT_EQ(FindItem(*rule, "", "大小", 16)->Index(), 22);
  // A negative start counts as 0.
  EXPECT_EQ(FindItem(*rule, "", "大小", -5)->Index(), 15);
  EXPECT_EQ(FindItem(*rule, "", "大小", 23), nullptr);
  EXPECT_EQ(FindItem(*rule, "<nil>", "大小"), nullptr);
  EXPECT_EQ(FindItem(*rule, "<nil>", "查找范围")->Index(), 3);
  EXPECT_EQ(FindItem(*rule, "原文本带格式", "风格"), nullptr);  // its parent is 启用风格
  EXPECT_EQ(FindItem(*rule, "启用风格", "风格")->Index(), 18);
  auto latin = std::make_shared<TInspModel>();
  TInspItem* top = latin->AddText(nullptr, "Group");
  latin->AddText(top, "Item");
  // Captions of both the parent and the item are compared without regard to case.
  EXPECT_EQ(FindItem(*latin, "GROUP", "item")->Index(), 1);
}

TEST(FontSize, TableAndResolution) {
  EXPECT_EQ(FontSizeList().size(), 37);
  EXPECT_EQ(FontSizeNames().first(), "初号");
  EXPECT_EQ(FontSizeNames().last(), "72");
  // A size is either a name from the table or a plain number with a decimal point, with spaces
  // around it ignored. Zero, negative, infinite and unreadable sizes give no value, so a caller
  // can tell "no size" from a real one.
  const std::vector<std::pair<QString, std::optional<double>>> cases = {{"小四", 13},
                                                                        {"五号", 10.5},
                                                                        {"12", 12},
                                                                        {" 12 ", 12},
                                                                        {"0", std::nullopt},
                                                                        {"abc", std::nullopt},
                                                                        {"", std::nullopt},
                                                                        {"-3", std::nullopt},
                                                                        {"11.5", 11.5},
                                                                        {"1,5", std::nullopt},
                                                                        {"inf", std::nullopt},
                                                                        {"初号", 42},
                                                                        {"八号", 5}};
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(ResolveFontSize(text), expected);
  }
}

TEST(ItemValues, CheckBoxFontStyleAndCombo) {
  auto rule = NewRule(TRuleKind::PPT);
  TInspItem* enabled = FindItem(*rule, "", "启用");
  // The check box compares with lower-case "true" exactly, so "TRUE" turns it off.
  enabled->SetValue("TRUE");
  EXPECT_EQ(enabled->Value(), "false");
  enabled->SetValue("true");
  EXPECT_TRUE(IsChecked(enabled));
  TInspItem* style = FindItem(*rule, "新文本带格式", "风格");
  // Spaces and semicolons separate names just as commas do, the unknown "xx" is dropped, and the
  // value is written back joined by commas.
  style->SetValue("xx bold;fsShadow");
  EXPECT_EQ(style->Value(), "bold,fsShadow");
  TInspItem* size = FindItem(*rule, "原文本带格式", "大小");
  size->SetValueAndIndex("小四");
  EXPECT_EQ(size->ItemIndex, 9);
  // A size outside the list is kept as the value but does not move ItemIndex, which still points
  // at 小四. The two can therefore disagree, and Value is the one to read.
  size->SetValueAndIndex("13.25");
  EXPECT_EQ(size->Value(), "13.25");
  EXPECT_EQ(size->ItemIndex, 9);
  // Colours are read as decimal or, after "$", as hexadecimal numbers. Text that is neither gives
  // 0, the same result as a real 0.
  EXPECT_EQ(ColorValue("255"), 255);
  EXPECT_EQ(ColorValue(" 16711680 "), 16711680);
  EXPECT_EQ(ColorValue("red"), 0);
  EXPECT_EQ(ColorValue("$FF"), 255);
  // Null counts as unchecked, so a FindItem result can be passed on without a test.
  EXPECT_FALSE(IsChecked(nullptr));
}

TEST(InspModel, AssignAndClone) {
  auto src = NewRule(TRuleKind::Word);
  FindItem(*src, "", "原文本")->SetValue("abc");
  FindItem(*src, "", "替换方式")->SetValue("文本->图片");
  FindItem(*src, "", "页眉页脚")->SetValue("true");
  FindItem(*src, "启用风格", "风格")->SetValue("italic,fsStrikeOut");
  // Both rules are of the same kind and so have the same tree, which lets the values be compared
  // index by index.
  auto dst = NewRule(TRuleKind::Word);
  dst->Assign(*src);
  for (int i = 0; i < src->Count(); ++i) EXPECT_EQ(dst->Item(i)->Value(), src->Item(i)->Value());
  // Comparing values would not show a stale selection; 文本->图片 is the line after 文本->文本, hence 1.
  EXPECT_EQ(FindItem(*dst, "", "替换方式")->ItemIndex, 1);
  auto clone = src->Clone();
  for (int i = 0; i < src->Count(); ++i) {
    EXPECT_EQ(clone->Item(i)->Value(), src->Item(i)->Value());
    // Unlike dst, the clone did not come from NewRule, so its nesting is checked too.
    EXPECT_EQ(clone->Item(i)->Level(), src->Item(i)->Level());
  }
}

struct FormatCase {
  const char* name;
  TRuleKind kind;
  TFormatSide side;
  bool shadow;
  // Applied in order. An empty parent, as in "/原文本带格式", matches under any parent, which is how
  // FindItem treats it.
  std::vector<std::pair<QString, QString>> edits;  // "parent/caption" -> value
  // Compared as text, so the order of the keys and the form of the numbers count: a size of 13 has
  // to appear as 13.0.
  const char* expected;                            // JSON text, or "null"
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

class FontFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FontFormatTest, BuildsTheFormatObject) {
  const FormatCase& c = GetParam();
  auto rule = NewRule(c.kind);
  for (const auto& [path, value] : c.edits) {
    TInspItem* item = FindItem(*rule, path.section('/', 0, 0), path.section('/', 1));
    // A mistyped path stops the case here with the path shown, instead of using a null item.
    ASSERT_NE(item, nullptr) << path.toStdString();
    item->SetValue(value);
  }
  auto format = BuildFontFormat(*rule, c.side, c.shadow);
  // "null" stands for a side whose format box is off, while "{}" is a format that is on with
  // nothing set.
  EXPECT_EQ(format ? format->dump() : std::string("null"), c.expected);
}

// On the Find side the style flags appear once 启用风格 is on; on the Replace side they are written
// whenever the format is on, and font_shadow joins them when shadow is requested. In
// FindStylesNeedTheSwitch the bold style is ignored, size "0" resolves to nothing and is left out,
// but colour "x" becomes 0 and is kept, giving {"font_color":0}. An empty colour, as in FindEmpty,
// adds no key.
INSTANTIATE_TEST_SUITE_P(
    Rules, FontFormatTest,
    ::testing::Values(
        FormatCase{"FindUnchecked", TRuleKind::Word, TFormatSide::Find, false, {}, "null"},
        FormatCase{"FindEmpty",
                   TRuleKind::Word,
                   TFormatSide::Find,
                   false,
                   {{"/原文本带格式", "true"}},
                   "{}"},
        FormatCase{"FindAll",
                   TRuleKind::Excel,
                   TFormatSide::Find,
                   false,
                   {{"/原文本带格式", "true"},
                    {"原文本带格式/文本色", " 255 "},
                    {"原文本带格式/大小", "小四"},
                    {"原文本带格式/字体", " 宋体 "},
                    {"原文本带格式/启用风格", "true"},
                    {"启用风格/风格", "bold,underline"}},
                   R"({"font_color":255,"font_size":13.0,"font_name":"宋体","font_bold":true,)"
                   R"("font_italic":false,"font_underline":1,"font_strike":false})"},
        FormatCase{"FindStylesNeedTheSwitch",
                   TRuleKind::Word,
                   TFormatSide::Find,
                   false,
                   {{"/原文本带格式", "true"},
                    {"启用风格/风格", "bold"},
                    {"原文本带格式/大小", "0"},
                    {"原文本带格式/文本色", "x"}},
                   R"({"font_color":0})"},
        FormatCase{"ReplaceAlwaysHasStyles",
                   TRuleKind::Word,
                   TFormatSide::Replace,
                   false,
                   {{"/新文本带格式", "true"}, {"新文本带格式/风格", "fsStrikeOut"}},
                   R"({"font_bold":false,"font_italic":false,"font_underline":0,)"
                   R"("font_strike":true})"},
        FormatCase{"ReplaceShadow",
                   TRuleKind::PPT,
                   TFormatSide::Replace,
                   true,
                   {{"/新文本带格式", "true"},
                    {"新文本带格式/风格", "fsShadow"},
                    {"新文本带格式/大小", "10.5"}},
                   R"({"font_size":10.5,"font_bold":false,"font_italic":false,)"
                   R"("font_underline":0,"font_strike":false,"font_shadow":true})"},
        FormatCase{"ReplaceUncheckedIgnoresItems",
                   TRuleKind::PPT,
                   TFormatSide::Replace,
                   true,
                   {{"新文本带格式/风格", "bold"}},
                   "null"}),
    [](const auto& info) { return std::string(info.param.name); });

/*
 * Tests the XML form of rule lists: what ExportRules writes, what ImportRules accepts, and which
 * rules an import adds. Most tests build a list with List, fill it through Edit or FillRule, wrap
 * the exported elements with WrapRules and import them into a second list. Snapshot flattens a
 * list into strings, so a difference in a caption, value or item index fails a single comparison.
 * Other tests import handwritten documents to cover foreign kinds, versions, misplaced items and
 * broken XML. An import appends to the list, so several tests start with rules already present and
 * check that those stay unchanged.
 */
#include <gtest/gtest.h>

#include <QStringEncoder>

#include "rules/RuleFile.h"
#include "rules/RuleListModel.h"

using namespace rules;

namespace {

// SetupRuleList installs the kind's callbacks, including the one that creates a rule's items and
// the one that supplies the header to match on import. Tests below replace one of them after this
// call, since setting up again could put it back.
std::unique_ptr<TRuleListModel> List(TRuleKind kind) {
  auto list = std::make_unique<TRuleListModel>();
  SetupRuleList(*list, kind);
  return list;
}

void Edit(TRuleListModel& list, TInspModel& rule, const char* parent, const char* caption,
          const QString& value) {
  TInspItem* item = FindItem(rule, QString::fromUtf8(parent), QString::fromUtf8(caption));
  // A failed assertion here leaves only this helper. The calling test goes on without the edit, so
  // its later checks may fail as well.
  ASSERT_NE(item, nullptr) << caption;
  list.EditItem(rule, *item, value);
}

// Every entry's caption and every item's value and item index, to compare lists whole.
std::vector<std::string> Snapshot(const TRuleListModel& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) {
    const TRuleEntry& e = list.Entry(i);
    out.push_back("caption:" + e.Caption.toStdString());
    // An entry gives one caption line and then one line for each item, for example "大小=小四#9".
    // MixedFileGivesEachKindItsOwnRule relies on this count to cut off an entry. An entry without
    // a rule gives just its caption.
    for (int k = 0; e.Rule && k < e.Rule->Count(); ++k) {
      const TInspItem* item = e.Rule->Item(k);
      out.push_back(item->Caption.toStdString() + "=" + item->Value().toStdString() + "#" +
                    std::to_string(item->ItemIndex));
    }
  }
  return out;
}

// Compared character by character, so the blanks count, including the two after the element name
// and the one before each closing slash. These are the defaults of a newly added rule. "脚注尾注" is
// on here, although importing a file that does not list it turns it off, as LaterScopeTest checks.
const char* kDefaultWordElement =
    R"(<PropertyItem  Version="1.0" ID="Word">)"
    R"(<Item Caption="基本设置" Value=""><Item Caption="启用" Value="true" />)"
    R"(<Item Caption="替换方式" Value="文本->文本" /></Item>)"
    R"(<Item Caption="查找范围" Value=""><Item Caption="页眉页脚" Value="false" />)"
    R"(<Item Caption="文本框" Value="true" /><Item Caption="正文" Value="true" />)"
    R"(<Item Caption="脚注尾注" Value="true" /><Item Caption="批注" Value="false" /></Item>)"
    R"(<Item Caption="替换设置" Value="">)"
    R"(<Item Caption="原文本" Value=""><Item Caption="区分大小写" Value="false" />)"
    R"(<Item Caption="含通配符" Value="false" /></Item>)"
    R"(<Item Caption="原文本带格式" Value="false"><Item Caption="文本色" Value="" />)"
    R"(<Item Caption="大小" Value="" /><Item Caption="字体" Value="" />)"
    R"(<Item Caption="启用风格" Value="false"><Item Caption="风格" Value="" /></Item></Item>)"
    R"(<Item Caption="新文本" Value="" />)"
    R"(<Item Caption="新文本带格式" Value="false"><Item Caption="文本色" Value="" />)"
    R"(<Item Caption="大小" Value="" /><Item Caption="字体" Value="" />)"
    R"(<Item Caption="风格" Value="" /></Item>)"
    R"(<Item Caption="新图片" Value=""><Item Caption="路径" Value="" /></Item>)"
    R"(</Item></PropertyItem>)";

}  // namespace

TEST(ExportRules, DefaultWordRuleText) {
  auto list = List(TRuleKind::Word);
  list->AddRule();
  EXPECT_EQ(list->ExportRules().toStdString(), kDefaultWordElement);
}

TEST(ExportRules, EmptyListAndEmptyRulesGiveNothing) {
  auto list = List(TRuleKind::Word);
  EXPECT_EQ(list->ExportRules(), "");
  TRuleListModel bare;  // no events: rules without items, no header
  bare.AddRule();
  EXPECT_EQ(bare.ExportRules(), "");
  // Affects only rules added from now on. The first rule stays without items, so the export below
  // holds one element and not two.
  bare.OnInitNxInspect = [](TInspModel& r) { r.AddText(nullptr, "a", "1"); };
  bare.AddRule();
  // Without a header callback the element has no attributes, and the blank before the place of the
  // header remains.
  EXPECT_EQ(bare.ExportRules(), R"(<PropertyItem ><Item Caption="a" Value="1" /></PropertyItem>)");
}

TEST(ImportRules, DefaultWordRoundTrip) {
  auto source = List(TRuleKind::Word);
  source->AddRule();
  auto target = List(TRuleKind::Word);
  // ExportRules gives bare elements without a root, which ImportRules refuses (see
  // UnwrappedExportText), so WrapRules has to supply the root first.
  ASSERT_TRUE(target->ImportRules(WrapRules(source->ExportRules())));
  EXPECT_EQ(Snapshot(*target), Snapshot(*source));
  EXPECT_EQ(target->Entry(0).Caption, "文本->文本");
}

// Sets every editable item of a rule to a non-default value.
void FillRule(TRuleListModel& list, TInspModel& rule, int n) {
  for (int i = 0; i < rule.Count(); ++i) {
    TInspItem* item = rule.Item(i);
    // Read-only items are skipped because a user could not edit them either.
    if (item->ReadOnly) continue;
    QString value;
    switch (item->Kind) {
      case TItemKind::CheckBox:
        value = item->Checked() ? "false" : "true";
        break;
      case TItemKind::ComboBox:
        // Picks from the end of the choices: n = 0 takes the last one and n = 1 the one before it.
        // The remainder keeps the index in range when n exceeds the number of choices. The list
        // must not be empty, since its size is the divisor.
        value = item->Lines.value(item->Lines.size() - 1 - (n % item->Lines.size()));
        break;
      case TItemKind::Color:
        // Colours are stored as decimal text, so n = 1 gives "1193047". Adding n keeps the rules
        // of one list different from each other.
        value = QString::number(0x123456 + n);
        break;
      case TItemKind::FontStyle:
        // Style items differ in the number of buttons they offer, and fsShadow is used only for
        // those with five. Each value names two styles, so the separator is tested as well.
        value = item->Buttons.size() == 5 ? "italic,fsShadow" : "bold,fsStrikeOut";
        break;
      default:
        // Other items get a text made of their own caption and n, such as "原文本-2-值". A value that
        // ends up in the wrong item or the wrong rule is then easy to recognise.
        value = QStringLiteral("%1-%2-值").arg(item->Caption).arg(n);
    }
    // Goes through EditItem and not SetValue, so the caption is brought up to date too. This needs
    // the rule's entry to be selected, which it is right after AddRule.
    list.EditItem(rule, *item, value);
  }
}

class RoundTripTest : public ::testing::TestWithParam<TRuleKind> {};

TEST_P(RoundTripTest, EveryValueAndCaptionSurvives) {
  auto source = List(GetParam());
  // Each rule is filled while it is still the selected entry. Adding all three first would send
  // every caption change to the last one.
  for (int n = 0; n < 3; ++n) FillRule(*source, *source->AddRule(), n);
  const QString text = WrapRules(source->ExportRules());
  auto target = List(GetParam());
  ASSERT_TRUE(target->ImportRules(text));
  EXPECT_EQ(Snapshot(*target), Snapshot(*source));
  // Importing again appends the same rules again.
  ASSERT_TRUE(target->ImportRules(text));
  ASSERT_EQ(target->Count(), 6);
  auto twice = Snapshot(*source);
  const auto once = twice;
  // The separate copy is needed because a vector must not be given a range of its own elements to
  // insert.
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Snapshot(*target), twice);
  // Six rules are listed now, and the last imported one, row 5, is the selected one.
  EXPECT_EQ(target->FirstSelected(), 5);
}

INSTANTIATE_TEST_SUITE_P(Rules, RoundTripTest,
                         ::testing::Values(TRuleKind::Word, TRuleKind::Excel, TRuleKind::PPT));

TEST(ImportRules, MixedFileGivesEachKindItsOwnRule) {
  QString elements;
  std::map<TRuleKind, std::vector<std::string>> expected;
  for (TRuleKind kind : {TRuleKind::Word, TRuleKind::Excel, TRuleKind::PPT}) {
    auto list = List(kind);
    // The kind also serves as the seed, so the three rules differ in their values and not just in
    // their items.
    FillRule(*list, *list->AddRule(), static_cast<int>(kind));
    elements += list->ExportRules();
    expected[kind] = Snapshot(*list);
  }
  for (TRuleKind kind : {TRuleKind::Word, TRuleKind::Excel, TRuleKind::PPT}) {
    auto list = List(kind);
    list->AddRule();  // existing rules are kept, imported ones come after them
    ASSERT_TRUE(list->ImportRules(WrapRules(elements)));
    ASSERT_EQ(list->Count(), 2);
    auto own = Snapshot(*list);
    // Drops the default rule that was there before: one caption line plus one line for each of its
    // items. What remains must match the snapshot taken when the list of this kind was exported,
    // with nothing from the other two kinds.
    own.erase(own.begin(), own.begin() + 1 + list->Entry(0).Rule->Count());
    EXPECT_EQ(own, expected[kind]);
  }
}

struct BadCase {
  const char* name;
  const char* text;
  // The return value tells whether the text was a well-formed document with the expected root, not
  // whether it held a usable rule. A file with rules of other kinds only therefore gives true with
  // 0 added.
  bool result;
  int added;
};
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class BadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInputTest, OnlyTheSpecifiedOutcome) {
  const BadCase& c = GetParam();
  auto list = List(TRuleKind::Word);
  auto first = list->AddRule();
  Edit(*list, *first, "", "原文本", "keep");
  list->AddRule();
  const auto before = Snapshot(*list);
  // A failed import must leave no trace. TwoRoots, TextAfterRoot and DuplicateAttribute contain
  // errors that come after, or inside, an otherwise acceptable rule, and still add nothing. An
  // import must therefore not keep rules before the whole text has proved well formed.
  EXPECT_EQ(list->ImportRules(QString::fromUtf8(c.text)), c.result);
  ASSERT_EQ(list->Count(), 2 + c.added);
  auto now = Snapshot(*list);
  // Imported rules come after the existing ones, so cutting to the earlier length leaves exactly
  // the lines of the two rules that were there before.
  now.resize(before.size());
  EXPECT_EQ(now, before);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BadInputTest,
    ::testing::Values(
        BadCase{"NotXml", "this is not xml", false, 0}, BadCase{"Empty", "", false, 0},
        BadCase{"Truncated", R"(<propertyitems><PropertyItem Version="1.0" ID="Word">)", false, 0},
        BadCase{
            "OtherRoot",
            R"(<rules><PropertyItem Version="1.0" ID="Word"><Item Caption="基本设置" Value=""/></PropertyItem></rules>)",
            false, 0},
        BadCase{
            "RootCaseIgnored",
            R"(<PropertyItems><propertyITEM Version="1.0" ID="word"><Item Caption="基本设置" Value=""/></propertyITEM></PropertyItems>)",
            true, 1},
        BadCase{
            "OtherKind",
            R"(<propertyitems><PropertyItem Version="1.0" ID="Excel"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>)",
            true, 0},
        BadCase{
            "NoId",
            R"(<propertyitems><PropertyItem Version="1.0"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>)",
            true, 0},
        BadCase{
            "NewerVersion",
            R"(<propertyitems><PropertyItem Version="2.0" ID="Word"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>)",
            true, 0},
        BadCase{
            "VersionOperator",
            R"(<propertyitems><PropertyItem Version="&lt;=2.0" ID="Word"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>)",
            true, 1},
        BadCase{
            "MisspeltElement",
            R"(<propertyitems><PropertyItm Version="1.0" ID="Word"><Item Caption="基本设置" Value=""/></PropertyItm></propertyitems>)",
            true, 0},
        BadCase{
            "UnknownItemsOnly",
            R"(<propertyitems><PropertyItem Version="1.0" ID="Word"><Item Caption="别的" Value="x"><Item Caption="原文本" Value="y"/></Item></PropertyItem></propertyitems>)",
            true, 0},
        BadCase{
            "NoItems",
            R"(<propertyitems><PropertyItem Version="1.0" ID="Word"></PropertyItem></propertyitems>)",
            true, 0},
        BadCase{"TextChild", R"(<propertyitems>loose text</propertyitems>)", true, 0},
        BadCase{"EmptyRoot", R"(<propertyitems/>)", true, 0},
        BadCase{
            "DoctypeRefused",
            R"(<!DOCTYPE propertyitems [<!ENTITY x "EXPANDED">]><propertyitems><PropertyItem Version="1.0" ID="Word"><Item Caption="替换设置" Value=""><Item Caption="原文本" Value="&x;"/></Item></PropertyItem></propertyitems>)",
            false, 0},
        BadCase{
            "TwoRoots",
            R"(<propertyitems><PropertyItem Version="1.0" ID="Word"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems><propertyitems/>)",
            false, 0},
        BadCase{
            "TextAfterRoot",
            R"(<propertyitems><PropertyItem Version="1.0" ID="Word"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>junk)",
            false, 0},
        BadCase{
            "DuplicateAttribute",
            R"(<propertyitems><PropertyItem Version="1.0" ID="Word"><Item Caption="基本设置" Caption="x" Value=""/></PropertyItem></propertyitems>)",
            false, 0},
        BadCase{
            "UnwrappedExportText",
            R"(<PropertyItem  Version="1.0" ID="Word"><Item Caption="基本设置" Value="" /></PropertyItem>)",
            false, 0},
        BadCase{
            "DeclarationAndComments",
            R"(<?xml version="1.0" encoding="GB2312"?><!-- c --><propertyitems><!-- c --><PropertyItem Version="1.0" ID="Word"><!-- c --><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>)",
            true, 1},
        BadCase{
            "GoodAmongBad",
            R"(<propertyitems><PropertyItem Version="9" ID="Word"><Item Caption="基本设置" Value=""/></PropertyItem><PropertyItem Version="1.0" ID="Word"><Item Caption="基本设置" Value=""/></PropertyItem><PropertyItem Version="1.0" ID="PPT"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>)",
            true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportRules, FailedRuleLeavesTheLastEntrySelected) {
  auto list = List(TRuleKind::Word);
  list->AddRule();
  list->AddRule();
  // Selects row 0 on purpose, so the test can see the selection move to the last row even though
  // the import adds nothing.
  list->SelectOnly(0);
  ASSERT_TRUE(list->ImportRules(
      R"(<propertyitems><PropertyItem Version="1.0" ID="Excel"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>)"));
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->FirstSelected(), 1);
  // Rules of other kinds around one of the list's own: only that one is taken, and selected.
  auto empty = List(TRuleKind::Word);
  // The accepted rule stands between two refused ones, so dropping the Excel element afterwards
  // must neither remove it nor take away its selection.
  ASSERT_TRUE(empty->ImportRules(
      R"(<propertyitems><PropertyItem Version="1.0" ID="PPT"><Item Caption="基本设置" Value=""/></PropertyItem>)"
      R"(<PropertyItem Version="1.0" ID="Word"><Item Caption="替换设置" Value=""><Item Caption="新文本" Value="w"/></Item></PropertyItem>)"
      R"(<PropertyItem Version="1.0" ID="Excel"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>)"));
  ASSERT_EQ(empty->Count(), 1);
  EXPECT_EQ(empty->FirstSelected(), 0);
  EXPECT_EQ(ValueOf(FindItem(*empty->Entry(0).Rule, "", "新文本")), "w");
  // Nothing of the list's kind: nothing taken, nothing selected.
  auto none = List(TRuleKind::Word);
  ASSERT_TRUE(none->ImportRules(
      R"(<propertyitems><PropertyItem Version="1.0" ID="Excel"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>)"));
  EXPECT_EQ(none->Count(), 0);
  EXPECT_EQ(none->FirstSelected(), -1);
}

// An item is accepted only as an Item element under the parent it has in the rule. The "大小" at the
// top level, the "新文本" inside "原文本带格式" and the element named Other are therefore ignored, and only
// the final "ok" reaches the new text.
TEST(ImportRules, ItemsAreMatchedUnderTheirParentOnly) {
  auto list = List(TRuleKind::Word);
  ASSERT_TRUE(list->ImportRules(
      R"(<propertyitems><PropertyItem Version="1.0" ID="Word">)"
      R"(<Item Caption="大小" Value="小四"/>)"
      R"(<Item Caption="替换设置" Value=""><Item Caption="原文本带格式" Value="true">)"
      R"(<Item Caption="大小" Value="小四"/><Item Caption="新文本" Value="wrong place"/></Item>)"
      R"(<Item Caption="新文本带格式" Value="true"><Item Caption="大小" Value="不在表里"/></Item>)"
      R"(<Other Caption="新文本" Value="ignored"/><Item Caption="新文本" Value="ok"/></Item>)"
      R"(</PropertyItem></propertyitems>)"));
  ASSERT_EQ(list->Count(), 1);
  auto rule = list->Entry(0).Rule;
  const TInspItem* findSize = FindItem(*rule, "原文本带格式", "大小");
  EXPECT_EQ(findSize->Value(), "小四");
  // The item index is worked out again from the imported text: "小四" stands at index 9 of the
  // choices. A value that is not among them is kept as text with index -1, as checked below for
  // the new size.
  EXPECT_EQ(findSize->ItemIndex, 9);
  const TInspItem* newSize = FindItem(*rule, "新文本带格式", "大小");
  EXPECT_EQ(newSize->Value(), "不在表里");
  EXPECT_EQ(newSize->ItemIndex, -1);
  EXPECT_EQ(ValueOf(FindItem(*rule, "", "新文本")), "ok");
  // The misplaced items also leave the caption untouched. No find text was given, so the left half
  // stays the plain word.
  EXPECT_EQ(list->Entry(0).Caption, "文本->[ok]");
}

// Rule files written before the later places to search list none of them and read them as off;
// files that list them keep what they say; items this program does not know are skipped, as an
// older program skips the new ones.
struct LaterScopeCase {
  const char* name;
  TRuleKind kind;
  const char* text;
  // Pairs the caption of a place to search with its expected check state after the import. A place
  // left out of a case is not checked.
  std::vector<std::pair<const char*, bool>> scopes;
};

void PrintTo(const LaterScopeCase& c, std::ostream* os) {
  *os << c.name;
}

class LaterScopeTest : public ::testing::TestWithParam<LaterScopeCase> {};

TEST_P(LaterScopeTest, UnlistedReadsAsOffListedAsWritten) {
  const LaterScopeCase& c = GetParam();
  auto list = List(c.kind);
  ASSERT_TRUE(list->ImportRules(QString::fromUtf8(c.text)));
  ASSERT_EQ(list->Count(), 1);
  auto rule = list->Entry(0).Rule;
  for (const auto& [caption, on] : c.scopes)
    EXPECT_EQ(IsChecked(FindItem(*rule, "查找范围", QString::fromUtf8(caption))), on) << caption;
  // Shows that the rest of the rule was read as well. In NewWord an unknown group holds another
  // "原文本" with the value "y", which must not replace the "x" from the proper group.
  EXPECT_EQ(ValueOf(FindItem(*rule, "", "原文本")), "x");
}

// Only the later places are turned off when unlisted. In OldWord "文本框" and "正文" are unlisted too,
// yet stay on, because they keep the default of a new rule. NewPPT lists two of the later places,
// and the third, "组合", still reads as off: each place is judged by itself and not by the age of
// the file.
INSTANTIATE_TEST_SUITE_P(
    Files, LaterScopeTest,
    ::testing::Values(
        LaterScopeCase{
            "OldWord",
            TRuleKind::Word,
            R"(<propertyitems><PropertyItem Version="1.0" ID="Word">)"
            R"(<Item Caption="查找范围" Value=""><Item Caption="页眉页脚" Value="true"/>)"
            R"(</Item><Item Caption="替换设置" Value=""><Item Caption="原文本" Value="x"/>)"
            R"(</Item></PropertyItem></propertyitems>)",
            {{"页眉页脚", true},
             {"文本框", true},
             {"正文", true},
             {"脚注尾注", false},
             {"批注", false}}},
        LaterScopeCase{
            "NewWord",
            TRuleKind::Word,
            R"(<propertyitems><PropertyItem Version="1.0" ID="Word">)"
            R"(<Item Caption="查找范围" Value=""><Item Caption="脚注尾注" Value="true"/>)"
            R"(<Item Caption="批注" Value="true"/><Item Caption="未来的范围" Value="true"/>)"
            R"(</Item><Item Caption="未来的组" Value="1"><Item Caption="原文本" Value="y"/>)"
            R"(</Item><Item Caption="替换设置" Value=""><Item Caption="原文本" Value="x"/>)"
            R"(</Item></PropertyItem></propertyitems>)",
            {{"页眉页脚", false}, {"脚注尾注", true}, {"批注", true}}},
        LaterScopeCase{"OldPPT",
                       TRuleKind::PPT,
                       R"(<propertyitems><PropertyItem Version="1.0" ID="PPT">)"
                       R"(<Item Caption="替换设置" Value=""><Item Caption="原文本" Value="x"/>)"
                       R"(</Item></PropertyItem></propertyitems>)",
                       {{"表格", false}, {"组合", false}, {"备注", false}}},
        LaterScopeCase{"NewPPT",
                       TRuleKind::PPT,
                       R"(<propertyitems><PropertyItem Version="1.0" ID="PPT">)"
                       R"(<Item Caption="查找范围" Value=""><Item Caption="表格" Value="true"/>)"
                       R"(<Item Caption="备注" Value="true"/></Item>)"
                       R"(<Item Caption="替换设置" Value=""><Item Caption="原文本" Value="x"/>)"
                       R"(</Item></PropertyItem></propertyitems>)",
                       {{"表格", true}, {"组合", false}, {"备注", true}}}),
    [](const ::testing::TestParamInfo<LaterScopeCase>& info) { return info.param.name; });

// What an older program sees in a new file: its rule, which lacks the later items, reads the
// items it knows and skips the rest.
TEST(ImportRules, ARuleWithoutTheLaterItemsSkipsThem) {
  auto source = List(TRuleKind::Word);
  FindItem(*source->AddRule(), "", "原文本")->SetValue("x");
  TRuleListModel older;
  SetupRuleList(older, TRuleKind::Word);
  // Replaces the initialiser after the setup, so this list makes rules of four items: two groups
  // with one child each. The header callback stays that of Word, so the exported rule still
  // matches.
  older.OnInitNxInspect = [](TInspModel& rule) {
    rule.AddCheckBox(rule.AddText(nullptr, "查找范围", "", true), "正文", false);
    rule.AddText(rule.AddText(nullptr, "替换设置", "", true), "原文本");
  };
  ASSERT_TRUE(older.ImportRules(WrapRules(source->ExportRules())));
  ASSERT_EQ(older.Count(), 1);
  const TInspModel& rule = *older.Entry(0).Rule;
  // Items the rule lacks are skipped and not created, so the count stays at four.
  EXPECT_EQ(rule.Count(), 4);
  // The item starts as off in this list, so the checked state can only have come from the file.
  EXPECT_TRUE(IsChecked(FindItem(rule, "查找范围", "正文")));
  EXPECT_EQ(ValueOf(FindItem(rule, "", "原文本")), "x");
}

TEST(ImportRules, CaptionsComeFromTheEditEvent) {
  auto list = List(TRuleKind::Word);
  ASSERT_TRUE(list->ImportRules(
      R"(<propertyitems><PropertyItem Version="1.0" ID="Word">)"
      R"(<Item Caption="基本设置" Value=""><Item Caption="替换方式" Value="文本->图片"/></Item>)"
      R"(<Item Caption="替换设置" Value=""><Item Caption="原文本" Value="logo"/>)"
      R"(<Item Caption="新图片" Value=""><Item Caption="路径" Value="D:\p\a.png"/></Item></Item>)"
      R"(</PropertyItem></propertyitems>)"));
  ASSERT_EQ(list->Count(), 1);
  // The file holds no caption; it is built from the imported values. The picture kind and the path
  // are both needed for this form, and the path is cut down to its file name.
  EXPECT_EQ(list->Entry(0).Caption, "[logo]->[图:a.png]");
  // Setting the text of a choice also has to set its index, or an editor would show the wrong one;
  // the picture kind is the second choice.
  EXPECT_EQ(FindItem(*list->Entry(0).Rule, "", "替换方式")->ItemIndex, 1);
}

TEST(ImportRules, WithoutHeaderEveryKindIsTaken) {
  auto list = List(TRuleKind::Word);
  // Without this callback there is no kind or version to compare with, so both the element without
  // attributes and the PPT one with version 7 are taken.
  list->OnGetImportInfo = nullptr;
  ASSERT_TRUE(list->ImportRules(
      R"(<propertyitems><PropertyItem><Item Caption="基本设置" Value=""/></PropertyItem><PropertyItem ID="PPT" Version="7"><Item Caption="基本设置" Value=""/></PropertyItem></propertyitems>)"));
  EXPECT_EQ(list->Count(), 2);
}

// The expected text is kept apart from the input because some characters are dropped on the way;
// in the other cases the two are equal.
struct TextCase {
  const char* name;
  QString find;
  QString expected;
};
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class FindTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FindTextTest, SurvivesExportAndImport) {
  const TextCase& c = GetParam();
  auto source = List(TRuleKind::Word);
  auto rule = source->AddRule();
  Edit(*source, *rule, "", "原文本", c.find);
  Edit(*source, *rule, "", "新文本", c.find);
  const QString exported = source->ExportRules();
  // XML parsers turn raw tabs and line breaks inside attributes into blanks. If one were exported,
  // the text would come back changed, so they must be gone before the text is written.
  EXPECT_FALSE(exported.contains('\t') || exported.contains('\r') || exported.contains('\n'));
  auto target = List(TRuleKind::Word);
  ASSERT_TRUE(target->ImportRules(WrapRules(exported)));
  ASSERT_EQ(target->Count(), 1);
  EXPECT_EQ(ValueOf(FindItem(*target->Entry(0).Rule, "", "原文本")), c.expected);
  EXPECT_EQ(ValueOf(FindItem(*target->Entry(0).Rule, "", "新文本")), c.expected);
}

// Tabs, breaks and control characters are removed without a blank in their place: "a\tb\r\nc\nd"
// becomes "abcd". In Escapes the input already contains "&amp;", which must come back as those
// five characters and not as a lone ampersand. The control character literal is split because a
// hex escape takes in every hex digit that follows, and both "b" and "c" are hex digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, FindTextTest,
    ::testing::Values(TextCase{"Escapes", R"(a"b&c<d>e'f&amp;)", R"(a"b&c<d>e'f&amp;)"},
                      TextCase{"TabsAndBreaksRemoved", "a\tb\r\nc\nd", "abcd"},
                      TextCase{"AnyUnicode", QString::fromUtf8("中文 𠀀𝄞😀 עברית é ̈ \u200d\u2028"),
                               QString::fromUtf8("中文 𠀀𝄞😀 עברית é ̈ \u200d\u2028")},
                      TextCase{"ControlCharactersDropped",
                               QString::fromUtf8("a\x01"
                                                 "b\x1f"
                                                 "c"),
                               "abc"},
                      TextCase{"VeryLong", QString(200000, QChar(0x6587)) + "&\"<",
                               QString(200000, QChar(0x6587)) + "&\"<"},
                      TextCase{"LooksLikeMarkup", "]]><![CDATA[x]]></Item>",
                               "]]><![CDATA[x]]></Item>"}),
    [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
  const char* attribute;
  bool matches;
};

TEST(VersionMatching, Operators) {
  // The list's own version stands on the left of the comparison, so ">=0.9" asks whether 1.0 is at
  // least 0.9. Without an operator the versions must be equal. Blanks are not trimmed, so "1.0 "
  // does not match, and neither does an empty attribute. In "<=>=1.0" the run of signs is accepted
  // and equality satisfies it.
  const VersionCase cases[] = {{"1.0", true},   {">=0.9", true}, {"2.0", false},    {"<=2.0", true},
                               {"<2.0", true},  {"<1.0", false}, {">0.9", true},    {">1.0", false},
                               {"=1.0", true},  {"==1.0", true}, {"<=>=1.0", true}, {"", false},
                               {"1.0 ", false}, {"0.9", false},  {">=1.0", true}};
  for (const auto& c : cases)
    EXPECT_EQ(VersionMatches("1.0", c.attribute), c.matches) << c.attribute;
  // Versions are compared as text without regard to case. In the next check "b" ranks above "A"
  // for the same reason; by plain character codes the two lines would not both be a fair test of
  // this.
  EXPECT_TRUE(VersionMatches("1.0a", "1.0A"));
  EXPECT_TRUE(VersionMatches("1.0b", ">1.0A"));
}

namespace {

// A long rule file imports in one pass: each rule costs the same however many came before it (a
// scan of the whole list per imported rule made 100,000 rules take many minutes). A rule of
// another kind in the middle is dropped as before, and views are told once.
TEST(ImportRules, ALongRuleFileImportsEveryRuleOnce) {
  constexpr int kRules = 30000;
  QString text = QStringLiteral("<propertyitems>");
  for (int i = 0; i < kRules; ++i) {
    if (i == kRules / 2)
      text += QStringLiteral(
          R"(<PropertyItem Version="1.0" ID="Excel"><Item Caption="基本设置" Value=""/></PropertyItem>)");
    // One arg call fills both places marked %1, so rule 7 gets "k7" and "v7". Find text and new
    // text can then both be traced to the same position in the file.
    text +=
        QStringLiteral(R"(<PropertyItem Version="1.0" ID="Word"><Item Caption="替换设置" Value="">)"
                       R"(<Item Caption="原文本" Value="k%1"/><Item Caption="新文本" Value="v%1"/>)"
                       R"(</Item></PropertyItem>)")
            .arg(i);
  }
  text += QStringLiteral("</propertyitems>");
  auto list = List(TRuleKind::Word);
  // A rule that is already there shifts the imported ones by one, so rule i of the file is
  // expected at row i + 1.
  list->AddRule();
  int changes = 0;
  // Attached after the first AddRule, so only notifications from the import are counted.
  list->OnChanged = [&] { ++changes; };
  ASSERT_TRUE(list->ImportRules(text));
  ASSERT_EQ(list->Count(), kRules + 1);
  EXPECT_EQ(changes, 1);
  // Checks both ends and the first rule after the Excel element. If dropping that element left a
  // gap or removed a neighbour, rule 15000 would not be at row 15001.
  for (int i : {0, kRules / 2, kRules - 1}) {
    const auto& rule = *list->Entry(i + 1).Rule;
    EXPECT_EQ(ValueOf(FindItem(rule, "", "原文本")), QStringLiteral("k%1").arg(i));
    EXPECT_EQ(list->Entry(i + 1).Caption, QStringLiteral("[k%1]->[v%1]").arg(i));
  }
  // With the earlier rule at row 0, the last imported one is at row 30000. It must be the only one
  // selected and also the one shown, as after adding a single rule.
  EXPECT_EQ(list->FirstSelected(), kRules);
  EXPECT_EQ(list->SelCount(), 1);
  EXPECT_EQ(list->Insp(), list->Entry(kRules).Rule);
}

}  // namespace

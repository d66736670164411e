/*
 * Tests the list of rules as an editor uses it: adding, copying, moving, deleting, selecting,
 * captions and hints. WordList builds numbered rules, Select sets the selected rows, and Order and
 * Selection read the outcome back as plain numbers that can be compared with a table. Three things
 * are tracked side by side: the order of the entries, the set of selected rows, and the rule
 * returned by Insp, which need not follow the selection. Captions depend on the selection too,
 * because EditItem re-captions the selected entry, so tests select an entry before they edit its
 * rule.
 */
#include <gtest/gtest.h>

#include <set>

#include "rules/RuleListModel.h"

using namespace rules;

namespace {

// A Word list of `n` rules whose find texts are "r0", "r1", … so entries can be told apart.
std::unique_ptr<TRuleListModel> WordList(int n) {
  auto list = std::make_unique<TRuleListModel>();
  SetupRuleList(*list, TRuleKind::Word);
  for (int i = 0; i < n; ++i) {
    // AddRule leaves the new entry as the only one selected, so the edit below also captions that
    // entry: rule 0 becomes "[r0]->文本". After the loop the last row is still selected.
    auto rule = list->AddRule();
    list->EditItem(*rule, *FindItem(*rule, "", "原文本"), QStringLiteral("r%1").arg(i));
  }
  return list;
}

// Reads the rule numbers back from the find texts: "r2" loses its first letter and becomes 2. It
// needs entries with a rule whose find text came from WordList; toInt would turn other text into 0
// and hide a mistake.
std::vector<int> Order(const TRuleListModel& list) {
  std::vector<int> out;
  for (int i = 0; i < list.Count(); ++i)
    out.push_back(ValueOf(FindItem(*list.Entry(i).Rule, "", "原文本")).mid(1).toInt());
  return out;
}

std::set<int> Selection(const TRuleListModel& list) {
  std::set<int> out;
  for (int i = 0; i < list.Count(); ++i)
    if (list.IsSelected(i)) out.insert(i);
  return out;
}

// Clears first, so the given rows become the whole selection and an empty set means nothing is
// selected.
void Select(TRuleListModel& list, const std::set<int>& rows) {
  list.ClearSelection();
  for (int r : rows) list.SetSelected(r, true);
}

}  // namespace

TEST(RuleList, NewRuleIsListedWithDefaultsSelectedAndShown) {
  auto list = WordList(0);
  auto rule = list->AddRule();
  ASSERT_EQ(list->Count(), 1);
  // With neither a find text nor a new text, both halves of the caption fall back to the plain
  // word, without brackets.
  EXPECT_EQ(list->Entry(0).Caption, "文本->文本");
  EXPECT_EQ(Selection(*list), std::set<int>{0});
  EXPECT_EQ(list->Insp(), rule);
  EXPECT_TRUE(IsChecked(FindItem(*rule, "", "启用")));
  EXPECT_TRUE(IsChecked(FindItem(*rule, "查找范围", "文本框")));
  EXPECT_TRUE(IsChecked(FindItem(*rule, "查找范围", "正文")));
  EXPECT_FALSE(IsChecked(FindItem(*rule, "查找范围", "页眉页脚")));
}

TEST(RuleList, CopyAppendsTheFirstSelectedRuleAndSelectsIt) {
  auto list = WordList(3);
  auto first = list->Entry(0).Rule;
  list->SelectOnly(0);  // edits re-caption the selected entry, as in the editor
  list->EditItem(*first, *FindItem(*first, "", "新文本"), "x");
  list->EditItem(*first, *FindItem(*first, "原文本", "区分大小写"), "true");
  // Two rows are selected, but only the first of them, row 0, is to be copied. The copy goes to
  // the end as row 3 and becomes the only selected row.
  Select(*list, {0, 2});
  list->CopyRule();
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(list->Entry(3).Caption, "[r0]->[x]");
  EXPECT_EQ(Selection(*list), std::set<int>{3});
  auto copy = list->Entry(3).Rule;
  EXPECT_NE(copy, first);
  EXPECT_EQ(list->Insp(), copy);
  // Both rules were set up by the same Word initialiser, so their items can be compared index by
  // index.
  for (int i = 0; i < first->Count(); ++i)
    EXPECT_EQ(copy->Item(i)->Value(), first->Item(i)->Value());
  // The copy is independent of its source.
  copy->Item(8)->SetValue("changed");
  EXPECT_EQ(ValueOf(FindItem(*first, "", "原文本")), "r0");
}

TEST(RuleList, CopyWithNothingSelectedDoesNothing) {
  auto list = WordList(2);
  list->ClearSelection();
  list->CopyRule();
  EXPECT_EQ(list->Count(), 2);
}

// The selected and after sets hold row indexes, while order holds rule numbers by row. Lists start
// as 0, 1, 2, 3, so the two agree only before the move.
struct MoveCase {
  const char* name;
  bool up;
  std::set<int> selected;
  std::vector<int> order;
  std::set<int> after;
};
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

class MoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTest, MovesSelectedBlocks) {
  const MoveCase& c = GetParam();
  auto list = WordList(4);
  auto shown = list->Entry(1).Rule;
  list->SelectOnly(1);
  // Makes rule 1 the shown one before the selection is replaced, so the last check can tell the
  // shown rule from the moved rows.
  list->ShowSelectedRule();
  Select(*list, c.selected);
  c.up ? list->MoveUp() : list->MoveDown();
  EXPECT_EQ(Order(*list), c.order);
  EXPECT_EQ(Selection(*list), c.after);
  EXPECT_EQ(list->Insp(), shown);  // moving does not change the shown rule
}

// A move is all or nothing. In UpFirstSelectedStops row 0 is already at the top, so row 2 stays
// put too, and DownEndsSelected is the same at the bottom. Otherwise each selected block trades
// places with the neighbour it moves towards: in UpBlock rows 1 and 2 step over rule 0, giving 1,
// 2, 0, 3 with rows 0 and 1 selected. In UpTwoSingles, rules 1 and 3 each pass one neighbour,
// giving 1, 0, 3, 2.
INSTANTIATE_TEST_SUITE_P(
    Rules, MoveTest,
    ::testing::Values(MoveCase{"UpFirstSelectedStops", true, {0, 2}, {0, 1, 2, 3}, {0, 2}},
                      MoveCase{"UpBlock", true, {1, 2}, {1, 2, 0, 3}, {0, 1}},
                      MoveCase{"UpTwoSingles", true, {1, 3}, {1, 0, 3, 2}, {0, 2}},
                      MoveCase{"UpNothing", true, {}, {0, 1, 2, 3}, {}},
                      MoveCase{"DownLastSelectedStops", false, {3}, {0, 1, 2, 3}, {3}},
                      MoveCase{"DownBlock", false, {1, 2}, {0, 3, 1, 2}, {2, 3}},
                      MoveCase{"DownTwoSingles", false, {0, 2}, {1, 0, 3, 2}, {1, 3}},
                      MoveCase{"DownEndsSelected", false, {0, 3}, {0, 1, 2, 3}, {0, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The focus is the item index before the deletion, with -1 for none. The after set holds the one
// row expected to be selected afterwards, or is empty when no entries are left.
struct DeleteCase {
  const char* name;
  std::set<int> selected;
  int focus;
  std::vector<int> order;
  std::set<int> after;
};
void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.name;
}

class DeleteTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteTest, DeletesAndSelectsTheFocusedEntry) {
  const DeleteCase& c = GetParam();
  auto list = WordList(4);
  list->SetItemIndex(c.focus);
  // Comes after SetItemIndex so that the selection is exactly the one in the case, whatever
  // setting the focus did to it.
  Select(*list, c.selected);
  list->DeleteSelected();
  EXPECT_EQ(Order(*list), c.order);
  EXPECT_EQ(Selection(*list), c.after);
  // The branch also guards the dereference of begin: the case that empties the list has an empty
  // after set.
  if (list->Count() > 0) {
    EXPECT_EQ(list->Insp(), list->Entry(*c.after.begin()).Rule);
  } else {
    EXPECT_EQ(list->Insp(), nullptr);
  }
}

// The focused index is kept and the entry now at that row is selected. In BlockKeepsFocusIndex,
// focus 1 lands on rule 3 once rules 1 and 2 are gone. An index past the end falls back to the
// last row, as in FocusBeyondEnd, where 3 becomes 2, and -1 also gives the last row. With nothing
// selected no rule is deleted, yet the focused row still becomes selected.
INSTANTIATE_TEST_SUITE_P(
    Rules, DeleteTest,
    ::testing::Values(DeleteCase{"LastWhileFocused", {3}, 3, {0, 1, 2}, {2}},
                      DeleteCase{"BlockKeepsFocusIndex", {1, 2}, 1, {0, 3}, {1}},
                      DeleteCase{"NothingSelected", {}, 2, {0, 1, 2, 3}, {2}},
                      DeleteCase{"NoFocusSelectsLast", {0}, -1, {1, 2, 3}, {2}},
                      DeleteCase{"FocusBeyondEnd", {1}, 3, {0, 2, 3}, {2}},
                      DeleteCase{"All", {0, 1, 2, 3}, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuleList, ClearRemovesEverything) {
  auto list = WordList(3);
  list->ClearRules();
  EXPECT_EQ(list->Count(), 0);
  // The shown rule has to be dropped together with the entries, or an inspector would go on
  // editing a rule that is no longer listed.
  EXPECT_EQ(list->Insp(), nullptr);
  EXPECT_TRUE(list->Rules().empty());
}

TEST(RuleList, BaseListWorksOnPlainEntries) {
  TRuleListModel list;
  list.AddEntry("a");
  list.AddEntry("b");
  list.AddEntry("c");
  EXPECT_TRUE(list.Rules().empty());
  Select(list, {2});
  // The selection travels with the entry: "c" goes from row 2 to row 1 and stays selected, so the
  // deletion below removes "c" and leaves two entries.
  list.MoveUp();
  EXPECT_EQ(list.Entry(1).Caption, "c");
  list.DeleteSelected();
  EXPECT_EQ(list.Count(), 2);
}

struct RecaptionCase {
  const char* name;
  // Edits are applied in the order given, which matters where a later one changes how an earlier
  // one is shown.
  std::vector<std::pair<const char*, const char*>> edits;  // "parent/caption" -> value
  const char* expected;
};
void PrintTo(const RecaptionCase& c, std::ostream* os) {
  *os << c.name;
}

class RecaptionTest : public ::testing::TestWithParam<RecaptionCase> {};

TEST_P(RecaptionTest, CaptionFollowsEdits) {
  const RecaptionCase& c = GetParam();
  auto list = WordList(0);
  auto rule = list->AddRule();
  for (const auto& [path, value] : c.edits) {
    const QString p = QString::fromUtf8(path);
    // Splits at the first slash, so "新图片/路径" gives parent and caption, while "/原文本" gives an empty
    // parent. With an empty parent the item is found by its caption even though it sits under a
    // group.
    TInspItem* item = FindItem(*rule, p.section('/', 0, 0), p.section('/', 1));
    ASSERT_NE(item, nullptr) << path;
    // EditItem reports success for edits that leave the caption alone as well, such as those of
    // OtherItemsNoChange.
    EXPECT_TRUE(list->EditItem(*rule, *item, QString::fromUtf8(value)));
  }
  EXPECT_EQ(list->Entry(0).Caption.toStdString(), c.expected);
  EXPECT_TRUE(list->IsSelected(0));
}

// The right half follows the replacement kind: the new text in brackets for text, or the file name
// without its folders for a picture. The value of the kind not in use is ignored but kept, so in
// BackToText the "x" typed before switching to a picture returns after switching back.
INSTANTIATE_TEST_SUITE_P(
    Rules, RecaptionTest,
    ::testing::Values(
        RecaptionCase{"FindAndReplace", {{"/原文本", "abc"}, {"/新文本", "xyz"}}, "[abc]->[xyz]"},
        RecaptionCase{"FindOnly", {{"/原文本", "abc"}}, "[abc]->文本"},
        RecaptionCase{
            "PictureWithoutPath", {{"/原文本", "abc"}, {"/替换方式", "文本->图片"}}, "[abc]->图片"},
        RecaptionCase{
            "PictureThenPath",
            {{"/原文本", "abc"}, {"/替换方式", "文本->图片"}, {"新图片/路径", "D:\\p\\a.png"}},
            "[abc]->[图:a.png]"},
        RecaptionCase{"BackToText",
                      {{"/原文本", "abc"},
                       {"/新文本", "x"},
                       {"/替换方式", "文本->图片"},
                       {"/替换方式", "文本->文本"}},
                      "[abc]->[x]"},
        RecaptionCase{"PathIgnoredForTextKind",
                      {{"/原文本", "abc"}, {"新图片/路径", "/a/b.png"}},
                      "[abc]->文本"},
        RecaptionCase{"NewTextIgnoredForPictureKind",
                      {{"/替换方式", "文本->图片"}, {"/原文本", "abc"}, {"/新文本", "zzz"}},
                      "[abc]->图片"},
        RecaptionCase{"OtherItemsNoChange",
                      {{"/启用", "false"}, {"原文本带格式/大小", "小四"}},
                      "文本->文本"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuleList, RecaptionWithNothingSelectedDoesNothing) {
  auto list = WordList(1);
  auto rule = list->Entry(0).Rule;
  list->ClearSelection();
  list->EditItem(*rule, *FindItem(*rule, "", "原文本"), "zz");
  // The edit reaches the rule, but the caption keeps the older "r0", because no entry is selected
  // to receive the new one.
  EXPECT_EQ(list->Entry(0).Caption, "[r0]->文本");
  EXPECT_EQ(ValueOf(FindItem(*rule, "", "原文本")), "zz");
}

TEST(RuleList, CaptionsAreFittedToTheListWidth) {
  auto list = WordList(0);
  // At 10 units a character a width of 200 holds 20 characters. The full caption has 26, so it
  // must be shortened. The expected one has 18, or 180 units: the find text is cut and given an
  // ellipsis, while the closing bracket and the right half stay readable.
  list->CaptionMetrics = [] {
    return TCaptionMetrics{200, [](const QString& t) { return static_cast<int>(t.size()) * 10; }};
  };
  auto rule = list->AddRule();
  list->EditItem(*rule, *FindItem(*rule, "", "原文本"), "abcdefghijklmnopqrst");
  EXPECT_EQ(list->Entry(0).Caption, QString::fromUtf8("[abcdefghijk…]->文本"));
}

TEST(RuleList, HintsOfTheKinds) {
  auto excel = NewRule(TRuleKind::Excel);
  // A hint depends on the kind and on the parent as well as on the caption. The style item under
  // "新文本带格式" has a hint in a PPT rule but none in a Word rule, and the PPT style item under "启用风格"
  // has none either. Items without a hint give an empty string.
  EXPECT_EQ(HintFor(TRuleKind::Excel, FindItem(*excel, "查找范围", "特定工作表")),
            "请选择\"工作表\"为\"特定工作表\",多个工作表用/隔开,//表示/本身");
  EXPECT_EQ(HintFor(TRuleKind::Excel, FindItem(*excel, "", "工作表")), "");
  auto ppt = NewRule(TRuleKind::PPT);
  EXPECT_EQ(HintFor(TRuleKind::PPT, FindItem(*ppt, "新文本带格式", "风格")),
            "加粗 倾斜 下划线 删除线 阴影");
  EXPECT_EQ(HintFor(TRuleKind::PPT, FindItem(*ppt, "启用风格", "风格")), "");
  auto word = NewRule(TRuleKind::Word);
  EXPECT_EQ(HintFor(TRuleKind::Word, FindItem(*word, "新文本带格式", "风格")), "");
  // The places to search added later explain themselves in one line each.
  EXPECT_EQ(HintFor(TRuleKind::Word, FindItem(*word, "查找范围", "脚注尾注")),
            "在脚注和尾注中查找");
  EXPECT_EQ(HintFor(TRuleKind::Word, FindItem(*word, "查找范围", "批注")), "在批注中查找");
  EXPECT_EQ(HintFor(TRuleKind::Word, FindItem(*word, "查找范围", "正文")), "");
  EXPECT_EQ(HintFor(TRuleKind::PPT, FindItem(*ppt, "查找范围", "表格")), "在表格的单元格中查找");
  EXPECT_EQ(HintFor(TRuleKind::PPT, FindItem(*ppt, "查找范围", "组合")),
            "在组合内的形状中查找(任意层级)");
  EXPECT_EQ(HintFor(TRuleKind::PPT, FindItem(*ppt, "查找范围", "备注")), "在幻灯片的备注页中查找");
}

namespace {

// Selection is looked up from the lowest entry that may be selected: entries selected below the
// last added one, by any operation, must still be found.
TEST(RuleList, SelectionBelowTheLastAddedEntryIsFound) {
  auto list = WordList(3);
  // WordList leaves its last added row selected, here row 2. Selecting row 0 next puts a selection
  // above it in the list, which a search starting at row 2 would miss.
  EXPECT_EQ(list->FirstSelected(), 2);
  list->SetSelected(0, true);
  EXPECT_EQ(list->FirstSelected(), 0);
  EXPECT_EQ(list->SelCount(), 2);
  list->ClearSelection();
  EXPECT_EQ(list->FirstSelected(), -1);
  EXPECT_EQ(list->SelCount(), 0);
  list->SelectOnly(1);
  EXPECT_EQ(list->FirstSelected(), 1);
  // Row 1 moves to row 0 and back again, so the rules are in their first order when the deletion
  // below takes rows 1 and 2 and leaves rule 0.
  list->MoveUp();
  EXPECT_EQ(Selection(*list), std::set<int>({0}));
  list->MoveDown();
  EXPECT_EQ(Selection(*list), std::set<int>({1}));
  list->SetSelected(2, true);
  list->DeleteSelected();
  EXPECT_EQ(Order(*list), std::vector<int>({0}));
  EXPECT_EQ(list->FirstSelected(), 0);
  // AddEntry also moves the selection to the new row and clears the old one. The copy that follows
  // is then made from this row and selected in turn as row 2.
  list->AddEntry(QStringLiteral("+"));
  EXPECT_EQ(Selection(*list), std::set<int>({1}));
  list->CopyRule();
  EXPECT_EQ(Selection(*list), std::set<int>({2}));
}

}  // namespace

// The pieces of the per-file run that need no document: the one font-format reader, the typed
// rule read from its inspector tree, and the output plan that keeps a batch's outputs apart.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "rules/InspModel.h"
#include "run/FontSpec.h"
#include "run/OutputPlan.h"
#include "run/Rule.h"

namespace {

// One form a switch may arrive in. An expected value of nullopt means the reader must leave the
// member unset, which differs from switching it off.
struct SwitchCase {
  const char* name;
  run::Json value;
  std::optional<bool> expected;
};

class FontSwitches : public ::testing::TestWithParam<SwitchCase> {};

// Word, Excel and PowerPoint used to accept different forms; one reader now serves all three.
TEST_P(FontSwitches, EveryMemberAcceptsTheSameForms) {
  const SwitchCase& c = GetParam();
  // Underline is not in this list because it is read into a number, not an optional switch; the
  // next test covers it.
  for (const char* key : {"font_bold", "font_italic", "font_strike", "font_shadow"}) {
    // A braced pair whose first element is a string becomes a JSON object with one member, so the
    // other switches stay absent.
    const run::TFontSpec f = run::ReadFontSpec(run::Json{{key, c.value}});
    const std::optional<bool> got = std::string(key) == "font_bold"     ? f.bold
                                    : std::string(key) == "font_italic" ? f.italic
                                    : std::string(key) == "font_strike" ? f.strike
                                                                        : f.shadow;
    EXPECT_EQ(got, c.expected) << key;
  }
}

// The last argument names each case after its `name` field, which therefore has to be unique and
// made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Forms, FontSwitches,
                         ::testing::Values(SwitchCase{"BoolTrue", true, true},
                                           SwitchCase{"BoolFalse", false, false},
                                           SwitchCase{"One", 1, true}, SwitchCase{"Zero", 0, false},
                                           SwitchCase{"TextTrue", "true", true},
                                           SwitchCase{"TextFalse", "false", false},
                                           SwitchCase{"TextOne", "1", true},
                                           SwitchCase{"Garbage", "maybe", std::nullopt},
                                           SwitchCase{"Null", nullptr, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FontSpec, NumbersNamesAndAbsentMembers) {
  const run::TFontSpec f = run::ReadFontSpec({{"font_size", 10.5},
                                              {"font_color", "255"},
                                              {"font_underline", true},
                                              {"font_name", "宋体"}});
  EXPECT_EQ(f.size, 10.5);
  // The colour was given as the text "255" and the underline as true, yet both come out as
  // numbers.
  EXPECT_EQ(f.color, 255);
  EXPECT_EQ(f.underline, 1);
  EXPECT_EQ(f.name, QStringLiteral("宋体"));
  // This tests whether the optional holds a value: an absent member must stay unset, not become
  // false.
  EXPECT_FALSE(f.bold);
  EXPECT_TRUE(run::ReadFontSpec(run::Json::object()).Empty());
  EXPECT_TRUE(run::ReadFontSpec(run::Json()).Empty());
}

// Sets one item of a rule's inspector tree; items such as 原文本 are reached with an empty `parent`
// and are the parent of others. For a check box any text but "true" clears it. A caption that
// isn't found ends this helper with a failure, while the calling test goes on.
void Set(rules::TInspModel& rule, const char* parent, const char* caption, const QString& value) {
  rules::TInspItem* item =
      rules::FindItem(rule, QString::fromUtf8(parent), QString::fromUtf8(caption));
  ASSERT_TRUE(item) << caption;
  if (item->Kind == rules::TItemKind::CheckBox)
    item->SetChecked(value == QLatin1String("true"));
  else
    item->SetValue(value);
}

TEST(TypedRule, ReadsEachKindsFieldsOnce) {
  auto word = rules::NewRule(rules::TRuleKind::Word);
  Set(*word, "", "原文本", "甲");
  Set(*word, "", "新文本", "乙");
  Set(*word, "原文本", "含通配符", "true");
  Set(*word, "查找范围", "页眉页脚", "true");
  Set(*word, "", "新文本带格式", "true");
  const run::TRule w = run::ReadRule(rules::TRuleKind::Word, *word);
  EXPECT_TRUE(w.Active());
  EXPECT_EQ(w.find, "甲");
  EXPECT_EQ(w.replacement, "乙");
  EXPECT_TRUE(w.wildcards);
  EXPECT_TRUE(w.word.headersFooters);
  EXPECT_FALSE(w.picture);
  EXPECT_FALSE(w.findFormat);
  ASSERT_TRUE(w.replaceFormat);
  // The default is true, so false can only come from a member that is present and off; a missing
  // one would fail here.
  EXPECT_EQ(w.replaceFormat->value("font_bold", true), false);  // unpressed buttons switch off

  auto sheet = rules::NewRule(rules::TRuleKind::Excel);
  Set(*sheet, "", "原文本", "x");
  Set(*sheet, "查找范围", "工作表", QString::fromUtf8(rules::kSomeSheets));
  // The outer spaces go, then the text is split at each slash: " Sheet3" keeps its inner space and
  // the double slash leaves an empty name.
  Set(*sheet, "查找范围", "特定工作表", " Sheet1/ Sheet3//x ");
  Set(*sheet, "原文本", "全字匹配", "true");
  const run::TRule e = run::ReadRule(rules::TRuleKind::Excel, *sheet);
  // The same caption, 全字匹配, means the whole cell in an Excel rule and whole words in a PowerPoint
  // rule.
  EXPECT_TRUE(e.wholeCell);
  EXPECT_FALSE(e.wholeWords);
  EXPECT_EQ(e.sheets.kind, run::TSheetChoice::Named);
  EXPECT_EQ(e.sheets.names, QStringList({"Sheet1", " Sheet3", "", "x"}));

  auto slide = rules::NewRule(rules::TRuleKind::PPT);
  // A disabled rule is still read in full: only Active() tells it apart, and the fields below keep
  // their values.
  Set(*slide, "", "启用", "false");
  Set(*slide, "", "原文本", "x");
  Set(*slide, "原文本", "全字匹配", "true");
  Set(*slide, "", "新文本带格式", "true");
  const run::TRule p = run::ReadRule(rules::TRuleKind::PPT, *slide);
  EXPECT_FALSE(p.Active());
  EXPECT_TRUE(p.wholeWords);
  ASSERT_TRUE(p.replaceFormat);
  EXPECT_TRUE(p.replaceFormat->contains("font_shadow"));  // only PowerPoint sets a shadow
}

// Each test gets its own temporary folder, so links and files made by one can't change the
// numbering in another.
class OutputPlanTest : public ::testing::Test {
 protected:
  QString Path(const QString& rel) { return dir.filePath(rel); }
  run::Json Options(int type, const QString& outdir = {}, const QString& suffix = {}) {
    return {
        {"outtype", type}, {"outsuffix", suffix.toStdString()}, {"outdir", outdir.toStdString()}};
  }
  QTemporaryDir dir;
};

TEST_F(OutputPlanTest, ATakenNameGetsTheFirstFreeNumber) {
  const run::Json options = Options(2, Path("out"));
  run::TOutputPlan plan(&options);
  const run::SaveTarget first = plan.Plan(Path("a/x.docx"));
  // No source or output exists on disk here, so the number comes from what the plan has already
  // handed out.
  const run::SaveTarget second = plan.Plan(Path("b/x.docx"));
  const run::SaveTarget third = plan.Plan(Path("c/X.docx"));
  const run::SaveTarget fourth = plan.Plan(Path("d/x.docx"));
  EXPECT_EQ(first.path, Path("out/x.docx"));
  EXPECT_FALSE(first.renamed);
  EXPECT_EQ(second.path, Path("out/x (2).docx"));
  EXPECT_TRUE(second.renamed);
  EXPECT_EQ(third.path, Path("out/X.docx"));  // another name on a file system that tells case
  // " (2)" went to the second file, so the count moves on to 3.
  EXPECT_EQ(fourth.path, Path("out/x (3).docx"));
}

// A file reached plainly and through a linked folder or a link is one file: the second output is
// numbered, or it would replace the first. A link in the way of an output is replaced itself (the
// file it names is left alone), so it takes no number.
TEST_F(OutputPlanTest, OutputsThatMeetThroughLinksAreNumberedApart) {
  ASSERT_TRUE(QDir().mkpath(Path("real/out")));
  ASSERT_TRUE(QFile::link(Path("real"), Path("linked")));
  // Opening for writing creates the empty file, and the temporary object closes it at once; the
  // link below needs a real file to lead to.
  ASSERT_TRUE(QFile(Path("real/y.docx")).open(QIODevice::WriteOnly));
  ASSERT_TRUE(QFile::link(Path("real/y.docx"), Path("y-link.docx")));
  ASSERT_TRUE(QFile(Path("real/out/x.docx")).open(QIODevice::WriteOnly));  // an earlier output
  ASSERT_TRUE(QFile::link(Path("real/out/x.docx"), Path("real/out/alias.docx")));

  const run::Json suffix = Options(1, {}, "_s");
  run::TOutputPlan bySuffix(&suffix);
  // Neither output exists yet, so the clash with the next one can only be seen through their
  // folders: real and linked are the same place.
  EXPECT_EQ(bySuffix.Plan(Path("real/y.docx")).path, Path("real/y_s.docx"));
  const run::SaveTarget second = bySuffix.Plan(Path("linked/y.docx"));
  EXPECT_EQ(second.path, Path("linked/y_s (2).docx"));
  EXPECT_TRUE(second.renamed);

  run::TOutputPlan inPlace(nullptr);
  EXPECT_EQ(inPlace.Plan(Path("real/y.docx")).path, Path("real/y.docx"));
  EXPECT_EQ(inPlace.Plan(Path("linked/y.docx")).path, Path("linked/y (2).docx"));
  // Here the link is itself the source and leads to real/y.docx, which is already planned. Its own
  // folder has no "y-link (2).docx", so counting starts at 2 again.
  EXPECT_EQ(inPlace.Plan(Path("y-link.docx")).path, Path("y-link (2).docx"));

  const run::Json folder = Options(2, Path("linked/out"));
  run::TOutputPlan intoFolder(&folder);
  // The file already lying there takes no number: only names planned in this batch count.
  EXPECT_EQ(intoFolder.Plan(Path("a/x.docx")).path, Path("linked/out/x.docx"));
  const run::SaveTarget alias = intoFolder.Plan(Path("b/alias.docx"));
  EXPECT_EQ(alias.path, Path("linked/out/alias.docx"));
  EXPECT_FALSE(alias.renamed);
  EXPECT_EQ(intoFolder.Plan(Path("real/out/x.docx")).path, Path("linked/out/x (2).docx"));
}

TEST_F(OutputPlanTest, SubFoldersStayUnderTheOutputFolderAndOtherTypesIgnoreThem) {
  const run::Json folder = Options(2, Path("out"));
  run::TOutputPlan plan(&folder);
  // The second argument is a folder below the output folder; it keeps the two x.docx apart without
  // a number.
  EXPECT_EQ(plan.Plan(Path("in/a/x.docx"), "a").path, Path("out/a/x.docx"));
  EXPECT_EQ(plan.Plan(Path("in/b/x.docx"), "b").path, Path("out/b/x.docx"));
  // Planning alone makes the folder, before anything is written to it.
  EXPECT_TRUE(QFileInfo(Path("out/a")).isDir());

  const run::Json suffix = Options(1, {}, "_改");
  run::TOutputPlan bySuffix(&suffix);
  // Both .doc endings are stripped before the suffix and one is put back, so x.doc.doc and x.doc
  // meet at x_改.doc. The number follows the suffix.
  EXPECT_EQ(bySuffix.Plan(Path("x.doc.doc"), "a").path, Path("x_改.doc"));
  EXPECT_EQ(bySuffix.Plan(Path("x.doc")).path, Path("x_改 (2).doc"));

  run::TOutputPlan inPlace(nullptr);
  EXPECT_EQ(inPlace.Plan(Path("x.docx")).path, Path("x.docx"));
}

TEST_F(OutputPlanTest, AFolderThatCannotBeMadeIsReportedWithItsPath) {
  // A plain file stands where a parent folder is needed, so making file/out fails whatever the
  // permissions are.
  QFile blocker(Path("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const run::Json options = Options(2, Path("file/out"));
  run::TOutputPlan plan(&options);
  const run::SaveTarget target = plan.Plan(Path("x.docx"));
  EXPECT_TRUE(target.folderMissing);
  // The path is the folder without the file name, so a message can say which folder could not be
  // made.
  EXPECT_EQ(target.path, Path("file/out"));
}

}  // namespace

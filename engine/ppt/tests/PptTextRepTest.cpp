// The per-file engine: statuses, log lines, save targets and the rules' formats.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "ppt/PPTTextRep.h"
#include "ppt/tests/PptTestUtil.h"
#include "rules/InspModel.h"

using namespace ppttest;

namespace {

// One call of the log sink, with format and arguments kept apart so that wording and values can be
// checked separately.
struct Logged {
  QString format;
  QVariantList args;
};

// An empty parent caption lets FindItem take an item at any depth. The results are dereferenced at
// once, so both captions must exist in a new PPT rule.
std::shared_ptr<rules::TInspModel> Rule(const QString& find, const QString& replacement) {
  auto rule = rules::NewRule(rules::TRuleKind::PPT);
  rules::FindItem(*rule, QString(), QStringLiteral("原文本"))->SetValue(find);
  rules::FindItem(*rule, QString(), QStringLiteral("新文本"))->SetValue(replacement);
  return rule;
}

// Each test gets its own folder, deck, rules and log. Within one test the log keeps growing over
// several runs, because nothing clears it.
class PptTextRep : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    source = dir.filePath("deck.pptx");
    // Shape 0 holds "aaa bb" and shape 1 "公司"; the counts expected below follow from three "a",
    // two "b" and one "公司".
    Deck deck = TextBoxDeck({"aaa bb", "公司"});
    ASSERT_TRUE(WriteDeck(source, deck));
  }
  // The row carries just the file name. The outcome comes back through the returned result and
  // through `log`; a null saveOptions means saving in place.
  run::Json Process(const QString& path, const run::Json* saveOptions = nullptr) {
    run::Json row = {{"文件名", path.toStdString()}};
    run::Json result;
    rep.ProcessFile(0, &row, result, saveOptions, rules,
                    [this](const QString& f, const QVariantList& a) {
                      log.push_back({f, a});
                    });
    return result;
  }
  std::string Status(const run::Json& result) {
    return result.contains("状态") ? result["状态"].get<std::string>() : std::string("<none>");
  }
  QTemporaryDir dir;
  QString source;
  TPPTTextRep rep;
  rules::TRuleList rules;
  std::vector<Logged> log;
};

// Counts add up over the rules: three "a" and two "b" give 5, in a single log line for the file.
TEST_F(PptTextRep, RulesAddUpAndTheFileIsSavedInPlace) {
  rules = {Rule("a", "x"), Rule("b", "y")};
  const run::Json result = Process(source);
  EXPECT_EQ(Status(result), "替换5次");
  EXPECT_FALSE(result.contains("quit"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].format, QStringLiteral("[成功] 替换%d次: %s"));
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the comma
  // inside the braces.
  EXPECT_EQ(log[0].args, (QVariantList{5, source}));
  TPPTApp app;
  std::unique_ptr<TPPTPresent> p(app.OpenPresentation(source, true));
  ASSERT_TRUE(p);
  EXPECT_EQ(ShapeText(*p, 0, 0), QStringLiteral("xxx yy"));
}

// None of the three rules may change the text: one finds nothing, one would match but is switched
// off, one has no find text. The target must be written all the same.
TEST_F(PptTextRep, NothingMatchedIsStillSavedWithCountZero) {
  rules = {Rule("zzz", "x")};
  auto disabled = Rule("a", "x");
  rules::FindItem(*disabled, QString(), QStringLiteral("启用"))->SetValue("false");
  rules.push_back(disabled);
  rules.push_back(Rule("", "x"));  // empty find text: skipped
  // The "out" folder does not exist yet, so the run has to create it before it can save there.
  const QString target = dir.filePath("out/deck.pptx");
  const run::Json options = {
      {"outtype", 2}, {"outsuffix", ""}, {"outdir", dir.filePath("out").toStdString()}};
  EXPECT_EQ(Status(Process(source, &options)), "替换0次");
  EXPECT_TRUE(QFileInfo::exists(target));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].args, (QVariantList{0, source}));
  EXPECT_EQ(pkgtest::ReadZip(target, true), pkgtest::ReadZip(source, true));
}

// With outtype 1 the suffix goes between base name and extension: "b.PPTX" gives "b_改.PPTX",
// capitals kept. The original must stay byte for byte the same.
TEST_F(PptTextRep, SuffixTargetAndCapitalExtension) {
  const QString upper = dir.filePath("b.PPTX");
  ASSERT_TRUE(QFile::rename(source, upper));
  rules = {Rule(QStringLiteral("公司"), QStringLiteral("集团"))};
  const std::string before = Slurp(upper);
  const run::Json options = {{"outtype", 1}, {"outsuffix", "_改"}, {"outdir", ""}};
  EXPECT_EQ(Status(Process(upper, &options)), "替换1次");
  EXPECT_EQ(Slurp(upper), before);
  TPPTApp app;
  std::unique_ptr<TPPTPresent> p(app.OpenPresentation(dir.filePath("b_改.PPTX"), true));
  ASSERT_TRUE(p) << app.ErrMsg.toStdString();
  EXPECT_EQ(ShapeText(*p, 0, 1), QStringLiteral("集团"));
}

// Situations that end without a replacement: status, "quit", log line, source untouched.
struct FailureCase {
  const char* name;
  // Prepares the files, may fill `options`, and returns the path to process. Options left empty
  // reach ProcessFile as null.
  std::function<QString(const QString& dir, const QString& source, run::Json& options)> setUp;
  std::string status;  // "" = no status
  bool quit;
  QString log;  // "" = no log line
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class PptTextRepFailure : public PptTextRep, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PptTextRepFailure, ReportsAndLeavesTheSourceAlone) {
  const FailureCase& c = GetParam();
  rules = {Rule("a", "x")};
  run::Json options = run::Json::object();
  const QString path = c.setUp(dir.path(), source, options);
  // Read after setUp, which may have created this very file. For a missing file both reads give an
  // empty string.
  const std::string before = Slurp(path);
  const run::Json result = Process(path, options.empty() ? nullptr : &options);
  EXPECT_EQ(result.contains("状态") ? result["状态"].get<std::string>() : "", c.status);
  EXPECT_EQ(result.contains("quit"), c.quit);
  if (c.quit) {
    EXPECT_EQ(result["quit"], 1);
  }
  if (c.log.isEmpty()) {
    EXPECT_TRUE(log.empty());
  } else {
    // A fatal check, because log[0] below must not be read from an empty vector.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].format, c.log);
    EXPECT_EQ(log[0].args, QVariantList{path});
  }
  EXPECT_EQ(Slurp(path), before);
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// The last argument names each test after its case. GoogleTest accepts letters, digits and
// underscores there, so new case names must keep to these and be unique.
INSTANTIATE_TEST_SUITE_P(
    Statuses, PptTextRepFailure,
    ::testing::Values(
        FailureCase{"wrong_extension",
                    [](const QString& d, const QString& s, run::Json&) {
                      // The content is a valid deck, so the extension alone leads to the refusal,
                      // which leaves neither status nor log line.
                      QFile::copy(s, d + "/deck.odp");
                      return d + "/deck.odp";
                    },
                    "", false, ""},
        FailureCase{"missing_file",
                    [](const QString& d, const QString&, run::Json&) { return d + "/none.pptx"; },
                    "未找到", false, QStringLiteral("[失败] 文件未找到: %s")},
        FailureCase{"not_a_zip",
                    [](const QString& d, const QString&, run::Json&) {
                      return WriteFile(d + "/bad.pptx", "this is not a presentation");
                    },
                    "打开失败", false, QStringLiteral("[失败] 打开失败: %s")},
        FailureCase{"empty_file",
                    [](const QString& d, const QString&, run::Json&) {
                      return WriteFile(d + "/empty.ppt", "");
                    },
                    "打开失败", false, QStringLiteral("[失败] 打开失败: %s")},
        FailureCase{"output_folder_not_creatable",
                    [](const QString& d, const QString& s, run::Json& o) {
                      // "blocker" is a plain file, so no folder can be created below it. This is
                      // the one case that expects "quit".
                      WriteFile(d + "/blocker", "x");
                      o = {{"outtype", 2},
                           {"outsuffix", ""},
                           {"outdir", (d + "/blocker/sub").toStdString()}};
                      return s;
                    },
                    "保存目录不存在", true, QStringLiteral("[失败] 保存目录不存在: %s")},
        FailureCase{
            "target_cannot_be_replaced",
            [](const QString& d, const QString& s, run::Json& o) {
              // A folder with content stands where the target file should go: the output folder
              // itself is usable, but the finished file cannot take its place.
              QDir(d).mkpath("out/deck.pptx/inside");
              o = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", (d + "/out").toStdString()}};
              return s;
            },
            "保存失败", false, QStringLiteral("[失败] 保存失败: %s")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PptTextRep, NoRowGivesAnEmptyResult) {
  // The stale status must be gone afterwards, so a result object can be reused between calls.
  run::Json result = {{"状态", "old"}};
  rep.ProcessFile(0, nullptr, result, nullptr, rules, {});
  EXPECT_TRUE(result.empty());
  // Without a log sink nothing is written, and the run still happens.
  rules = {Rule("a", "x")};
  run::Json row = {{"文件名", source.toStdString()}};
  rep.ProcessFile(0, &row, result, nullptr, rules, {});
  EXPECT_EQ(result["状态"], "替换3次");
}

// On the replacement side an unpressed button means off, not unchanged. The run starts with four
// styles on, and pressing just the shadow must clear them.
TEST_F(PptTextRep, ShadowOnlyStyleSwitchesTheOtherStylesOff) {
  Deck deck;
  deck.slides.push_back(
      TextBox(2, Para(TextRun("word", " b=\"1\" i=\"1\" u=\"sng\" strike=\"sngStrike\""))));
  ASSERT_TRUE(WriteDeck(source, deck));
  auto rule = Rule("word", "term");
  rules::FindItem(*rule, QString(), QStringLiteral("新文本带格式"))->SetValue("true");
  rules::FindItem(*rule, QStringLiteral("新文本带格式"), QStringLiteral("风格"))
      ->SetValue("fsShadow");
  // The found text must be bold and struck through, as it is.
  rules::FindItem(*rule, QString(), QStringLiteral("原文本带格式"))->SetValue("true");
  rules::FindItem(*rule, QString(), QStringLiteral("启用风格"))->SetValue("true");
  rules::FindItem(*rule, QStringLiteral("启用风格"), QStringLiteral("风格"))
      ->SetValue("bold,italic,underline,fsStrikeOut");
  rules = {rule};
  EXPECT_EQ(Status(Process(source)), "替换1次");
  TPPTApp app;
  std::unique_ptr<TPPTPresent> p(app.OpenPresentation(source, true));
  ASSERT_TRUE(p);
  auto range = p->GetSlides(0)->GetShapes(0)->GetTextFrame()->GetTextRange();
  EXPECT_EQ(range->Text(), QStringLiteral("term"));
  const TPPTFont font = range->Font();
  // These font properties read -1 for on and 0 for off.
  EXPECT_EQ(font.Shadow(), -1);
  EXPECT_EQ(font.Bold(), 0);
  EXPECT_EQ(font.Italic(), 0);
  EXPECT_EQ(font.Underline(), 0);
  EXPECT_EQ(font.StrikeThrough(), 0);
}

}  // namespace

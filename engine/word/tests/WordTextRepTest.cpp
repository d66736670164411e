// The per-file engine: statuses, log lines, save targets and rule reading, on real packages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "WordFixture.h"
#include "rules/InspModel.h"
#include "word/WordFind.h"
#include "word/WordTextRep.h"

using namespace wordtest;

namespace {

// Writes small packages into a temporary folder, runs them through the engine with rules built
// from WordRule and edited item by item, and compares the status, the log lines and what is left
// on disk. Most cases go through the fixture's Run, which hands ProcessFile a row holding just the
// path; the step budget case uses run::ReadRules and run::ProcessFile to see the typed outcome as
// well. Counts in the expected statuses follow from the texts, so changing a shared document
// changes several of them. Rules start out enabled, and a test switches items before running.
void Check(rules::TInspModel& rule, const QString& parent, const QString& caption, bool on) {
  rules::TInspItem* item = rules::FindItem(rule, parent, caption);
  // ASSERT_TRUE returns from this helper only: a missing caption marks the test failed, but the
  // calling test runs on with the rule unchanged.
  ASSERT_TRUE(item) << caption.toStdString();
  item->SetChecked(on);
}

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What one ProcessFile call gave: the result object and the log lines, already formatted, in the
// order they were reported.
struct Outcome {
  run::Json result;
  QStringList lines;
};

class TextRepTest : public ::testing::Test {
 protected:
  // Makes the parent folders first, for names such as "sub/x.docx.docx". Loops call it again with
  // the same name, so that each case starts from the original text and not from the last case's
  // output. EXPECT is used because ASSERT needs a function returning void.
  QString Doc(const QString& name, const TDocSpec& spec) {
    QString path = dir_.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(MakeDocx(path, spec));
    return path;
  }
  // Without options the file is saved in place. The engine reports a format and its arguments
  // separately, and the callback joins them, so tests compare the finished text.
  Outcome Run(const QString& path, const rules::TRuleList& rules,
              const run::Json* options = nullptr) {
    Outcome o;
    run::Json row = {{"文件名", path.toStdString()}};
    engine_.ProcessFile(0, &row, o.result, options, rules,
                        [&](const QString& fmt, const QVariantList& args) {
                          o.lines << run::FormatLog(fmt, args);
                        });
    return o;
  }
  // A result without a status gives an empty string, so a comparison fails with a readable
  // message.
  static std::string Status(const Outcome& o) { return o.result.value("状态", std::string()); }

  QTemporaryDir dir_;
  // GoogleTest builds a new fixture for each test, so step limits set on this engine in one test
  // do not reach the next.
  TWordTextRep engine_;
};

// Holds 公司 three times and Acme twice over two paragraphs; the expected counts 3 and 5 come from
// here.
TDocSpec ThreeTimes() {
  TDocSpec s;
  s.body = P("公司 公司") + P("Acme 公司 Acme");
  return s;
}

TEST_F(TextRepTest, NoRowOrOtherExtensionGivesEmptyResult) {
  // Starts out filled, so the check below shows that the engine clears the result even when there
  // is no row.
  run::Json result = {{"x", 1}};
  QStringList lines;
  engine_.ProcessFile(0, nullptr, result, nullptr, {}, {});
  EXPECT_TRUE(result.is_object() && result.empty());
  // The content is a valid package each time, so the name alone must turn the file away.
  for (const char* name : {"a.odt", "a.txt", "noext"}) {
    QString path = Doc(name, ThreeTimes());
    Outcome o = Run(path, {WordRule("公司", "集团")});
    EXPECT_TRUE(o.result.empty()) << name;
    EXPECT_TRUE(o.lines.isEmpty()) << name;
  }
}

TEST_F(TextRepTest, MissingAndUnreadableFiles) {
  QString missing = dir_.filePath("gone.docx");
  Outcome o = Run(missing, {WordRule("a", "b")});
  EXPECT_EQ(Status(o), "未找到");
  EXPECT_EQ(o.lines, QStringList{"[失败] 文件未找到: " + missing});

  // This file exists but is no package, so it gets past the check for a missing file and fails on
  // opening.
  QString junk = dir_.filePath("junk.docx");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a zip at all");
  f.close();
  o = Run(junk, {WordRule("a", "b")});
  EXPECT_EQ(Status(o), "打开失败");
  EXPECT_EQ(o.lines, QStringList{"[失败] 打开失败: " + junk});
}

TEST_F(TextRepTest, CountsAddUpOverRulesAndSavesInPlace) {
  QString path = Doc("b.DOCX", ThreeTimes());
  // 公司 gives 3 and Acme 2, which makes 5; the rule with an empty find text must add nothing. The
  // upper-case extension of the file must be accepted too.
  Outcome o = Run(path, {WordRule("公司", "集团"), WordRule("Acme", "Globex"), WordRule("", "x")});
  EXPECT_EQ(Status(o), "替换5次");
  EXPECT_EQ(o.lines, QStringList{"[成功] 替换5次: " + path});
  EXPECT_EQ(PartText(Parts(path)["word/document.xml"]), "集团 集团|Globex 集团 Globex");
}

TEST_F(TextRepTest, NothingFoundInPlaceIsNotSaved) {
  QString path = Doc("same.docx", ThreeTimes());
  QFile::setPermissions(path, QFile::ReadOwner);  // a save would fail
  Outcome o = Run(path, {WordRule("不存在", "x")});
  EXPECT_EQ(Status(o), "替换0次");
  EXPECT_EQ(o.lines, QStringList{"[成功] 替换0次: " + path});
}

TEST_F(TextRepTest, DisabledRuleIsSkipped) {
  QString path = Doc("d.docx", ThreeTimes());
  auto rule = WordRule("公司", "集团");
  Check(*rule, "", "启用", false);
  EXPECT_EQ(Status(Run(path, {rule})), "替换0次");
}

TEST_F(TextRepTest, ReadOnlySourceFailsToSaveAndStaysAsItWas) {
  QString path = Doc("ro.docx", ThreeTimes());
  // Read before the permissions change, to compare with the bytes after the failed save.
  QByteArray before = [&] {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
  Outcome o = Run(path, {WordRule("公司", "集团")});
  EXPECT_EQ(Status(o), "保存失败");
  EXPECT_EQ(o.lines, QStringList{"[失败] 保存失败: " + path});
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // QDir::Hidden makes hidden leftovers count too; the source must be the one file in the folder.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "temp file left";
}

TEST_F(TextRepTest, SuffixTarget) {
  QString path = Doc("sub/x.docx.docx", ThreeTimes());
  // Type 1 writes beside the source under a changed name. Both .docx endings go before the suffix
  // and one extension are added: x.docx.docx becomes x_改.docx.
  run::Json options = {{"outtype", 1}, {"outsuffix", "_改"}, {"outdir", ""}};
  Outcome o = Run(path, {WordRule("不存在", "x")}, &options);
  // Saved to another target even though nothing was replaced.
  EXPECT_EQ(Status(o), "替换0次");
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath("sub/x_改.docx")));
}

TEST_F(TextRepTest, FolderTargetIsCreatedAndReplacesExistingFile) {
  QString path = Doc("c.docx", ThreeTimes());
  QString out = dir_.filePath("new/deeper");
  // Type 2 keeps the file name and writes into outdir.
  run::Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", out.toStdString()}};
  ASSERT_TRUE(QDir().mkpath(out));
  {
    // The block closes the old file before the run. Its content is no package, so reading parts
    // from the target afterwards shows that it was replaced.
    QFile old(out + "/c.docx");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  Outcome o = Run(path, {WordRule("公司", "集团")}, &options);
  EXPECT_EQ(Status(o), "替换3次");
  EXPECT_EQ(PartText(Parts(out + "/c.docx")["word/document.xml"]), "集团 集团|Acme 集团 Acme");
  // The source itself is untouched.
  EXPECT_EQ(PartText(Parts(path)["word/document.xml"]), "公司 公司|Acme 公司 Acme");
}

TEST_F(TextRepTest, FolderThatCannotBeMadeStopsTheRun) {
  QString path = Doc("e.docx", ThreeTimes());
  QString blocked = path + "/cannot";  // a file stands where a folder should be
  run::Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", blocked.toStdString()}};
  Outcome o = Run(path, {WordRule("公司", "集团")}, &options);
  EXPECT_EQ(Status(o), "保存目录不存在");
  // The default 0 makes the check fail if the key is absent.
  EXPECT_EQ(o.result.value("quit", 0), 1);
  EXPECT_EQ(o.lines, QStringList{"[失败] 保存目录不存在: " + path});
}

TEST_F(TextRepTest, TargetThatCannotBeReplaced) {
  QString path = Doc("f.docx", ThreeTimes());
  QString out = dir_.filePath("out");
  ASSERT_TRUE(QDir().mkpath(out + "/f.docx"));  // a folder in the target's place
  run::Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", out.toStdString()}};
  Outcome o = Run(path, {WordRule("公司", "集团")}, &options);
  EXPECT_EQ(Status(o), "保存失败");
  // The log names the source, not the target that could not be written.
  EXPECT_EQ(o.lines, QStringList{"[失败] 保存失败: " + path});
  EXPECT_TRUE(QFileInfo(out + "/f.docx").isDir());
}

// One rule's searches over the whole document share one step budget: a wildcard pattern that
// backtracks a little in every paragraph fails the file once the paragraphs of all its stories
// together use the budget up, though each story alone stays within it. The file stays as it was,
// also where an earlier rule had replaced something.
TEST_F(TextRepTest, WildcardStepBudgetBoundsTheWholeRule) {
  const QString backtracking = QString(12, u'a') + "cb";  // "(a@)@b" tries about 2^12 ways
  // A budget far larger than needed, used as a meter: what is missing from it after the search is
  // the cost of one paragraph. Measuring keeps the test valid when the matcher's step count
  // changes.
  word::TStepBudget probe(word::TStepLimits{1'000'000'000, 0});
  word::TFoundMatch m;
  ASSERT_EQ(word::TFindPattern("(a@)@b", true, true).Search(backtracking, 0, probe, m),
            word::TMatcher::TResult::NotFound);
  const std::int64_t perParagraph = 1'000'000'000 - probe.Left();
  // Guards the premise that the pattern really backtracks on this text.
  ASSERT_GT(perParagraph, 1000);

  TDocSpec s;
  s.body = P("Acme");
  s.headers = {""};
  for (int i = 0; i < 20; ++i) {
    s.body += P(backtracking.toStdString());
    s.headers[0] += P(backtracking.toStdString());
  }
  // The body costs 20 paragraphs and fits into 30; body and header together cost 40 and do not.
  engine_.SetFindStepLimits({perParagraph * 30, 0});
  auto wild = [](bool headers) {
    auto rule = WordRule("(a@)@b", "x", headers);
    Check(*rule, "", "含通配符", true);
    return rule;
  };
  struct Case {
    bool headers;
    run::TStatus status;
  };
  for (Case c : {Case{false, run::TStatus::Done}, Case{true, run::TStatus::Failed}}) {
    const QString path = Doc("budget.docx", s);
    const QByteArray before = ReadAll(path);
    // Acme comes first and is replaced once in memory, so the failing case also shows that an
    // earlier rule's work is not written. The job keeps a pointer to this list, which must outlive
    // the call.
    const run::TRules rules =
        run::ReadRules(rules::TRuleKind::Word, {WordRule("Acme", "Globex"), wild(c.headers)});
    run::TFileJob job;
    job.path = path;
    job.rules = &rules;
    const run::TOutcome out = run::ProcessFile(engine_, job);
    EXPECT_EQ(out.status, c.status) << c.headers;
    if (c.status == run::TStatus::Done) {
      EXPECT_EQ(out.count, 1);
      continue;
    }
    EXPECT_EQ(out.result.value("状态", std::string()), "失败");
    // The log line stays general; the cause is found in reason.
    EXPECT_EQ(out.LogLine(), "[失败] 未知错误: " + path);
    EXPECT_NE(out.reason.indexOf(QStringLiteral("过于复杂")), -1) << out.reason.toStdString();
    EXPECT_EQ(ReadAll(path), before);
  }
}

TEST_F(TextRepTest, ScopesSelectStories) {
  TDocSpec s;
  s.body = P("公司") + "<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + P("框公司") +
           "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
  s.headers = {P("眉公司") + "<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>" +
               P("眉框公司") + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"};
  s.footers = {P("脚公司")};
  struct Scope {
    bool body, boxes, headers;
    const char* status;
  };
  // Each of the five places holds 公司 once. The text box switch only adds boxes inside stories
  // chosen by the other two: boxes alone find 0, while boxes with headers find header, header box
  // and footer, 3.
  for (Scope sc : {Scope{true, true, false, "替换2次"}, Scope{true, false, false, "替换1次"},
                   Scope{false, true, false, "替换0次"}, Scope{false, true, true, "替换3次"},
                   Scope{false, false, true, "替换2次"}, Scope{true, true, true, "替换5次"}}) {
    QString path = Doc("scope.docx", s);
    auto rule = WordRule("公司", "集团");
    Check(*rule, "查找范围", "正文", sc.body);
    Check(*rule, "查找范围", "文本框", sc.boxes);
    Check(*rule, "查找范围", "页眉页脚", sc.headers);
    EXPECT_EQ(Status(Run(path, {rule})), sc.status) << sc.body << sc.boxes << sc.headers;
  }
}

TEST_F(TextRepTest, FormatsFromRuleItems) {
  TDocSpec s;
  // The same word bold and plain; the rule asks for bold, so just the first may change.
  s.body = P({{"<w:b/>", "公司"}, {"", "公司"}});
  QString path = Doc("fmt.docx", s);
  auto rule = WordRule("公司", "集团");
  Check(*rule, "", "原文本带格式", true);
  Check(*rule, "原文本带格式", "启用风格", true);
  rules::FindItem(*rule, "启用风格", "风格")->SetValue("bold");
  Check(*rule, "", "新文本带格式", true);
  // 五号 is 10.5 points, and w:sz counts half points, hence 21.
  rules::FindItem(*rule, "新文本带格式", "大小")->SetValue("五号");
  // Red sits in the low byte of this number, so 255 is written as FF0000.
  rules::FindItem(*rule, "新文本带格式", "文本色")->SetValue("255");
  EXPECT_EQ(Status(Run(path, {rule})), "替换1次");
  std::string xml = Parts(path)["word/document.xml"];
  EXPECT_EQ(PartText(xml), "集团公司");
  EXPECT_NE(xml.find("<w:sz w:val=\"21\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:color w:val=\"FF0000\"/>"), std::string::npos) << xml;
  // The four style members are always set on the replacement: none pressed means not bold.
  EXPECT_NE(xml.find("<w:b w:val=\"0\"/>"), std::string::npos) << xml;
}

TEST_F(TextRepTest, PictureRules) {
  QString path = Doc("pic.docx", ThreeTimes());
  QString png = dir_.filePath("p.png");
  ASSERT_TRUE(WriteTinyPng(png));
  auto missing = WordRule("Acme", "");
  rules::FindItem(*missing, "", "替换方式")->SetValue(rules::kKindPicture);
  // This picture does not exist, so its rule must leave both Acme alone without adding a log line
  // or failing the file.
  rules::FindItem(*missing, "新图片", "路径")->SetValue(dir_.filePath("none.png"));
  auto picture = WordRule("公司", "");
  rules::FindItem(*picture, "", "替换方式")->SetValue(rules::kKindPicture);
  // The blanks around the path must be trimmed before the file is looked up.
  rules::FindItem(*picture, "新图片", "路径")->SetValue("  " + png + " ");
  Outcome o = Run(path, {missing, picture});
  EXPECT_EQ(Status(o), "替换3次");
  EXPECT_EQ(o.lines.size(), 1);
  auto parts = Parts(path);
  // Pictures add no text: "公司 公司" leaves one space, and "Acme 公司 Acme" keeps the two around the
  // picture.
  EXPECT_EQ(PartText(parts["word/document.xml"]), " |Acme  Acme");
  ASSERT_TRUE(parts.count("word/media/image1.png"));
  EXPECT_EQ(parts.size(), 5u) << "one media part for one picture";
  EXPECT_NE(parts["[Content_Types].xml"].find("Extension=\"png\""), std::string::npos);
  EXPECT_NE(parts["word/_rels/document.xml.rels"].find("media/image1.png"), std::string::npos);
  std::string xml = parts["word/document.xml"];
  std::size_t n = 0;
  for (std::size_t at = 0; (at = xml.find("<wp:inline", at)) != std::string::npos; ++at) ++n;
  EXPECT_EQ(n, 3u);
  // 914400 EMU per inch at 96 dpi make 9525 per pixel, so the picture is one pixel each way.
  EXPECT_NE(xml.find("<wp:extent cx=\"9525\" cy=\"9525\"/>"), std::string::npos);
}

}  // namespace

// The Excel per-file run: every status, log line and save decision, on real workbooks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "XlsxFixture.h"
#include "excel/ExcelTextRep.h"

namespace {

using run::Json;

// Sheets Sheet1, Sheet2, Sheet3 and "数据 表", each with "公司" in A1.
xltest::BookSpec FourSheets() {
  xltest::BookSpec b;
  b.strings =
      std::vector<std::string>{"<t>公司1</t>", "<t>公司2</t>", "<t>公司3</t>", "<t>公司4</t>"};
  const char* names[] = {"Sheet1", "Sheet2", "Sheet3", "数据 表"};
  for (int i = 0; i < 4; ++i)
    b.sheets.push_back(
        {names[i], "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>" + std::to_string(i) + "</v></c></row>"});
  return b;
}

struct RuleSpec {
  const char* what = "公司";
  const char* replacement = "集团";
  bool enabled = true;
  const char* sheets = nullptr;  // nullptr: all sheets; else the "特定工作表" text
  bool wholeCell = false;
  bool matchCase = false;
};

std::shared_ptr<rules::TInspModel> MakeRule(const RuleSpec& s) {
  auto rule = rules::NewRule(rules::TRuleKind::Excel);
  auto set = [&](const char* parent, const char* caption, const QString& value) {
    rules::TInspItem* item =
        rules::FindItem(*rule, QString::fromUtf8(parent), QString::fromUtf8(caption));
    EXPECT_TRUE(item) << caption;
    if (item) item->SetValueAndIndex(value);
  };
  set("", "启用", s.enabled ? "true" : "false");
  set("", "原文本", QString::fromUtf8(s.what));
  set("", "新文本", QString::fromUtf8(s.replacement));
  set("原文本", "全字匹配", s.wholeCell ? "true" : "false");
  set("原文本", "区分大小写", s.matchCase ? "true" : "false");
  if (s.sheets) {
    set("查找范围", "工作表", QString::fromUtf8(rules::kSomeSheets));
    set("查找范围", "特定工作表", QString::fromUtf8(s.sheets));
  }
  return rule;
}

struct Outcome {
  Json result;
  QStringList fmts;
  QStringList lines;
};

Outcome RunFile(TExcelTextRep& rep, const QString& path, const std::vector<RuleSpec>& specs,
                const Json* saveOptions) {
  rules::TRuleList list;
  for (const auto& s : specs) list.push_back(MakeRule(s));
  Outcome o;
  Json row = {{"文件名", path.toStdString()}};
  rep.ProcessFile(0, &row, o.result, saveOptions, list,
                  [&](const QString& fmt, const QVariantList& args) {
                    o.fmts << fmt;
                    o.lines << run::FormatLog(fmt, args);
                  });
  return o;
}

// Which of the four sheets read "集团…" in A1 after the run, as "1010".
std::string ChangedSheets(const QString& path) {
  std::string s = xltest::PartOf(path, "xl/sharedStrings.xml");
  std::string out;
  for (int i = 1; i <= 4; ++i)
    out += s.find("集团" + std::to_string(i)) != std::string::npos ? '1' : '0';
  return out;
}

class ExcelTextRep : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("b.xlsx");
    ASSERT_TRUE(xltest::WriteBook(path, FourSheets()));
  }
  QByteArray Bytes(const QString& p) {
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  QTemporaryDir dir;
  QString path;
  TExcelTextRep rep;
};

TEST_F(ExcelTextRep, NoRowAndForeignExtensionsGiveAnEmptyResult) {
  Json result = {{"old", 1}};
  bool logged = false;
  rep.ProcessFile(0, nullptr, result, nullptr, {}, [&](auto&&...) { logged = true; });
  EXPECT_EQ(result, Json::object());
  for (const char* name : {"x.ods", "x.txt", "xlsx", "x.xls.bak"}) {
    const QString p = dir.filePath(name);
    QFile(p).open(QIODevice::WriteOnly);
    auto o = RunFile(rep, p, {RuleSpec{}}, nullptr);
    EXPECT_EQ(o.result, Json::object()) << name;
    EXPECT_TRUE(o.lines.isEmpty()) << name;
  }
  EXPECT_FALSE(logged);
}

TEST_F(ExcelTextRep, MissingAndUnreadableFiles) {
  auto o = RunFile(rep, dir.filePath("none.xlsx"), {RuleSpec{}}, nullptr);
  EXPECT_EQ(o.result, (Json{{"状态", "未找到"}}));
  EXPECT_EQ(o.lines, QStringList{"[失败] 文件未找到: " + dir.filePath("none.xlsx")});

  const QString junk = dir.filePath("junk.XLSX");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("PK\x03\x04 truncated");
  f.close();
  o = RunFile(rep, junk, {RuleSpec{}}, nullptr);
  EXPECT_EQ(o.result, (Json{{"状态", "打开失败"}}));
  EXPECT_EQ(o.fmts, QStringList{"[失败] 打开失败: %s"});
  EXPECT_EQ(o.lines, QStringList{"[失败] 打开失败: " + junk});
  EXPECT_EQ(Bytes(junk), QByteArray("PK\x03\x04 truncated"));
}

TEST_F(ExcelTextRep, ReplacedInPlaceIsSaved) {
  auto o = RunFile(rep, path, {RuleSpec{}}, nullptr);
  EXPECT_EQ(o.result, (Json{{"状态", "替换成功"}}));
  EXPECT_EQ(o.lines, QStringList{"[成功] 替换成功: " + path});
  EXPECT_EQ(ChangedSheets(path), "1111");
}

TEST_F(ExcelTextRep, NothingReplacedIsNotSaved) {
  const QByteArray before = Bytes(path);
  const Json options = {
      {"outtype", 2}, {"outsuffix", ""}, {"outdir", dir.filePath("out").toStdString()}};
  for (const auto& rules :
       std::vector<std::vector<RuleSpec>>{{},
                                          {RuleSpec{.what = "nowhere"}},
                                          {RuleSpec{.enabled = false}},
                                          {RuleSpec{.what = ""}},
                                          {RuleSpec{.sheets = "Sheet9/ Sheet1"}},
                                          {RuleSpec{.wholeCell = true}}}) {
    auto o = RunFile(rep, path, rules, &options);
    EXPECT_EQ(o.result, (Json{{"状态", "未替换"}}));
    EXPECT_EQ(o.lines, QStringList{"[成功] 未替换: " + path});
  }
  EXPECT_EQ(Bytes(path), before);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/b.xlsx")));
}

struct SheetCase {
  const char* sheets;
  const char* changed;
};

class SheetChoice : public ExcelTextRep, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SheetChoice, PiecesNameTheSheets) {
  auto o = RunFile(rep, path, {RuleSpec{.sheets = GetParam().sheets}}, nullptr);
  const bool any = std::string(GetParam().changed) != "0000";
  EXPECT_EQ(o.result, (Json{{"状态", any ? "替换成功" : "未替换"}}));
  EXPECT_EQ(ChangedSheets(path), GetParam().changed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SheetChoice,
    ::testing::Values(SheetCase{"Sheet1/Sheet3", "1010"}, SheetCase{"Sheet1/ Sheet3", "1000"},
                      SheetCase{"Sheet1//Sheet3", "1010"}, SheetCase{"  sheet2  ", "0100"},
                      SheetCase{"数据 表", "0001"}, SheetCase{"数据表", "0000"},
                      SheetCase{"Sheet2/Sheet2", "0100"}, SheetCase{"", "0000"}),
    [](const auto& info) { return "pieces" + std::to_string(info.index); });

TEST_F(ExcelTextRep, RulesApplyInOrderAndAllChosenSheetsAreSearched) {
  auto o = RunFile(rep, path,
                   {RuleSpec{.what = "公司1", .replacement = "集团1", .sheets = "Sheet1"},
                    RuleSpec{.what = "公司", .replacement = "集团", .sheets = "Sheet2/Sheet3"},
                    RuleSpec{.what = "集团3", .replacement = "X", .sheets = "Sheet3"}},
                   nullptr);
  EXPECT_EQ(o.result, (Json{{"状态", "替换成功"}}));
  EXPECT_EQ(ChangedSheets(path), "1100");
  EXPECT_NE(xltest::PartOf(path, "xl/sharedStrings.xml").find(">X<"), std::string::npos);
}

TEST_F(ExcelTextRep, OutputTypeOneWritesBesideWithTheSuffix) {
  const QString doubled = dir.filePath("b.xlsx.xlsx");
  ASSERT_TRUE(QFile::copy(path, doubled));
  const Json options = {{"outtype", 1}, {"outsuffix", "_改"}, {"outdir", ""}};
  const QByteArray before = Bytes(path);
  auto o = RunFile(rep, path, {RuleSpec{}}, &options);
  EXPECT_EQ(o.result, (Json{{"状态", "替换成功"}}));
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(ChangedSheets(dir.filePath("b_改.xlsx")), "1111");
  QFile::remove(dir.filePath("b_改.xlsx"));
  o = RunFile(rep, doubled, {RuleSpec{}}, &options);
  EXPECT_EQ(o.result, (Json{{"状态", "替换成功"}}));
  EXPECT_EQ(ChangedSheets(dir.filePath("b_改.xlsx")), "1111");
}

TEST_F(ExcelTextRep, OutputTypeTwoCreatesTheFolderAndReplacesATarget) {
  const QString out = dir.filePath("a/b/c");
  const Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", out.toStdString()}};
  auto o = RunFile(rep, path, {RuleSpec{}}, &options);
  EXPECT_EQ(o.result, (Json{{"状态", "替换成功"}}));
  EXPECT_EQ(ChangedSheets(out + "/b.xlsx"), "1111");
  EXPECT_EQ(ChangedSheets(path), "0000");
  o = RunFile(rep, path, {RuleSpec{.sheets = "Sheet1"}},
              &options);  // the earlier result is replaced
  EXPECT_EQ(ChangedSheets(out + "/b.xlsx"), "1000");
}

TEST_F(ExcelTextRep, OutputFolderThatCannotBeMadeEndsThePass) {
  const QString blocker = dir.filePath("file");
  QFile(blocker).open(QIODevice::WriteOnly);
  const Json options = {
      {"outtype", 2}, {"outsuffix", ""}, {"outdir", (blocker + "/sub").toStdString()}};
  const QByteArray before = Bytes(path);
  auto o = RunFile(rep, path, {RuleSpec{}}, &options);
  EXPECT_EQ(o.result, (Json{{"状态", "保存目录不存在"}, {"quit", 1}}));
  EXPECT_EQ(o.lines, QStringList{"[失败] 保存目录不存在: " + path});
  EXPECT_EQ(Bytes(path), before);
}

TEST_F(ExcelTextRep, SaveFailureLeavesEverythingAsItWas) {
  const QString out = dir.filePath("out");
  ASSERT_TRUE(QDir().mkpath(out + "/b.xlsx"));  // a folder where the target should go
  const Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", out.toStdString()}};
  const QByteArray before = Bytes(path);
  auto o = RunFile(rep, path, {RuleSpec{}}, &options);
  EXPECT_EQ(o.result, (Json{{"状态", "保存失败"}}));
  EXPECT_EQ(o.lines, QStringList{"[失败] 保存失败: " + path});
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"b.xlsx"});
}

TEST_F(ExcelTextRep, WithoutALogSinkNothingIsWritten) {
  rules::TRuleList list{MakeRule(RuleSpec{})};
  Json row = {{"文件名", path.toStdString()}}, result;
  rep.ProcessFile(0, &row, result, nullptr, list, run::LogSink());
  EXPECT_EQ(result, (Json{{"状态", "替换成功"}}));
}

}  // namespace

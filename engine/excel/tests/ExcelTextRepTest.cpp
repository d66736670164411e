// The Excel per-file run: every status, log line and save decision, on real workbooks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "XlsxFixture.h"
#include "excel/ExcelTextRep.h"
#include "run/MatchLog.h"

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

// A shared string several cells use: a rule that searches every cell using it rewrites the string
// where it stands (the sheets stay as they were); otherwise the changed cells get a string of
// their own. Either way each cell shows what a search of that cell alone would make of it.
struct SharedCase {
  const char* name;
  std::vector<std::string> strings;
  std::vector<std::string> sheets;  // rows of Sheet1, Sheet2, ...
  std::vector<RuleSpec> rules;
  const char* expected;              // cells as openpyxl reads them; null: empty
  const char* untouched;             // sheet numbers whose part is written unchanged, e.g. "12"
  int strings_after;                 // <si> items in the saved table
  std::vector<std::string> matches;  // a preview's places ("sheet1.xml!A1"), in order
};

std::ostream& operator<<(std::ostream& os, const SharedCase& c) {
  return os << c.name;
}

std::string S(const char* ref, int index) {
  return std::string("<c r=\"") + ref + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
}

class SharedStrings : public ExcelTextRep, public ::testing::WithParamInterface<SharedCase> {};

TEST_P(SharedStrings, EveryCellShowsItsOwnReplacement) {
  const SharedCase& c = GetParam();
  xltest::BookSpec book;
  book.strings = c.strings;
  for (std::size_t i = 0; i < c.sheets.size(); ++i)
    book.sheets.push_back({"Sheet" + std::to_string(i + 1), c.sheets[i]});
  ASSERT_TRUE(xltest::WriteBook(path, book));
  const QString out = dir.filePath("out");
  const Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", out.toStdString()}};
  std::vector<run::TMatch> matches;
  {
    run::TMatchCapture capture(&matches);
    auto o = RunFile(rep, path, c.rules, &options);
    ASSERT_EQ(o.result, (Json{{"状态", "替换成功"}})) << o.lines.join(u'\n').toStdString();
  }
  const QString saved = out + "/b.xlsx";

  QString error;
  const Json read = xltest::ReadWithOpenpyxl({saved}, &error);
  ASSERT_FALSE(read.is_null()) << error.toStdString();
  const Json& cells = read[saved.toStdString()]["cells"];
  const Json expected = Json::parse(c.expected);
  for (auto& [sheet, want] : expected.items())
    for (auto& [ref, value] : want.items()) {
      if (value.is_null())
        EXPECT_FALSE(cells[sheet].contains(ref)) << sheet << "!" << ref;
      else
        EXPECT_EQ(cells[sheet][ref]["v"], value) << sheet << "!" << ref;
    }
  for (std::size_t i = 1; i <= c.sheets.size(); ++i) {
    const std::string part = "xl/worksheets/sheet" + std::to_string(i) + ".xml";
    const bool same = xltest::PartOf(saved, part) == xltest::PartOf(path, part);
    EXPECT_EQ(same, std::string(c.untouched).find(char('0' + i)) != std::string::npos) << part;
  }
  const std::string sst = xltest::PartOf(saved, "xl/sharedStrings.xml");
  int items = 0;
  for (std::size_t at = sst.find("<si"); at != std::string::npos; at = sst.find("<si", at + 1))
    ++items;
  EXPECT_EQ(items, c.strings_after) << sst;
  std::vector<std::string> places;
  for (const run::TMatch& m : matches)
    places.push_back(QFileInfo(m.part).fileName().toStdString() + "!" + m.place.toStdString());
  EXPECT_EQ(places, c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedStrings,
    ::testing::Values(
        SharedCase{"cells_of_one_sheet",
                   {"<t>公司名称</t>"},
                   {"<row r=\"1\">" + S("A1", 0) + S("B1", 0) + "</row>"},
                   {RuleSpec{}},
                   R"({"Sheet1": {"A1": "集团名称", "B1": "集团名称"}})",
                   "1",
                   1,
                   {"sheet1.xml!A1", "sheet1.xml!B1"}},
        SharedCase{"cells_of_every_sheet",
                   {"<t>公司名称</t>", "<t>其他</t>"},
                   {"<row r=\"1\">" + S("A1", 0) + S("B1", 1) + "</row>",
                    "<row r=\"1\">" + S("A1", 1) + S("B1", 0) + "</row>"},
                   {RuleSpec{}},
                   R"({"Sheet1": {"A1": "集团名称", "B1": "其他"},
                       "Sheet2": {"A1": "其他", "B1": "集团名称"}})",
                   "12",
                   2,
                   {"sheet1.xml!A1", "sheet2.xml!B1"}},
        // The new text holds the find text: each cell is replaced once, not once per user.
        SharedCase{"replacement_holding_the_find_text",
                   {"<t>公司</t>"},
                   {"<row r=\"1\">" + S("A1", 0) + S("B1", 0) + "</row>",
                    "<row r=\"1\">" + S("A1", 0) + "</row>"},
                   {RuleSpec{.replacement = "公司集团"}},
                   R"({"Sheet1": {"A1": "公司集团", "B1": "公司集团"},
                       "Sheet2": {"A1": "公司集团"}})",
                   "12",
                   1,
                   {"sheet1.xml!A1", "sheet1.xml!B1", "sheet2.xml!A1"}},
        SharedCase{
            "a_sheet_the_rule_leaves_out",
            {"<t>公司名称</t>"},
            {"<row r=\"1\">" + S("A1", 0) + "</row>",
             "<row r=\"1\">" + S("A1", 0) + S("B1", 0) + "</row>"},
            {RuleSpec{.sheets = "Sheet2"}},
            R"({"Sheet1": {"A1": "公司名称"}, "Sheet2": {"A1": "集团名称", "B1": "集团名称"}})",
            "1",
            2,
            {"sheet2.xml!A1", "sheet2.xml!B1"}},
        // Searched twice, the sheet finds again what its first search put in.
        SharedCase{"a_sheet_named_twice",
                   {"<t>公司</t>"},
                   {"<row r=\"1\">" + S("A1", 0) + S("B1", 0) + "</row>"},
                   {RuleSpec{.replacement = "公司集团", .sheets = "Sheet1/Sheet1"}},
                   R"({"Sheet1": {"A1": "公司集团集团", "B1": "公司集团集团"}})",
                   "",
                   2,
                   {"sheet1.xml!A1", "sheet1.xml!B1", "sheet1.xml!A1", "sheet1.xml!B1"}},
        // A formula cell caching the string is not searched as text: its copy stays.
        SharedCase{"a_formula_caching_the_string",
                   {"<t>公司名称</t>"},
                   {"<row r=\"1\">" + S("A1", 0) + S("B1", 0) +
                    "<c r=\"C1\" t=\"s\"><f>A1</f><v>0</v></c></row>"},
                   {RuleSpec{}},
                   R"({"Sheet1": {"A1": "集团名称", "B1": "集团名称", "C1": "=A1"}})",
                   "",
                   2,
                   {"sheet1.xml!A1", "sheet1.xml!B1"}},
        SharedCase{"emptied_cells",
                   {"<t>公司</t>", "<t>其他</t>"},
                   {"<row r=\"1\">" + S("A1", 0) + S("B1", 1) + "</row>",
                    "<row r=\"1\">" + S("A1", 0) + "</row>"},
                   {RuleSpec{.replacement = ""}},
                   R"({"Sheet1": {"A1": null, "B1": "其他"}, "Sheet2": {"A1": null}})",
                   "",
                   2,
                   {"sheet1.xml!A1", "sheet2.xml!A1"}},
        // The second rule finds what the first one wrote in place.
        SharedCase{
            "rules_one_after_another",
            {"<t>公司名称</t>"},
            {"<row r=\"1\">" + S("A1", 0) + "</row>", "<row r=\"1\">" + S("A1", 0) + "</row>"},
            {RuleSpec{}, RuleSpec{.what = "集团名", .replacement = "总部名"}},
            R"({"Sheet1": {"A1": "总部名称"}, "Sheet2": {"A1": "总部名称"}})",
            "12",
            1,
            {"sheet1.xml!A1", "sheet2.xml!A1", "sheet1.xml!A1", "sheet2.xml!A1"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A rule list applied in one run gives what its rules give one at a time, each on the file the
// one before saved: a later rule sees every cell as the earlier ones left it (a string that became
// a number, a number that became a string, a cell given a string of its own, an emptied cell),
// whatever the run keeps about the cells between rules.
struct ListCase {
  const char* name;
  std::vector<RuleSpec> rules;
  bool dangling = false;  // H1 names a string past the end of the table
};

std::ostream& operator<<(std::ostream& os, const ListCase& c) {
  return os << c.name;
}

class RuleLists : public ExcelTextRep, public ::testing::WithParamInterface<ListCase> {};

xltest::BookSpec EveryKindOfCell(bool dangling) {
  xltest::BookSpec b;
  b.strings = std::vector<std::string>{"<t>公司名称</t>", "<t>公司</t>",
                                       "<r><rPr><b/></rPr><t>公</t></r><r><t>司ab</t></r>",
                                       "<t>ABC公司</t>", "<t>名称</t>"};
  const std::string inlineCell = "<c r=\"D1\" t=\"inlineStr\"><is><t>公司 12</t></is></c>";
  const std::string formula = "<c r=\"E1\" t=\"str\"><f>\"公司\"&amp;\"x\"</f><v>公司x</v></c>";
  b.sheets.push_back({"Sheet1", "<row r=\"1\">" + S("A1", 0) + S("B1", 1) +
                                    "<c r=\"C1\"><v>12</v></c>" + inlineCell + formula +
                                    S("F1", 2) + "<c r=\"G1\" t=\"b\"><v>1</v></c>" +
                                    (dangling ? S("H1", 6) : "") + "</row><row r=\"2\">" +
                                    S("A2", 3) + S("B2", 4) + "<c r=\"C2\"><v>345</v></c></row>"});
  b.sheets.push_back({"Sheet2", "<row r=\"1\">" + S("A1", 0) + S("B1", 3) +
                                    "<c r=\"C1\"><v>12</v></c>" + S("D1", 4) + S("E1", 0) +
                                    "</row>"});
  return b;
}

std::vector<std::string> Places(const std::vector<run::TMatch>& matches) {
  std::vector<std::string> places;
  for (const run::TMatch& m : matches)
    places.push_back(
        (QFileInfo(m.part).fileName() + u'!' + m.place + u' ' + m.old + u'>' + m.replacement)
            .toStdString());
  return places;
}

TEST_P(RuleLists, GiveWhatTheirRulesGiveOneAtATime) {
  // Two rules that search every sheet first, changing a text and back: the rules of the case are
  // then a sheet's third and later searches, which go through what the run kept about its cells.
  std::vector<RuleSpec> rules = {RuleSpec{.what = "名称", .replacement = "名目"},
                                 RuleSpec{.what = "名目", .replacement = "名称"}};
  rules.insert(rules.end(), GetParam().rules.begin(), GetParam().rules.end());
  const QString together = dir.filePath("together.xlsx"), alone = dir.filePath("alone.xlsx");
  ASSERT_TRUE(xltest::WriteBook(together, EveryKindOfCell(GetParam().dangling)));
  ASSERT_TRUE(QFile::copy(together, alone));
  std::vector<run::TMatch> listMatches, aloneMatches;
  {
    run::TMatchCapture capture(&listMatches);
    RunFile(rep, together, rules, nullptr);
  }
  {
    run::TMatchCapture capture(&aloneMatches);
    for (const RuleSpec& rule : rules) RunFile(rep, alone, {rule}, nullptr);
  }
  QString error;
  const Json read = xltest::ReadWithOpenpyxl({together, alone}, &error);
  ASSERT_FALSE(read.is_null()) << error.toStdString();
  ASSERT_TRUE(read[together.toStdString()].contains("cells")) << read.dump();
  EXPECT_EQ(read[together.toStdString()], read[alone.toStdString()]);
  // A cell naming a string past the end of the table shows nothing, also once strings are added.
  const Json& sheet1 = read[together.toStdString()]["cells"]["Sheet1"];
  EXPECT_EQ(sheet1.contains("H1") ? sheet1["H1"]["v"] : Json(""), "");
  EXPECT_EQ(Places(listMatches), Places(aloneMatches));
  EXPECT_FALSE(listMatches.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuleLists,
    ::testing::Values(
        // "公司" alone becomes the number 12; numbers become text, which a later rule finds.
        ListCase{"numbers_and_texts_change_kind",
                 {RuleSpec{.replacement = "12"}, RuleSpec{.what = "12", .replacement = "X"},
                  RuleSpec{.what = "x", .replacement = "公司Y"}, RuleSpec{.what = "Y"}}},
        // The first rule gives Sheet2's cells strings of their own; the second finds them there.
        ListCase{"a_cell_given_a_string_of_its_own",
                 {RuleSpec{.replacement = "集团", .sheets = "Sheet2"},
                  RuleSpec{.what = "集团名", .replacement = "总部"},
                  RuleSpec{.what = "总部称", .replacement = "公司"}, RuleSpec{.what = "名称"}}},
        ListCase{"emptied_cells_and_case",
                 {RuleSpec{.replacement = ""}, RuleSpec{.what = "abc", .replacement = "Q"},
                  RuleSpec{.what = "q", .replacement = "R", .matchCase = true},
                  RuleSpec{.what = "Q", .replacement = "名称", .wholeCell = true},
                  RuleSpec{.what = "名称", .replacement = "abc"}}},
        // Rules none of which finds what another puts in go through each cell in one walk:
        // shared strings of several sheets, a rich string, an inline string, a formula, a
        // number and a boolean, each changed by several of them.
        ListCase{"independent_rules_in_one_walk",
                 {RuleSpec{}, RuleSpec{.what = "ab", .replacement = "Ｚ"},
                  RuleSpec{.what = "12", .replacement = "十二"},
                  RuleSpec{.what = "true", .replacement = "真"},
                  RuleSpec{.what = "x", .replacement = "叉"},
                  RuleSpec{.what = "ABC", .replacement = "丙"},
                  RuleSpec{.what = "称", .replacement = "稱"}}},
        // The same on one sheet: the strings Sheet1 also shows are copied, not rewritten.
        ListCase{"independent_rules_on_one_of_the_sheets",
                 {RuleSpec{.sheets = "Sheet2"},
                  RuleSpec{.what = "名", .replacement = "号", .sheets = "Sheet2"},
                  RuleSpec{.what = "abc", .replacement = "丙", .sheets = "Sheet2"},
                  RuleSpec{.what = "12", .replacement = "十二", .sheets = "Sheet2"},
                  RuleSpec{.what = "公司", .replacement = "总部"}}},
        ListCase{"independent_rules_matching_case_and_whole_cells",
                 {RuleSpec{.what = "abc", .replacement = "小", .matchCase = true},
                  RuleSpec{.what = "名称", .replacement = "称谓", .wholeCell = true},
                  RuleSpec{.what = "司A", .replacement = "司乙", .matchCase = true}, RuleSpec{},
                  RuleSpec{.what = "12", .replacement = "Ⅻ", .wholeCell = true}}},
        // Enough strings are added for the index past the end to name one.
        ListCase{"strings_added_until_an_index_names_one",
                 {RuleSpec{.what = "名称", .replacement = "一", .sheets = "Sheet2"},
                  RuleSpec{.what = "ABC", .replacement = "二", .sheets = "Sheet2"},
                  RuleSpec{.what = "公司", .replacement = "三"}, RuleSpec{.what = "三"}},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

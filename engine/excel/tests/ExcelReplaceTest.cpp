// Excel's Replace through the automation classes on real workbooks: each case writes a package,
// replaces, saves it under a new name and checks what python3-openpyxl reads back and what the
// saved parts hold.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <sstream>

#include "XlsxFixture.h"
#include "excel/ExcelOP.h"

namespace {

using nlohmann::json;
using xltest::BookSpec;

// One Replace call. It is filled by position from brace lists, so the member order is part of how
// the table below reads: {0, "公司", "集团"} searches the first sheet with both flags off and no
// formats, and expects a change. To set expectChanged, a case must first write out both formats,
// as nullptr if unused.
struct Call {
  // Zero-based index given to Sheets(), so 1 is the second worksheet.
  int sheet;
  const char* what;
  const char* replacement;
  bool wholeCell = false;
  bool matchCase = false;
  const char* findFormat = nullptr;  // JSON text
  const char* replaceFormat = nullptr;
  // Compared with what Replace returns, so a call that should find nothing must say false here.
  bool expectChanged = true;
};

// The calls run in order on one open workbook, with a single save after the last, so a later call
// searches the text an earlier one left. The book is a function so that its package is described
// inside the test that needs it.
struct ReplaceCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::function<BookSpec()> book;
  std::vector<Call> calls;
  // A null in place of a cell's object means the cell must be absent. Cells and properties not
  // listed are not compared.
  const char* expected;  // {"Sheet": {"A1": {"v": ..., "t": ...}}}: listed members must match
  // Runs last, for checks on the raw parts that a spreadsheet reader would hide. Both paths lie in
  // the test's temporary folder and are gone once the test ends.
  std::function<void(const QString& saved, const QString& source)> extra = nullptr;
};

// Lets GoogleTest print a failing case by its name instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const ReplaceCase& c) {
  return os << c.name;
}

// Builds a shared string cell: its value is a zero-based index into the string table, not the
// text. Str("A2", 0, 1) gives <c r="A2" s="1" t="s"><v>0</v></c>. Style 0 is the default cell
// format, so its attribute is left out.
std::string Str(const char* ref, int index, int style = 0) {
  return std::string("<c r=\"") + ref + "\"" +
         (style ? " s=\"" + std::to_string(style) + "\"" : std::string()) + " t=\"s\"><v>" +
         std::to_string(index) + "</v></c>";
}
// Builds a numeric cell, which is what a cell without a t attribute is. The value is passed as
// text so that its exact digits reach the file; a double would be reformatted on the way.
std::string Num(const char* ref, const char* v, int style = 0) {
  return std::string("<c r=\"") + ref + "\"" +
         (style ? " s=\"" + std::to_string(style) + "\"" : std::string()) + "><v>" + v + "</v></c>";
}
// The row number must agree with the cell references passed in; nothing here derives one from the
// other.
std::string Row(int r, const std::string& cells) {
  return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
}
const char* kBoldFont = "<b/><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>";
// Uses font index 1, counted from zero, so it is bold only if kBoldFont is the second font of the
// book. Cells select this format with style 1.
const char* kBoldXf =
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyFont=\"1\"/>";

// Even an empty list sets the optional string table, so Strings({}, ...) describes a book with a
// table that holds no items. A book without a table has to leave BookSpec::strings unset.
BookSpec Strings(std::vector<std::string> sst, std::vector<xltest::SheetSpec> sheets) {
  BookSpec b;
  b.strings = std::move(sst);
  b.sheets = std::move(sheets);
  return b;
}

// A1:A3 share the formula B1*2 (A1 is the master).
BookSpec SharedFormulaBook() {
  // A2 and A3 hold only the group index si="0" and no formula text. Their formulas follow from the
  // master by shifting its relative reference down: B2*2 and B3*2. Searching for "B2" can
  // therefore match A2 only if the engine works out that shifted formula first.
  return Strings(
      {}, {{"Sheet1",
            Row(1, "<c r=\"A1\"><f t=\"shared\" ref=\"A1:A3\" si=\"0\">B1*2</f><v>0</v></c>") +
                Row(2, "<c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>0</v></c>") +
                Row(3, "<c r=\"A3\"><f t=\"shared\" si=\"0\"/><v>0</v></c>")}});
}

// Adds parse_ws_pcdata because pugixml by default drops text made only of blanks, which can be the
// whole content of a run. Nodes are handles into the document, so the caller must keep the
// returned document alive while it uses them.
pugi::xml_document ParsePart(const QString& path, const std::string& part) {
  pugi::xml_document doc;
  doc.load_string(xltest::PartOf(path, part).c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
  return doc;
}

// Runs of shared string `index` as (text, bold, colour rgb) triples.
struct RunInfo {
  std::string text;
  // Set by the presence of a b element in the run's properties; its val attribute is not read.
  bool bold;
  // Eight hex digits with alpha first, such as FFFF0000 for red. Empty when the run names no rgb
  // colour.
  std::string color;
  bool operator==(const RunInfo&) const = default;
};
std::ostream& operator<<(std::ostream& os, const RunInfo& r) {
  return os << "{" << r.text << "," << r.bold << "," << r.color << "}";
}
std::vector<RunInfo> RunsOf(const QString& path, int index) {
  pugi::xml_document doc = ParsePart(path, "xl/sharedStrings.xml");
  pugi::xml_node si = doc.child("sst").child("si");
  // Stops at the end of the table. An index past it leaves a null node, on which pugixml lookups
  // are harmless, and the result is then a single run with empty text.
  for (int i = 0; i < index && si; ++i) si = si.next_sibling("si");
  std::vector<RunInfo> out;
  for (pugi::xml_node r : si.children("r"))
    out.push_back({r.child("t").text().get(), static_cast<bool>(r.child("rPr").child("b")),
                   r.child("rPr").child("color").attribute("rgb").value()});
  // A plain string keeps its t directly under si, without r elements. It is reported as one
  // unformatted run so that callers can compare both kinds alike.
  if (out.empty()) out.push_back({si.child("t").text().get(), false, ""});
  return out;
}
// Counts the si elements themselves instead of trusting the count attributes of the table, so
// leftover or duplicated items show up.
int SstCount(const QString& path) {
  pugi::xml_document doc = ParsePart(path, "xl/sharedStrings.xml");
  int n = 0;
  for ([[maybe_unused]] pugi::xml_node si : doc.child("sst").children("si")) ++n;
  return n;
}

class ReplaceTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTable, ReplacesSavesAndReadsBack) {
  const ReplaceCase& c = GetParam();
  QTemporaryDir dir;
  const QString source = dir.filePath("in.xlsx");
  const QString saved = dir.filePath("out.xlsx");
  ASSERT_TRUE(xltest::WriteBook(source, c.book()));

  TExcelApp app(false, false);
  // Declared after app so that it is destroyed first: deleting a book takes it out of the
  // application's list, while the application frees whatever books are still listed when it goes.
  std::unique_ptr<TExcelBook> book(app.OpenBook(source, false));
  ASSERT_TRUE(book) << app.ErrMsg.toStdString();
  for (const Call& call : c.calls) {
    TExcelSheet* sheet = book->Sheets(call.sheet);
    // Sheets() gives null for an index out of range, so the test stops before using it.
    ASSERT_TRUE(sheet);
    auto cells = sheet->GetCells();
    // These must outlive the Replace call, which gets pointers into them. An empty optional
    // becomes a null pointer, meaning no format was given.
    std::optional<run::Json> find, repl;
    if (call.findFormat) find = run::Json::parse(call.findFormat);
    if (call.replaceFormat) repl = run::Json::parse(call.replaceFormat);
    EXPECT_EQ(cells->Replace(QString::fromUtf8(call.what), QString::fromUtf8(call.replacement),
                             call.wholeCell, call.matchCase, find ? &*find : nullptr,
                             repl ? &*repl : nullptr),
              call.expectChanged)
        << call.what;
    // False from Replace also covers finding nothing, which is no error. The message tells the two
    // apart: it must stay empty even where no change was expected.
    EXPECT_TRUE(cells->ErrMsg.isEmpty()) << cells->ErrMsg.toStdString();
  }
  // Saving under a new name leaves the source file as written, so the extra checks can compare the
  // parts before and after.
  ASSERT_TRUE(book->SaveAs(saved)) << book->ErrMsg.toStdString();

  QString error;
  // The answer is keyed by file path, then "cells", then sheet name and cell reference. A null
  // answer means the reader itself did not work; an "error" member means it could not read this
  // file.
  json read = xltest::ReadWithOpenpyxl({saved}, &error);
  ASSERT_FALSE(read.is_null()) << error.toStdString();
  ASSERT_FALSE(read[saved.toStdString()].contains("error")) << read.dump();
  const json& cells = read[saved.toStdString()]["cells"];
  json expected = json::parse(c.expected);
  for (auto& [sheet, want] : expected.items()) {
    for (auto& [ref, props] : want.items()) {
      // Covers a cell whose text was replaced with nothing: it must be gone from what is read
      // back, not present with an empty string.
      if (props.is_null()) {
        EXPECT_FALSE(cells[sheet].contains(ref)) << sheet << "!" << ref << " should be empty";
        continue;
      }
      // Stops here because indexing a const JSON object with a key it lacks is undefined in
      // nlohmann/json.
      ASSERT_TRUE(cells[sheet].contains(ref)) << sheet << "!" << ref;
      // The comparison respects JSON types, so 32.5 does not equal "32.5" and a number that became
      // text is caught even where "t" is not listed.
      for (auto& [key, value] : props.items())
        EXPECT_EQ(cells[sheet][ref][key], value) << sheet << "!" << ref << " " << key;
    }
  }
  if (c.extra) c.extra(saved, source);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTable,
    ::testing::Values(
        ReplaceCase{
            "shared_string_also_used_in_an_unchosen_sheet",
            [] {
              // Both cells point at item 0 but only Sheet1 is searched, so the item cannot be
              // rewritten where it stands without changing Sheet2 too.
              return Strings({"<t>公司名称</t>"},
                             {{"Sheet1", Row(1, Str("A1", 0))}, {"Sheet2", Row(1, Str("A1", 0))}});
            },
            {{0, "公司", "集团"}},
            R"j({"Sheet1": {"A1": {"v": "集团名称"}}, "Sheet2": {"A1": {"v": "公司名称"}}})j",
            [](const QString& saved, const QString& source) {
              // The old item stays for Sheet2 and the new text is added as a second one.
              EXPECT_EQ(SstCount(saved), 2);
              EXPECT_EQ(xltest::PartOf(saved, "xl/worksheets/sheet2.xml"),
                        xltest::PartOf(source, "xl/worksheets/sheet2.xml"));
            }},
        // A string rewritten where it stands is written as a new item would be: xml:space only
        // where an end is blank, phonetic runs dropped, the phonetic settings kept.
        ReplaceCase{
            "strings_rewritten_in_place",
            [] {
              // B1 shows the blank being lost: "公司 " becomes "集团 " in the first call, then "团 " to
              // "团" leaves "集团", which no longer needs xml:space. F1 goes the other way, gaining a
              // leading blank and with it preserve in place of default. D1 loses its rPh but keeps
              // phoneticPr.
              return Strings(
                  {"<t xml:space=\"preserve\"> 公司</t>", "<t xml:space=\"preserve\">公司 </t>",
                   "<t>公司</t><phoneticPr fontId=\"1\"/>",
                   "<t>公司</t><rPh sb=\"0\" eb=\"2\"><t>コウシ</t></rPh>"
                   "<phoneticPr fontId=\"1\"/>",
                   "<t>公司</t>", "<t xml:space=\"default\">司机</t>"},
                  {{"Sheet1", Row(1, Str("A1", 0) + Str("B1", 1) + Str("C1", 2) + Str("D1", 3) +
                                         Str("E1", 4) + Str("F1", 5))}});
            },
            {{0, "公司", "集团"}, {0, "团 ", "团"}, {0, "司机", " 司机"}},
            R"j({"Sheet1": {"A1": {"v": " 集团"}, "B1": {"v": "集团"}, "C1": {"v": "集团"},
                            "D1": {"v": "集团"}, "E1": {"v": "集团"}, "F1": {"v": " 司机"}}})j",
            [](const QString& saved, const QString&) {
              const std::string sst = xltest::PartOf(saved, "xl/sharedStrings.xml");
              // The searched text runs up to the closing sst tag, so it also proves that nothing
              // was appended after the sixth item.
              EXPECT_NE(sst.find("<si><t xml:space=\"preserve\"> 集团</t></si><si><t>集团</t></si>"
                                 "<si><t>集团</t><phoneticPr fontId=\"1\"/></si>"
                                 "<si><t>集团</t><phoneticPr fontId=\"1\"/></si>"
                                 "<si><t>集团</t></si>"
                                 "<si><t xml:space=\"preserve\"> 司机</t></si></sst>"),
                        std::string::npos)
                  << sst;
              // Rules out extra items ahead of the matched six.
              EXPECT_EQ(SstCount(saved), 6);
            }},
        ReplaceCase{"shared_string_of_two_changed_cells_leaves_no_old_text",
                    [] {
                      // Both users of the item change, so no cell needs the old text any more.
                      return Strings({"<t>公司名称</t>"},
                                     {{"Sheet1", Row(1, Str("A1", 0)) + Row(2, Str("A2", 0))}});
                    },
                    {{0, "公司", "集团"}},
                    R"j({"Sheet1": {"A1": {"v": "集团名称"}, "A2": {"v": "集团名称"}}})j",
                    [](const QString& saved, const QString&) {
                      // Searches the whole part, so an old item left behind without users would
                      // fail the case.
                      EXPECT_EQ(xltest::PartOf(saved, "xl/sharedStrings.xml").find("公司"),
                                std::string::npos);
                    }},
        ReplaceCase{
            "unique_shared_string_rewritten_in_place",
            [] {
              return Strings({"<t>Acme Corporation</t>"}, {{"Sheet1", Row(1, Str("A1", 0))}});
            },
            {{0, "Acme Corporation", "Globex Inc"}},
            R"j({"Sheet1": {"A1": {"v": "Globex Inc", "t": "s"}}})j",
            [](const QString& saved, const QString& source) {
              EXPECT_EQ(SstCount(saved), 1);
              // The cell still points at the same string: the sheet is untouched.
              EXPECT_EQ(xltest::PartOf(saved, "xl/worksheets/sheet1.xml"),
                        xltest::PartOf(source, "xl/worksheets/sheet1.xml"));
            }},
        ReplaceCase{"rich_text_keeps_its_runs",
                    [] {
                      return Strings(
                          {"<r><rPr><b/><sz val=\"11\"/></rPr><t xml:space=\"preserve\">Hello "
                           "</t></r><r><rPr><i/><sz val=\"11\"/></rPr><t>World</t></r>"},
                          {{"Sheet1", Row(1, Str("A1", 0))}});
                    },
                    {{0, "o", "0"}},
                    R"j({"Sheet1": {"A1": {"v": "Hell0 W0rld"}}})j",
                    [](const QString& saved, const QString&) {
                      std::string bold, plain;
                      // Joins the text by boldness instead of comparing single runs, so the case
                      // holds however many runs the engine splits each piece into.
                      for (const RunInfo& r : RunsOf(saved, 0)) (r.bold ? bold : plain) += r.text;
                      EXPECT_EQ(bold, "Hell0 ");
                      EXPECT_EQ(plain, "W0rld");
                    }},
        ReplaceCase{"match_across_runs_takes_the_first_runs_format",
                    [] {
                      // The match covers all of "Acme " and the first 11 characters of the next
                      // run. The replacement goes into the bold first run, and only " ltd" remains
                      // in the plain one.
                      return Strings({"<r><rPr><b/></rPr><t xml:space=\"preserve\">Acme </t></r>"
                                      "<r><t>Corporation ltd</t></r>"},
                                     {{"Sheet1", Row(1, Str("A1", 0))}});
                    },
                    {{0, "Acme Corporation", "Globex Inc"}},
                    R"j({"Sheet1": {"A1": {"v": "Globex Inc ltd"}}})j",
                    [](const QString& saved, const QString&) {
                      auto runs = RunsOf(saved, 0);
                      ASSERT_EQ(runs.size(), 2u);
                      EXPECT_EQ(runs[0], (RunInfo{"Globex Inc", true, ""}));
                      EXPECT_EQ(runs[1], (RunInfo{" ltd", false, ""}));
                    }},
        ReplaceCase{"number_whose_new_text_is_a_number_stays_a_number",
                    [] {
                      return Strings({}, {{"Sheet1", Row(1, Num("A1", "12.5"))}});
                    },
                    {{0, "1", "3"}},
                    R"j({"Sheet1": {"A1": {"v": 32.5, "t": "n"}}})j"},
        ReplaceCase{"number_turning_into_text",
                    [] {
                      return Strings({}, {{"Sheet1", Row(1, Num("A1", "12.5"))}});
                    },
                    {{0, ".", ","}},
                    R"j({"Sheet1": {"A1": {"v": "12,5", "t": "s"}}})j"},
        ReplaceCase{"number_searched_as_the_formula_bar_shows_it",
                    [] {
                      // The search must see 0.1, not the stored digits. The whole-cell flag proves
                      // it: a plain substring search would also find "0.1" in the stored text, but
                      // would leave 70000000000000001 instead of 7.
                      return Strings({}, {{"Sheet1", Row(1, Num("A1", "0.10000000000000001"))}});
                    },
                    {{0, "0.1", "7", true}},
                    R"j({"Sheet1": {"A1": {"v": 7, "t": "n"}}})j"},
        ReplaceCase{"number_into_text_without_a_string_table_goes_inline",
                    [] {
                      // The string table is left unset, so new text has no shared item to go to.
                      BookSpec b;
                      b.sheets = {{"Sheet1", Row(1, Num("A1", "5"))}};
                      return b;
                    },
                    {{0, "5", "five"}},
                    R"j({"Sheet1": {"A1": {"v": "five", "t": "s"}}})j",
                    [](const QString& saved, const QString&) {
                      // The reader reports type "s" for inline text as well, so only the raw sheet
                      // shows how it was stored.
                      EXPECT_NE(xltest::PartOf(saved, "xl/worksheets/sheet1.xml").find("inlineStr"),
                                std::string::npos);
                    }},
        ReplaceCase{
            "formula_changed_requests_recalculation_and_drops_the_chain",
            [] {
              // The cached 3 is the sum of 1 and 2. After the change to MAX the result would be 2,
              // so keeping the cached value would show a wrong number.
              BookSpec b =
                  Strings({}, {{"Sheet1", Row(1, "<c r=\"A1\"><f>SUM(B1:C1)</f><v>3</v></c>" +
                                                     Num("B1", "1") + Num("C1", "2"))}});
              b.calcChain = true;
              return b;
            },
            {{0, "SUM", "MAX"}},
            R"j({"Sheet1": {"A1": {"v": "=MAX(B1:C1)", "t": "f"}, "B1": {"v": 1}}})j",
            [](const QString& saved, const QString&) {
              // The part, its content type and its relationship must go together; an entry left
              // behind would refer to a part that no longer exists.
              EXPECT_FALSE(xltest::HasPart(saved, "xl/calcChain.xml"));
              EXPECT_EQ(xltest::PartOf(saved, "[Content_Types].xml").find("calcChain"),
                        std::string::npos);
              EXPECT_EQ(xltest::PartOf(saved, "xl/_rels/workbook.xml.rels").find("calcChain"),
                        std::string::npos);
              pugi::xml_document wb = ParsePart(saved, "xl/workbook.xml");
              // Asks the spreadsheet program to recalculate everything on opening, since the
              // changed formula is saved without a result.
              EXPECT_STREQ(wb.child("workbook").child("calcPr").attribute("fullCalcOnLoad").value(),
                           "1");
              pugi::xml_document sh = ParsePart(saved, "xl/worksheets/sheet1.xml");
              pugi::xml_node a1 = sh.child("worksheet").child("sheetData").child("row").child("c");
              EXPECT_FALSE(a1.child("v")) << "the cached value is dropped";
            }},
        ReplaceCase{
            "formula_that_loses_its_equals_sign_becomes_a_constant",
            [] {
              // The searched text includes the equals sign. Replacing all of "=1+1" with "2"
              // leaves text that is no formula, and it is then stored as the number 2.
              return Strings({}, {{"Sheet1", Row(1, "<c r=\"A1\"><f>1+1</f><v>2</v></c>")}});
            },
            {{0, "=1+1", "2", true}},
            R"j({"Sheet1": {"A1": {"v": 2, "t": "n"}}})j"},
        ReplaceCase{
            "shared_formula_member_gets_the_formula_excel_shows",
            SharedFormulaBook,
            {{0, "B2", "C2"}},
            R"j({"Sheet1": {"A1": {"v": "=B1*2"}, "A2": {"v": "=C2*2"}, "A3": {"v": "=B3*2"}}})j"},
        ReplaceCase{
            "shared_formula_master_changed_keeps_the_others",
            SharedFormulaBook,
            {{0, "=B1*2", "=B1*3", true}},
            R"j({"Sheet1": {"A1": {"v": "=B1*3"}, "A2": {"v": "=B2*2"}, "A3": {"v": "=B3*2"}}})j"},
        ReplaceCase{"wildcards_question_and_star",
                    [] {
                      // In the first string a?c matches both "abc" and "aXc", giving "X-X". In the
                      // second, the match starts at the first 公司 and the star reaches to B, so the
                      // whole text is replaced; starting at the second 公司 would leave "公司A集团".
                      return Strings({"<t>abc-aXc</t>", "<t>公司A公司B</t>"},
                                     {{"Sheet1", Row(1, Str("A1", 0)) + Row(2, Str("A2", 1))}});
                    },
                    {{0, "a?c", "X"}, {0, "公司*B", "集团"}},
                    R"j({"Sheet1": {"A1": {"v": "X-X"}, "A2": {"v": "集团"}}})j"},
        ReplaceCase{"tilde_makes_wildcards_literal",
                    [] {
                      // The text goes from a*b?c~d to a1b?c~d, a1b2c~d and a1b2c3d. The second
                      // cell guards the escape: an unescaped star or question mark would match
                      // "axb" too.
                      return Strings({"<t>a*b?c~d</t>", "<t>axb</t>"},
                                     {{"Sheet1", Row(1, Str("A1", 0)) + Row(2, Str("A2", 1))}});
                    },
                    {{0, "~*", "1"}, {0, "~?", "2"}, {0, "~~", "3"}},
                    R"j({"Sheet1": {"A1": {"v": "a1b2c3d"}, "A2": {"v": "axb"}}})j"},
        ReplaceCase{"whole_cell_only_where_the_cell_equals_the_text",
                    [] {
                      return Strings({"<t>公司</t>", "<t>本公司</t>"},
                                     {{"Sheet1", Row(1, Str("A1", 0)) + Row(2, Str("A2", 1))}});
                    },
                    {{0, "公司", "集团", true}},
                    R"j({"Sheet1": {"A1": {"v": "集团"}, "A2": {"v": "本公司"}}})j"},
        ReplaceCase{"match_case_on_and_off",
                    [] {
                      // Lower-case "ß" folds to "ss", so six searched characters match seven in
                      // the cell. The length of a match can therefore not be taken from the length
                      // of the search text.
                      return Strings({"<t>Acme acme</t>", "<t>STRASSE</t>"},
                                     {{"Sheet1", Row(1, Str("A1", 0)) + Row(2, Str("A2", 1))}});
                    },
                    {{0, "acme", "x", false, true}, {0, "straße", "Road", false, false}},
                    R"j({"Sheet1": {"A1": {"v": "Acme x"}, "A2": {"v": "Road"}}})j"},
        ReplaceCase{"find_format_matches_the_cell_font",
                    [] {
                      // Both cells use the same string and differ only in style, so the bold one
                      // has to part from the shared item while A1 keeps the old text.
                      BookSpec b =
                          Strings({"<t>公司</t>"},
                                  {{"Sheet1", Row(1, Str("A1", 0)) + Row(2, Str("A2", 0, 1))}});
                      b.fonts.push_back(kBoldFont);
                      b.xfs.push_back(kBoldXf);
                      return b;
                    },
                    {{0, "公司", "集团", false, false, R"j({"font_bold": true})j"}},
                    R"j({"Sheet1": {"A1": {"v": "公司"}, "A2": {"v": "集团", "b": true}}})j"},
        ReplaceCase{"find_format_matches_per_run",
                    [] {
                      // Only the first run is bold, so the first call changes one of the two
                      // occurrences. The second call asks for size 20, which neither run has, and
                      // must report no change.
                      return Strings({"<r><rPr><b/></rPr><t>公司</t></r><r><t>公司</t></r>"},
                                     {{"Sheet1", Row(1, Str("A1", 0))}});
                    },
                    {{0, "公司", "集团", false, false, R"j({"font_bold": true})j"},
                     {0, "公司", "X", false, false, R"j({"font_size": 20})j", nullptr, false}},
                    R"j({"Sheet1": {"A1": {"v": "集团公司"}}})j"},
        ReplaceCase{"replace_format_given_to_the_replaced_characters",
                    [] {
                      // Only part of the text is replaced, so the format goes to a run inside the
                      // string and the cell's own font stays not bold.
                      return Strings({"<t>本公司</t>"}, {{"Sheet1", Row(1, Str("A1", 0))}});
                    },
                    {{0, "公司", "集团", false, false, nullptr,
                      R"j({"font_bold": true, "font_color": 255, "font_size": 14})j"}},
                    R"j({"Sheet1": {"A1": {"v": "本集团", "b": false}}})j",
                    [](const QString& saved, const QString&) {
                      auto runs = RunsOf(saved, 0);
                      ASSERT_EQ(runs.size(), 2u);
                      EXPECT_EQ(runs[0], (RunInfo{"本", false, ""}));
                      // The colour number holds red in its lowest byte: 255 is 0x0000FF and
                      // becomes FFFF0000 in the file.
                      EXPECT_EQ(runs[1], (RunInfo{"集团", true, "FFFF0000"}));
                    }},
        ReplaceCase{
            "replace_format_of_a_whole_cell_goes_to_a_new_cell_format",
            [] {
              // A2 is replaced without the whole-cell flag, yet its format also goes to the cell,
              // because a number has no runs to carry it. The colour 65280 is 0x00FF00, green,
              // written as FF00FF00.
              return Strings({"<t>公司</t>"},
                             {{"Sheet1", Row(1, Str("A1", 0)) + Row(2, Num("A2", "12"))}});
            },
            {{0, "公司", "集团", true, false, nullptr,
              R"j({"font_bold": true, "font_italic": false, "font_underline": 1, "font_color": 65280, "font_strike": false, "font_name": "宋体", "font_size": 10.5})j"},
             {0, "12", "13", false, false, nullptr, R"j({"font_italic": true})j"}},
            R"j({"Sheet1": {"A1": {"v": "集团", "b": true, "u": "single", "color": "FF00FF00", "name": "宋体", "sz": 10.5},
                                   "A2": {"v": 13, "i": true, "b": false}}})j",
            [](const QString& saved, const QString& source) {
              // Existing fonts and cell formats stay as they were; new ones are appended.
              pugi::xml_document before = ParsePart(source, "xl/styles.xml");
              pugi::xml_document after = ParsePart(saved, "xl/styles.xml");
              auto fontsOf = [](pugi::xml_document& d) {
                std::vector<std::string> out;
                for (pugi::xml_node f : d.child("styleSheet").child("fonts").children("font")) {
                  std::ostringstream s;
                  // Raw output adds no indentation, so equal fonts give equal text.
                  f.print(s, "", pugi::format_raw);
                  out.push_back(s.str());
                }
                return out;
              };
              auto a = fontsOf(before), b = fontsOf(after);
              // One new font for each of the two cells. The size is asserted first because the
              // std::equal below reads as many elements from b as a has.
              ASSERT_EQ(b.size(), a.size() + 2);
              EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
              // The default cell format plus one new format for each changed cell.
              EXPECT_EQ(after.child("styleSheet").child("cellXfs").attribute("count").as_int(), 3);
            }},
        ReplaceCase{"nothing_changed_returns_false",
                    [] {
                      // Covers two ways to change nothing: no match at all, and a match whose
                      // replacement equals the text already there.
                      return Strings({"<t>abc</t>"}, {{"Sheet1", Row(1, Str("A1", 0))}});
                    },
                    {{0, "zzz", "y", false, false, nullptr, nullptr, false},
                     {0, "abc", "abc", false, false, nullptr, nullptr, false}},
                    R"j({"Sheet1": {"A1": {"v": "abc"}}})j",
                    [](const QString& saved, const QString& source) {
                      // Compares the whole part as text, so even rewriting the item with the same
                      // content in another form would fail.
                      EXPECT_EQ(xltest::PartOf(saved, "xl/sharedStrings.xml"),
                                xltest::PartOf(source, "xl/sharedStrings.xml"));
                    }},
        ReplaceCase{"inline_string_stays_inline",
                    [] {
                      return Strings(
                          {}, {{"Sheet1",
                                Row(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>公司</t></is></c>")}});
                    },
                    {{0, "公司", "集团"}},
                    R"j({"Sheet1": {"A1": {"v": "集团"}}})j"},
        ReplaceCase{"boolean_and_emptied_cell",
                    [] {
                      // The stored 1 is searched as the word TRUE, and FALSE is turned back into a
                      // boolean instead of becoming text. B1 is emptied by an empty replacement
                      // and must vanish.
                      return Strings(
                          {"<t>公司</t>"},
                          {{"Sheet1", Row(1, "<c r=\"A1\" t=\"b\"><v>1</v></c>" + Str("B1", 0))}});
                    },
                    {{0, "TRUE", "FALSE", true}, {0, "公司", "", true}},
                    R"j({"Sheet1": {"A1": {"v": false, "t": "b"}, "B1": null}})j"},
        ReplaceCase{
            "only_the_chosen_sheet_of_three",
            [] {
              // Each sheet has its own string containing the searched text, so a replacement that
              // worked on the string table without regard to the chosen sheet would change all
              // three.
              BookSpec b = Strings({"<t>x公司</t>", "<t>y公司</t>", "<t>z公司</t>"},
                                   {{"Sheet1", Row(1, Str("A1", 0))},
                                    {"Sheet2", Row(1, Str("A1", 1))},
                                    {"Sheet3", Row(1, Str("A1", 2))}});
              return b;
            },
            {{1, "公司", "集团"}},
            R"j({"Sheet1": {"A1": {"v": "x公司"}}, "Sheet2": {"A1": {"v": "y集团"}}, "Sheet3": {"A1": {"v": "z公司"}}})j"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

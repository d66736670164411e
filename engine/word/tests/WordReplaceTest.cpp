// Find and replace through the document wrapper on real packages: one table of search cases.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "WordFixture.h"
#include "word/WordOP.h"

using namespace wordtest;

namespace {

// The first three choose a view of the document; the last two select a text box before the search.
enum class Where { Body, Headers, Footers, Shape0, HeaderShape1 };

// The rows of the table fill these fields by position, so a field added or moved in the middle
// shifts the values of every row. The members with defaults at the end let a row stop after
// `text`.
struct ReplaceCase {
  std::string name;
  TDocSpec spec;
  Where where;
  // Without wildcards the codes after a caret apply: "^p" is a paragraph mark, "^t" a tab, "^l" a
  // line break, "^#" a digit and "^^" a caret. In the replacement "^&" stands for the found text,
  // so "x^y" with "[^&]" gives "x[^]y".
  std::string find, repl;
  // With wildcards the search is case-sensitive even when `matchCase` is false: "abc" finds one
  // place in "Abc abc". A plain search without `matchCase` also adapts the replacement to the
  // found text, so "Hello HELLO hello" becomes "Bye BYE bye".
  bool wildcards = false, matchCase = false;
  // Sizes are in points although the XML stores half points, so 10.5 corresponds to w:sz 21.
  // Colours are numbers with red in the lowest byte, so 255 corresponds to FF0000.
  std::string findFormat, replFormat;  // JSON text, empty = none
  // Expected return value. Zero also means that no part at all may change.
  int count;
  std::string part;                           // the part whose text is checked
  std::string text;                           // expected PartText of that part
  // Matched as exact substrings, so the order and spacing of attributes in the written XML matter.
  std::vector<std::string> contains = {};     // substrings the part's XML must hold
  std::vector<std::string> notContains = {};  // and must not
  std::vector<std::string> alsoChanged = {};  // parts besides `part` that may change
};

// Keeps failure output to the name of the case; the specification with its XML is not printed.
std::ostream& operator<<(std::ostream& os, const ReplaceCase& c) {
  return os << c.name;
}

TDocSpec Body(std::string body) {
  TDocSpec s;
  s.body = std::move(body);
  return s;
}

const char* kDoc = "word/document.xml";

// One text box stored twice, as the modern drawing and as its fallback, followed by text in the
// outer paragraph. PartText gives the outer paragraph first and the boxes after it, so a search of
// the body alone yields "正文集团|盒中公司|盒中公司". Both copies have to change together, or the box would
// read differently depending on which copy a program shows.
const std::string kAltBox =
    "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
    "<a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>" +
    P("盒中公司") +
    "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>"
    "</mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" +
    P("盒中公司") +
    "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
    "<w:r><w:t>正文公司</w:t></w:r></w:p>";

// BoldChild has no bold of its own and gets it through BoldPara, which tests the walk up the
// chain. Bold is a toggle between style levels: Strong on a run inside a BoldPara paragraph
// cancels out, so a search for bold text finds nothing there. The default size 21 is 10.5 pt.
const std::string kStyles =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" "
    "w:eastAsiaTheme=\"minorEastAsia\" w:hAnsiTheme=\"minorHAnsi\"/><w:sz w:val=\"21\"/>"
    "</w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
    "w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"BoldPara\"><w:basedOn "
    "w:val=\"Normal\"/><w:rPr><w:b/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"BoldChild\"><w:basedOn "
    "w:val=\"BoldPara\"/></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:rPr><w:b/><w:color "
    "w:val=\"FF0000\"/></w:rPr></w:style>";
// The East Asian typeface of the minor font is left empty, so the name has to come from the script
// entry. For the language zh-CN that is Hans, which gives 等线; Latin letters resolve to Calibri.
const std::string kTheme =
    "<a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/>"
    "<a:font script=\"Hans\" typeface=\"等线\"/></a:minorFont>";

// Adds what is needed to resolve a format that the run does not state: styles, theme fonts and the
// East Asian language. Cases with formats written directly on the run use `Body` alone.
TDocSpec Styled(std::string body) {
  TDocSpec s = Body(std::move(body));
  s.styles = kStyles;
  s.theme = kTheme;
  s.eastAsiaLang = "zh-CN";
  return s;
}

// Several rows fix limits of a match. It may cross runs, hyperlinks and content controls but not
// table cells, and the last paragraph mark of the body cannot be matched. Text in a tracked
// deletion or a field code is left alone, while inserted text and field results are replaced.
// Joining with "c^pd" turns "abc" and "def" into "ab-ef". Replacements are not searched again:
// "aaa" with "a" to "ab" gives "ababab" and a count of 3.
const std::vector<ReplaceCase> kCases = {
    {"SplitRuns", Body(P({{"", "Acme Cor"}, {"<w:b/>", "poration"}, {"", " Ltd"}})), Where::Body,
     "Acme Corporation", "Globex Inc", false, false, "", "", 1, kDoc, "Globex Inc Ltd",
     {}, {"<w:b/>"}},
    {"Hyperlink",
     Body("<w:p><w:r><w:t xml:space=\"preserve\">see </w:t></w:r><w:hyperlink r:id=\"rId9\">"
          "<w:r><w:t>公司</w:t></w:r></w:hyperlink></w:p>"),
     Where::Body, "see 公司", "see 集团", false, false, "", "", 1, kDoc, "see 集团"},
    {"ContentControl",
     Body("<w:p><w:sdt><w:sdtPr/><w:sdtContent><w:r><w:t>公</w:t></w:r></w:sdtContent></w:sdt>"
          "<w:r><w:t>司名</w:t></w:r></w:p>"),
     Where::Body, "公司", "集团", false, false, "", "", 1, kDoc, "集团名"},
    {"TableCellsNeverJoined",
     Body("<w:tbl><w:tr><w:tc>" + P("ab") + "</w:tc><w:tc>" + P("cd") + "</w:tc></w:tr></w:tbl>" +
          P("ab")),
     Where::Body, "b^pc", "X", false, false, "", "", 0, kDoc, "ab|cd|ab"},
    {"TableCells", Body("<w:tbl><w:tr><w:tc>" + P("公司") + "</w:tc><w:tc>" + P("x公司") +
                        "</w:tc></w:tr></w:tbl>"),
     Where::Body, "公司", "集团", false, false, "", "", 2, kDoc, "集团|x集团"},
    {"ParagraphMarkJoins", Body(P("abc") + P("def") + P("end")), Where::Body, "c^pd", "-", false,
     false, "", "", 1, kDoc, "ab-ef|end"},
    {"ParagraphMarkSplits", Body(P("a,b") + P("end")), Where::Body, ",", "^p", false, false, "",
     "", 1, kDoc, "a|b|end"},
    {"LastMarkNotMatched", Body(P("abc")), Where::Body, "c^p", "", false, false, "", "", 0, kDoc,
     "abc"},
    {"TabCode", Body("<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>"), Where::Body, "^t",
     "^l", false, false, "", "", 1, kDoc, "a\nb"},
    {"DigitCode", Body(P("a1b22")), Where::Body, "^#", "#", false, false, "", "", 3, kDoc,
     "a#b##"},
    {"CaretAndFound", Body(P("x^y")), Where::Body, "^^", "[^&]", false, false, "", "", 1, kDoc,
     "x[^]y"},
    {"WildcardGroups", Body(P("John Smith")), Where::Body, "(John) (Smith)", "\\2 \\1", true,
     false, "", "", 1, kDoc, "Smith John"},
    {"WildcardWordStart", Body(P("interest inter inter.")), Where::Body, "<inter>", "X", true,
     false, "", "", 2, kDoc, "interest X X."},
    {"WildcardCounts", Body(P("a123b4")), Where::Body, "[0-9]{2,}", "N", true, false, "", "", 1,
     kDoc, "aNb4"},
    {"WildcardStarIsLazy", Body(P("[a][b]")), Where::Body, "\\[*\\]", "T", true, false, "", "", 2,
     kDoc, "TT"},
    {"WildcardIsCaseSensitive", Body(P("Abc abc")), Where::Body, "abc", "x", true, false, "", "",
     1, kDoc, "Abc x"},
    {"CaseAdaptation", Body(P("Hello HELLO hello")), Where::Body, "hello", "bye", false, false,
     "", "", 3, kDoc, "Bye BYE bye"},
    {"CaseUnicode", Body(P("ÉTÉ été")), Where::Body, "été", "hiver", false, false, "", "", 2,
     kDoc, "HIVER hiver"},
    {"MatchCaseOn", Body(P("Hello HELLO hello")), Where::Body, "hello", "bye", false, true, "",
     "", 1, kDoc, "Hello HELLO bye"},
    {"FullWidthDiffers", Body(P("ＡＢ AB")), Where::Body, "AB", "x", false, true, "", "", 1, kDoc,
     "ＡＢ x"},
    {"FindFormatDirect", Body(P({{"<w:b/>", "公司"}, {"", "公司"}})), Where::Body, "公司", "集团",
     false, false, R"({"font_bold":true})", "", 1, kDoc, "集团公司"},
    {"FindFormatCharStyle",
     Styled(P({{"<w:rStyle w:val=\"Strong\"/>", "公司"}, {"", "公司"}})), Where::Body, "公司",
     "集团", false, false, R"({"font_bold":true,"font_color":255})", "", 1, kDoc, "集团公司"},
    {"FindFormatStyleChain",
     Styled(P({{"", "公司"}}, "<w:pPr><w:pStyle w:val=\"BoldChild\"/></w:pPr>") + P("公司")),
     Where::Body, "公司", "集团", false, false, R"({"font_bold":true})", "", 1, kDoc,
     "集团|公司"},
    {"FindFormatToggleCancels",
     Styled(P({{"<w:rStyle w:val=\"Strong\"/>", "公司"}},
              "<w:pPr><w:pStyle w:val=\"BoldPara\"/></w:pPr>")),
     Where::Body, "公司", "集团", false, false, R"({"font_bold":true})", "", 0, kDoc, "公司"},
    {"FindFormatSizeDefault", Styled(P({{"", "公司"}, {"<w:sz w:val=\"28\"/>", "公司"}})),
     Where::Body, "公司", "集团", false, false, R"({"font_size":10.5})", "", 1, kDoc, "集团公司"},
    {"FindFormatThemeLatin", Styled(P({{"", "abc"}, {"<w:rFonts w:ascii=\"Arial\"/>", "abc"}})),
     Where::Body, "abc", "x", false, false, R"({"font_name":"Calibri"})", "", 1, kDoc, "xabc"},
    {"FindFormatThemeEastAsia", Styled(P("公司abc")), Where::Body, "公司", "x", false, false,
     R"({"font_name":"等线"})", "", 1, kDoc, "xabc"},
    {"FindFormatEastAsianFontOnlyForCjk",
     Body(P({{"<w:rFonts w:ascii=\"Arial\" w:eastAsia=\"宋体\"/>", "ab公司"}})), Where::Body, "ab",
     "x", false, false, R"({"font_name":"宋体"})", "", 0, kDoc, "ab公司"},
    {"AutoColourIsBlack", Body(P({{"<w:color w:val=\"auto\"/>", "公司"}})), Where::Body, "公司",
     "x", false, false, R"({"font_color":0})", "", 1, kDoc, "x"},
    {"ReplaceFormat", Body(P({{"<w:i/>", "a公司b"}})), Where::Body, "公司", "集团", false, false,
     "",
     R"({"font_size":10.5,"font_bold":true,"font_italic":false,"font_underline":1,"font_color":255,"font_strike":true,"font_name":"黑体"})",
     1, kDoc, "a集团b",
     {"<w:sz w:val=\"21\"/>", "<w:color w:val=\"FF0000\"/>", "w:eastAsia=\"黑体\"",
      "<w:u w:val=\"single\"/>", "<w:i w:val=\"0\"/>", "<w:strike/>"}},
    {"EmptyReplacement", Body(P({{"", "a公"}, {"", "司b"}})), Where::Body, "公司", "", false,
     false, "", "", 1, kDoc, "ab"},
    {"ReplacementHoldsFindText", Body(P("aaa")), Where::Body, "a", "ab", false, true, "", "", 3,
     kDoc, "ababab"},
    {"EdgeSpacesKept", Body(P("x公司y")), Where::Body, "公司", " 集团 ", false, false, "", "", 1,
     kDoc, "x 集团 y"},
    // Texts with characters of one to four bytes, with and without surrogate pairs, are written
    // back exactly.
    {"EveryUtf8Width", Body(P("é¢公司€") + P("𝒳公司𝒳")), Where::Body, "公司", "ü集", false, false,
     "", "", 2, kDoc, "é¢ü集€|𝒳ü集𝒳"},
    {"ReplacementOutsideBmp", Body(P("a公司b")), Where::Body, "公司", "𝒳集", false, false, "", "", 1,
     kDoc, "a𝒳集b"},
    {"TrackedDeletionAndFieldCode",
     Body("<w:p><w:del><w:r><w:delText>公司</w:delText></w:r></w:del>"
          "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>公司</w:instrText></w:r>"
          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>公司</w:t></w:r>"
          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:ins><w:r><w:t>公司</w:t></w:r></w:ins></w:p>"),
     Where::Body, "公司", "集团", false, false, "", "", 2, kDoc, "集团集团",
     {"<w:delText>公司</w:delText>", "<w:instrText>公司</w:instrText>"}},
    {"HeadersOnly",
     [] {
       // The body and the footer hold the search text too and must stay as they are. Both headers
       // change, hence the count of 2; the second is checked for its text and the first is listed
       // as also changed.
       TDocSpec s = Body(P("公司"));
       s.headers = {P("页眉公司"), P("首页公司")};
       s.footers = {P("页脚公司")};
       return s;
     }(),
     Where::Headers, "公司", "集团", false, false, "", "", 2, "word/header2.xml", "首页集团",
     {}, {}, {"word/header1.xml"}},
    {"FootersOnly",
     [] {
       // The body and the header contain the same word, so a search that leaked out of the footers
       // would show in the count and in the comparison of the parts.
       TDocSpec s = Body(P("公司"));
       s.headers = {P("页眉公司")};
       s.footers = {P("页脚公司")};
       return s;
     }(),
     Where::Footers, "公司", "集团", false, false, "", "", 1, "word/footer1.xml", "页脚集团"},
    {"BodySkipsTextBoxes", Body(kAltBox), Where::Body, "公司", "集团", false, false, "", "", 1,
     kDoc, "正文集团|盒中公司|盒中公司"},
    {"TextBoxBothCopiesCountOnce", Body(kAltBox), Where::Shape0, "公司", "集团", false, false, "",
     "", 1, kDoc, "正文公司|盒中集团|盒中集团"},
    {"HeaderTextBox",
     [] {
       // The expected "页眉||框集团" has an empty entry in the middle: the paragraph that only carries
       // the box, followed by the text inside it.
       TDocSpec s = Body(P("公司"));
       s.headers = {P("页眉") + "<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>" +
                    P("框公司") + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"};
       return s;
     }(),
     Where::HeaderShape1, "公司", "集团", false, false, "", "", 1, "word/header1.xml",
     "页眉||框集团"},
};

class ReplaceTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTable, ReplacesAsWordDoes) {
  const ReplaceCase& c = GetParam();
  QTemporaryDir dir;
  const QString in = dir.filePath("in.docx"), out = dir.filePath("out.docx");
  // The input is kept unchanged until the end, because every part of it is compared with the
  // output.
  ASSERT_TRUE(MakeDocx(in, c.spec));
  TWordApp app;
  std::unique_ptr<TWordDoc> doc = app.Open(in, false);
  ASSERT_TRUE(doc) << app.ErrMsg().toStdString();
  // The view or selection set here decides which text `ReplaceText` searches, so it must come
  // before the call.
  switch (c.where) {
    case Where::Body:
      doc->SetView(0);
      break;
    case Where::Headers:
      doc->SetView(1);
      break;
    case Where::Footers:
      doc->SetView(2);
      break;
    case Where::Shape0: {
      // One shape is expected although the XML holds two copies of it: the drawing and its
      // fallback count as the same box.
      ASSERT_EQ(doc->ShapeCount(), 1);
      doc->GetWordShape(0)->Select();
      break;
    }
    case Where::HeaderShape1: {
      ASSERT_EQ(doc->HeaderShapeCount(), 1);
      // Header shapes are numbered from 1 here, whereas `GetWordShape` above takes 0 for the first
      // shape of the body.
      doc->HeaderShapeItem(1)->Select();
      break;
    }
  }
  // Declared outside the conditions because the call below takes their addresses. An unused one is
  // passed as null, which means no format condition or no format change.
  run::Json ff, rf;
  if (!c.findFormat.empty()) ff = run::Json::parse(c.findFormat);
  if (!c.replFormat.empty()) rf = run::Json::parse(c.replFormat);
  // The replacement format is passed before the find format, the reverse of the field order in
  // `ReplaceCase`. Both have the same type, so swapping them would still compile.
  int n = doc->ReplaceText(QString::fromStdString(c.find), QString::fromStdString(c.repl),
                           c.replFormat.empty() ? nullptr : &rf,
                           c.findFormat.empty() ? nullptr : &ff, c.wildcards, c.matchCase);
  // Finding nothing is not an error: the message has to stay empty for the cases with a count of 0
  // as well.
  EXPECT_TRUE(doc->ErrMsg().isEmpty()) << doc->ErrMsg().toStdString();
  EXPECT_EQ(n, c.count);
  // Saving goes to a second file, and closing without saving leaves the input as it was for the
  // comparison.
  ASSERT_TRUE(doc->SaveAs(out)) << doc->ErrMsg().toStdString();
  doc->Close(false);

  auto before = Parts(in), after = Parts(out);
  // No part may be added or lost; with equal counts, the loop below over the old names is then
  // enough to notice a renamed one.
  ASSERT_EQ(before.size(), after.size());
  EXPECT_EQ(PartText(after[c.part]), c.text) << after[c.part];
  for (const std::string& s : c.contains)
    EXPECT_NE(after[c.part].find(s), std::string::npos) << s << "\n" << after[c.part];
  for (const std::string& s : c.notContains)
    EXPECT_EQ(after[c.part].find(s), std::string::npos) << s << "\n" << after[c.part];
  // Only the part that had an occurrence changes.
  for (auto& [name, bytes] : before) {
    // When nothing was found, even the searched part must come back byte for byte, so a part may
    // not be written out anew merely because it was read.
    bool mayChange =
        c.count > 0 && (name == c.part || std::find(c.alsoChanged.begin(), c.alsoChanged.end(),
                                                    name) != c.alsoChanged.end());
    if (!mayChange) {
      // Compares raw bytes and not text, so a change of formatting or whitespace in the XML also
      // fails.
      EXPECT_EQ(bytes, after[name]) << name;
    }
  }
  // No empty runs are left behind.
  EXPECT_EQ(after[c.part].find("<w:r/>"), std::string::npos);
  EXPECT_EQ(after[c.part].find("<w:r><w:rPr><w:i /></w:rPr></w:r>"), std::string::npos);
}

// The case names are used as test names and therefore have to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(ReplaceText, InvalidWildcardPatternReportsAndCountsNothing) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.docx");
  ASSERT_TRUE(MakeDocx(in, Body(P("abc"))));
  TWordApp app;
  auto doc = app.Open(in, false);
  ASSERT_TRUE(doc);
  // The set opened by "[" is never closed. A malformed pattern gives 0 like an unsuccessful
  // search, so the error message is the only way to tell them apart.
  EXPECT_EQ(doc->ReplaceText("[b", "x", nullptr, nullptr, true, false), 0);
  EXPECT_FALSE(doc->ErrMsg().isEmpty());
}

}  // namespace

// A group under repetition backtracks exponentially on a long run of its letter: the step budget
// ends the search with an error instead of a hang, and nothing of the document changes.
TEST(ReplaceText, HostileWildcardPatternEndsWithAnError) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.docx");
  // The run of 40 letters is followed by "c", so the "b" that the pattern needs never comes
  // directly after it. From the first letter alone there are 2^39 ways to divide the run into
  // groups, and each would have to fail. The digits serve the second search.
  ASSERT_TRUE(MakeDocx(in, Body(P(std::string(40, 'a') + "cb 1122"))));
  TWordApp app;
  auto doc = app.Open(in, false);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->ReplaceText("(a@)@b", "x", nullptr, nullptr, true, false), 0);
  // Looks for a fragment of the message, so the rest of its wording can change.
  EXPECT_NE(doc->ErrMsg().indexOf(QStringLiteral("过于复杂")), -1) << doc->ErrMsg().toStdString();
  // An ordinary pattern on the same text still works afterwards.
  EXPECT_EQ(doc->ReplaceText("([0-9])\\1", "\\1", nullptr, nullptr, true, false), 2);
  EXPECT_TRUE(doc->ErrMsg().isEmpty());
}

namespace {

// Thousands of occurrences in one long run: each was a conversion of the whole run, so a run of
// this size took minutes. Plain text goes into the run in place; a replacement format splits the
// run at every occurrence. The text comes out exactly as replaced either way.
TEST(ReplaceText, ManyOccurrencesInOneLongRun) {
  // Each piece is 2 + 98 characters, so the run holds 400000 characters between its two edge
  // spaces. There is no time limit in the test itself; a return to quadratic work would show as a
  // very long run.
  constexpr int kOccurrences = 4000;
  std::string run, expected;
  for (int i = 0; i < kOccurrences; ++i) {
    run += "公司" + std::string(98, 'x');
    expected += "集团" + std::string(98, 'x');
  }
  // Both ways of writing are covered: without a format the text changes inside the run, with one
  // the run is split around each occurrence.
  for (const bool formatted : {false, true}) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.docx"), out = dir.filePath("out.docx");
    ASSERT_TRUE(MakeDocx(in, Body(P(" " + run + " "))));
    TWordApp app;
    auto doc = app.Open(in, false);
    ASSERT_TRUE(doc);
    // Named and not written inside the call, because `ReplaceText` receives its address.
    const run::Json bold = {{"font_bold", true}};
    EXPECT_EQ(doc->ReplaceText("公司", "集团", formatted ? &bold : nullptr, nullptr, false, false),
              kOccurrences);
    ASSERT_TRUE(doc->SaveAs(out)) << doc->ErrMsg().toStdString();
    const std::string xml = Parts(out)[kDoc];
    // Compares the whole text, so a piece that was lost, doubled or moved at any of the splits is
    // noticed.
    EXPECT_EQ(PartText(xml), " " + expected + " ");
    EXPECT_EQ(xml.find("公司"), std::string::npos);
    // Edge spaces of the run survive (xml:space kept where the text begins or ends with one).
    EXPECT_NE(xml.find("xml:space=\"preserve\""), std::string::npos);
  }
}

}  // namespace

// The places beyond the top-level shapes that a rule's 查找范围 takes in: shapes inside groups
// (at any depth) and the chosen branch of mc:AlternateContent, table cells, and the notes page,
// each with the formatting it inherits.
#include <gtest/gtest.h>

#include "ppt/Presentation.h"
#include "ppt/tests/PptTestUtil.h"

using namespace ppttest;

namespace {

const char* kStyleId = "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}";

std::string Group(int id, const std::string& members) {
  return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(id) +
         "\" name=\"Group\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" + members +
         "</p:grpSp>";
}

std::string Cell(const std::string& text) {
  return "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>" + Para(TextRun(text)) +
         "</a:txBody><a:tcPr/></a:tc>";
}

// A graphic frame holding a table of rows of cells, with the header row switched on.
std::string Table(int id, const std::vector<std::vector<std::string>>& rows) {
  std::string out =
      "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + std::to_string(id) +
      "\" name=\"Table\"/><p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/>"
      "</p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" "
      "y=\"3000000\"/><a:ext cx=\"4000000\" cy=\"740000\"/></p:xfrm><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblPr "
      "firstRow=\"1\" bandRow=\"1\"><a:tableStyleId>" +
      std::string(kStyleId) + "</a:tableStyleId></a:tblPr><a:tblGrid>";
  for (std::size_t c = 0; c < rows.front().size(); ++c) out += "<a:gridCol w=\"2000000\"/>";
  out += "</a:tblGrid>";
  for (const auto& row : rows) {
    out += "<a:tr h=\"370000\">";
    for (const std::string& text : row) out += Cell(text);
    out += "</a:tr>";
  }
  return out + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

// The header row bold and red; the body rows in the theme's major font.
const std::string kTableStyle =
    std::string("<a:tblStyle styleId=\"") + kStyleId +
    "\" styleName=\"Test\"><a:wholeTbl><a:tcTxStyle><a:fontRef idx=\"major\"/>"
    "</a:tcTxStyle></a:wholeTbl><a:firstRow><a:tcTxStyle b=\"on\"><a:srgbClr val=\"FF0000\"/>"
    "</a:tcTxStyle></a:firstRow></a:tblStyle>";

std::string Alternate(const std::string& choice, const std::string& fallback) {
  return "<mc:AlternateContent "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<mc:Choice xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" "
         "Requires=\"p14\">" +
         choice + "</mc:Choice><mc:Fallback>" + fallback + "</mc:Fallback></mc:AlternateContent>";
}

// One slide with "公司" once in each place: a top-level text box, a grouped shape, a shape in a
// nested group, the choice of an alternate content (its fallback a copy), three table cells and
// the notes page.
Deck EveryPlace() {
  Deck deck;
  deck.slides.push_back(TextBox(2, Para(TextRun("公司 top"))) +
                        Group(3, TextBox(4, Para(TextRun("公司 grouped"))) +
                                     Group(5, TextBox(6, Para(TextRun("公司 deep"))))) +
                        Table(7, {{"公司 head", "head"}, {"公司 body", "x 公司"}}) +
                        Alternate(TextBox(8, Para(TextRun("公司 choice"))),
                                  TextBox(8, Para(TextRun("公司 choice")))));
  deck.notes.push_back(Placeholder(2, " type=\"body\" idx=\"1\"", Para(TextRun("公司 notes"))));
  deck.tableStyles = kTableStyle;
  return deck;
}

// The text of every text body of the slide and its notes, in document order.
QStringList ScopeTexts(TPPTPresent& p) {
  QStringList out;
  TPPTSlide* slide = p.GetSlides(0);
  for (int i = 0; i < slide->TextShapeCount(); ++i)
    out << slide->GetTextShape(i)->GetTextFrame()->GetTextRange()->Text();
  return out;
}

struct ScopeCase {
  const char* name;
  ppt::SearchScope scope;
  int count;
  std::vector<const char*> texts;  // after replacing 公司 by 集团公司
};

void PrintTo(const ScopeCase& c, std::ostream* os) {
  *os << c.name;
}

class PptScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(PptScope, ReachesExactlyThePlacesTakenInAndCountsEachOnce) {
  const ScopeCase& c = GetParam();
  QTemporaryDir dir;
  TPPTApp app;
  auto p = OpenDeck(app, dir, EveryPlace());
  ASSERT_TRUE(p) << app.ErrMsg.toStdString();
  ASSERT_EQ(p->GetSlides(0)->ShapeCount(), 4);  // text box, group, table, alternate content
  EXPECT_EQ(p->ReplaceAll("公司", "集团公司", false, false, false, nullptr, nullptr, c.scope),
            c.count);
  const QString out = dir.filePath("out.pptx");
  ASSERT_TRUE(p->SaveAs(out)) << p->ErrMsg.toStdString();
  TPPTApp again;
  std::unique_ptr<TPPTPresent> reopened(again.OpenPresentation(out, true));
  ASSERT_TRUE(reopened);
  QStringList want;
  for (const char* t : c.texts) want << QString::fromUtf8(t);
  EXPECT_EQ(ScopeTexts(*reopened), want);
}

ppt::SearchScope Scope(bool tables, bool groups, bool notes) {
  ppt::SearchScope s;
  s.tables = tables;
  s.groups = groups;
  s.notes = notes;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Places, PptScope,
    ::testing::Values(
        ScopeCase{"TopLevelOnly",
                  Scope(false, false, false),
                  1,
                  {"集团公司 top", "公司 grouped", "公司 deep", "公司 head", "head", "公司 body",
                   "x 公司", "公司 choice", "公司 choice", "公司 notes"}},
        ScopeCase{"Groups",
                  Scope(false, true, false),
                  4,
                  {"集团公司 top", "集团公司 grouped", "集团公司 deep", "公司 head", "head",
                   "公司 body", "x 公司", "集团公司 choice", "集团公司 choice", "公司 notes"}},
        ScopeCase{"Tables",
                  Scope(true, false, false),
                  4,
                  {"集团公司 top", "公司 grouped", "公司 deep", "集团公司 head", "head",
                   "集团公司 body", "x 集团公司", "公司 choice", "公司 choice", "公司 notes"}},
        ScopeCase{"Notes",
                  Scope(false, false, true),
                  2,
                  {"集团公司 top", "公司 grouped", "公司 deep", "公司 head", "head", "公司 body",
                   "x 公司", "公司 choice", "公司 choice", "集团公司 notes"}},
        ScopeCase{"Everything",
                  Scope(true, true, true),
                  8,
                  {"集团公司 top", "集团公司 grouped", "集团公司 deep", "集团公司 head", "head",
                   "集团公司 body", "x 集团公司", "集团公司 choice", "集团公司 choice",
                   "集团公司 notes"}}),
    [](const ::testing::TestParamInfo<ScopeCase>& info) { return info.param.name; });

// Table cells take the table style (header row bold and red, the whole table in the major font,
// whose East Asian face is SimHei) before the master's other style; the notes page takes the
// notes master's style; a grouped shape inherits as a top-level one does.
struct ScopeFormatCase {
  const char* name;
  const char* format;  // find format (JSON)
  int count;
  std::vector<const char*> changed;  // texts that were replaced
};

void PrintTo(const ScopeFormatCase& c, std::ostream* os) {
  *os << c.name;
}

class PptScopeFormat : public ::testing::TestWithParam<ScopeFormatCase> {};

TEST_P(PptScopeFormat, FindFormatFollowsTheInheritanceOfEachPlace) {
  const ScopeFormatCase& c = GetParam();
  QTemporaryDir dir;
  TPPTApp app;
  auto p = OpenDeck(app, dir, EveryPlace());
  ASSERT_TRUE(p) << app.ErrMsg.toStdString();
  const run::Json format = run::Json::parse(c.format);
  EXPECT_EQ(
      p->ReplaceAll("公司", "X", false, false, false, &format, nullptr, Scope(true, true, true)),
      c.count);
  QStringList changed;
  for (const QString& t : ScopeTexts(*p))
    if (t.startsWith(u'X') || t.endsWith(u'X')) changed << t;
  QStringList want;
  for (const char* t : c.changed) want << QString::fromUtf8(t);
  EXPECT_EQ(changed, want);
}

INSTANTIATE_TEST_SUITE_P(
    Inheritance, PptScopeFormat,
    ::testing::Values(
        ScopeFormatCase{"HeaderRowBold", R"({"font_bold": true})", 1, {"X head"}},
        ScopeFormatCase{"HeaderRowRed", R"({"font_color": 255})", 1, {"X head"}},
        ScopeFormatCase{"NotBoldElsewhere",
                        R"({"font_bold": false, "font_size": 18})",
                        6,
                        {"X top", "X grouped", "X deep", "X body", "x X", "X choice", "X choice"}},
        ScopeFormatCase{
            "TableMajorFont", R"({"font_name": "SimHei"})", 3, {"X head", "X body", "x X"}},
        ScopeFormatCase{"NotesMasterSize", R"({"font_size": 12})", 1, {"X notes"}}),
    [](const ::testing::TestParamInfo<ScopeFormatCase>& info) { return info.param.name; });

TEST(PptScope, ReplacementFormatInACellIsWrittenOnTheCell) {
  QTemporaryDir dir;
  TPPTApp app;
  auto p = OpenDeck(app, dir, EveryPlace());
  ASSERT_TRUE(p);
  const run::Json format = {{"font_italic", true}, {"font_color", 0xFF0000}};
  EXPECT_EQ(
      p->ReplaceAll("head", "头", true, false, false, nullptr, &format, Scope(true, false, false)),
      2);
  TPPTSlide* slide = p->GetSlides(0);
  TPPTShape* cell = slide->GetTextShape(3);
  ASSERT_TRUE(cell);
  auto range = cell->GetTextFrame()->GetTextRange();
  EXPECT_EQ(range->Text(), QStringLiteral("公司 头"));
  auto found = range->Find(QStringLiteral("头"), true, false, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Font().Italic(), -1);
  EXPECT_EQ(found->Font().Bold(), -1);  // still the header row's
  EXPECT_EQ(found->Font().Color(), 0xFF0000);
}

// A notes page shared by two slides, and an alternate content whose fallback holds other text than
// the choice: each text body is edited once, and the fallback, which is no copy, is left alone.
TEST(PptScope, SharedNotesAndUnpairedFallback) {
  QTemporaryDir dir;
  const QString path = dir.filePath("deck.pptx");
  Deck deck;
  deck.slides = {
      TextBox(2, Para(TextRun("a"))) +
          Alternate(TextBox(3, Para(TextRun("公司 choice"))),
                    TextBox(3, Para(TextRun("公司 one"))) + TextBox(4, Para(TextRun("公司 two")))),
      TextBox(2, Para(TextRun("b")))};
  deck.notes = {Placeholder(2, " type=\"body\" idx=\"1\"", Para(TextRun("公司 notes")))};
  pkgtest::Entries entries = DeckEntries(deck);
  for (auto& [name, bytes] : entries)
    if (name == "ppt/slides/_rels/slide2.xml.rels")
      bytes.insert(bytes.find("</Relationships>"),
                   "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/notesSlide\" "
                   "Target=\"../notesSlides/notesSlide1.xml\"/>");
  ASSERT_TRUE(pkgtest::WriteZip(path, entries));
  TPPTApp app;
  std::unique_ptr<TPPTPresent> p(app.OpenPresentation(path, false));
  ASSERT_TRUE(p) << app.ErrMsg.toStdString();
  EXPECT_EQ(p->ReplaceAll("公司", "集团公司", false, false, false, nullptr, nullptr,
                          Scope(true, true, true)),
            2);
  EXPECT_EQ(ScopeTexts(*p), (QStringList{"a", "集团公司 choice", "集团公司 notes"}));
  EXPECT_EQ(p->GetSlides(1)->TextShapeCount(), 1);
  const QString out = dir.filePath("out.pptx");
  ASSERT_TRUE(p->SaveAs(out)) << p->ErrMsg.toStdString();
  std::string slide;
  for (auto& [name, bytes] : pkgtest::ReadZip(out))
    if (name == "ppt/slides/slide1.xml") slide = bytes;
  EXPECT_NE(slide.find("<a:t>公司 one</a:t>"), std::string::npos) << slide;
  EXPECT_NE(slide.find("<a:t>公司 two</a:t>"), std::string::npos) << slide;
}

}  // namespace

namespace {

// Real decks that hold each kind of place: a search taking it in replaces more than one without.
struct CorpusPlace {
  const char* file;
  const char* find;
  ppt::SearchScope scope;
  unsigned reach;
};

void PrintTo(const CorpusPlace& c, std::ostream* os) {
  *os << c.file << "|" << c.reach;
}

class PptScopeCorpus : public ::testing::TestWithParam<CorpusPlace> {};

TEST_P(PptScopeCorpus, TheOptionReachesTextThatTopLevelShapesDoNotHold) {
  const CorpusPlace& c = GetParam();
  const QString file = CorpusDir() + "/pptx/" + QString::fromUtf8(c.file);
  if (!QFile::exists(file)) GTEST_SKIP() << "corpus not found";
  int counts[2] = {0, 0};
  for (int withScope = 0; withScope < 2; ++withScope) {
    QTemporaryDir dir;
    const QString source = dir.filePath("in.pptx");
    ASSERT_TRUE(QFile::copy(file, source));
    TPPTApp app;
    std::unique_ptr<TPPTPresent> p(app.OpenPresentation(source, false));
    ASSERT_TRUE(p) << app.ErrMsg.toStdString();
    if (withScope) {
      bool found = false;
      for (int s = 0; s < p->SlideCount(); ++s)
        for (const ppt::TextModel& t : p->Model()->Slide(s).texts)
          found = found || (t.reach & c.reach) != 0;
      EXPECT_TRUE(found);
    }
    counts[withScope] =
        p->ReplaceAll(QString::fromUtf8(c.find), QStringLiteral("#"), false, false, false, nullptr,
                      nullptr, withScope ? c.scope : ppt::SearchScope());
  }
  EXPECT_GT(counts[1], counts[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, PptScopeCorpus,
    ::testing::Values(
        CorpusPlace{"077 grouped shape.pptx", "的", Scope(false, true, false), ppt::kReachGroup},
        CorpusPlace{"with_japanese.pptx", "Col", Scope(true, false, false), ppt::kReachTable},
        CorpusPlace{"shapes.pptx", "e", Scope(true, false, false), ppt::kReachTable},
        CorpusPlace{"typical.pptx", "e", Scope(false, true, false), ppt::kReachGroup},
        CorpusPlace{"stress013.pptx", "e", Scope(false, false, true), ppt::kReachNotes},
        CorpusPlace{"ca.ubc.cs.people_~emhill_presentations_HowWeRefactor.pptx", "e",
                    Scope(false, false, true), ppt::kReachNotes}));

}  // namespace

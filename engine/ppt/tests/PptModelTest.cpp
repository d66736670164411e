// The presentation model: shapes visited, the text view of a frame, Find and text edits.
#include <gtest/gtest.h>

#include "package/MemoryBudget.h"
#include "ppt/Presentation.h"
#include "ppt/tests/PptTestUtil.h"

using namespace ppttest;

namespace {

// A line break inside a paragraph; the text view shows it as "\v".
const std::string kBreak = "<a:br><a:rPr lang=\"en-US\"/></a:br>";
// A slide number field. The "7" is the text stored in the file, and the text view reads it like
// any run.
const std::string kField =
    "<a:fld id=\"{B6F15528-21DE-4FAA-801E-634DDDAF4B2B}\" type=\"slidenum\"><a:rPr "
    "lang=\"en-US\"/><a:t>7</a:t></a:fld>";

// Runs and fields join with nothing between them, a break reads as "\v" and a paragraph mark as
// "\r". The mark stands between paragraphs only: three paragraphs give two of them, and the text
// does not end in one.
TEST(PptModel, TextViewJoinsParagraphsBreaksAndFields) {
  QTemporaryDir dir;
  TPPTApp app;
  Deck deck;
  deck.slides.push_back(TextBox(2, Para(TextRun("Hello ") + TextRun("World")) +
                                       Para(TextRun("a") + kBreak + TextRun("b")) +
                                       Para(TextRun("Slide ") + kField)));
  // `p` is declared after `app` and so destroyed before it. The order matters because the
  // application frees the presentations still open in it, as PresentationLifecycle shows.
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p) << app.ErrMsg.toStdString();
  EXPECT_EQ(ShapeText(*p, 0, 0), QStringLiteral("Hello World\ra\vb\rSlide 7"));
}

TEST(PptModel, OnlyTopLevelShapesWithTextBodiesHaveTextFrames) {
  QTemporaryDir dir;
  TPPTApp app;
  Deck deck;
  // The group and the table both hold an "x" that the default search must pass over, so a wrong
  // reach shows up in the count.
  const std::string group =
      "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"9\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
      "<p:grpSpPr/>" +
      TextBox(10, Para(TextRun("x in group"))) + "</p:grpSp>";
  const std::string table =
      "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"11\" name=\"T\"/><p:cNvGraphicFramePr/>"
      "<p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" "
      "cy=\"1\"/></p:xfrm><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblGrid><a:gridCol "
      "w=\"1\"/></a:tblGrid><a:tr h=\"1\"><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>x in "
      "table</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic>"
      "</p:graphicFrame>";
  deck.slides.push_back(TextBox(2, Para(TextRun("x"))) + group + table);
  deck.slides.push_back("");  // a slide without shapes
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p) << app.ErrMsg.toStdString();
  ASSERT_EQ(p->SlideCount(), 2);
  TPPTSlide* slide = p->GetSlides(0);
  // The text box, the group and the table count as one shape each; the box inside the group adds
  // nothing.
  ASSERT_EQ(slide->ShapeCount(), 3);
  EXPECT_TRUE(slide->GetShapes(0)->HasTextFrame());
  EXPECT_FALSE(slide->GetShapes(1)->HasTextFrame());
  EXPECT_FALSE(slide->GetShapes(2)->HasTextFrame());
  // An index outside the range, negative ones included, gives null, so callers can test the
  // pointer.
  EXPECT_EQ(slide->GetShapes(3), nullptr);
  EXPECT_EQ(p->GetSlides(2), nullptr);
  EXPECT_EQ(p->GetSlides(-1), nullptr);
  EXPECT_EQ(p->GetSlides(1)->ReplaceOnSlide("x", "y", false, false, false, nullptr, nullptr), 0);
  // Three texts contain "x", but without a search scope only the top-level text box is edited.
  EXPECT_EQ(p->ReplaceAll("x", "y", false, false, false, nullptr, nullptr), 1);
  const QString out = dir.filePath("out.pptx");
  ASSERT_TRUE(p->SaveAs(out)) << p->ErrMsg.toStdString();
  // Gives an empty string if the slide part is absent, and both searches below then fail.
  const std::string slideXml = [&] {
    for (auto& [name, bytes] : pkgtest::ReadZip(out))
      if (name == "ppt/slides/slide1.xml") return bytes;
    return std::string();
  }();
  EXPECT_NE(slideXml.find("x in group"), std::string::npos);
  EXPECT_NE(slideXml.find("x in table"), std::string::npos);
}

// One search in a text box holding `text`. Positions are counted in QString characters.
struct FindCase {
  const char* text;
  const char* find;
  bool matchCase;
  bool wholeWords;
  // Characters passed over before the search begins: in "aa", 0 finds the first "a", 1 finds the
  // second and 2 finds nothing.
  int after;
  int start;  // 1-based; 0 = not found
};

void PrintTo(const FindCase& c, std::ostream* os) {
  *os << c.text << "|" << c.find << "|" << c.after;
}

class PptFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(PptFind, FollowsAfterCaseAndWholeWords) {
  const FindCase& c = GetParam();
  QTemporaryDir dir;
  TPPTApp app;
  auto p = OpenDeck(app, dir, TextBoxDeck({c.text}));
  ASSERT_TRUE(p);
  auto range = p->GetSlides(0)->GetShapes(0)->GetTextFrame()->GetTextRange();
  auto found = range->Find(QString::fromUtf8(c.find), c.matchCase, c.wholeWords, c.after);
  // Find gives null when nothing matches. Found positions start at 1, so 0 can stand for null in
  // the table.
  EXPECT_EQ(found ? found->Start() : 0, c.start);
  if (found) {
    EXPECT_EQ(found->Length(), QString::fromUtf8(c.find).size());
  }
}

// In "cat concat cat" the search after 1 meets the end of "concat" at 8, which whole words skip in
// favour of 12. In "cats cat" the first hit is refused because a letter follows it. The last two
// cases fix what bounds a word: Chinese characters next to a match do not prevent it, and neither
// does an underscore, so the "x" of "x_1" matches at 1.
INSTANTIATE_TEST_SUITE_P(Cases, PptFind,
                         ::testing::Values(FindCase{"aa", "a", false, false, 0, 1},
                                           FindCase{"aa", "a", false, false, 1, 2},
                                           FindCase{"aa", "a", false, false, 2, 0},
                                           FindCase{"Apple apple", "apple", true, false, 0, 7},
                                           FindCase{"Apple apple", "apple", false, false, 0, 1},
                                           FindCase{"ÄBC äbc", "äbc", false, false, 0, 1},
                                           FindCase{"cat concat cat", "cat", false, true, 1, 12},
                                           FindCase{"cat concat cat", "cat", false, false, 1, 8},
                                           FindCase{"cats cat", "cat", false, true, 0, 6},
                                           FindCase{"公司和公司", "公司", false, true, 1, 4},
                                           FindCase{"x_1 x", "x", false, true, 0, 1}));

// Run texts of the first paragraph of shape 0 with their bold attribute, to check the XML shape.
std::vector<std::pair<std::string, std::string>> Runs(TPPTPresent& p) {
  // Goes through the a:r elements of every paragraph in the first text body of slide 0, so breaks
  // and fields do not appear. A run without the bold attribute gives "" as its second value.
  std::vector<std::pair<std::string, std::string>> out;
  pugi::xml_node body = p.Model()->Slide(0).texts[0].body->Node();
  for (pugi::xml_node para = body.child("a:p"); para; para = para.next_sibling("a:p"))
    for (pugi::xml_node r = para.child("a:r"); r; r = r.next_sibling("a:r"))
      out.emplace_back(r.child("a:t").child_value(), r.child("a:rPr").attribute("b").value());
  return out;
}

// "lo Wo" covers the whole second run and the first letter of the third. The new text takes the
// format of the "l" it starts with, which is not bold; the emptied run disappears and "rld"
// remains a run of its own.
TEST(PptModel, SetTextAcrossRunsTakesTheFirstCharactersFormatAndLeavesNoEmptyRuns) {
  QTemporaryDir dir;
  TPPTApp app;
  Deck deck;
  deck.slides.push_back(
      TextBox(2, Para(TextRun("Hel", " b=\"1\"") + TextRun("lo W") + TextRun("orld"))));
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p);
  auto range = p->GetSlides(0)->GetShapes(0)->GetTextFrame()->GetTextRange();
  auto found = range->Find("lo Wo", false, false, 0);
  ASSERT_TRUE(found);
  found->SetText("X");
  EXPECT_EQ(ShapeText(*p, 0, 0), QStringLiteral("HelXrld"));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Hel", "1"}, {"X", ""}, {"rld", ""}};
  EXPECT_EQ(Runs(*p), expected);

  // Starting in the bold run: the new text is bold.
  found = range->Find("lX", false, false, 0);
  ASSERT_TRUE(found);
  // "lX" begins with the last letter of the bold "Hel". "He" stays as run 0, the new "L" becomes
  // bold run 1, and the run that held only "X" is gone. `range` was taken before the first edit
  // and still finds the current text.
  found->SetText("L");
  EXPECT_EQ(ShapeText(*p, 0, 0), QStringLiteral("HeLrld"));
  EXPECT_EQ(Runs(*p)[1], std::make_pair(std::string("L"), std::string("1")));
}

// A replacement inside one short run rewrites that run in place: its text around the occurrence
// and its properties stay in one run. A long run, and a replacement with a line break, are split
// around the occurrence as before; the text reads the same either way.
TEST(PptModel, ReplacementsInsideOneShortRunKeepItOneRun) {
  using TRuns = std::vector<std::pair<std::string, std::string>>;
  // 300 characters make the run too long to be rewritten in place, so the occurrence ends up in a
  // run between its two neighbours.
  const std::string longStart(300, 'a');
  // Every case starts from a single bold run, so each resulting run must still be bold. An empty
  // `runs` asks only for more than one run: a break is an element beside the runs, so "1\v2" in
  // place of "bc" needs text on both sides of it.
  const struct {
    const char* name;
    std::string run;
    QString find, replacement;
    QString text;  // afterwards
    TRuns runs;    // afterwards, when they are checked
  } cases[] = {
      {"inside a bold run", "Hello World", "lo W", "X", "HelXorld", {{"HelXorld", "1"}}},
      {"every occurrence of a run", "foo boo", "o", "0", "f00 b00", {{"f00 b00", "1"}}},
      {"the whole run", "公司", "公司", "集团", "集团", {{"集团", "1"}}},
      {"a long run",
       longStart + "Wo" + "bb",
       "Wo",
       "X",
       QString::fromStdString(longStart) + "Xbb",
       {{longStart, "1"}, {"X", "1"}, {"bb", "1"}}},
      {"a replacement with a line break", "abcd", "bc", "1\v2", "a1\v2d", {}},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    TPPTApp app;
    Deck deck;
    deck.slides.push_back(TextBox(2, Para(TextRun(c.run, " b=\"1\""))));
    auto p = OpenDeck(app, dir, deck);
    ASSERT_TRUE(p) << c.name;
    // The number of replacements differs by case, 4 in "foo boo" and 1 in "Hello World", so only a
    // count above zero is required.
    EXPECT_GT(p->ReplaceAll(c.find, c.replacement, false, false, false, nullptr, nullptr), 0)
        << c.name;
    EXPECT_EQ(ShapeText(*p, 0, 0), c.text) << c.name;
    if (c.runs.empty()) {
      EXPECT_GT(Runs(*p).size(), 1u) << c.name;
    } else {
      EXPECT_EQ(Runs(*p), c.runs) << c.name;
    }
    // What was written reads the same.
    const QString out = dir.filePath("out.pptx");
    ASSERT_TRUE(p->SaveAs(out)) << c.name;
    // The saved file is opened again, because the text view in memory could be right while the XML
    // beneath it is not.
    std::unique_ptr<TPPTPresent> again(app.OpenPresentation(out, true));
    ASSERT_TRUE(again) << c.name;
    EXPECT_EQ(ShapeText(*again, 0, 0), c.text) << c.name;
  }
}

TEST(PptModel, SetTextOverParagraphMarksAndWithNewlines) {
  QTemporaryDir dir;
  TPPTApp app;
  Deck deck;
  deck.slides.push_back(TextBox(2, Para(TextRun("ab")) + Para(TextRun("cd"))));
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p);
  auto range = p->GetSlides(0)->GetShapes(0)->GetTextFrame()->GetTextRange();
  // The match crosses the paragraph mark, so replacing it joins the two paragraphs: "ab" and "cd"
  // become the single paragraph "aZd".
  auto found = range->Find("b\rc", false, false, 0);
  ASSERT_TRUE(found);
  found->SetText("Z");
  EXPECT_EQ(ShapeText(*p, 0, 0), QStringLiteral("aZd"));
  found = range->Find("Z", false, false, 0);
  // "\v" makes a line break inside the paragraph, while "\r\n" together makes one paragraph mark,
  // not two. "aZd" thus becomes "a1", break, "2" in one paragraph and "3d" in the next.
  found->SetText(QStringLiteral("1\v2\r\n3"));
  EXPECT_EQ(ShapeText(*p, 0, 0), QStringLiteral("a1\v2\r3d"));
  EXPECT_EQ(p->Model()->Slide(0).texts[0].body->Paras().size(), 2u);
}

// A replacement holding a paragraph mark splits the paragraph at every occurrence: each piece
// keeps the paragraph's properties and the run formatting, the end of the paragraph keeps its own
// end properties, and the text reads the same after saving.
TEST(PptModel, ReplacementWithParagraphMarksSplitsOneParagraphManyTimes) {
  QTemporaryDir dir;
  TPPTApp app;
  // Every replacement ends in a paragraph mark, so 500 occurrences cut the one paragraph into 501.
  constexpr int kOccurrences = 500;
  std::string text;
  QString expected;
  for (int i = 0; i < kOccurrences; ++i) {
    text += std::to_string(i) + "公司";
    expected += QString::number(i) + QStringLiteral("集团\r");
  }
  Deck deck;
  // A bold run holds all the occurrences and an italic one follows them, so the last paragraph can
  // be told from the pieces before it. The paragraph's own properties and end properties are there
  // to check what each piece inherits.
  deck.slides.push_back(TextBox(2, Para(TextRun(text, " b=\"1\"") + TextRun("尾", " i=\"1\"") +
                                            "<a:endParaRPr lang=\"en-US\" sz=\"900\"/>",
                                        "<a:pPr lvl=\"1\" algn=\"ctr\"/>")));
  expected += QStringLiteral("尾");
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ReplaceAll("公司", QStringLiteral("集团\r"), false, false, false, nullptr, nullptr),
            kOccurrences);
  EXPECT_EQ(ShapeText(*p, 0, 0), expected);
  pugi::xml_node body = p->Model()->Slide(0).texts[0].body->Node();
  int paras = 0;
  for (pugi::xml_node para = body.child("a:p"); para; para = para.next_sibling("a:p"), ++paras) {
    EXPECT_STREQ(para.child("a:pPr").attribute("algn").value(), "ctr") << paras;
    // DrawingML fixes the order of a paragraph's children: a:pPr comes first and a:endParaRPr
    // last, so a split must insert its runs between them.
    EXPECT_EQ(para.first_child(), para.child("a:pPr")) << paras;
    EXPECT_EQ(para.last_child(), para.child("a:endParaRPr")) << paras;
    const bool last = !para.next_sibling("a:p");
    // Each piece has its own a:endParaRPr, but the size of 900 stays with the original end of the
    // paragraph; an absent attribute reads as "".
    EXPECT_STREQ(para.child("a:endParaRPr").attribute("sz").value(), last ? "900" : "") << paras;
    // The last paragraph holds only the italic "尾". All others come from the bold run and must
    // have stayed bold.
    for (pugi::xml_node r = para.child("a:r"); r; r = r.next_sibling("a:r"))
      EXPECT_STREQ(r.child("a:rPr").attribute(last ? "i" : "b").value(), "1") << paras;
  }
  EXPECT_EQ(paras, kOccurrences + 1);
  const QString out = dir.filePath("split.pptx");
  ASSERT_TRUE(p->SaveAs(out));
  std::unique_ptr<TPPTPresent> again(app.OpenPresentation(out, true));
  ASSERT_TRUE(again);
  EXPECT_EQ(ShapeText(*again, 0, 0), expected);
}

TEST(PptModel, FieldCutByAReplacementBecomesText) {
  QTemporaryDir dir;
  TPPTApp app;
  Deck deck;
  deck.slides.push_back(TextBox(2, Para(TextRun("No. ") + kField)));
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p);
  // " 7" takes the last character of the run and the whole text of the field. The new text must
  // not stay inside the field, because a program that shows the slide computes a slide number anew
  // and would overwrite "-8".
  EXPECT_EQ(p->ReplaceAll(" 7", "-8", false, false, false, nullptr, nullptr), 1);
  EXPECT_EQ(ShapeText(*p, 0, 0), QStringLiteral("No.-8"));
  EXPECT_FALSE(p->Model()->Slide(0).texts[0].body->Node().child("a:p").child("a:fld"));
}

TEST(PptModel, SaveRewritesOnlyChangedSlides) {
  QTemporaryDir dir;
  TPPTApp app;
  Deck deck = TextBoxDeck({"keep"});
  deck.slides.push_back(TextBox(2, Para(TextRun("change me"))));
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p);
  const QString same = dir.filePath("same.pptx"), changed = dir.filePath("changed.pptx");
  // Saved before any edit, to show that opening and saving alone leave every entry as it was.
  ASSERT_TRUE(p->SaveAs(same)) << p->ErrMsg.toStdString();
  // The new text contains the searched one, so a count of 1 also shows that inserted text is not
  // searched again.
  EXPECT_EQ(p->ReplaceAll("change", "changed", true, false, false, nullptr, nullptr), 1);
  ASSERT_TRUE(p->SaveAs(changed));
  const auto original = pkgtest::ReadZip(dir.filePath("deck.pptx"), true);
  EXPECT_EQ(pkgtest::ReadZip(same, true), original);
  const auto after = pkgtest::ReadZip(changed, true);
  // The loop indexes both lists by the same position, so the sizes must agree first. Comparing by
  // position also requires the entries to keep their order.
  ASSERT_EQ(after.size(), original.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].first, original[i].first);
    if (after[i].first == "ppt/slides/slide2.xml")
      EXPECT_NE(after[i].second, original[i].second);
    else
      EXPECT_EQ(after[i].second, original[i].second) << after[i].first;
  }
  TPPTApp again;
  std::unique_ptr<TPPTPresent> reopened(again.OpenPresentation(changed, true));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(ShapeText(*reopened, 1, 0), QStringLiteral("changed me"));
}

// A slide part listed twice in presentation.xml (by the same relationship or by another one) is
// one slide, visited once: replacing through two slide objects over the same XML used to edit it
// through a stale copy of its text and garble it.
TEST(PptModel, SlidePartListedTwiceIsOneSlideVisitedOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath("twice.pptx");
  pkgtest::Entries entries =
      DeckEntries(TextBoxDeck({"部门 the 公司 Acme Corporation 稳定 Acme Corporation。"}));
  for (auto& [name, bytes] : entries) {
    if (name == "ppt/presentation.xml") {
      const auto at = bytes.find("</p:sldIdLst>");
      ASSERT_NE(at, std::string::npos);
      // Entry 300 repeats a relationship and entry 301 goes through rId99, added below. Its target
      // is an absolute path, so the slides have to be compared by the part they lead to, not by
      // relationship id or by spelling.
      bytes.insert(at, "<p:sldId id=\"300\" r:id=\"rId10\"/><p:sldId id=\"301\" r:id=\"rId99\"/>");
    } else if (name == "ppt/_rels/presentation.xml.rels") {
      const auto at = bytes.find("</Relationships>");
      bytes.insert(at,
                   "<Relationship Id=\"rId99\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/slide\" Target=\"/ppt/slides/slide1.xml\"/>");
    }
  }
  ASSERT_TRUE(pkgtest::WriteZip(path, entries));
  TPPTApp app;
  std::unique_ptr<TPPTPresent> p(app.OpenPresentation(path, false));
  ASSERT_TRUE(p) << app.ErrMsg.toStdString();
  EXPECT_EQ(p->SlideCount(), 1);
  EXPECT_EQ(p->ReplaceAll("公司", "集团", false, false, false, nullptr, nullptr), 1);
  // Both occurrences sit in one text, and the new name is 6 characters shorter than the old one.
  // The second is therefore found in the right place only if its position follows the first edit.
  EXPECT_EQ(p->ReplaceAll("Acme Corporation", "Globex Inc", false, false, false, nullptr, nullptr),
            2);
  const QString out = dir.filePath("out.pptx");
  ASSERT_TRUE(p->SaveAs(out)) << p->ErrMsg.toStdString();
  TPPTApp again;
  std::unique_ptr<TPPTPresent> reopened(again.OpenPresentation(out, true));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(ShapeText(*reopened, 0, 0),
            QStringLiteral("部门 the 集团 Globex Inc 稳定 Globex Inc。"));
}

TEST(PptModel, PresentationLifecycle) {
  QTemporaryDir dir;
  auto app = std::make_unique<TPPTApp>(false, true);
  EXPECT_TRUE(app->SaveOnQuit());
  const QString path = dir.filePath("deck.pptx");
  ASSERT_TRUE(WriteDeck(path, TextBoxDeck({"a"})));
  // The same file is opened twice, once for writing and once read-only; each open gives an object
  // of its own, and both are counted.
  TPPTPresent* first = app->OpenPresentation(path, false);
  TPPTPresent* second = app->OpenPresentation(path, true);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(app->Count(), 2);
  EXPECT_EQ(first->FullName(), QFileInfo(path).absoluteFilePath());
  EXPECT_TRUE(first->SaveAs(first->FullName()));  // its own name: saved in place
  EXPECT_FALSE(second->Save());                   // read-only
  EXPECT_TRUE(first->ClosePresentation(false));
  EXPECT_EQ(app->Count(), 1);
  // A closed presentation is no longer counted by the application but its object lives on: it can
  // still report why a second close fails, and the test has to delete it.
  EXPECT_FALSE(first->ClosePresentation(false));
  EXPECT_EQ(first->ErrMsg, QStringLiteral("already closed!"));
  delete first;
  app.reset();  // frees `second`

  TPPTApp other;
  // A failed open gives null and leaves the reason in the application's ErrMsg, since there is no
  // presentation to hold it.
  EXPECT_EQ(other.OpenPresentation(dir.filePath("missing.pptx"), false), nullptr);
  EXPECT_FALSE(other.ErrMsg.isEmpty());
}

}  // namespace

namespace {

// A slide whose tree would exceed the file's memory budget fails to open with the reason
// "文件过大"; a small presentation still opens.
TEST(PptModel, PresentationBeyondTheMemoryBudgetFailsToOpenAsTooLarge) {
  QTemporaryDir dir;
  TPPTApp app;
  std::string paras;
  // 4000 paragraphs in one text box make a tree far larger than the budget of 512 << 10 = 524288
  // set below.
  for (int i = 0; i < 4000; ++i) paras += Para(TextRun("一段普通的文字"));
  Deck big;
  big.slides.push_back(TextBox(2, paras));
  Deck small;
  small.slides.push_back(TextBox(2, Para(TextRun("小"))));
  // The call names no application or file, so the budget holds for every open that follows, until
  // it is set again.
  pkg::SetFileMemoryBudget(512 << 10);
  EXPECT_FALSE(OpenDeck(app, dir, big, "big.pptx"));
  EXPECT_EQ(app.ErrMsg, QStringLiteral("文件过大"));
  // The same application opens the small deck, so the failed open before it must not have left it
  // unusable.
  EXPECT_TRUE(OpenDeck(app, dir, small, "small.pptx")) << app.ErrMsg.toStdString();
  // Undoes the setting for the tests that run after this one. The checks above are EXPECT, not
  // ASSERT, so a failure does not return before this line.
  pkg::SetFileMemoryBudget(0);
}

}  // namespace

namespace {

// Thousands of occurrences in one text box, over many paragraphs and in one long run: each edit
// updates the text view where it happened instead of rebuilding it (which took minutes at this
// size). The text is the same before and after saving, and the XML holds it.
TEST(PptModel, ManyOccurrencesInOneTextBox) {
  QTemporaryDir dir;
  TPPTApp app;
  constexpr int kParas = 3000;
  std::string paras, longRun, expectedRun;
  QString expected;
  for (int i = 0; i < kParas; ++i) {
    paras += Para(TextRun(std::to_string(i) + " 公司"));
    expected += QString::number(i) + QStringLiteral(" 集团\r");
    // The "x" keeps neighbouring occurrences apart. All 3000 of them go into a single run, which
    // becomes the last paragraph.
    longRun += "公司x";
    expectedRun += "集团x";
  }
  paras += Para(TextRun(longRun));
  // The long run ends the text, so no paragraph mark follows it.
  expected += QString::fromStdString(expectedRun);
  Deck deck;
  deck.slides.push_back(TextBox(2, paras));
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p);
  // 3000 occurrences in paragraphs of their own and 3000 in the long run make 6000.
  EXPECT_EQ(p->ReplaceAll("公司", "集团", false, false, false, nullptr, nullptr), 2 * kParas);
  EXPECT_EQ(ShapeText(*p, 0, 0), expected);
  // The last child of the body is the paragraph of the long run. Its edits may have split it into
  // many runs, so their texts are joined before the comparison; how many there are does not
  // matter.
  pugi::xml_node last = p->Model()->Slide(0).texts[0].body->Node().last_child();
  std::string xmlText;
  for (pugi::xml_node r = last.child("a:r"); r; r = r.next_sibling("a:r"))
    xmlText += r.child("a:t").child_value();
  EXPECT_EQ(xmlText, expectedRun);
  const QString out = dir.filePath("out.pptx");
  ASSERT_TRUE(p->SaveAs(out));
  std::unique_ptr<TPPTPresent> again(app.OpenPresentation(out, true));
  ASSERT_TRUE(again);
  EXPECT_EQ(ShapeText(*again, 0, 0), expected);
}

}  // namespace

// Search and replace over slides: position arithmetic, font patterns through the inheritance
// chain, and the replacement format.
#include <gtest/gtest.h>

#include "ppt/Presentation.h"
#include "ppt/tests/PptTestUtil.h"

using namespace ppttest;

namespace {

// Each call writes the deck to its own temporary folder, opens it and replaces there, so calls
// sharing one Deck never see each other's edits. If the deck doesn't open, the failure is recorded
// and -1 comes back, which no expected count equals, and text stays untouched. The text is read
// from the first shape of the first slide in the open presentation, without saving.
int ReplaceIn(const Deck& deck, const QString& find, const QString& replacement,
              const run::Json* findFormat = nullptr, const run::Json* replaceFormat = nullptr,
              QString* text = nullptr) {
  QTemporaryDir dir;
  TPPTApp app;
  auto p = OpenDeck(app, dir, deck);
  if (!p) {
    ADD_FAILURE() << app.ErrMsg.toStdString();
    return -1;
  }
  // The third flag is the first-only one, so false lets every occurrence be replaced.
  const int n = p->ReplaceAll(find, replacement, false, false, false, findFormat, replaceFormat);
  if (text != nullptr) *text = ShapeText(*p, 0, 0);
  return n;
}

// The search has to resume exactly where the replacement ends: skipping one character further
// would give "ba" and a count of 1.
TEST(PptReplace, AdjacentOccurrencesAreAllReplaced) {
  QString text;
  EXPECT_EQ(ReplaceIn(TextBoxDeck({"aa"}), "a", "b", nullptr, nullptr, &text), 2);
  EXPECT_EQ(text, QStringLiteral("bb"));
}

// The replacement ends with the searched word. Each one makes the text three characters longer, so
// the second match moves from position 3 to 6, and resuming inside the inserted text would find
// the word again without end.
TEST(PptReplace, InsertedTextIsNeverSearchedAgain) {
  QString text;
  EXPECT_EQ(ReplaceIn(TextBoxDeck({"公司与公司"}), QStringLiteral("公司"),
                      QStringLiteral("某某某公司"), nullptr, nullptr, &text),
            2);
  EXPECT_EQ(text, QStringLiteral("某某某公司与某某某公司"));
  // An empty replacement deletes; adjacent occurrences still all go.
  EXPECT_EQ(ReplaceIn(TextBoxDeck({"xxx-x"}), "x", "", nullptr, nullptr, &text), 4);
  EXPECT_EQ(text, QStringLiteral("-"));
}

TEST(PptReplace, EveryShapeAndSlideCountsAndFirstOnlyStops) {
  QTemporaryDir dir;
  TPPTApp app;
  Deck deck = TextBoxDeck({"a b a", "", "a"});
  // A second slide, so that first-only can be seen stopping between slides as well as within a
  // shape.
  deck.slides.push_back(TextBox(2, Para(TextRun("a"))));
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p);
  // First only: one occurrence per shape, and no slide after the first that replaced.
  EXPECT_EQ(p->ReplaceAll("a", "c", false, false, true, nullptr, nullptr), 2);
  EXPECT_EQ(ShapeText(*p, 0, 0), QStringLiteral("c b a"));
  EXPECT_EQ(ShapeText(*p, 1, 0), QStringLiteral("a"));
  // Runs on the presentation already edited: what is left is the last "a" of the first shape and
  // the one on the second slide, hence 2 again.
  EXPECT_EQ(p->ReplaceAll("a", "c", false, false, false, nullptr, nullptr), 2);
  EXPECT_EQ(ShapeText(*p, 0, 0), QStringLiteral("c b c"));
  EXPECT_EQ(ShapeText(*p, 1, 0), QStringLiteral("c"));
}

// "bc" straddles a bold and a plain run, so its boldness is neither true nor false and both
// patterns must reject it. Matches lying within one run still count.
TEST(PptReplace, MixedBoldMatchesNoBoldPattern) {
  Deck deck;
  deck.slides.push_back(TextBox(2, Para(TextRun("ab", " b=\"1\"") + TextRun("cd"))));
  const run::Json bold = {{"font_bold", true}}, plain = {{"font_bold", false}};
  QString text;
  EXPECT_EQ(ReplaceIn(deck, "bc", "X", &bold, nullptr, &text), 0);
  EXPECT_EQ(text, QStringLiteral("abcd"));
  EXPECT_EQ(ReplaceIn(deck, "bc", "X", &plain), 0);
  EXPECT_EQ(ReplaceIn(deck, "ab", "X", &bold), 1);
  EXPECT_EQ(ReplaceIn(deck, "cd", "X", &plain, nullptr, &text), 1);
  // "ab" is still there because the replacement before this one was made in another copy of the
  // deck.
  EXPECT_EQ(text, QStringLiteral("abX"));
}

// The text reads "x x x" with only the middle one not struck. Testing the first occurrence's
// format for all of them would give 3 or 0 instead of 2 and 1. Single and double strikes both
// satisfy true.
TEST(PptReplace, StrikeThroughPatternIsTestedOnTheSameOccurrence) {
  Deck deck;
  deck.slides.push_back(TextBox(2, Para(TextRun("x", " strike=\"sngStrike\"") + TextRun(" x ") +
                                        TextRun("x", " strike=\"dblStrike\""))));
  const run::Json struck = {{"font_strike", true}}, clean = {{"font_strike", false}};
  QString text;
  EXPECT_EQ(ReplaceIn(deck, "x", "y", &struck, nullptr, &text), 2);
  EXPECT_EQ(text, QStringLiteral("y x y"));
  EXPECT_EQ(ReplaceIn(deck, "x", "y", &clean, nullptr, &text), 1);
  EXPECT_EQ(text, QStringLiteral("x y x"));
}

// Inheritance: which size, bold, colour and font a run ends up with.
struct FormatCase {
  const char* name;
  Deck deck;
  const char* find;
  // All keys must hold at once for the occurrence to match.
  run::Json pattern;
  int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

Deck OneShape(const std::string& shape) {
  Deck d;
  d.slides.push_back(shape);
  return d;
}

std::vector<FormatCase> FormatCases() {
  std::vector<FormatCase> cases;
  const std::string title = " type=\"title\"", body = " idx=\"1\"";
  // The deck is taken by value, so a block can go on changing its own deck after adding a case
  // without altering the cases already stored.
  auto add = [&](const char* name, Deck deck, const char* find, run::Json pattern, int expected) {
    cases.push_back({name, std::move(deck), find, std::move(pattern), expected});
  };
  add("title size from master title style", OneShape(Placeholder(2, title, Para(TextRun("T")))),
      "T", {{"font_size", 44}}, 1);
  // Counterpart of the case before: a lookup that took titles for body text would find 32 here.
  add("title size is not the body's", OneShape(Placeholder(2, title, Para(TextRun("T")))), "T",
      {{"font_size", 32}}, 0);
  add("body size from master body style", OneShape(Placeholder(2, body, Para(TextRun("B")))), "B",
      {{"font_size", 32}}, 1);
  // The lvl attribute counts from zero, so 1 is the second level, with 28 points instead of the
  // first level's 32.
  add("second level from master body style",
      OneShape(Placeholder(2, body, Para(TextRun("B"), "<a:pPr lvl=\"1\"/>"))), "B",
      {{"font_size", 28}}, 1);
  {
    Deck d = OneShape(Placeholder(2, body, Para(TextRun("B"))));
    // From here each case adds a nearer layer and leaves the farther ones in place, so the size
    // shows which layer won: 20, 24, 10, then 12. The sz attribute is in hundredths of a point,
    // 2000 being 20.
    d.masterShapes = Placeholder(2, " type=\"title\"", Para("")) +
                     Placeholder(3, " type=\"body\" idx=\"1\"", Para(""), Level(1, " sz=\"2000\""));
    add("master placeholder list style beats master text style", d, "B", {{"font_size", 20}}, 1);
    d.layoutShapes = Placeholder(4, " idx=\"1\"", Para(""), Level(1, " sz=\"2400\" b=\"1\""));
    add("layout placeholder beats master placeholder", d, "B",
        {{"font_size", 24}, {"font_bold", true}}, 1);
    d.slides[0] = Placeholder(2, body, Para(TextRun("B")), Level(1, " sz=\"1000\""));
    add("shape list style beats layout", d, "B", {{"font_size", 10}}, 1);
    // The layout's b="1" still lies underneath, so this also proves that an explicit b="0" beats
    // inherited bold.
    d.slides[0] =
        Placeholder(2, body, Para(TextRun("B", " sz=\"1200\" b=\"0\"")), Level(1, " sz=\"1000\""));
    add("run beats everything", d, "B", {{"font_size", 12}, {"font_bold", false}}, 1);
  }
  {
    // A centred title has its own placeholder type but must still take the title style. Italic is
    // set nowhere in that level and has to read as false, not as undetermined.
    Deck d = OneShape(Placeholder(2, " type=\"ctrTitle\"", Para(TextRun("T"))));
    d.titleStyle = Level(1, " sz=\"4400\" b=\"1\"");
    add("centred title bold from master title style", d, "T",
        {{"font_bold", true}, {"font_italic", false}}, 1);
  }
  add("text box size from other style", OneShape(TextBox(2, Para(TextRun("X")))), "X",
      {{"font_size", 18}, {"font_color", 0}, {"font_underline", 0}}, 1);
  {
    Deck d = OneShape(TextBox(2, Para(TextRun("X"))));
    d.otherStyle = "";
    d.defaultTextStyle = Level(1, " sz=\"1400\"");
    add("text box size from presentation default", d, "X", {{"font_size", 14}}, 1);
  }
  // Colours are numbers with red in the lowest byte, so accent 1, 4F81BD in RGB, is 0xBD814F here.
  add("scheme colour of a run", OneShape(TextBox(2, Para(TextRun("X", "", SchemeFill("accent1"))))),
      "X", {{"font_color", 0xBD814F}}, 1);
  {
    Deck d = OneShape(TextBox(2, Para(TextRun("X"))));
    // Swaps dark and light: text defaults to tx1, which now leads to lt1, white.
    d.clrMap =
        R"(<p:clrMap bg1="dk1" tx1="lt1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>)";
    add("tx1 through the master colour map", d, "X", {{"font_color", 0xFFFFFF}}, 1);
    // The master's swapped map stays in place, so black can only come from the slide's own map.
    d.slideExtra =
        R"(<p:clrMapOvr><a:overrideClrMapping bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/></p:clrMapOvr>)";
    add("slide colour map override", d, "X", {{"font_color", 0}}, 1);
  }
  // The other three references use accent 1, so taking the colour from the wrong one would give
  // 0xBD814F instead of white.
  add("shape style font reference colour",
      OneShape(
          TextBox(2, Para(TextRun("X")), "",
                  "<p:style><a:lnRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:lnRef>"
                  "<a:fillRef idx=\"3\"><a:schemeClr val=\"accent1\"/></a:fillRef>"
                  "<a:effectRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:effectRef>"
                  "<a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></p:style>")),
      "X", {{"font_color", 0xFFFFFF}}, 1);
  // The lower-case pattern also checks that font names are compared without regard to case.
  add("theme major font for titles", OneShape(Placeholder(2, title, Para(TextRun("T")))), "T",
      {{"font_name", "calibri light"}}, 1);
  add("theme minor font for bodies", OneShape(Placeholder(2, body, Para(TextRun("B")))), "B",
      {{"font_name", "Calibri"}}, 1);
  // The run names no font; the script of its characters decides which theme face applies.
  add("East Asian text uses the East Asian theme font",
      OneShape(Placeholder(2, body, Para(TextRun("公司")))), "公司", {{"font_name", "SimSun"}}, 1);
  add("mixed scripts have no single font", OneShape(TextBox(2, Para(TextRun("A公")))), "A公",
      {{"font_name", "Calibri"}}, 0);
  // Each property is resolved separately: the typeface comes from the run while the size is still
  // inherited.
  add("explicit typeface",
      OneShape(TextBox(2, Para(TextRun("X", "", "<a:latin typeface=\"Arial\"/>")))), "X",
      {{"font_name", "Arial"}, {"font_size", 18}}, 1);
  // A double underline satisfies 1 too, since the pattern asks whether there is an underline, not
  // which kind.
  add("underline and italic of the run",
      OneShape(TextBox(2, Para(TextRun("X", " u=\"dbl\" i=\"1\"")))), "X",
      {{"font_underline", 1}, {"font_italic", true}}, 1);
  add("mixed underline", OneShape(TextBox(2, Para(TextRun("X", " u=\"sng\"") + TextRun("Y")))),
      "XY", {{"font_underline", 1}}, 0);
  return cases;
}

class PptFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PptFormat, PatternMatchesTheEffectiveFormat) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(ReplaceIn(c.deck, QString::fromUtf8(c.find), "R", &c.pattern), c.expected);
}

// GoogleTest allows no spaces in test names, so the descriptive ones are converted first; they
// must stay distinct.
INSTANTIATE_TEST_SUITE_P(Inheritance, PptFormat, ::testing::ValuesIn(FormatCases()),
                         [](const auto& info) { return testsupport::TestNameOf(info.param.name); });

TEST(PptReplace, LuminanceModifiersDarkenSchemeColours) {
  QTemporaryDir dir;
  TPPTApp app;
  auto p = OpenDeck(app, dir,
                    OneShape(TextBox(2, Para(TextRun("X", "",
                                                     SchemeFill("accent1",
                                                                "<a:lumMod "
                                                                "val=\"75000\"/>"))))));
  ASSERT_TRUE(p);
  auto range = p->GetSlides(0)->GetShapes(0)->GetTextFrame()->GetTextRange();
  const std::int64_t color = range->Font().Color();
  // Accent 1 (4F81BD) darker 25% is 365F91 in PowerPoint's palette.
  const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  // One step of tolerance per channel leaves room for rounding when the luminance is scaled to
  // 75%.
  EXPECT_NEAR(r, 0x36, 1);
  EXPECT_NEAR(g, 0x5F, 1);
  EXPECT_NEAR(b, 0x91, 1);
}

// The match sits in the middle of a bold Georgia run, so the run has to be split in three, and the
// new part must override both inherited-looking settings while its neighbours keep them.
TEST(PptReplace, ReplacementFormatIsWrittenAsDirectRunProperties) {
  QTemporaryDir dir;
  TPPTApp app;
  Deck deck = OneShape(
      Placeholder(2, " idx=\"1\"",
                  Para(TextRun("keep x keep", " b=\"1\"", "<a:latin typeface=\"Georgia\"/>"))));
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p);
  const run::Json format = {{"font_color", 255},   {"font_size", 10.5},   {"font_name", "Arial"},
                            {"font_bold", false},  {"font_italic", true}, {"font_underline", 1},
                            {"font_strike", true}, {"font_shadow", true}};
  EXPECT_EQ(p->ReplaceAll("x", "new", false, false, false, nullptr, &format), 1);
  auto range = p->GetSlides(0)->GetShapes(0)->GetTextFrame()->GetTextRange();
  EXPECT_EQ(range->Text(), QStringLiteral("keep new keep"));
  auto found = range->Find("new", true, false, 0);
  ASSERT_TRUE(found);
  const TPPTFont font = found->Font();
  EXPECT_DOUBLE_EQ(font.Size(), 10.5);
  // On and off read as -1 and 0, while underline is a style number, 1 for a single line.
  EXPECT_EQ(font.Bold(), 0);
  EXPECT_EQ(font.Italic(), -1);
  EXPECT_EQ(font.Underline(), 1);
  EXPECT_EQ(font.Color(), 255);
  EXPECT_EQ(font.StrikeThrough(), -1);
  EXPECT_EQ(font.Shadow(), -1);
  EXPECT_EQ(font.Name(), QStringLiteral("Arial"));
  // The text around keeps its own format.
  const TPPTFont keep = range->Find("keep", true, false, 0)->Font();
  EXPECT_EQ(keep.Bold(), -1);
  EXPECT_EQ(keep.Name(), QStringLiteral("Georgia"));
  EXPECT_EQ(keep.Shadow(), 0);

  // Child elements in schema order: fill, effects, then fonts.
  const QString out = dir.filePath("out.pptx");
  // Element order can't be seen through the font properties, so the saved slide XML is searched
  // instead.
  ASSERT_TRUE(p->SaveAs(out));
  std::string slide;
  for (auto& [name, bytes] : pkgtest::ReadZip(out))
    if (name == "ppt/slides/slide1.xml") slide = bytes;
  const auto at = [&](const char* s) { return slide.find(s); };
  EXPECT_NE(at("sz=\"1050\""), std::string::npos);
  EXPECT_LT(at("<a:solidFill><a:srgbClr val=\"FF0000\"/>"), at("<a:effectLst><a:outerShdw"));
  EXPECT_LT(at("<a:effectLst><a:outerShdw"), at("<a:latin typeface=\"Arial\"/>"));
  // The font name goes to the East Asian slot as well, so replacement text in either script takes
  // it.
  EXPECT_LT(at("<a:latin typeface=\"Arial\"/>"), at("<a:ea typeface=\"Arial\"/>"));
}

// Merely leaving effects out of the run would let the style's shadow through again, so switching
// it off has to be written explicitly.
TEST(PptReplace, ShadowOffOverridesAnInheritedShadow) {
  QTemporaryDir dir;
  TPPTApp app;
  Deck deck = OneShape(TextBox(2, Para(TextRun("x"))));
  deck.otherStyle = Level(1, " sz=\"1800\"",
                          "<a:effectLst><a:outerShdw blurRad=\"1\"><a:prstClr "
                          "val=\"black\"/></a:outerShdw></a:effectLst>");
  auto p = OpenDeck(app, dir, deck);
  ASSERT_TRUE(p);
  auto range = p->GetSlides(0)->GetShapes(0)->GetTextFrame()->GetTextRange();
  // Proves that the shadow is inherited to begin with; without this the final 0 would show
  // nothing.
  EXPECT_EQ(range->Font().Shadow(), -1);
  const run::Json format = {{"font_shadow", false}};
  EXPECT_EQ(p->ReplaceAll("x", "y", false, false, false, nullptr, &format), 1);
  // The range taken before the replacement still fits, as "x" and "y" have the same length.
  EXPECT_EQ(range->Font().Shadow(), 0);
}

}  // namespace

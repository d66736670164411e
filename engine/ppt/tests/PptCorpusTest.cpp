// Real presentations: every one opens and survives open+save unchanged and a replacement intact;
// hostile files fail to open without crashing.
#include <gtest/gtest.h>

#include "ppt/Presentation.h"
#include "ppt/tests/PptTestUtil.h"

using namespace ppttest;
using testsupport::CorpusFiles;

namespace {

// The text bodies a walk of the slides reads: each top-level shape, or every text body a full
// scope reaches (group items, table cells, alternate content and notes included).
enum class Reach { TopLevelShapes, FullScope };

// The text of each text body within `reach`, slide by slide ("" for a shape without text).
std::vector<std::vector<QString>> SlideTexts(TPPTPresent& p, Reach reach) {
  std::vector<std::vector<QString>> out;
  for (int s = 0; s < p.SlideCount(); ++s) {
    std::vector<QString>& texts = out.emplace_back();
    const TPPTSlide* slide = p.GetSlides(s);
    const bool top = reach == Reach::TopLevelShapes;
    const int count = top ? slide->ShapeCount() : slide->TextShapeCount();
    for (int i = 0; i < count; ++i)
      texts.push_back(TextOf(top ? slide->GetShapes(i) : slide->GetTextShape(i)));
  }
  return out;
}

// Each case opens a copy of its corpus presentation, replaces "e" by "[é]" within a reach and
// compares what a fresh open of the saved file reads with what it expects.
class PptCorpus : public ::testing::TestWithParam<QString> {
 protected:
  using SlideTextList = std::vector<std::vector<QString>>;

  void SetUp() override {
    source_ = dir_.filePath("in." + QFileInfo(GetParam()).suffix());
    ASSERT_TRUE(QFile::copy(GetParam(), source_));
    present_.reset(app_.OpenPresentation(source_, false));
    ASSERT_TRUE(present_) << app_.ErrMsg.toStdString();
  }
  // The texts within `reach` as the replacement leaves them; `occurrences` gets the number of
  // replacements counted (a copy kept in step with a counted text, as the fallback of alternate
  // content, is not counted again).
  SlideTextList ExpectedAfterReplacing(Reach reach, int* occurrences) const {
    SlideTextList expected = SlideTexts(*present_, reach);
    *occurrences = 0;
    for (int s = 0; s < static_cast<int>(expected.size()); ++s)
      for (std::size_t i = 0; i < expected[s].size(); ++i) {
        QString& text = expected[s][i];
        if (reach == Reach::TopLevelShapes || present_->Model()->Slide(s).texts[i].counted)
          *occurrences += static_cast<int>(text.count(QChar('e')));
        text.replace(QChar('e'), QStringLiteral("[é]"));
      }
    return expected;
  }
  // Saves the presentation and compares the texts within `reach` of the saved file.
  void ExpectSavedTexts(Reach reach, const SlideTextList& expected) {
    const QString changed = dir_.filePath("changed.pptx");
    ASSERT_TRUE(present_->SaveAs(changed)) << present_->ErrMsg.toStdString();
    TPPTApp again;
    std::unique_ptr<TPPTPresent> reopened(again.OpenPresentation(changed, true));
    ASSERT_TRUE(reopened) << again.ErrMsg.toStdString();
    EXPECT_EQ(SlideTexts(*reopened, reach), expected);
  }

  QTemporaryDir dir_;
  QString source_;
  TPPTApp app_;
  std::unique_ptr<TPPTPresent> present_;
};

TEST_P(PptCorpus, RoundTripsUnchangedAndReplacesIntact) {
  EXPECT_GT(present_->SlideCount(), 0);
  const QString same = dir_.filePath("same.pptx");
  ASSERT_TRUE(present_->SaveAs(same)) << present_->ErrMsg.toStdString();
  EXPECT_EQ(pkgtest::ReadZip(same, true), pkgtest::ReadZip(source_, true));

  int occurrences = 0;
  const SlideTextList expected = ExpectedAfterReplacing(Reach::TopLevelShapes, &occurrences);
  EXPECT_EQ(present_->ReplaceAll("e", QStringLiteral("[é]"), true, false, false, nullptr, nullptr),
            occurrences);
  const run::Json format = {{"font_bold", true}, {"font_size", 11}, {"font_shadow", true}};
  present_->ReplaceAll(QStringLiteral("[é]"), QStringLiteral("[é]"), true, false, false, nullptr,
                       &format);
  ExpectSavedTexts(Reach::TopLevelShapes, expected);
}

TEST_P(PptCorpus, FullScopeReachesEveryTextBodyAndCountsCopiesOnce) {
  int occurrences = 0;
  const SlideTextList expected = ExpectedAfterReplacing(Reach::FullScope, &occurrences);
  ppt::SearchScope all;
  all.tables = all.groups = all.notes = true;
  EXPECT_EQ(
      present_->ReplaceAll("e", QStringLiteral("[é]"), true, false, false, nullptr, nullptr, all),
      occurrences);
  ExpectSavedTexts(Reach::FullScope, expected);
}

INSTANTIATE_TEST_SUITE_P(Corpus, PptCorpus,
                         ::testing::ValuesIn(CorpusFiles("pptx", {"*.pptx", "*.pptm"})),
                         testsupport::CorpusFileTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PptCorpus);

// Every hostile package of the corpus, whatever its kind, fails to open as a presentation.
TEST(PptBroken, HostilePackagesFailToOpen) {
  const QStringList files = CorpusFiles("broken", {"*.pptx", "*.docx", "*.xlsx"});
  WB_SKIP_WITHOUT_CORPUS(!files.isEmpty());
  for (const QString& file : files) {
    QTemporaryDir dir;
    const QString copy = dir.filePath("hostile.pptx");
    ASSERT_TRUE(QFile::copy(file, copy));
    TPPTApp app;
    std::unique_ptr<TPPTPresent> p(app.OpenPresentation(copy, false));
    EXPECT_FALSE(p) << file.toStdString();
    EXPECT_FALSE(app.ErrMsg.isEmpty()) << file.toStdString();
  }
}

// A package whose slide part is not well-formed, or whose slide is missing.
TEST(PptBroken, DamagedPartsFailToOpen) {
  QTemporaryDir dir;
  pkgtest::Entries entries = DeckEntries(TextBoxDeck({"x"}));
  for (auto& [name, bytes] : entries)
    if (name == "ppt/slides/slide1.xml") bytes = bytes.substr(0, bytes.size() / 2);
  ASSERT_TRUE(pkgtest::WriteZip(dir.filePath("cut.pptx"), entries));
  entries = DeckEntries(TextBoxDeck({"x"}));
  std::erase_if(entries, [](const auto& e) { return e.first == "ppt/slides/slide1.xml"; });
  ASSERT_TRUE(pkgtest::WriteZip(dir.filePath("gone.pptx"), entries));
  entries = DeckEntries(TextBoxDeck({"x"}));
  for (auto& [name, bytes] : entries)
    if (name == "ppt/slides/slide1.xml")
      bytes.replace(bytes.find("<p:sld"), 0, std::string(300, ' ').replace(0, 300, [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "<a>";
        return s;
      }()));
  ASSERT_TRUE(pkgtest::WriteZip(dir.filePath("deep.pptx"), entries));
  for (const char* name : {"cut.pptx", "gone.pptx", "deep.pptx"}) {
    TPPTApp app;
    std::unique_ptr<TPPTPresent> p(app.OpenPresentation(dir.filePath(name), false));
    EXPECT_FALSE(p) << name;
    EXPECT_FALSE(app.ErrMsg.isEmpty()) << name;
  }
}

}  // namespace

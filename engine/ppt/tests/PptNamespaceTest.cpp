// Namespaces are bound by URI: the same presentations written with other prefixes (ns0:, or
// each part's namespace as the default one) give the same replacements and counts and are saved
// meaning the same XML; the outputs open again with the same texts.
#include <gtest/gtest.h>

#include "package/testing/Reprefix.h"
#include "ppt/tests/PptTestUtil.h"

using namespace ppttest;

namespace {

std::vector<QString> ShapeTexts(TPPTPresent& p) {
  std::vector<QString> out;
  for (int s = 0; s < p.SlideCount(); ++s)
    for (int i = 0; i < p.GetSlides(s)->ShapeCount(); ++i) out.push_back(ShapeText(p, s, i));
  return out;
}

// Runs the replacements on `source` and on its copies with other prefixes; everything must agree.
void ExpectSameResults(const QString& source) {
  QTemporaryDir dir;
  QString error;
  const QStringList inputs = pkgtest::WithOtherPrefixes(source, dir.path(), &error);
  ASSERT_EQ(inputs.size(), 3) << error.toStdString();
  const run::Json format = {{"font_bold", true}, {"font_size", 11}, {"font_shadow", true}};
  std::vector<int> expected;
  std::vector<QString> expectedTexts;
  QStringList outputs;
  for (const QString& in : inputs) {
    TPPTApp app;
    std::unique_ptr<TPPTPresent> p(app.OpenPresentation(in, false));
    ASSERT_TRUE(p) << in.toStdString() << ": " << app.ErrMsg.toStdString();
    const std::vector<int> counts = {
        p->ReplaceAll("the", "THE", false, false, false, nullptr, &format),
        p->ReplaceAll("e", "ë", true, false, false, nullptr, nullptr),
        p->ReplaceAll("的", "之", true, false, false, nullptr, &format)};
    outputs << dir.filePath("out-" + QFileInfo(in).completeBaseName() + ".pptx");
    ASSERT_TRUE(p->SaveAs(outputs.back())) << p->ErrMsg.toStdString();
    TPPTApp again;
    std::unique_ptr<TPPTPresent> reopened(again.OpenPresentation(outputs.back(), true));
    ASSERT_TRUE(reopened) << outputs.back().toStdString();
    if (outputs.size() == 1) {
      expected = counts;
      expectedTexts = ShapeTexts(*reopened);
    } else {
      EXPECT_EQ(counts, expected) << in.toStdString();
      EXPECT_EQ(ShapeTexts(*reopened), expectedTexts) << in.toStdString();
    }
  }
  for (const auto& d : pkgtest::DifferencesFromFirst(outputs))
    EXPECT_EQ(d, std::vector<std::string>{});
}

TEST(PptNamespaces, GeneratedDeckGivesTheSameResults) {
  QTemporaryDir dir;
  const QString source = dir.filePath("deck.pptx");
  Deck deck;
  deck.slides = {SpTree(TextBox(4, Para(TextRun("the first line")) + Para(TextRun("公司的"))) +
                        Placeholder(5, " type=\"title\"", Para(TextRun("the title"))))};
  ASSERT_TRUE(WriteDeck(source, deck));
  ExpectSameResults(source);
}

class PptNamespacesCorpus : public ::testing::TestWithParam<QString> {};

TEST_P(PptNamespacesCorpus, OtherPrefixesGiveTheSameResults) {
  ExpectSameResults(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Corpus, PptNamespacesCorpus,
                         ::testing::ValuesIn(testsupport::CorpusFiles("pptx", {"*.pptx"})),
                         testsupport::CorpusFileTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PptNamespacesCorpus);

}  // namespace

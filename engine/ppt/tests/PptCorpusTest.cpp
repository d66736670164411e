// Real presentations: every one opens and survives open+save unchanged and a replacement intact;
// hostile files fail to open without crashing.
#include <gtest/gtest.h>

#include <QDirIterator>

#include "ppt/Presentation.h"
#include "ppt/tests/PptTestUtil.h"

using namespace ppttest;

namespace {

QStringList CorpusFiles(const QString& sub, const QStringList& filters) {
  QStringList out;
  QDir dir(CorpusDir() + "/" + sub);
  for (const QString& name : dir.entryList(filters, QDir::Files, QDir::Name))
    out << dir.filePath(name);
  return out;
}

// Shape count and the text of every text frame, slide by slide.
std::vector<std::vector<QString>> Texts(TPPTPresent& p) {
  std::vector<std::vector<QString>> out;
  for (int s = 0; s < p.SlideCount(); ++s) {
    out.emplace_back();
    TPPTSlide* slide = p.GetSlides(s);
    for (int i = 0; i < slide->ShapeCount(); ++i) out.back().push_back(ShapeText(p, s, i));
  }
  return out;
}

class PptCorpus : public ::testing::TestWithParam<QString> {};

TEST_P(PptCorpus, RoundTripsUnchangedAndReplacesIntact) {
  QTemporaryDir dir;
  const QString source = dir.filePath("in." + QFileInfo(GetParam()).suffix());
  ASSERT_TRUE(QFile::copy(GetParam(), source));
  TPPTApp app;
  std::unique_ptr<TPPTPresent> p(app.OpenPresentation(source, false));
  ASSERT_TRUE(p) << app.ErrMsg.toStdString();
  EXPECT_GT(p->SlideCount(), 0);

  const QString same = dir.filePath("same.pptx");
  ASSERT_TRUE(p->SaveAs(same)) << p->ErrMsg.toStdString();
  EXPECT_EQ(pkgtest::ReadZip(same, true), pkgtest::ReadZip(source, true));

  std::vector<std::vector<QString>> expected = Texts(*p);
  int occurrences = 0;
  for (auto& slide : expected)
    for (QString& text : slide) {
      occurrences += static_cast<int>(text.count(QChar('e')));
      text.replace(QChar('e'), QStringLiteral("[é]"));
    }
  EXPECT_EQ(p->ReplaceAll("e", QStringLiteral("[é]"), true, false, false, nullptr, nullptr),
            occurrences);
  const run::Json format = {{"font_bold", true}, {"font_size", 11}, {"font_shadow", true}};
  p->ReplaceAll(QStringLiteral("[é]"), QStringLiteral("[é]"), true, false, false, nullptr, &format);
  const QString changed = dir.filePath("changed.pptx");
  ASSERT_TRUE(p->SaveAs(changed)) << p->ErrMsg.toStdString();

  TPPTApp again;
  std::unique_ptr<TPPTPresent> reopened(again.OpenPresentation(changed, true));
  ASSERT_TRUE(reopened) << again.ErrMsg.toStdString();
  EXPECT_EQ(Texts(*reopened), expected);
}

// The text of every text body a full scope reaches (group items, table cells, alternate content
// and notes included), slide by slide.
std::vector<std::vector<QString>> AllTexts(TPPTPresent& p) {
  std::vector<std::vector<QString>> out;
  for (int s = 0; s < p.SlideCount(); ++s) {
    out.emplace_back();
    TPPTSlide* slide = p.GetSlides(s);
    for (int i = 0; i < slide->TextShapeCount(); ++i) {
      auto frame = slide->GetTextShape(i)->GetTextFrame();
      auto range = frame ? frame->GetTextRange() : nullptr;
      out.back().push_back(range ? range->Text() : QString());
    }
  }
  return out;
}

TEST_P(PptCorpus, FullScopeReachesEveryTextBodyAndCountsCopiesOnce) {
  QTemporaryDir dir;
  const QString source = dir.filePath("in." + QFileInfo(GetParam()).suffix());
  ASSERT_TRUE(QFile::copy(GetParam(), source));
  TPPTApp app;
  std::unique_ptr<TPPTPresent> p(app.OpenPresentation(source, false));
  ASSERT_TRUE(p) << app.ErrMsg.toStdString();
  std::vector<std::vector<QString>> expected = AllTexts(*p);
  int occurrences = 0;
  for (int s = 0; s < p->SlideCount(); ++s)
    for (std::size_t i = 0; i < expected[s].size(); ++i) {
      QString& text = expected[s][i];
      if (p->Model()->Slide(s).texts[i].counted)
        occurrences += static_cast<int>(text.count(QChar('e')));
      text.replace(QChar('e'), QStringLiteral("[é]"));
    }
  ppt::SearchScope all;
  all.tables = all.groups = all.notes = true;
  EXPECT_EQ(p->ReplaceAll("e", QStringLiteral("[é]"), true, false, false, nullptr, nullptr, all),
            occurrences);
  const QString changed = dir.filePath("changed.pptx");
  ASSERT_TRUE(p->SaveAs(changed)) << p->ErrMsg.toStdString();
  TPPTApp again;
  std::unique_ptr<TPPTPresent> reopened(again.OpenPresentation(changed, true));
  ASSERT_TRUE(reopened) << again.ErrMsg.toStdString();
  EXPECT_EQ(AllTexts(*reopened), expected);
}

INSTANTIATE_TEST_SUITE_P(Corpus, PptCorpus,
                         ::testing::ValuesIn(CorpusFiles("pptx", {"*.pptx", "*.pptm"})),
                         [](const auto& info) {
                           std::string n = QFileInfo(info.param).completeBaseName().toStdString();
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });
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

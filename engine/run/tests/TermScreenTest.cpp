// The multi-term screen: which terms occur in which texts, up to case (full folding), never
// across two texts, with terms inside, overlapping and sharing suffixes of others.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <random>
#include <vector>

#include "run/CaseFold.h"
#include "run/TermScreen.h"

namespace {

// The vectors terms and found run in parallel and are read by the same index without a size check,
// so each term needs its own entry in found.
struct ScreenCase {
  const char* name;
  std::vector<QString> terms;
  std::vector<QString> texts;
  std::vector<bool> found;  // per term
};

class TermScreenCases : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(TermScreenCases, ReportsExactlyTheTermsThatOccurUpToCase) {
  const ScreenCase& c = GetParam();
  // One screen takes all the texts of a case and its findings add up, so a term counts as found
  // when at least one text holds it.
  run::TTermScreen screen(c.terms);
  for (const QString& text : c.texts) screen.Scan(text);
  for (std::size_t i = 0; i < c.terms.size(); ++i)
    EXPECT_EQ(screen.Found(i), c.found[i]) << c.name << ": term " << c.terms[i].toStdString();
  // The same texts as UTF-32 give the same answer.
  run::TTermScreen wide(c.terms);
  for (const QString& text : c.texts) {
    // A character beyond the basic plane is two units in the QString but one here, so both widths
    // of input have to lead to the same terms.
    const QList<uint> ucs4 = text.toUcs4();
    const std::u32string chars(ucs4.begin(), ucs4.end());
    wide.Scan(chars);
  }
  for (std::size_t i = 0; i < c.terms.size(); ++i) EXPECT_EQ(wide.Found(i), c.found[i]) << c.name;
}

// In "ushers", "she" ends where "he" does and "hers" runs on from that "he", so three terms share
// letters. In "xabcy" the y breaks off "abcd" after "abc", yet "bc" and "c" have to be reported. ß
// folds to ss, which lets "straße" and "STRASSE" both match one text. "公😀" stays unfound because 公
// and 😀 both occur but never side by side.
INSTANTIATE_TEST_SUITE_P(
    Terms, TermScreenCases,
    ::testing::Values(ScreenCase{"overlapping and nested",
                                 {"he", "she", "his", "hers"},
                                 {"ushers"},
                                 {true, true, false, true}},
                      ScreenCase{"suffix of a longer term found through the fail chain",
                                 {"abcd", "bc", "c", "bcx"},
                                 {"xabcy"},
                                 {false, true, true, false}},
                      ScreenCase{"case ignored, also beyond ASCII",
                                 {"ALPHA", "Ωμέγα", "straße", "STRASSE", "kelvin"},
                                 {"alpha", "ΩΜΈΓΑ", "STRASSE", "K\u212Aelvin"},
                                 {true, true, true, true, true}},
                      ScreenCase{
                          "never across two texts", {"ab", "b c"}, {"a", "b", "c"}, {false, false}},
                      ScreenCase{"characters beyond the basic plane and Chinese",
                                 {"术语", "\U0001F600x", "语言"},
                                 {"术语表", "a\U0001F600X"},
                                 {true, true, false}},
                      ScreenCase{"terms after and inside text passed over character by "
                                 "character (ASCII, Chinese) and folded through the table",
                                 {"ΩΜ", "司straße", "ﬁx", "公😀", "报告A"},
                                 {"公司ωμ 司STRASSE", "a ﬁX", "报告😀 报告a"},
                                 {true, true, true, false, true}},
                      ScreenCase{"empty and repeated terms",
                                 {"", "dup", "dup", "miss"},
                                 {"a dup"},
                                 {false, true, true, false}},
                      ScreenCase{"a term longer than the text", {"abcdef"}, {"abc"}, {false}}),
    [](const auto& info) {
      std::string name = info.param.name;
      // GoogleTest accepts only letters, digits and underscores here, and names must stay distinct
      // after the replacement: "never across two texts" becomes "never_across_two_texts".
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(TermScreen, AgreesWithASearchPerTermOnManyRandomLists) {
  // Small alphabets make terms overlap, nest and share prefixes and suffixes in every way.
  std::mt19937 random(7);
  // Up to case these are just two letters, so words of up to five letters collide often, and
  // repeated terms can occur too.
  const QString letters = QStringLiteral("abAB");
  auto word = [&](int maxLength) {
    QString w;
    // The length is at least 1: QString::contains finds an empty string in any text, while the
    // screen reports an empty term as not found.
    const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(maxLength));
    for (int k = 0; k < n; ++k) w += letters[static_cast<qsizetype>(random() % 4)];
    return w;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<QString> terms;
    for (int i = 0; i < 12; ++i) terms.push_back(word(5));
    const std::vector<QString> texts{word(12), word(12)};
    run::TTermScreen screen(terms);
    // Both texts, then (after a Clear, which resets only what was found) the second alone.
    for (const std::vector<QString>& scanned : {texts, std::vector<QString>{texts[1]}}) {
      // Without this the second pass would still show terms that only the first text holds.
      screen.Clear();
      for (const QString& text : scanned) screen.Scan(text);
      std::vector<std::size_t> expectedTerms;
      for (std::size_t i = 0; i < terms.size(); ++i) {
        bool expected = false;
        // Each text is searched by itself, since joining them would also count matches across the
        // border.
        for (const QString& text : scanned)
          expected = expected || text.contains(terms[i], Qt::CaseInsensitive);
        ASSERT_EQ(screen.Found(i), expected)
            << terms[i].toStdString() << " in " << texts[0].toStdString() << " / "
            << texts[1].toStdString() << " (" << scanned.size() << " texts)";
        if (expected) expectedTerms.push_back(i);
      }
      // The indices were collected in ascending order, so this checks the order of FoundTerms as
      // well, with repeated terms listed once per index.
      ASSERT_EQ(screen.FoundTerms(), expectedTerms);
    }
    // Where each term ends in the first text: every occurrence, also overlapping ones.
    std::vector<run::TTermScreen::THit> hits;
    screen.Clear();
    ASSERT_TRUE(screen.ScanHits(texts[0], hits));
    std::vector<std::pair<std::size_t, qsizetype>> got, expected;
    for (const auto& hit : hits) got.emplace_back(hit.term, hit.end);
    // Stepping on by one character keeps overlapping occurrences: "aa" in "aaa" starts at 0 and 1,
    // which gives the exclusive ends 2 and 3.
    for (std::size_t i = 0; i < terms.size(); ++i)
      for (qsizetype at = texts[0].indexOf(terms[i], 0, Qt::CaseInsensitive); at >= 0;
           at = texts[0].indexOf(terms[i], at + 1, Qt::CaseInsensitive))
        expected.emplace_back(i, at + terms[i].size());
    // Sorting leaves the order of the hits out of the comparison, but a hit missing or reported
    // twice still fails it.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(got, expected) << texts[0].toStdString();
  }
}

// Case folding passes these characters through without a table.
TEST(TermScreen, NoCaseFromTheCjkSymbolsToTheEndOfTheIdeographs) {
  // The buffer has room for kMaxFold characters because one character can fold to several, as ß
  // does to ss.
  char32_t out[run::kMaxFold];
  for (char32_t c = 0x3000; c < 0xA000; ++c) {
    ASSERT_EQ(run::FoldChar(c, out), 1) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(out[0], c) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(QChar::toCaseFolded(c), c) << std::hex << static_cast<unsigned>(c);  // the claim
  }
}

TEST(TermScreen, ClearForgetsAndAScanFindsAgain) {
  run::TTermScreen screen({"one", "two"});
  screen.Scan(QStringLiteral("one two"));
  EXPECT_TRUE(screen.Found(0));
  screen.Clear();
  EXPECT_FALSE(screen.Found(0));
  EXPECT_FALSE(screen.Found(1));
  // The terms survive Clear, and "two" counts although it is only the beginning of a longer word.
  screen.Scan(QStringLiteral("twofold"));
  EXPECT_FALSE(screen.Found(0));
  EXPECT_TRUE(screen.Found(1));
}

TEST(TermScreen, TellsWhetherATermIsMadeOfGivenCharacters) {
  // One fitting term is enough: "1E5" folds to "1e5", whose characters are all in the set, while
  // "abc" fails at its first letter.
  EXPECT_TRUE(run::TTermScreen({"abc", "1E5"}).AnyTermWithin(U"0123456789e"));
  // The x rules out "1x5", and the empty term does not count even though it has no character
  // outside the set.
  EXPECT_FALSE(run::TTermScreen({"abc", "1x5", ""}).AnyTermWithin(U"0123456789e"));
}

}  // namespace

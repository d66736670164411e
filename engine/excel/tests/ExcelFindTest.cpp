// Excel's find language over one cell text, and the formulas cells of a shared group show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "excel/ExcelFind.h"
#include "excel/Formula.h"
#include "excel/XmlText.h"

namespace {

// One row of the search table. Offsets count code points, not UTF-8 bytes, so each Chinese
// character advances them by one; an empty expected list means that nothing may be found.
struct FindCase {
  const char* name;
  const char* pattern;
  const char* text;
  bool matchCase;
  bool wholeCell;
  std::vector<std::pair<int, int>> expected;  // [begin, end) in characters
};

// GoogleTest prints a failing parameter through this operator, so the report shows the case's
// name.
std::ostream& operator<<(std::ostream& os, const FindCase& c) {
  return os << c.name;
}

class FindTable : public ::testing::TestWithParam<FindCase> {};

// Both strings are converted to UTF-32 first, which makes the match offsets comparable with the
// character positions in the table.
TEST_P(FindTable, FindsExcelsOccurrences) {
  const FindCase& c = GetParam();
  xlsx::TFindPattern p(xlsx::ToU32(c.pattern), c.matchCase, c.wholeCell);
  std::vector<std::pair<int, int>> got;
  for (const auto& m : p.FindAll(xlsx::ToU32(c.text)))
    got.emplace_back(static_cast<int>(m.begin), static_cast<int>(m.end));
  EXPECT_EQ(got, c.expected);
  // The prefilter never turns away a text that holds a match.
  if (!got.empty()) {
    // Checked in one direction only: the prefilter may let through a text without a match, but
    // refusing one that has a match would lose results.
    EXPECT_TRUE(p.MayMatch(xlsx::ToU32(c.text)));
  }
}

// The refused texts come close on purpose: one holds just the start of the literal, one has a
// space between the two characters, and one lacks the last character of the literal after the
// star.
TEST(FindPattern, PrefilterTurnsAwayTextsWithoutTheLiterals) {
  const xlsx::TFindPattern acme(U"Acme Corporation", false, false);
  EXPECT_FALSE(acme.MayMatch(U"本公司 Acme Corp"));
  EXPECT_TRUE(acme.MayMatch(U"ACME CORPORATION"));
  const xlsx::TFindPattern cjk(U"公司", true, false);
  EXPECT_FALSE(cjk.MayMatch(U"公 司"));
  EXPECT_TRUE(cjk.MayMatch(U"本公司"));
  const xlsx::TFindPattern wild(U"公*集团", false, true);
  EXPECT_FALSE(wild.MayMatch(U"公司集"));
  EXPECT_TRUE(wild.MayMatch(U"公司集团"));
}

// Names become part of the test names, so they must be unique and use only letters, digits and
// underscores. A star runs to the last possible end: "a*c" in "abcabc" is one match, 0 to 6. A
// match may not end inside a folded character: "ß" folds to "ss", so "s" alone finds nothing in
// it, while "STRASSE" covers the six characters of "straße".
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTable,
    ::testing::Values(
        FindCase{"literal_every_occurrence", "ab", "abxab", true, false, {{0, 2}, {3, 5}}},
        FindCase{"never_overlapping", "aa", "aaaa", true, false, {{0, 2}, {2, 4}}},
        FindCase{"case_ignored_ascii", "ACME", "acme Acme", false, false, {{0, 4}, {5, 9}}},
        FindCase{"case_kept", "ACME", "acme ACME", true, false, {{5, 9}}},
        FindCase{"case_folding_greek", "ΣΟΦΙΑ", "σοφια", false, false, {{0, 5}}},
        FindCase{"case_folding_final_sigma", "ς", "Σ", false, false, {{0, 1}}},
        FindCase{"full_folding_sharp_s", "STRASSE", "straße", false, false, {{0, 6}}},
        FindCase{"full_folding_reverse", "ß", "SS", false, false, {{0, 2}}},
        FindCase{"half_of_folded_char_never", "s", "ß", false, false, {}},
        FindCase{"fullwidth_is_different", "A", "Ａ", false, false, {}},
        FindCase{"cjk", "公司", "本公司与公司", true, false, {{1, 3}, {4, 6}}},
        FindCase{"question_one_char", "a?c", "abc aXc ac", true, false, {{0, 3}, {4, 7}}},
        FindCase{"question_cjk_char", "公?", "公司", true, false, {{0, 2}}},
        FindCase{"star_greedy", "a*c", "abcabc", true, false, {{0, 6}}},
        FindCase{"star_alone_whole_text", "*", "abc", true, false, {{0, 3}}},
        FindCase{"star_leading", "*c", "abcd", true, false, {{0, 3}}},
        FindCase{"star_trailing", "b*", "abcd", true, false, {{1, 4}}},
        FindCase{"tilde_star_literal", "~*", "a*b*", true, false, {{1, 2}, {3, 4}}},
        FindCase{"tilde_question_literal", "~?", "a?b", true, false, {{1, 2}}},
        FindCase{"tilde_tilde_literal", "~~", "a~b", true, false, {{1, 2}}},
        FindCase{"lone_tilde_literal", "a~b", "a~b", true, false, {{0, 3}}},
        FindCase{"whole_cell_equal", "abc", "ABC", false, true, {{0, 3}}},
        FindCase{"whole_cell_part_refused", "abc", "abcd", false, true, {}},
        FindCase{"whole_cell_wildcard", "a*", "abcd", false, true, {{0, 4}}},
        FindCase{"whole_cell_wildcard_tail", "a*c", "abcd", false, true, {}},
        FindCase{"kelvin_sign_folds_to_k", "k", "\u212A", false, false, {{0, 1}}},
        FindCase{"long_s_folds_to_s", "S", "\u017F", false, false, {{0, 1}}},
        FindCase{"ligature_folds_to_two", "FI", "\uFB01x", false, false, {{0, 1}}},
        FindCase{"literals_around_star", "acme*inc", "ACME corp INC", false, false, {{0, 13}}},
        FindCase{"cjk_folded_pattern_mixed", "公司K", "公司\u212A", false, false, {{0, 3}}},
        FindCase{"empty_text", "a", "", false, false, {}},
        FindCase{"stars_take_the_last_end", "a*b*c", "xaybzc abc", true, false, {{1, 10}}},
        FindCase{"question_then_star", "?*b", "aab cb", true, false, {{0, 6}}},
        FindCase{"question_needs_a_char", "a?", "aaa", true, false, {{0, 2}}},
        FindCase{"leading_star_from_first_char", "*a", "bab a", true, false, {{0, 5}}},
        FindCase{"star_over_folded_char", "s*ß", "SxSS", false, false, {{0, 4}}},
        FindCase{"questions_in_a_row", "a??", "abcabab", true, false, {{0, 3}, {3, 6}}},
        FindCase{"star_between_cjk", "公*司", "公甲司乙公司", true, false, {{0, 6}}},
        FindCase{"no_end_for_tail_literal", "a*z", "abcabc", true, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Candidates begin at 0, 3 and 6. Refusing the one at 3 must drop only that one, so the second
// result begins at 6.
TEST(FindPattern, AcceptRefusesACandidateAndTheSearchGoesOn) {
  xlsx::TFindPattern p(U"ab", true, false);
  auto got = p.FindAll(U"ab ab ab", [](std::size_t b, std::size_t) { return b != 3; });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].begin, 0u);
  EXPECT_EQ(got[1].begin, 6u);
}

// Patterns that made a backtracking matcher (or one pass per start) take minutes on a full cell.
TEST(FindPattern, HostilePatternsOnAFullCellFinish) {
  constexpr std::size_t kCell = 32767;
  // The stars can share out a run of the same letter in a huge number of ways, and a text without
  // "b" makes every one of them fail.
  const std::u32string stars = U"*a*a*a*a*a*a*a*a*a*ab?c";
  const xlsx::TFindPattern p(stars, true, false);
  EXPECT_TRUE(p.FindAll(std::u32string(kCell, U'a')).empty());
  // Four characters shorter plus the four of the ending fills the cell exactly. The question mark
  // takes the "x", and the leading star stretches the single match back to 0.
  const std::u32string ending = std::u32string(kCell - 4, U'a') + U"abxc";
  const auto whole = p.FindAll(ending);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].begin, 0u);
  EXPECT_EQ(whole[0].end, kCell);
  // The same pattern in whole-cell mode with case ignored, so that this way of matching is held to
  // the same limit.
  const xlsx::TFindPattern cell(stars, false, true);
  EXPECT_EQ(cell.FindAll(ending).size(), 1u);
  EXPECT_TRUE(cell.FindAll(std::u32string(kCell, U'a')).empty());

  // Many short matches: each is found once, none overlap.
  std::u32string abc;
  for (int i = 0; i < 10000; ++i) abc += U"abc";
  // The text has 30000 characters, so the last of the 10000 matches begins at 9999 * 3 = 29997.
  const auto many = xlsx::TFindPattern(U"a?c", true, false).FindAll(abc);
  ASSERT_EQ(many.size(), 10000u);
  EXPECT_EQ(many.back().begin, 29997u);

  // A format that refuses every candidate makes the search try every start.
  const std::u32string refused = std::u32string(3000, U'a') + U"b";
  EXPECT_TRUE(xlsx::TFindPattern(U"a*b", true, false)
                  .FindAll(refused, [](std::size_t, std::size_t) { return false; })
                  .empty());
}

// dRow and dCol say how far the formula moves, positive being down and to the right.
struct ShiftCase {
  const char* formula;
  long dRow, dCol;
  const char* expected;
};

class ShiftTable : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftTable, MovesRelativeReferencesOnly) {
  const ShiftCase& c = GetParam();
  EXPECT_EQ(xlsx::ShiftFormula(c.formula, c.dRow, c.dCol), c.expected);
}

// A dollar sign pins the part it precedes: moved by 2 and 2, "A$1" becomes "C$1" and "$A1" becomes
// "$A3". Text that only resembles a reference must stay: the function name LOG10, the quoted "A1",
// the exponent in 1.5E+3 and the table column. A reference pushed above row 1 turns into #REF!.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShiftTable,
    ::testing::Values(ShiftCase{"A1+B2", 1, 0, "A2+B3"},
                      ShiftCase{"$A$1+A$1+$A1", 2, 2, "$A$1+C$1+$A3"},
                      ShiftCase{"SUM(A1:B2)", 0, 1, "SUM(B1:C2)"},
                      ShiftCase{"LOG10(A1)", 1, 0, "LOG10(A2)"},
                      ShiftCase{"Sheet2!A1&\"A1\"", 1, 0, "Sheet2!A2&\"A1\""},
                      ShiftCase{"'My Sheet'!B3*2", 0, 1, "'My Sheet'!C3*2"},
                      ShiftCase{"SUM(A:A)+SUM(1:2)", 1, 1, "SUM(B:B)+SUM(2:3)"},
                      ShiftCase{"Table1[Col1]+A1", 1, 0, "Table1[Col1]+A2"},
                      ShiftCase{"A1-1.5E+3", 1, 0, "A2-1.5E+3"}, ShiftCase{"A1", -1, 0, "#REF!"},
                      ShiftCase{"IF(A1,TRUE,#N/A)", 1, 0, "IF(A2,TRUE,#N/A)"}));

// Column letters count in base 26 from A = 1, so AB is 1 * 26 + 2 = 28. XFE lies one past Excel's
// last column, XFD; rows start at 1, and a column without a row is no cell.
TEST(CellRefs, ParseAndName) {
  auto p = xlsx::ParseCellRef("AB12");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->row, 12u);
  EXPECT_EQ(p->col, 28u);
  EXPECT_EQ(xlsx::CellName(*p), "AB12");
  EXPECT_FALSE(xlsx::ParseCellRef("XFE1"));
  EXPECT_FALSE(xlsx::ParseCellRef("A0"));
  EXPECT_FALSE(xlsx::ParseCellRef("A"));
}

// Decoding goes over the text once: the escaped underscore yields "_", and the "x0041_" after it
// must not be read as a new escape. Encoding therefore has to protect such a literal, as well as
// escape U+0001, for the last round trip to hold.
TEST(CellText, EscapesRoundTrip) {
  EXPECT_EQ(xlsx::DecodeCellText("a_x000D_b"), U"a\rb");
  EXPECT_EQ(xlsx::DecodeCellText("_x005F_x0041_"), U"_x0041_");
  EXPECT_EQ(xlsx::EncodeCellText(U"a\rb"), "a_x000D_b");
  EXPECT_EQ(xlsx::DecodeCellText(xlsx::EncodeCellText(U"_x0041_\x01")), U"_x0041_\x01");
}

}  // namespace

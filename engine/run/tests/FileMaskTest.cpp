// The one file-mask matcher of the folder search and the runner: a table of masks, the fnmatch
// corner cases the two old copies disagreed on, and masks that make a backtracking matcher crawl.
#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>

#include "run/FileMask.h"

namespace {

struct MaskCase {
  const char* name;
  const char* mask;
  bool match;
};
void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << c.name << " ~ " << c.mask;
}

class Masks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Masks, MatchWholeNameIgnoringCase) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(run::MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Masks,
    ::testing::Values(
        // whole name, letter case ignored
        MaskCase{"a.doc", "*.doc", true}, MaskCase{"A.DOC", "*.doc", true},
        MaskCase{"a.docx", "*.doc", false}, MaskCase{"a.doc", "*.docx", false},
        MaskCase{"a.doc.bak", "*.doc", false}, MaskCase{"报告 终稿.DOCX", "*.docx", true},
        MaskCase{".hidden.xlsx", "*.xlsx", true}, MaskCase{"a.doc", "a.doc", true},
        MaskCase{"a.doc", "", false}, MaskCase{"", "*", true}, MaskCase{"", "", true},
        MaskCase{"", "?", false},
        // "*" and "?"
        MaskCase{"a.b.c", "*.c", true}, MaskCase{"a.b.c.xlsx", "*.*.xlsx", true},
        MaskCase{"abcabc.doc", "*abc.doc", true}, MaskCase{"abc", "*b*", true},
        MaskCase{"abc", "*d*", false}, MaskCase{"abc", "a**c", true}, MaskCase{"abc", "a?c", true},
        MaskCase{"ac", "a?c", false}, MaskCase{"abbc", "a?c", false},
        MaskCase{"aaa", "*a*a*a*", true}, MaskCase{"aa", "*a*a*a*", false},
        // a character outside the basic plane is one character
        MaskCase{"🙂.doc", "?.doc", true}, MaskCase{"🙂.doc", "??.doc", false},
        MaskCase{"🙂", "[🙂x]", true},
        // sets and ranges
        MaskCase{"r7.doc", "r[0-9].doc", true}, MaskCase{"rx.doc", "r[0-9].doc", false},
        MaskCase{"rx.doc", "r[!0-9].doc", true}, MaskCase{"r7.doc", "r[!0-9].doc", false},
        MaskCase{"B.doc", "[a-c].doc", true}, MaskCase{"b.doc", "[A-C].doc", true},
        MaskCase{"d.doc", "[abc].doc", false}, MaskCase{"y.doc", "[xyz].doc", true},
        MaskCase{"w.doc", "[!xyz].doc", true}, MaskCase{"-", "[a-]", true},
        MaskCase{"report-2024.xlsx", "report-20[0-9][0-9].xls?", true},
        // fnmatch: "]" first in a set is a member; an unclosed "[" stands for itself
        MaskCase{"]x", "[]a]*", true}, MaskCase{"ax", "[]a]*", true},
        MaskCase{"bx", "[]a]*", false}, MaskCase{"]x", "[!]]*", false},
        MaskCase{"ax", "[!]]*", true}, MaskCase{"[x.doc", "[x.doc", true},
        MaskCase{"[ab", "[ab", true}, MaskCase{"a", "[a", false},
        // a backtracking matcher takes exponential time on these
        MaskCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*a*a*c", false},
        MaskCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", "*a*a*a*a*a*a*a*a*c", true},
        MaskCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false}));

TEST(MaskList, SplitsTrimsAndDropsEmpty) {
  EXPECT_EQ(run::SplitMasks(" *.docx; ;*.xlsx;"), QStringList({"*.docx", "*.xlsx"}));
  EXPECT_EQ(run::DefaultMasks().size(), 6);
  EXPECT_TRUE(run::MatchesAnyMask("a.PPTX", run::DefaultMasks()));
  EXPECT_FALSE(run::MatchesAnyMask("a.txt", run::DefaultMasks()));
}

}  // namespace

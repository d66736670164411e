/*
 * Checks how a rule's left and right texts become one caption and how that caption is shortened to
 * a pixel width. The table rows go through CaptionTextRule or CaptionPictureRule with a measuring
 * function of fixed character width, so the expected cuts can be worked out by counting. FitText
 * is also tested alone, for surrogate pairs and for how often it measures, and FileNameOf for
 * paths with either separator.
 */
#include <gtest/gtest.h>

#include "rules/Captions.h"

using namespace rules;

namespace {

// Ten pixels per character (per UTF-16 unit), the ellipsis included.
int TenPerChar(const QString& text) {
  return static_cast<int>(text.size()) * 10;
}

struct CaptionCase {
  const char* name;
  bool picture;
  const char* left;
  const char* right;
  int clientWidth;  // 0: no fitting
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CaptionCase; without it a failure would print the raw bytes of the row.
void PrintTo(const CaptionCase& c, std::ostream* os) {
  *os << c.name;
}

class CaptionTest : public ::testing::TestWithParam<CaptionCase> {};

// LeftCut, traced: 200 px less the 60 px template leaves 140, "xyz" takes 30, and the remaining
// 110 hold ten letters and the ellipsis. When both sides are too long each gets half, 70 px, so
// six letters and the ellipsis.
TEST_P(CaptionTest, BuildsAndFits) {
  const CaptionCase& c = GetParam();
  TCaptionMetrics metrics;
  // With a width of 0 the metrics stay default-constructed, and those rows expect the texts uncut.
  if (c.clientWidth > 0) metrics = {c.clientWidth, TenPerChar};
  const QString left = QString::fromUtf8(c.left), right = QString::fromUtf8(c.right);
  const QString caption =
      c.picture ? CaptionPictureRule(left, right, metrics) : CaptionTextRule(left, right, metrics);
  EXPECT_EQ(caption.toStdString(), c.expected);
}

// Template "[]->[]" is 60 px, "[]->[图:]" 80 px.
INSTANTIATE_TEST_SUITE_P(
    Rules, CaptionTest,
    ::testing::Values(
        CaptionCase{"NewRule", false, "", "", 0, "文本->文本"},
        CaptionCase{"Both", false, "abc", "xyz", 0, "[abc]->[xyz]"},
        CaptionCase{"EmptyReplacement", false, "abc", "", 0, "[abc]->文本"},
        CaptionCase{"LiteralTextUnwrapped", false, "文本", "x", 0, "文本->[x]"},
        CaptionCase{"Picture", true, "logo", "a.png", 0, "[logo]->[图:a.png]"},
        CaptionCase{"NoPicture", true, "logo", "", 0, "[logo]->图片"},
        CaptionCase{"PictureLiteral", true, "", "图片", 0, "文本->图片"},
        CaptionCase{"FitsExactly", false, "abcdefghij", "wxyz", 200, "[abcdefghij]->[wxyz]"},
        CaptionCase{"LeftCut", false, "abcdefghijklmnopqrst", "xyz", 200, "[abcdefghij…]->[xyz]"},
        CaptionCase{"RightCut", false, "xyz", "abcdefghijklmnopqrst", 200, "[xyz]->[abcdefghij…]"},
        CaptionCase{"BothCutToHalf", false, "abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST", 200,
                    "[abcdef…]->[ABCDEF…]"},
        CaptionCase{"HalfTruncated", false, "abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST", 205,
                    "[abcdef…]->[ABCDEF…]"},
        CaptionCase{"PictureRightCut", true, "ab", "abcdefghijklmnopqrst.png", 200,
                    "[ab]->[图:abcdefghi…]"},
        CaptionCase{"NoRoomAtAll", false, "abc", "xyz", 60, "[]->[]"},
        CaptionCase{"OnlyEllipsis", false, "abcdef", "abcdef", 80, "[…]->[…]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitText, KeepsSurrogatePairsWhole) {
  const QString text = QString::fromUtf8("ab😀cd");  // the emoji is two UTF-16 units
  // Room for 3 units + "…": "ab" plus half the emoji would be 3 units; it must not be cut.
  EXPECT_EQ(FitText(text, 40, TenPerChar), QString::fromUtf8("ab…"));
  EXPECT_EQ(FitText(text, 50, TenPerChar), QString::fromUtf8("ab😀…"));
  // Six units take exactly 60 px, so a text that just fits comes back without an ellipsis.
  EXPECT_EQ(FitText(text, 60, TenPerChar), text);
}

TEST(FitText, VeryLongTextIsCutToTheLongestFittingPrefix) {
  const QString text(200000, QLatin1Char('x'));
  int calls = 0;
  auto counting = [&](const QString& t) {
    ++calls;
    return TenPerChar(t);
  };
  // 99 letters and the ellipsis make 100 units, exactly 1000 px.
  EXPECT_EQ(FitText(text, 1000, counting), QString(99, QLatin1Char('x')) + QString::fromUtf8("…"));
  // Halving 200000 lengths takes about 18 measurements, so the limit leaves ample slack.
  EXPECT_LT(calls, 100);  // measured by halving, not one prefix at a time
}

TEST(FileNameOf, BothSeparators) {
  EXPECT_EQ(FileNameOf("D:\\p\\a.png"), "a.png");
  EXPECT_EQ(FileNameOf("/home/u/b c.png"), "b c.png");
  EXPECT_EQ(FileNameOf("plain.png"), "plain.png");
  EXPECT_EQ(FileNameOf(""), "");
}

}  // namespace

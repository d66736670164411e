// Word's find language on plain strings: the compiled pattern and the replacement text.
#include <gtest/gtest.h>

#include <QStringList>

#include "word/WordFind.h"

namespace {

// Every occurrence from the start, as a replace-all takes them.
QStringList AllMatches(const word::TFindPattern& p, const QString& text) {
  QStringList got;
  word::TStepBudget budget;
  word::TFoundMatch m;
  for (qsizetype pos = 0;
       pos <= text.size() && p.Search(text, pos, budget, m) == word::TMatcher::TResult::Found;) {
    got << m.Captured();
    pos = m.End() > m.Start() ? m.End() : m.Start() + 1;
  }
  return got;
}

// The first occurrence, for the replacement tests.
word::TFoundMatch FirstMatch(const word::TFindPattern& p, const QString& text) {
  word::TStepBudget budget;
  word::TFoundMatch m;
  p.Search(text, 0, budget, m);
  return m;
}

struct FindCase {
  const char* name;
  QString find;
  bool wildcards, matchCase;
  QString text;
  QStringList matches;
};

std::ostream& operator<<(std::ostream& os, const FindCase& c) {
  return os << c.name;
}

const std::vector<FindCase> kFind = {
    {"Literal", "a.b", false, false, "a.b axb", {"a.b"}},
    {"LiteralRegexCharsAreLiteral", "(x)*", false, false, "(x)* xx", {"(x)*"}},
    {"AnyChar", "a^?c", false, false, "abc a\rc", {"abc"}},
    {"AnyLetter", "^$^$", false, false, "1ab2", {"ab"}},
    {"WhiteSpace", "a^wb", false, false, "a \t b ab", {"a \t b"}},
    {"NonBreakingSpace",
     "a^sb",
     false,
     false,
     QString("a") + QChar(0xA0) + "b",
     {QString("a") + QChar(0xA0) + "b"}},
    {"CharCode", "^0065", false, true, "aAa", {"A"}},
    {"CaseInsensitiveUnicode", "straße", false, false, "STRASSE Straße", {"Straße"}},
    {"WildAny", "b?d", true, false, "bad bed b\rd", {"bad", "bed"}},
    {"WildNotIn", "[!a]b", true, false, "ab cb", {"cb"}},
    {"WildRange", "[a-c]@", true, false, "xabcax", {"abca"}},
    {"WildExact", "1{3}", true, false, "11 111", {"111"}},
    {"WildSemicolonCount", "1{1;2}", true, false, "111", {"11", "1"}},
    {"WildEscape", "\\?", true, false, "a?", {"?"}},
    {"WildWordEnd", "in>", true, false, "tin into", {"in"}},
    {"WildBackReference", "(a)\\1", true, false, "ab aa", {"aa"}},
};

class FindTable : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTable, MatchesAsWord) {
  const FindCase& c = GetParam();
  word::TFindPattern p(c.find, c.wildcards, c.matchCase);
  ASSERT_TRUE(p.IsValid()) << p.Error().toStdString();
  EXPECT_EQ(AllMatches(p, c.text), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindTable, ::testing::ValuesIn(kFind),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindPattern, StepBudgetEndsExponentialBacktracking) {
  // Without the budget this search takes about 2^40 steps.
  word::TFindPattern p("(a@)@b", true, true);
  ASSERT_TRUE(p.IsValid());
  // A "b" after the run of a's keeps the engine from giving up early for want of one.
  word::TStepBudget budget;
  word::TFoundMatch m;
  EXPECT_EQ(p.Search(QString(40, u'a') + QStringLiteral("cb"), 0, budget, m),
            word::TMatcher::TResult::OutOfSteps);
  EXPECT_TRUE(budget.Exhausted());
  EXPECT_NE(p.StepBudgetError().indexOf(QStringLiteral("(a@)@b")), -1);
  // The same pattern on a text it matches stays an ordinary match.
  EXPECT_EQ(FirstMatch(p, QStringLiteral("xaab")).Captured(), QStringLiteral("aab"));
}

// The budget belongs to the whole find operation: many searches that each stay far below it
// together use it up, and every search after that fails at once.
TEST(FindPattern, StepBudgetSpansTheWholeOperation) {
  word::TFindPattern p("(a@)@b", true, true);
  const QString paragraph = QString(12, u'a') + QStringLiteral("cb");  // about 2^12 steps
  const word::TStepLimits limits{200'000, 10};
  word::TFoundMatch m;
  {
    word::TStepBudget one(limits);
    one.Grant(paragraph.size());
    EXPECT_EQ(p.Search(paragraph, 0, one, m), word::TMatcher::TResult::NotFound);
  }
  word::TStepBudget budget(limits);
  int searched = 0;
  for (; searched < 1000; ++searched) {
    budget.Grant(paragraph.size());
    if (p.Search(paragraph, 0, budget, m) != word::TMatcher::TResult::NotFound) break;
  }
  EXPECT_TRUE(budget.Exhausted());
  EXPECT_GT(searched, 1);
  EXPECT_LT(searched, 1000);
  EXPECT_EQ(p.Search(QStringLiteral("ab"), 0, budget, m), word::TMatcher::TResult::OutOfSteps);
}

TEST(FindPattern, MalformedPatternsAreRejected) {
  for (const char* bad : {"[ab", "(a", "a)", "{2}", "a{x}", "\\2(a)", "[z-a]"})
    EXPECT_FALSE(word::TFindPattern(bad, true, false).IsValid()) << bad;
  EXPECT_FALSE(word::TFindPattern("^q", false, false).IsValid());
  EXPECT_TRUE(word::TFindPattern("[ab", false, false).IsValid());  // literal mode
}

// A held pattern must survive the cache forgetting its entries when more patterns than it keeps
// are compiled in between.
TEST(FindPattern, CachedPatternOutlivesTheCacheBeingEmptied) {
  const auto held = word::CachedPattern("needle^#", false, false);
  EXPECT_EQ(word::CachedPattern("needle^#", false, false), held);  // the same compiled object
  for (int i = 0; i < 200; ++i) {
    const auto other = word::CachedPattern(QString("p%1").arg(i), i % 2 == 0, false);
    ASSERT_TRUE(other->IsValid());
  }
  ASSERT_TRUE(held->IsValid());
  EXPECT_EQ(AllMatches(*held, "a Needle7 b needle8"), QStringList({"Needle7", "needle8"}));
}

TEST(Replacement, CodesAndCaseAdaptation) {
  word::TFindPattern p("(b)(c)", true, false);
  const word::TFoundMatch m = FirstMatch(p, "abcd");
  EXPECT_EQ(word::ExpandReplacement("\\2\\1^&^t^p^^", m, true, true), "cbbc\t\r^");
  word::TFindPattern lit("hello", false, false);
  EXPECT_EQ(word::ExpandReplacement("bye", FirstMatch(lit, "HELLO"), false, false), "BYE");
  EXPECT_EQ(word::ExpandReplacement("bye", FirstMatch(lit, "Hello"), false, false), "Bye");
  EXPECT_EQ(word::ExpandReplacement("bye", FirstMatch(lit, "hEllo"), false, false), "bye");
  EXPECT_EQ(word::ExpandReplacement("bye", FirstMatch(lit, "HELLO"), false, true), "bye");
  // Without wildcards a backslash is plain text; with them it is a code even with no caret.
  EXPECT_EQ(word::ExpandReplacement("a\\1b", FirstMatch(lit, "hello"), false, true), "a\\1b");
  EXPECT_EQ(word::ExpandReplacement("a\\1b", m, true, true), "abb");
  EXPECT_EQ(word::AdaptCase(u"A", "bc"), "Bc");
  EXPECT_EQ(word::AdaptCase(u"公司", "bc"), "bc");
}

}  // namespace

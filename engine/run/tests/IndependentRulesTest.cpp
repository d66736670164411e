// Which consecutive rules one pass can apply together: never one that could find what an earlier
// one puts in, never past a rule that deletes, never across a rule that cannot take part.
#include <gtest/gtest.h>

#include <QString>
#include <random>
#include <utility>
#include <vector>

#include "run/IndependentRules.h"

namespace {

struct OverlapCase {
  const char* a;
  const char* b;
  bool overlap;
};

TEST(IndependentRules, TextsOverlapWhenOneHoldsTheOtherOrTheyShareAnEnd) {
  const std::vector<OverlapCase> cases = {
      {"Alpha", "Gimel", false}, {"alpha", "ALPHA", true},   {"one tw", "two", true},
      {"two", "one tw", true},   {"公司", "集团公司", true}, {"ab", "xaby", true},
      {"straße", "SS", true},    {"", "x", false},           {"abc", "cde", true},
      {"abc", "bcd", true},      {"abc", "dab", true},       {"abc", "xyz", false}};
  for (const OverlapCase& c : cases)
    EXPECT_EQ(run::CanOverlap(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.overlap)
        << c.a << " / " << c.b;
}

run::TRules Rules(const std::vector<std::pair<const char*, const char*>>& pairs) {
  run::TRules rules;
  for (const auto& [find, replacement] : pairs) {
    run::TRule rule;
    rule.enabled = true;
    rule.find = QString::fromUtf8(find);
    rule.replacement = QString::fromUtf8(replacement);
    rules.push_back(rule);
  }
  return rules;
}

using Runs = std::vector<std::pair<std::size_t, std::size_t>>;

Runs RunsOf(const run::TRules& rules) {
  return run::IndependentRuns(
      rules, [](const run::TRule& r) { return !r.wildcards; },
      [](const run::TRule& a, const run::TRule& b) { return a.matchCase == b.matchCase; });
}

TEST(IndependentRules, RunsEndWhereARuleCouldSeeWhatAnEarlierOneDid) {
  // Independent terms: one run.
  EXPECT_EQ(RunsOf(Rules({{"公司", "集团"}, {"项目", "工程"}, {"Alpha", "Omega"}})),
            Runs({{0, 3}}));
  // "beta gamma" holds what the first rule puts in: it starts a new run.
  EXPECT_EQ(RunsOf(Rules({{"Alpha", "beta"}, {"x1", "y1"}, {"beta gamma", "d"}, {"z9", "q"}})),
            Runs({{0, 2}, {2, 4}}));
  // Put in capitalised or in capitals by a search that ignores case: still overlapping.
  EXPECT_EQ(RunsOf(Rules({{"a", "ber"}, {"BERN", "x"}})), Runs({}));
  // A deletion joins text: nothing after it goes with it.
  EXPECT_EQ(RunsOf(Rules({{"p", "q"}, {"X", ""}, {"bc", "Q"}, {"kk", "w"}})), Runs({{2, 4}}));
  // Finds that may compete for the same characters stay together: only the occurrences can tell.
  EXPECT_EQ(RunsOf(Rules({{"one tw", "1"}, {"two", "2"}, {"two", "3"}})), Runs({{0, 3}}));
  // A rule that cannot take part, a disabled one, one of another kind of search: runs end there.
  run::TRules mixed = Rules({{"a1", "b1"},
                             {"a2", "b2"},
                             {"a3", "b3"},
                             {"a4", "b4"},
                             {"a5", "b5"},
                             {"a6", "b6"},
                             {"a7", "b7"}});
  mixed[2].wildcards = true;
  mixed[4].enabled = false;
  mixed[6].matchCase = true;
  EXPECT_EQ(RunsOf(mixed), Runs({{0, 2}}));
}

// The runs as the plain definition gives them: every find compared with every replacement of
// the run so far.
Runs RunsComparingEveryPair(const run::TRules& rules) {
  Runs runs;
  std::vector<run::TInsertion> insertions;
  std::size_t begin = 0;
  auto close = [&](std::size_t end) {
    if (end - begin >= 2) runs.emplace_back(begin, end);
    insertions.clear();
  };
  for (std::size_t j = 0; j < rules.size(); ++j) {
    if (rules[j].replacement.isEmpty()) {
      close(j);
      begin = j + 1;
      continue;
    }
    const std::u32string find = run::TInsertion(rules[j].find).Forms().front().text;  // folded
    bool fits = !insertions.empty();
    for (const run::TInsertion& put : insertions) fits = fits && !put.MayMeet(find);
    if (!fits) {
      close(j);
      begin = j;
    }
    insertions.emplace_back(rules[j].replacement);
  }
  close(rules.size());
  return runs;
}

TEST(IndependentRules, LongListsGiveTheRunsOfComparingEveryPair) {
  // Short texts over a few letters (in both cases, one with a two-letter folding) meet and miss
  // in every way: held inside, sharing an end either way, only in capitals; the lists are long
  // enough for runs of many rules.
  const char32_t letters[] = {U'a', U'b', U'c', U'A', U'B', U'ß', U'公', U'司'};
  std::mt19937 random(20261214);
  auto text = [&](int most) {
    std::u32string t;
    const int n = static_cast<int>(random() % static_cast<unsigned>(most + 1));
    for (int i = 0; i < n; ++i) t += letters[random() % std::size(letters)];
    return QString::fromUcs4(t.data(), static_cast<qsizetype>(t.size()));
  };
  for (int list = 0; list < 300; ++list) {
    run::TRules rules;
    const int length = 2 + static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      run::TRule rule;
      rule.enabled = true;
      rule.find = text(3);
      if (rule.find.isEmpty()) rule.find = QStringLiteral("c");
      rule.replacement = text(4);
      rules.push_back(rule);
    }
    EXPECT_EQ(RunsOf(rules), RunsComparingEveryPair(rules)) << list;
  }
}

}  // namespace

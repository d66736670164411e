// Independent plain rules applied together in one pass leave the document exactly as the same
// rules applied one after another: occurrences across runs of different formatting, side by side,
// in table cells, in headers, in several segments, and some rules finding nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <random>

#include "WordFixture.h"
#include "run/IndependentRules.h"
#include "run/Rule.h"
#include "word/WordTextRep.h"

using namespace wordtest;

namespace {

run::TRules Terms(const std::vector<std::pair<QString, QString>>& pairs) {
  run::TRules rules;
  for (const auto& [find, replacement] : pairs) {
    run::TRule rule;
    rule.kind = rules::TRuleKind::Word;
    rule.enabled = true;
    rule.find = find;
    rule.replacement = replacement;
    rule.word.body = true;
    rule.word.textBoxes = true;
    rule.word.headersFooters = true;
    rules.push_back(rule);
  }
  return rules;
}

TDocSpec Document() {
  TDocSpec s;
  s.body = P({{"<w:b/>", "Al"}, {"", "pha and gi"}, {"<w:i/>", "mEL"}, {"", " then ALPHA"}}) +
           P("AlphaAlphaGimelzedZed") + P("公司的项目和公司，项目") +
           "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Alpha in a cell</w:t></w:r></w:p></w:tc>"
           "<w:tc><w:p><w:r><w:t>公</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>司</w:t></w:r>"
           "</w:p></w:tc></w:tr></w:tbl>" +
           P("after the table: zed, gimel");
  s.headers = {P("Header Alpha 公司")};
  return s;
}

class Together : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(MakeDocx(dir_.filePath("source.docx"), Document()));
  }
  // The rule lists applied in turn to one open copy; every rule's count and the saved parts.
  std::pair<std::vector<int>, std::map<std::string, std::string>> Run(
      const QString& name, const std::vector<run::TRules>& lists) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(QFile::copy(dir_.filePath("source.docx"), path));
    TWordTextRep engine;
    QString error;
    EXPECT_TRUE(engine.Open(path, false, &error)) << error.toStdString();
    std::vector<int> counts;
    for (const run::TRules& list : lists) {
      std::vector<int> each(list.size(), 0);
      QString failure;
      engine.Apply(list, &each, &failure);
      EXPECT_TRUE(failure.isEmpty());
      counts.insert(counts.end(), each.begin(), each.end());
    }
    EXPECT_TRUE(engine.Save(path + ".out.docx", false, &error)) << error.toStdString();
    engine.Close();
    return {counts, Parts(path + ".out.docx")};
  }
  QTemporaryDir dir_;
};

TEST_F(Together, OnePassGivesWhatTheRulesGiveOneAfterAnother) {
  const run::TRules rules = Terms({{"Alpha", "X1"},
                                   {"gimel", "Y2"},
                                   {"zed", "W3"},
                                   {"公司", "集团"},
                                   {"项目", "工程"},
                                   {"qqq", "nothing"},
                                   {"不在", "无"}});
  // They are one run of independent rules, so the first list takes the one-pass way.
  const auto runs = run::IndependentRuns(
      rules, [](const run::TRule&) { return true; },
      [](const run::TRule&, const run::TRule&) { return true; });
  ASSERT_EQ(runs, (std::vector<std::pair<std::size_t, std::size_t>>{{0, rules.size()}}));

  std::vector<run::TRules> oneByOne;
  for (const run::TRule& rule : rules) oneByOne.push_back({rule});
  const auto [togetherCounts, togetherParts] = Run("together.docx", {rules});
  const auto [separateCounts, separateParts] = Run("separate.docx", oneByOne);

  EXPECT_EQ(togetherCounts, separateCounts);
  EXPECT_EQ(togetherCounts, (std::vector<int>{6, 3, 3, 4, 2, 0, 0}));
  ASSERT_EQ(togetherParts.size(), separateParts.size());
  for (const auto& [name, bytes] : separateParts) EXPECT_EQ(togetherParts.at(name), bytes) << name;
  const std::string body = PartText(togetherParts.at("word/document.xml"));
  EXPECT_EQ(body,
            "X1 and Y2 then X1|X1X1Y2W3W3|集团的工程和集团，工程|X1 in a cell|集团|after the "
            "table: W3, Y2");
}

TEST_F(Together, RulesWhoseFindTextsCompeteTakeWhatTheRulesBeforeThemLeft) {
  // "one tw" takes the "tw" of "two" in the body; the header has no such clash.
  TDocSpec spec;
  spec.body = P("one two, two and one tw") + P("Alpha twofold");
  spec.headers = {P("two Alpha two")};
  ASSERT_TRUE(MakeDocx(dir_.filePath("source.docx"), spec));
  const run::TRules rules =
      Terms({{"one tw", "1"}, {"two", "2"}, {"TWO", "3"}, {"Alpha", "X"}, {"qqq", "4"}});
  std::vector<run::TRules> oneByOne;
  for (const run::TRule& rule : rules) oneByOne.push_back({rule});
  const auto [togetherCounts, togetherParts] = Run("together.docx", {rules});
  const auto [separateCounts, separateParts] = Run("separate.docx", oneByOne);
  EXPECT_EQ(togetherCounts, separateCounts);
  EXPECT_EQ(togetherCounts, (std::vector<int>{2, 4, 0, 2, 0}));
  for (const auto& [name, bytes] : separateParts) EXPECT_EQ(togetherParts.at(name), bytes) << name;
  EXPECT_EQ(PartText(togetherParts.at("word/document.xml")), "1o, 2 and 1|X 2fold");
}

TEST_F(Together, ManyRandomListsGiveWhatTheRulesGiveOneAfterAnother) {
  // Few letters, so that find texts compete, nest and repeat, and runs of differently formatted
  // text that occurrences cross; replacements of other letters, so that runs are long. Some
  // paragraphs hold a Kelvin sign, which a search ignoring case takes for a "k" (the one-pass
  // way then searches as a rule does, instead of taking the term screen's positions), and some
  // find texts a "ß" (which the screen takes for "ss", and the search does not).
  std::mt19937 random(11);
  auto word = [&](const std::vector<const char*>& letters, int most) {
    std::string w;
    const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
    for (int k = 0; k < n; ++k) w += letters[random() % letters.size()];
    return w;
  };
  const std::vector<const char*> plain = {"a", "b", "k", "s", "A", "B", "K", " "};
  std::vector<const char*> withSign = plain;
  withSign.push_back("\u212A");
  for (int round = 0; round < 100; ++round) {
    TDocSpec spec;
    for (int p = 0; p < 3; ++p) {
      std::string para = "<w:p>";
      for (int r = 0; r < 4; ++r)
        para += std::string("<w:r>") + (r % 2 ? "<w:rPr><w:b/></w:rPr>" : "") +
                "<w:t xml:space=\"preserve\">" + word(p == 2 ? withSign : plain, 8) +
                "</w:t></w:r>";
      spec.body += para + "</w:p>";
    }
    ASSERT_TRUE(MakeDocx(dir_.filePath("source.docx"), spec));
    std::vector<std::pair<QString, QString>> pairs;
    for (int k = 0; k < 6; ++k)
      pairs.emplace_back(QString::fromStdString(word({"a", "b", "B", "k", "\u00DF"}, 3)),
                         QString::fromStdString(word({"x", "y", "z"}, 3)));
    run::TRules rules = Terms(pairs);
    rules[random() % rules.size()].matchCase = true;
    std::vector<run::TRules> oneByOne;
    for (const run::TRule& rule : rules) oneByOne.push_back({rule});
    const auto [togetherCounts, togetherParts] = Run("together.docx", {rules});
    const auto [separateCounts, separateParts] = Run("separate.docx", oneByOne);
    ASSERT_EQ(togetherCounts, separateCounts) << "round " << round;
    ASSERT_EQ(togetherParts.at("word/document.xml"), separateParts.at("word/document.xml"))
        << "round " << round;
    for (const char* name : {"source.docx", "together.docx", "separate.docx"})
      QFile::remove(dir_.filePath(name));
  }
}

}  // namespace

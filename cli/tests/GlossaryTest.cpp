// Long rule lists: rules that cannot find anything in a document are skipped after one scan of
// its texts, and the result must be that of running every rule one after another, each on what
// the rules before it left: a find text that only an earlier replacement or deletion makes, one
// that an earlier rule consumes, case that differs, "ß" against "SS", number characters; in a
// workbook, in cells of their own and in shared strings that several cells show.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "FixtureTools.h"
#include "excel/ExcelTextRep.h"
#include "excel/testing/XlsxBook.h"
#include "ppt/PPTTextRep.h"
#include "ppt/testing/PptxFixture.h"
#include "run/Rule.h"
#include "run/RuleScreen.h"
#include "word/WordTextRep.h"

namespace {

const QStringList kTexts = {"Alpha gamma", "abXcd", "Upper case here", "straße", "one two",
                            "Mixed",       "x1e3"};

run::TRules Glossary(rules::TRuleKind kind) {
  struct Pair {
    QString find, replacement;
    bool matchCase = false;
  };
  std::vector<Pair> pairs = {
      {"Alpha", "beta"},    {"beta gamma", "delta"},  // made by the rule before
      {"X", "", true},      {"bc", "Q"},              // joined by a deletion
      {"CASE", "Fall"},     {"STRASSE", "road"},      // case; folds to "ss" in Excel only
      {"one tw", "1"},      {"two", "2"},             // consumed by the rule before
      {"mixed", "M", true},                           // case differs: finds nothing
      {"x1", "+1"},         {"+1e", "k"},             // made by the rule before
  };
  for (int k = 0; k < 8; ++k)
    pairs.push_back({QStringLiteral("术语%1号").arg(k), QStringLiteral("T%1").arg(k)});
  run::TRules rules;
  for (const Pair& p : pairs) {
    run::TRule rule;
    rule.kind = kind;
    rule.enabled = true;
    rule.find = p.find;
    rule.replacement = p.replacement;
    rule.matchCase = p.matchCase;
    rule.word.body = true;
    rule.sheets.kind = run::TSheetChoice::All;
    rules.push_back(rule);
  }
  return rules;
}

// The texts as a workbook's shared strings, each shown by a cell of two sheets.
bool MakeSharedStringBook(const QString& path) {
  xltest::BookSpec book;
  book.strings.emplace();
  std::string rows;
  for (int i = 0; i < kTexts.size(); ++i) {
    book.strings->push_back("<t>" + kTexts[i].toStdString() + "</t>");
    rows += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) +
            "\" t=\"s\"><v>" + std::to_string(i) + "</v></c></row>";
  }
  book.sheets.push_back({"One", rows});
  book.sheets.push_back({"Two", rows});
  return xltest::WriteBook(path, book);
}

struct KindCase {
  const char* name;
  const char* extension;
  rules::TRuleKind kind;
  std::function<bool(const QString&)> make;
  std::function<std::unique_ptr<run::IDocEngine>()> engine;
};

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class GlossaryRun : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString P(const QString& name) const {
    return dir_.filePath(name + QString::fromLatin1(GetParam().extension));
  }

  // Applies `lists` one after another to one open copy of the source and saves it as `name`;
  // the counts of every rule in the order applied.
  std::vector<int> Run(const QString& name, const std::vector<run::TRules>& lists) {
    std::vector<int> counts;
    EXPECT_TRUE(QFile::copy(P("source"), P(name)));
    std::unique_ptr<run::IDocEngine> engine = GetParam().engine();
    QString error;
    EXPECT_TRUE(engine->Open(P(name), false, &error)) << error.toStdString();
    for (const run::TRules& list : lists) {
      std::vector<int> ruleCounts(list.size(), 0);
      QString failure;
      engine->Apply(list, &ruleCounts, &failure);
      EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
      counts.insert(counts.end(), ruleCounts.begin(), ruleCounts.end());
    }
    EXPECT_TRUE(engine->Save(P(name + "-out"), false, &error)) << error.toStdString();
    engine->Close();
    return counts;
  }
  QTemporaryDir dir_;
};

TEST_P(GlossaryRun, OneListGivesWhatTheRulesGiveOneAfterAnother) {
  ASSERT_TRUE(GetParam().make(P("source")));
  const run::TRules rules = Glossary(GetParam().kind);
  ASSERT_GE(static_cast<int>(rules.size()), run::TRuleScreen::kMinRules);
  std::vector<run::TRules> oneByOne;
  for (const run::TRule& rule : rules) oneByOne.push_back({rule});

  const std::vector<int> together = Run("together", {rules});
  const std::vector<int> separately = Run("separately", oneByOne);
  EXPECT_EQ(together, separately);
  EXPECT_EQ(fixture::ZipDigest(P("together-out")), fixture::ZipDigest(P("separately-out")));

  // The chained rules did act, so the comparison means something.
  const QString text = fixture::Text(P("together-out"));
  EXPECT_TRUE(text.contains(QStringLiteral("delta"), Qt::CaseInsensitive)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("aQd"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("1o"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Mixed"))) << text.toStdString();
  // Only Excel takes "ß" for "SS"; the screen must not hide that match.
  EXPECT_EQ(text.contains(QStringLiteral("road")), GetParam().kind == rules::TRuleKind::Excel)
      << text.toStdString();
  // What a replacement of a number's characters made is found too.
  EXPECT_TRUE(text.contains(QStringLiteral("k3"))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GlossaryRun,
    ::testing::Values(KindCase{"Word", ".docx", rules::TRuleKind::Word,
                               [](const QString& path) { return fixture::Make(path, kTexts); },
                               [] { return std::make_unique<TWordTextRep>(); }},
                      KindCase{"Excel", ".xlsx", rules::TRuleKind::Excel,
                               [](const QString& path) { return fixture::Make(path, kTexts); },
                               [] { return std::make_unique<TExcelTextRep>(); }},
                      KindCase{"ExcelSharedStrings", ".xlsx", rules::TRuleKind::Excel,
                               MakeSharedStringBook,
                               [] { return std::make_unique<TExcelTextRep>(); }},
                      KindCase{"PowerPoint", ".pptx", rules::TRuleKind::PPT,
                               [](const QString& path) {
                                 std::vector<std::string> texts;
                                 for (const QString& t : kTexts) texts.push_back(t.toStdString());
                                 return ppttest::WriteDeck(path, ppttest::TextBoxDeck(texts));
                               },
                               [] { return std::make_unique<TPPTTextRep>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The texts a segment's edits change, written back into their w:t elements: the same bytes as the
// edited text's toUtf8 (pieces encoded apart, or joined first where a surrogate pair is cut
// between them), marked to keep edge spaces, whether the first text was read from the node or
// given as the segment read it.
#include <gtest/gtest.h>

#include <QString>
#include <pugixml.hpp>
#include <vector>

#include "word/WordNodeTexts.h"

namespace {

struct TEdit {
  int from, to;
  QString with;
};

struct TNodeTextsCase {
  const char* name;
  QString text;
  std::vector<TEdit> edits;  // last to first, as the applier makes them
  QString expected;
  bool preserve;  // xml:space="preserve" expected
};

TEST(WordNodeTexts, WritesTheEditedTextAsToUtf8WouldEncodeIt) {
  const std::vector<TNodeTextsCase> cases = {
      {"replacements in one text",
       QStringLiteral("公司 and Acme Corporation."),
       {{7, 23, QStringLiteral("Globex Inc")}, {0, 2, QStringLiteral("集团")}},
       QStringLiteral("集团 and Globex Inc."),
       false},
      {"a deletion leaving an edge space", QStringLiteral("x y"), {{0, 1, {}}}, " y", true},
      {"an edge space gone again is still marked",
       QStringLiteral("a b"),
       {{2, 3, {}}, {0, 2, QStringLiteral("c")}},
       "c",
       true},
      {"a surrogate pair cut between two replacements",
       QStringLiteral("abc"),
       {{2, 3, QString(QChar(0xDE00))}, {1, 2, QString(QChar(0xD83D))}},
       QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00),
       false},
      {"a lone surrogate before the rest",
       QStringLiteral("abc"),
       {{2, 3, QStringLiteral("d")}, {1, 2, QString(QChar(0xD83D))}},
       QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("d"),
       false},
      {"everything deleted", QStringLiteral("abc"), {{0, 3, {}}}, "", false},
  };
  for (const TNodeTextsCase& c : cases) {
    for (const bool given : {false, true}) {
      pugi::xml_document doc;
      pugi::xml_node t = doc.append_child("w:t");
      t.text().set(c.text.toUtf8().constData());
      word::TNodeTexts texts;
      const QStringView unedited = given ? QStringView(c.text) : QStringView();
      for (const TEdit& e : c.edits) texts.Replace(t, e.from, e.to, e.with, unedited);
      texts.Flush();
      EXPECT_EQ(std::string(t.text().get()), c.expected.toUtf8().toStdString())
          << c.name << (given ? " (given)" : "");
      EXPECT_EQ(std::string(t.attribute("xml:space").value()), c.preserve ? "preserve" : "")
          << c.name;
    }
  }
}

}  // namespace

// The texts a segment's edits change, written back into their w:t elements: the same bytes as the
// edited text's toUtf8 (pieces encoded apart, or joined first where a surrogate pair is cut
// between them), marked to keep edge spaces, whether the first text was read from the node or
// given as the segment read it; a short text edited in its UTF-8 and a long one held decoded give
// the same bytes, also where a short text grows long, is malformed or opens with a byte-order
// mark.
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

// The node's text decoded as a segment reads it, edited by `edits` in turn; whether some edited
// state begins or ends with a space.
QString Edited(const std::string& raw, const std::vector<TEdit>& edits, bool& edgeSpace) {
  QString text = QString::fromUtf8(raw.c_str());
  edgeSpace = false;
  for (const TEdit& e : edits) {
    text.replace(e.from, e.to - e.from, e.with);
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace())) edgeSpace = true;
  }
  return text;
}

TEST(WordNodeTexts, ShortAndLongTextsGiveTheSameBytesAsTheirDecodedEdit) {
  struct TCase {
    const char* name;
    std::string raw;  // the node's bytes
    std::vector<TEdit> edits;
  };
  std::vector<TEdit> growing;  // every "a" of 200, from the last, by 100 characters: past 4 KB
  for (int i = 199; i >= 0; --i) growing.push_back({i, i + 1, QString(100, QChar(u'b'))});
  std::vector<TEdit> everyOther;  // a long text: held decoded from the first edit
  for (int i = 998; i >= 0; i -= 2) everyOther.push_back({i, i + 1, QStringLiteral("集团")});
  const std::vector<TCase> cases = {
      {"a short text that grows long", std::string(200, 'a'), growing},
      {"a long text", std::string(1000, 'a'), everyOther},
      {"an ideographic space left at the end", "公司\xE3\x80\x80x", {{3, 4, {}}}},
      {"a no-break space left at the start", "y\xC2\xA0z", {{0, 1, {}}}},
      {"characters beyond the BMP around the edit",
       "\xF0\x9F\x98\x80"
       "ab\xF0\x9F\x98\x80",
       {{3, 4, QStringLiteral("公司")}, {0, 2, QStringLiteral("x")}}},
      {"an edit between the halves of a pair",
       "a\xF0\x9F\x98\x80"
       "b",
       {{2, 4, QStringLiteral("c")}}},
      {"a malformed byte after the edit",
       "abc\xFF"
       "d",
       {{0, 1, QStringLiteral("x")}}},
      {"a byte-order mark first",
       "\xEF\xBB\xBF"
       "abc",
       {{0, 1, QStringLiteral("x")}}},
      {"a byte-order mark put first", "ab", {{0, 2, QString(QChar(0xFEFF))}}},
      {"a byte-order mark and a character, emptied",
       "\xEF\xBB\xBF"
       "a",
       {{0, 1, {}}}},
  };
  for (const TCase& c : cases) {
    bool edgeSpace = false;
    const QString expected = Edited(c.raw, c.edits, edgeSpace);
    const QString read = QString::fromUtf8(c.raw.c_str());
    for (const bool given : {false, true}) {
      pugi::xml_document doc;
      pugi::xml_node t = doc.append_child("w:t");
      t.text().set(c.raw.c_str());
      word::TNodeTexts texts;
      const QStringView unedited = given ? QStringView(read) : QStringView();
      for (const TEdit& e : c.edits) texts.Replace(t, e.from, e.to, e.with, unedited);
      EXPECT_EQ(texts.IsEmpty(t), expected.isEmpty()) << c.name;
      texts.Flush();
      EXPECT_EQ(std::string(t.text().get()), expected.toUtf8().toStdString())
          << c.name << (given ? " (given)" : "");
      EXPECT_EQ(std::string(t.attribute("xml:space").value()), edgeSpace ? "preserve" : "")
          << c.name;
    }
  }
  // A node no edit has touched is empty when its text decodes to nothing.
  pugi::xml_document doc;
  pugi::xml_node bomOnly = doc.append_child("w:t");
  bomOnly.text().set("\xEF\xBB\xBF");
  pugi::xml_node letter = doc.append_child("w:t");
  letter.text().set("a");
  word::TNodeTexts texts;
  EXPECT_TRUE(texts.IsEmpty(bomOnly));
  EXPECT_FALSE(texts.IsEmpty(letter));
}

}  // namespace

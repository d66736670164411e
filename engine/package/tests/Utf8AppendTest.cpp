// UTF-8 text appended to a QString in place gives what QString::fromUtf8 gives, for every
// character and for malformed text, and decodes in place only into room of its own; the length
// counted ahead of it is that text's length; text encoded into a byte buffer is what toUtf8 gives;
// the byte offsets of positions in that text are found only where the text is decoded in place.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "package/Utf16Length.h"
#include "package/Utf8Append.h"

namespace {

// The UTF-8 form of a Unicode scalar value.
std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Appends `utf8` after a head, into a string with room for what fromUtf8 gives and into one with
// room for every byte (each decoded its own way); expects fromUtf8's text and, for well-formed
// text, no new allocation.
void ExpectAsFromUtf8(const std::string& utf8, bool inPlace) {
  const QString expected = QString::fromUtf8(utf8.c_str());
  for (qsizetype room : {expected.size(), static_cast<qsizetype>(utf8.size())}) {
    QString out = QStringLiteral("前文");
    out.reserve(out.size() + room);
    const QChar* before = out.constData();
    pkg::AppendUtf8(out, utf8.c_str());
    EXPECT_EQ(out, QStringLiteral("前文") + expected) << utf8 << " room " << room;
    if (inPlace) {
      EXPECT_EQ(out.constData(), before) << utf8 << " room " << room;
    }
  }
}

TEST(Utf8Append, EveryCharacterDecodesAsFromUtf8InPlace) {
  // Every scalar value (no surrogates), a block at a time. A byte-order mark is dropped by
  // fromUtf8 where it begins the text, and kept elsewhere.
  std::string block;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) continue;
    block += Utf8Of(c);
    if (block.size() > 4096 || c == 0x10FFFF) {
      ExpectAsFromUtf8(block, true);
      block.clear();
    }
  }
  const std::string bom = "\xEF\xBB\xBF";
  ExpectAsFromUtf8(bom + "text", false);
  ExpectAsFromUtf8(bom, false);
  ExpectAsFromUtf8("text" + bom, true);
  ExpectAsFromUtf8("", true);
}

TEST(Utf8Append, MalformedTextIsReplacedAsByFromUtf8) {
  const char* const cases[] = {
      "\x80",  // a lone continuation byte
      "a\xBF"
      "b",                 //
      "\xC0\xAF",          // overlong forms
      "\xC1\xBF",          //
      "\xE0\x80\xAF",      //
      "\xF0\x8F\xBF\xBF",  //
      "\xED\xA0\x80",      // a surrogate
      "\xED\xBF\xBF",      //
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xF5\x80\x80\x80",  //
      "\xFF"
      "x",         // bytes never used
      "\xE4\xB8",  // a sequence cut short at the end
      "\xE4\xB8"
      "a\xE4\xB8\xAD",  // and before more text
      "\xF0\x9F\x98",   //
      "\xC3",           //
  };
  for (const char* utf8 : cases) ExpectAsFromUtf8(utf8, false);
}

TEST(Utf8Append, TextWithoutRoomOrSharedIsAppendedAsByFromUtf8) {
  const std::string utf8 = "中文 and more";
  QString small(1, u'x');
  small.squeeze();  // no room after the text
  pkg::AppendUtf8(small, utf8.c_str());
  EXPECT_EQ(small, QStringLiteral("x") + QString::fromUtf8(utf8.c_str()));

  QString shared = QStringLiteral("前文");
  shared.reserve(100);
  const QString copy = shared;  // shares the buffer: writing in place would change it
  pkg::AppendUtf8(shared, utf8.c_str());
  EXPECT_EQ(shared, QStringLiteral("前文") + QString::fromUtf8(utf8.c_str()));
  EXPECT_EQ(copy, QStringLiteral("前文"));

  QString null;
  pkg::AppendUtf8(null, utf8.c_str());
  EXPECT_EQ(null, QString::fromUtf8(utf8.c_str()));
}

TEST(Utf16Length, CountsTheUnitsFromUtf8GivesAcrossWordsAndTheirTails) {
  // Characters of one to four bytes in turn, so that every kind of sequence lies across the
  // eight-byte words and in the bytes after the last whole word, at every length up to 40.
  const char32_t kinds[] = {U'a', U'\u00E9', U'\u4E2D', U'\U0001F600', U'\u3000', U'Z'};
  for (std::size_t first = 0; first < std::size(kinds); ++first) {
    std::string utf8;
    for (std::size_t i = 0; i < 40; ++i) {
      utf8 += Utf8Of(kinds[(first + i) % std::size(kinds)]);
      EXPECT_EQ(pkg::Utf16Length(utf8.c_str()), QString::fromUtf8(utf8.c_str()).size()) << utf8;
    }
  }
  EXPECT_EQ(pkg::Utf16Length(""), 0);
}

TEST(Utf8Append, EncodesTheBytesToUtf8Gives) {
  // Every UTF-16 unit alone and after a high surrogate (pairs, and lone halves in every place),
  // appended after text already there.
  std::string out = "前";
  QString all;
  for (char32_t u = 1; u <= 0xFFFF; ++u) {
    const QString unit(QChar(static_cast<char16_t>(u)));
    for (const QString& text : {unit, QString(QChar(0xD83D)) + unit, unit + QChar(0xD83D)}) {
      out.resize(3);
      pkg::AppendAsUtf8(out, text);
      ASSERT_EQ(out, "前" + text.toUtf8().toStdString()) << static_cast<unsigned>(u);
    }
    all += unit;
  }
  std::string whole;
  pkg::AppendAsUtf8(whole, all);
  EXPECT_EQ(whole, all.toUtf8().toStdString());
}

TEST(Utf8Offsets, FindsTheBytesOfPositionsInTextDecodedInPlace) {
  struct TDecodes {
    const char* name;
    std::string utf8;
    bool inPlace;
  };
  const std::vector<TDecodes> texts = {
      {"well-formed", "a公司\xF0\x9F\x98\x80", true},
      {"empty", "", true},
      {"a malformed byte", "ab\xFF", false},
      {"an encoded surrogate", "a\xED\xA0\x80", false},
      {"a byte-order mark first",
       "\xEF\xBB\xBF"
       "ab",
       false},
  };
  for (const TDecodes& t : texts) EXPECT_EQ(pkg::DecodesInPlace(t.utf8), t.inPlace) << t.name;

  struct TCase {
    const char* name;
    std::string utf8;
    int from, to;
    bool found;
    std::size_t fromByte, toByte;
  };
  const std::vector<TCase> cases = {
      {"ASCII", "abcdefghij", 2, 9, true, 2, 9},
      {"Chinese and ASCII", "公司 Acme", 1, 4, true, 3, 8},
      {"the whole text", "公司", 0, 2, true, 0, 6},
      {"the end of a text", "ab", 2, 2, true, 2, 2},
      {"after a pair",
       "\xF0\x9F\x98\x80"
       "a",
       2, 3, true, 4, 5},
      {"the start between the halves of a pair",
       "\xF0\x9F\x98\x80"
       "a",
       1, 3, false, 0, 0},
      {"the end between the halves of a pair", "a\xF0\x9F\x98\x80", 0, 2, false, 0, 0},
      {"past the end", "ab", 1, 3, false, 0, 0},
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(pkg::DecodesInPlace(c.utf8)) << c.name;
    std::size_t fromByte = 0, toByte = 0;
    EXPECT_EQ(pkg::Utf8Offsets(c.utf8, c.from, c.to, fromByte, toByte), c.found) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(fromByte, c.fromByte) << c.name;
    EXPECT_EQ(toByte, c.toByte) << c.name;
    // The bytes before each offset decode to the text before its position.
    const QString text = QString::fromUtf8(c.utf8.c_str());
    EXPECT_EQ(QString::fromUtf8(c.utf8.substr(0, fromByte).c_str()), text.left(c.from)) << c.name;
    EXPECT_EQ(QString::fromUtf8(c.utf8.substr(0, toByte).c_str()), text.left(c.to)) << c.name;
  }
}

}  // namespace

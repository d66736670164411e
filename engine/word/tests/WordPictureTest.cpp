// Pictures of every recognised format: recognised by content, sized naturally, inserted inline.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "WordFixture.h"
#include "word/WordOP.h"
#include "word/WordPicture.h"

using namespace wordtest;

namespace {

// The brace form builds a string of exactly two characters, so a zero byte is kept as content and
// does not end the string.
std::string Le16(int v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
// Negative values come out in two's complement: -2 gives FE FF FF FF, which the bitmap below needs
// for its height.
std::string Le32(long v) {
  return Le16(int(v & 0xFFFF)) + Le16(int((v >> 16) & 0xFFFF));
}
std::string Be16(int v) {
  return {char((v >> 8) & 0xFF), char(v & 0xFF)};
}

struct PictureCase {
  const char* name;
  std::string bytes;
  const char* extension;
  // Expected natural size in EMU, 914400 to the inch. A pixel at 96 dpi is 9525 EMU, so 2 x 1
  // pixels give 19050 x 9525.
  long long cx, cy;
};
// googletest prints a parameter through this operator, so a failure shows the format's name and
// not its raw bytes.
std::ostream& operator<<(std::ostream& os, const PictureCase& c) {
  return os << c.name;
}

// The lengths are given explicitly because the literals hold zero bytes. The header says 2 x 1
// pixels and no resolution follows, so 96 dpi applies.
std::string Png() {
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string("\0\0\0\x02\0\0\0\x01", 8) +
         std::string("\x08\x06\0\0\0\0\0\0\0", 9) + std::string(20, '\0');
}
// JFIF states 72 dots per inch, and the frame header gives the height (16) before the width (32).
// The width is 32 / 72 x 914400 = 406400 EMU, so a reader that ignored the density would fail.
std::string Jpeg() {
  return std::string("\xFF\xD8\xFF\xE0", 4) + Be16(16) + std::string("JFIF\0\x01\x01\x01", 8) +
         Be16(72) + Be16(72) + std::string("\0\0", 2) + std::string("\xFF\xC0", 2) + Be16(17) +
         "\x08" + Be16(16) + Be16(32) + std::string(12, '\0');
}
std::string Gif() {
  return "GIF89a" + Le16(10) + Le16(20) + std::string(8, '\0');
}
// A negative height marks a bitmap stored top row first; the size must use its absolute value: 2 x
// 9525 = 19050. Both resolution fields are zero, which must fall back to 96 dpi and not divide by
// zero.
std::string Bmp() {
  std::string b = "BM" + std::string(16, '\0') + Le32(4) + Le32(-2) + std::string(12, '\0') +
                  Le32(0) + Le32(0) + std::string(16, '\0');
  return b;
}
// Little-endian TIFF whose directory at offset 8 has two entries, tag 256 (width 50) and tag 257
// (height 25). The closing zero says that no further directory follows.
std::string Tiff() {
  return std::string("II*\0", 4) + Le32(8) + Le16(2) + Le16(256) + Le16(3) + Le32(1) + Le32(50) +
         Le16(257) + Le16(3) + Le32(1) + Le32(25) + Le32(0);
}
// The frame, in hundredths of a millimetre, decides the size: 2540 is one inch, so 914400 EMU. The
// bounds of 10 x 10 units before it would give a different result.
std::string Emf() {
  std::string b = Le32(1) + Le32(108) + Le32(0) + Le32(0) + Le32(10) + Le32(10) + Le32(0) +
                  Le32(0) + Le32(2540) + Le32(1270) + " EMF" + std::string(64, '\0');
  return b;
}
// The placeable header carries a box of 1440 x 720 units and then 1440 units per inch, which makes
// one inch by half an inch.
std::string Wmf() {
  return Le32(0x9AC6CDD7L) + Le16(0) + Le16(0) + Le16(0) + Le16(1440) + Le16(720) + Le16(1440) +
         std::string(30, '\0');
}

// The names become test names, so they must be unique and hold only letters, digits or
// underscores.
const std::vector<PictureCase> kPictures = {
    {"Png", Png(), "png", 19050, 9525},       {"Jpeg", Jpeg(), "jpeg", 406400, 203200},
    {"Gif", Gif(), "gif", 95250, 190500},     {"Bmp", Bmp(), "bmp", 38100, 19050},
    {"Tiff", Tiff(), "tiff", 476250, 238125}, {"Emf", Emf(), "emf", 914400, 457200},
    {"Wmf", Wmf(), "wmf", 914400, 457200},
};

// A folder of the test's own with a picture file and a document that it opens.
class Picture : public ::testing::Test {
 protected:
  // Writes `bytes` to the file `name` in the folder; its path.
  QString WriteFile(const QString& name, const std::string& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    // A short write fails as well as a failed open. The check does not stop the test, so the path
    // is returned either way.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) &&
                f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                    static_cast<qint64>(bytes.size()))
        << path.toStdString();
    return path;
  }
  // Writes the document of `spec` (in.docx) and opens it.
  std::unique_ptr<TWordDoc> OpenDocument(const TDocSpec& spec) {
    EXPECT_TRUE(MakeDocx(In(), spec));
    return app_.Open(In(), false);
  }
  // Tests read the result from this same path, so the document has to be closed with saving first.
  QString In() const { return dir_.filePath("in.docx"); }

  // Declared before `app_`, so the folder is removed only after the application object is gone.
  QTemporaryDir dir_;
  TWordApp app_;
};

class PictureTable : public Picture, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTable, RecognisedSizedAndInserted) {
  const PictureCase& c = GetParam();
  QString error;
  // Only the bytes are passed, no file name, so the extension checked below has to come from the
  // content.
  auto pic = word::RecognisePicture(c.bytes, &error);
  ASSERT_TRUE(pic) << error.toStdString();
  EXPECT_EQ(pic->extension, c.extension);
  EXPECT_EQ(pic->cx, c.cx);
  EXPECT_EQ(pic->cy, c.cy);

  const QString file = WriteFile(QString("pic.") + c.extension, c.bytes);
  TDocSpec spec;
  spec.body = P("图一[图] 图二[图]");
  spec.headers = {P("眉[图]")};
  auto doc = OpenDocument(spec);
  ASSERT_TRUE(doc);
  // Counts the two places in the body; the one in the header is not reached until the view is
  // switched to 1.
  EXPECT_EQ(doc->ReplaceWithPicture("[图]", file, nullptr, false, false), 2);
  doc->SetView(1);
  EXPECT_EQ(doc->ReplaceWithPicture("[图]", file, nullptr, false, false), 1);
  ASSERT_TRUE(doc->Close(true)) << doc->ErrMsg().toStdString();
  auto parts = Parts(In());
  const std::string media = std::string("word/media/image1.") + c.extension;
  // Three insertions of the same file share one media part, stored byte for byte; a second image
  // part would mean that the sharing broke.
  ASSERT_TRUE(parts.count(media));
  EXPECT_EQ(parts[media], c.bytes);
  EXPECT_FALSE(parts.count(std::string("word/media/image2.") + c.extension));
  EXPECT_NE(parts["[Content_Types].xml"].find(std::string("Extension=\"") + c.extension + "\""),
            std::string::npos);
  // A header resolves its pictures through its own relationship part, so an entry for the body
  // alone would not serve it.
  EXPECT_NE(parts["word/_rels/header1.xml.rels"].find("media/image1."), std::string::npos);
  EXPECT_EQ(PartText(parts["word/document.xml"]), "图一 图二");
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureTable, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Picture, WideIsScaledToTheTextColumn) {
  // At 96 dpi this picture would be 19050000 EMU wide, far beyond the text column. The height
  // follows as 5274310 x 100 / 2000 = 263715.5, with the fraction dropped.
  const QString file =
      WriteFile("wide.gif", "GIF89a" + Le16(2000) + Le16(100) + std::string(8, '\0'));
  TDocSpec spec;
  spec.body = P("x");
  auto doc = OpenDocument(spec);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->ReplaceWithPicture("x", file, nullptr, false, false), 1);
  ASSERT_TRUE(doc->Close(true));
  // 11906 - 2 x 1800 twips of text column = 5274310 EMU; the height keeps the proportion.
  EXPECT_NE(Parts(In())["word/document.xml"].find("cx=\"5274310\" cy=\"263715\""),
            std::string::npos);
}

TEST_F(Picture, NotAPictureFailsAndMissingFileDoesNothing) {
  const QString text = WriteFile("a.png", "just text");
  TDocSpec spec;
  spec.body = P("x");
  auto doc = OpenDocument(spec);
  ASSERT_TRUE(doc);
  // A missing file gives 0 and no error message, while a file that is no picture gives 0 with one.
  // The missing file goes first, so that the message is still empty when it is checked.
  EXPECT_EQ(doc->ReplaceWithPicture("x", dir_.filePath("none.png"), nullptr, false, false), 0);
  EXPECT_TRUE(doc->ErrMsg().isEmpty());
  EXPECT_EQ(doc->ReplaceWithPicture("x", text, nullptr, false, false), 0);
  EXPECT_FALSE(doc->ErrMsg().isEmpty());
  EXPECT_TRUE(doc->Close(true));
  // After both attempts the found text must still be there: it may not be removed before the
  // picture is known to be usable.
  EXPECT_EQ(PartText(Parts(In())["word/document.xml"]), "x");
}

}  // namespace

// The package layer on real zip files: limits, lazy parts, safe XML, byte-exact and atomic saves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "Corpus.h"
#include "package/MemoryBudget.h"
#include "package/Package.h"
#include "package/testing/ZipFixture.h"

namespace {

// Builds small zip packages in a temporary folder, opens them with pkg::Package and compares what
// is read, refused or saved with the bytes that went in. Most tests start from the same four-entry
// package, change or damage it, and look at the outcome through the package itself or through the
// zip reader of the test helpers. Edits go straight into the parsed tree and are followed by
// MarkChanged before Save. Tests that set the memory budget put it back to 0, since the setting
// outlasts them. The last test runs over a corpus of documents and is skipped where there is none.
const char* kTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";
// The relationship through which RelatedPart("", "/officeDocument") finds word/document.xml.
const char* kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";
// Two runs: the first holds a single space, the second 公司. Tests replace the text of the second
// and check that the space of the first survives parsing and saving.
const char* kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:body><w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:t>公司</w:t></w:r></w:p>"
    "</w:body></w:document>";

// The order is relied on: tests take the document as entry 2, and expect entries 1 and 3 to stay
// untouched when it is edited. Add new entries at the end.
pkgtest::Entries MinimalDocx() {
  return {{"[Content_Types].xml", kTypes},
          {"_rels/.rels", kRootRels},
          {"word/document.xml", kDocument},
          {"docProps/app.xml", "<Properties/>"}};
}

using testsupport::CorpusDir;

// Names of the entries whose (compressed) bytes differ, or that exist on one side only.
std::vector<std::string> Differences(const QString& a, const QString& b) {
  const auto ea = pkgtest::ReadZip(a, true), eb = pkgtest::ReadZip(b, true);
  std::vector<std::string> diff;
  // Entries are paired by position, so the same entries in another order count as different too.
  // Past the end of the shorter list the name comes from the longer one.
  for (size_t i = 0; i < std::max(ea.size(), eb.size()); ++i) {
    if (i >= ea.size() || i >= eb.size() || ea[i] != eb[i])
      diff.push_back(i < ea.size() ? ea[i].first : eb[i].first);
  }
  return diff;
}

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PackageTest : public ::testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so each has its own folder, which is removed
  // with the fixture.
  QTemporaryDir dir;
  QString Path(const QString& name) const { return dir.filePath(name); }
  // Hidden files are listed so that a temporary file left by a failed save shows up. Folders are
  // not, which is why folder.docx is missing from the expected lists. Sorting by name lets the
  // result be compared with a fixed list.
  QStringList Leftovers() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
};

TEST_F(PackageTest, ReadsPartsLazilyAndKeepsWhitespaceText) {
  ASSERT_TRUE(pkgtest::WriteZip(Path("a.docx"), MinimalDocx()));
  QString error;
  auto p = pkg::Package::Open(Path("a.docx"), &error);
  ASSERT_TRUE(p) << error.toStdString();
  // An empty source stands for the package root, and the relationship type is given by its ending.
  EXPECT_EQ(p->RelatedPart("", "/officeDocument"), "word/document.xml");
  pugi::xml_document* doc = p->Xml("word/document.xml", &error);
  ASSERT_NE(doc, nullptr) << error.toStdString();
  auto t = doc->document_element().child("w:body").child("w:p").child("w:r").child("w:t");
  // By default pugixml drops text that is nothing but whitespace, so this fails if the part is
  // parsed with the default options.
  EXPECT_STREQ(t.child_value(), " ");
  // Both parts end in .xml. The Override entry for the document goes before the Default for the
  // extension, to which docProps/app.xml falls back.
  EXPECT_EQ(p->ContentType("word/document.xml"),
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  EXPECT_EQ(p->ContentType("docProps/app.xml"), "application/xml");
  EXPECT_FALSE(p->IsChanged());
}

TEST_F(PackageTest, TellsWhetherAPartsTreeMayNameAnElement) {
  // A UTF-16 part is converted into a buffer of the parser's own: its text is not kept to ask.
  std::string utf16 = "\xFF\xFE";
  // After the byte order mark FF FE each ASCII character becomes its own byte and a zero, which is
  // UTF-16 little endian: 'x' is 78 00.
  for (char c : std::string("<x:box xmlns:x=\"urn:x\"/>")) utf16 += std::string{c, '\0'};
  pkgtest::Entries entries = MinimalDocx();
  entries.push_back({"word/other.xml", "<o:a xmlns:o=\"urn:o\"><o:txbxContent/></o:a>"});
  entries.push_back({"word/wide.xml", utf16});
  ASSERT_TRUE(pkgtest::WriteZip(Path("a.docx"), entries));
  QString error;
  auto p = pkg::Package::Open(Path("a.docx"), &error);
  ASSERT_TRUE(p) << error.toStdString();
  // The answer may err towards yes but not towards no. Before parsing it is true although the
  // document has no such element; once the part is parsed the same question gives false below.
  EXPECT_TRUE(p->XmlMayName("word/document.xml", "txbxContent"));  // not parsed yet
  for (const char* part : {"word/document.xml", "word/other.xml", "word/wide.xml"})
    ASSERT_NE(p->Xml(part, &error), nullptr) << part << " " << error.toStdString();
  EXPECT_FALSE(p->XmlMayName("word/document.xml", "txbxContent"));
  EXPECT_TRUE(p->XmlMayName("word/document.xml", "body"));
  EXPECT_TRUE(p->XmlMayName("word/other.xml", "txbxContent"));  // under any prefix
  // The part holds just a box element, yet the answer stays true, because without the text nothing
  // can be ruled out.
  EXPECT_TRUE(p->XmlMayName("word/wide.xml", "txbxContent"));
}

struct BadInput {
  const char* name;
  pkgtest::Entries entries;
  std::string raw;     // written as the file when entries are empty
  const char* reason;  // what the refusal says
};

TEST_F(PackageTest, RefusesHostileOrBrokenPackages) {
  const std::string bomb =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">]>"
      "<w:document xmlns:w=\"x\">&lol;</w:document>";
  std::string deep;
  for (int i = 0; i < 400; ++i) deep += "<a>";
  for (int i = 0; i < 400; ++i) deep += "</a>";
  auto withDoc = [](std::string doc) {
    auto e = MinimalDocx();
    // Entry 2 of MinimalDocx is word/document.xml; the other entries stay valid, so that a refusal
    // comes from the document.
    e[2].second = std::move(doc);
    return e;
  };
  // The "ole" case starts with the signature of an OLE compound file, the container Office uses
  // for password-protected documents. "cut short" has the signature of a local header but no
  // central directory. The names in "duplicate names" differ in case alone, so part names have to
  // be compared without regard to case.
  const std::vector<BadInput> cases = {
      {"empty", {}, "", "文件为空"},
      {"text", {}, "hello, this is not a zip", "不是 zip 格式的文件"},
      {"ole",
       {},
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),
       "文件已加密"},
      {"cut short", {}, std::string("PK\x03\x04", 4) + std::string(600, 'x'), "缺少 zip 目录"},
      {"no content types", {{"word/document.xml", kDocument}}, "", "缺少 [Content_Types].xml"},
      {"duplicate names",
       {{"[Content_Types].xml", kTypes}, {"[content_types].xml", kTypes}},
       "",
       "重名的部件"},
  };
  // All files are written before the first is opened, because the loop below opens each of them
  // once per budget. A case without entries writes raw as it is; for "empty" that is a file of
  // zero bytes.
  for (const auto& c : cases) {
    const QString path = Path(QString::fromUtf8(c.name) + ".docx");
    if (c.entries.empty()) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.raw.data(), static_cast<qint64>(c.raw.size()));
    } else {
      ASSERT_TRUE(pkgtest::WriteZip(path, c.entries)) << c.name;
    }
  }
  // A folder with a document's name is refused with the same message as a path that does not
  // exist.
  ASSERT_TRUE(QDir().mkpath(Path("folder.docx")));
  // Read whole into memory, or (against a tiny memory budget) from the file: refused alike.
  for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{1024}}) {
    // A budget of 0 selects the default.
    pkg::SetFileMemoryBudget(budget);
    for (const auto& c : cases) {
      QString error;
      EXPECT_EQ(pkg::Package::Open(Path(QString::fromUtf8(c.name) + ".docx"), &error), nullptr)
          << c.name;
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason)))
          << c.name << " (budget " << budget << "): " << error.toStdString();
    }
    for (const char* missing : {"folder.docx", "missing.docx"}) {
      QString error;
      EXPECT_EQ(pkg::Package::Open(Path(missing), &error), nullptr) << missing;
      EXPECT_TRUE(error.startsWith(QStringLiteral("文件不存在")))
          << missing << ": " << error.toStdString();
    }
  }
  // Without this the tests that follow in the same process would open their packages with 1024
  // bytes.
  pkg::SetFileMemoryBudget(0);
  // Parts that do not parse safely are refused when read, saying why. The line of a syntax error
  // is the line of the part as stored: parsing in place turns "&#10;" into a line break.
  struct BadPart {
    const char* name;
    std::string doc;
    const char* reason;
  };
  const std::vector<BadPart> parts = {
      {"dtd", bomb, "部件 word/document.xml XML 中含有文档类型声明（DTD），已拒绝"},
      {"deep", deep, "嵌套过深"},
      {"malformed", "<w:document><w:body>", "部件 word/document.xml 第 1 行：XML 格式错误"},
      {"malformed after escaped line breaks",
       "<w:document>\n<w:body>a&#10;b&#10;c</w:body>\n<w:p></w:document>", "第 3 行：XML 格式错误"},
  };
  for (const BadPart& c : parts) {
    const QString path = Path(QString::fromUtf8(c.name) + ".docx");
    ASSERT_TRUE(pkgtest::WriteZip(path, withDoc(c.doc)));
    QString error;
    auto p = pkg::Package::Open(path, &error);
    // Opening succeeds even with a broken document part: its XML is not looked at until Xml asks
    // for it.
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->Xml("word/document.xml", &error), nullptr) << c.name;
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason)))
        << c.name << ": " << error.toStdString();
  }
}

// The directory's fields of one entry in a zip's bytes: in its local header and its central one.
struct EntryFields {
  // Where the local header, the central directory record and the compressed data of the entry
  // begin.
  std::size_t local = 0, central = 0, data = 0;  // offsets
};

// Reads four bytes with the lowest first, going from the highest down: 50 4B 01 02 gives
// 0x02014B50. The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over
// the bits already read.
std::uint32_t Le32(const QByteArray& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[qsizetype(at) + i]);
  return v;
}

// The inverse of Le32, written in place; the array keeps its length, so other offsets stay valid.
void SetLe32(QByteArray& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[qsizetype(at) + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// Goes through the central directory records by their signature, then follows the matching one to
// its local header. The data starts after the 30 fixed bytes, the name and the extra field: for
// word/document.xml, 17 characters, and no extra field that is local + 47. An unknown name fails
// the test without stopping it and leaves the offsets at 0.
EntryFields FieldsOf(const QByteArray& zip, const std::string& name) {
  EntryFields f;
  const QByteArray central = QByteArray("PK\x01\x02", 4);
  for (qsizetype at = zip.indexOf(central); at >= 0; at = zip.indexOf(central, at + 1)) {
    // The length takes two bytes, so the upper half of the four read is masked off. The name
    // itself starts 46 bytes into the record.
    const std::size_t nameLength = Le32(zip, std::size_t(at) + 28) & 0xFFFF;
    if (zip.mid(at + 46, qsizetype(nameLength)).toStdString() != name) continue;
    f.central = std::size_t(at);
    f.local = Le32(zip, f.central + 42);
    f.data = f.local + 30 + (Le32(zip, f.local + 26) & 0xFFFF) + (Le32(zip, f.local + 28) & 0xFFFF);
    return f;
  }
  ADD_FAILURE() << "no entry " << name;
  return f;
}

// A part's CRC (at 0) and sizes (compressed at 4, inflated at 8) as both headers state them.
void SetStated(QByteArray& zip, const EntryFields& f, int field, std::uint32_t value) {
  // The three fields follow each other in the same order in both headers, but start at 14 in the
  // local and at 16 in the central one. Field 8, the inflated size, is thus at 22 and 24. Changing
  // both keeps the headers in agreement with each other.
  SetLe32(zip, f.local + 14 + std::size_t(field), value);
  SetLe32(zip, f.central + 16 + std::size_t(field), value);
}

// A part is read as the bytes stored, or refused saying so: never as other bytes, whatever its
// directory misstates or its data has lost.
TEST_F(PackageTest, DamagedPartsAreReadWholeOrRefused) {
  std::string text = "<w:document xmlns:w=\"x\"><w:body>";
  for (int i = 0; i < 4000; ++i)
    text += "<w:p><w:r><w:t>段落 " + std::to_string(i) + "</w:t></w:r></w:p>";
  text += "</w:body></w:document>";
  auto entries = MinimalDocx();
  entries[2].second = text;
  const QString intact = Path("intact.docx");
  ASSERT_TRUE(pkgtest::WriteZip(intact, entries));
  const QByteArray source = ReadFile(intact);
  const EntryFields f = FieldsOf(source, "word/document.xml");
  // Taken from the local header. A zip that states its sizes after the data would have zeros here,
  // so the assertion below also confirms that FieldsOf found the right place.
  const std::uint32_t crc = Le32(source, f.local + 14), packed = Le32(source, f.local + 18),
                      size = Le32(source, f.local + 22);
  ASSERT_EQ(size, text.size());
  // readable tells whether the part must still come back whole; where it is false, opening or
  // reading has to fail.
  struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
    bool readable;
  };
  // A misstated inflated size does no harm, since a deflate stream marks its own end and the CRC
  // still matches. A compressed size that is too large likewise still covers the whole stream,
  // while half of it cuts the stream off. XOR with 1 or 0x10 flips one bit, so the value is
  // certain to change.
  const std::vector<Damage> damages = {
      {"intact", [](QByteArray&) {}, true},
      {"wrong crc", [&](QByteArray& z) { SetStated(z, f, 0, crc ^ 1); }, false},
      {"flipped data byte", [&](QByteArray& z) { z[qsizetype(f.data + packed / 2)] ^= 0x10; },
       false},
      {"size understated", [&](QByteArray& z) { SetStated(z, f, 8, size - 100); }, true},
      {"size overstated", [&](QByteArray& z) { SetStated(z, f, 8, size + 100); }, true},
      {"compressed size huge", [&](QByteArray& z) { SetStated(z, f, 4, 0x7FFFFFFF); }, true},
      {"compressed size short", [&](QByteArray& z) { SetStated(z, f, 4, packed / 2); }, false},
  };
  for (const Damage& d : damages) {
    // Each damage starts from a fresh copy of the intact bytes, so they do not add up.
    QByteArray bytes = source;
    d.apply(bytes);
    const QString path = Path(QString::fromUtf8(d.name) + ".docx");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // Closing flushes what QFile has buffered; the package is opened by path while out still
    // exists.
    out.close();
    QString error;
    auto p = pkg::Package::Open(path, &error);
    // Damage may be noticed when the package opens or later when the part is read. Either is
    // accepted for a part that is not readable, as long as an error is given.
    if (!p) {
      EXPECT_FALSE(d.readable) << d.name << ": " << error.toStdString();
      EXPECT_FALSE(error.isEmpty()) << d.name;
      continue;
    }
    const std::optional<std::string> read = p->ReadBytes("word/document.xml", &error);
    if (read) {
      EXPECT_EQ(*read, text) << d.name;
    } else {
      EXPECT_TRUE(error.contains(QStringLiteral("部件已损坏或过大")))
          << d.name << ": " << error.toStdString();
    }
    // Catches both mistakes: a damaged part that is let through and a usable one that is turned
    // away.
    EXPECT_EQ(read.has_value(), d.readable) << d.name;
  }
}

// nest puts its inner text inside depth elements. In the branch cases the root <r> counts as one
// level, so limit - 1 inside it just reaches the limit and limit exceeds it by one. Two branches
// at the limit must pass, which they would not if the depth were added up across siblings. The
// CDATA text shows that a text node in the deepest element is not a level of its own.
TEST(PackageXmlTest, ElementsNestedUpToTheLimitAreReadAndDeeperOnesRefused) {
  const auto nest = [](int depth, const std::string& inner) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    xml += inner;
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
  };
  const int limit = static_cast<int>(pkg::kMaxXmlDepth);
  const struct {
    const char* name;
    std::string xml;
    bool read;
  } cases[] = {
      {"at the limit, with text in the deepest", nest(limit, "<![CDATA[text]]>"), true},
      {"one deeper", nest(limit + 1, ""), false},
      {"at the limit in two branches", "<r>" + nest(limit - 1, "") + nest(limit - 1, "") + "</r>",
       true},
      {"too deep in a later branch", "<r>" + nest(limit - 1, "") + nest(limit, "") + "</r>", false},
  };
  for (const auto& c : cases) {
    pugi::xml_document doc;
    QString error;
    EXPECT_EQ(pkg::ParseXml(doc, c.xml, &error), c.read) << c.name;
    EXPECT_EQ(error.contains(QStringLiteral("嵌套过深")), !c.read) << c.name;
  }
}

// Deflate shrinks the blanks to around a thousandth, so the file on disk stays small. The refusal
// comes from Open, before any part is asked for.
TEST_F(PackageTest, RefusesZipBombs) {
  auto entries = MinimalDocx();
  entries.emplace_back("word/bomb.xml", std::string(200u << 20, ' '));  // 200 MB of blanks
  ASSERT_TRUE(pkgtest::WriteZip(Path("bomb.docx"), entries));
  QString error;
  EXPECT_EQ(pkg::Package::Open(Path("bomb.docx"), &error), nullptr);
  EXPECT_TRUE(error.contains(QStringLiteral("压缩炸弹"))) << error.toStdString();
}

TEST_F(PackageTest, SaveWithoutChangeIsAByteCopyOfTheSource) {
  ASSERT_TRUE(pkgtest::WriteZip(Path("a.docx"), MinimalDocx()));
  QString error;
  auto p = pkg::Package::Open(Path("a.docx"), &error);
  ASSERT_TRUE(p);
  // Asking for the tree must not count as a change, even though the caller could edit it through
  // the pointer.
  ASSERT_NE(p->Xml("word/document.xml"), nullptr);  // parsed but not changed
  ASSERT_TRUE(p->Save(Path("b.docx"), &error)) << error.toStdString();
  // Names the entries that differ, which helps when it fails. The next check also covers the
  // headers and the directory, which this one does not compare byte for byte.
  EXPECT_TRUE(Differences(Path("a.docx"), Path("b.docx")).empty());
  EXPECT_EQ(ReadFile(Path("b.docx")), ReadFile(Path("a.docx"))) << "not a byte copy";
}

// A small package is read whole and opened from memory, a larger one (against its memory budget)
// from the file: both read and save the same.
TEST_F(PackageTest, OpensAndSavesAlikeFromMemoryAndFromTheFile) {
  auto entries = MinimalDocx();
  std::string noise(300 << 10, '\0');  // incompressible: the file is as large as this
  std::uint64_t x = 88172645463325252u;
  // One step of a xorshift generator per character, of which the top eight bits are used. The
  // starting value is fixed, so the noise is the same in every run.
  for (char& c : noise) c = static_cast<char>((x ^= x << 13, x ^= x >> 7, x ^= x << 17) >> 56);
  entries.push_back({"word/media/image1.bin", noise});
  ASSERT_TRUE(pkgtest::WriteZip(Path("a.docx"), entries));
  ASSERT_GT(QFileInfo(Path("a.docx")).size(), 300 << 10);
  // 2u << 20 is 2 MB, which must still leave room for the 307200 bytes of the image that ReadBytes
  // returns and for the tree of the document.
  const struct {
    const char* name;
    std::uint64_t budget;  // 0: the default, far above the file
  } modes[] = {{"memory", 0}, {"file", 2u << 20}};
  for (const auto& mode : modes) {
    pkg::SetFileMemoryBudget(mode.budget);
    QString error;
    auto p = pkg::Package::Open(Path("a.docx"), &error);
    ASSERT_TRUE(p) << mode.name << ": " << error.toStdString();
    EXPECT_EQ(p->ReadBytes("word/media/image1.bin"), noise) << mode.name;
    const QString copy = Path(QStringLiteral("copy-%1.docx").arg(mode.name));
    ASSERT_TRUE(p->Save(copy, &error)) << mode.name << ": " << error.toStdString();
    // The unchanged copy is saved and compared first, because the same package is edited right
    // after.
    EXPECT_EQ(ReadFile(copy), ReadFile(Path("a.docx"))) << mode.name << ": not a byte copy";
    pugi::xml_document* doc = p->Xml("word/document.xml");
    ASSERT_NE(doc, nullptr) << mode.name;
    // The parentheses make [2] count over the whole document. "//w:t[2]" would ask for a second
    // w:t within one run, and each run has just one.
    doc->select_node("(//w:t)[2]").node().text().set("集团");
    // The edit above goes into the pugixml tree without passing through the package, so it has to
    // be told which part to write anew.
    p->MarkChanged("word/document.xml");
    const QString edited = Path(QStringLiteral("edited-%1.docx").arg(mode.name));
    ASSERT_TRUE(p->Save(edited, &error)) << mode.name << ": " << error.toStdString();
  }
  pkg::SetFileMemoryBudget(0);
  // Compared after the loop, when both modes have written their file.
  EXPECT_EQ(ReadFile(Path("edited-memory.docx")), ReadFile(Path("edited-file.docx")));
  const auto edited = pkgtest::ReadZip(Path("edited-file.docx"));
  ASSERT_GE(edited.size(), 3u);
  EXPECT_NE(edited[2].second.find("集团"), std::string::npos);
}

TEST_F(PackageTest, SaveRewritesOnlyChangedPartsAndAddsNewOnes) {
  ASSERT_TRUE(pkgtest::WriteZip(Path("a.docx"), MinimalDocx()));
  QString error;
  auto p = pkg::Package::Open(Path("a.docx"), &error);
  ASSERT_TRUE(p);
  pugi::xml_document* doc = p->Xml("word/document.xml");
  // The last child of the paragraph is the second run, so the run with the space is left alone.
  auto t = doc->document_element().child("w:body").child("w:p").last_child().child("w:t");
  t.text().set("集团");
  p->MarkChanged("word/document.xml");
  // No image is in the package yet, so the first number is free.
  const std::string media = p->UniquePartName("word/media/image", ".png");
  EXPECT_EQ(media, "word/media/image1.png");
  p->SetBytes(media, "\x89PNG fake");
  // The types of the minimal package cover rels and xml alone, so a png part needs a default of
  // its own.
  p->AddDefaultContentType("png", "image/png");
  // The target is relative to the folder of the source part, hence media/image1.png for
  // word/media/image1.png. The document had no relationships before, so the first id is rId1.
  const std::string id = p->AddRelationship(
      "word/document.xml",
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image",
      "media/image1.png");
  EXPECT_EQ(id, "rId1");
  ASSERT_TRUE(p->Save(Path("b.docx"), &error)) << error.toStdString();

  const auto before = pkgtest::ReadZip(Path("a.docx"), true);
  const auto after = pkgtest::ReadZip(Path("b.docx"), true);
  const auto afterPlain = pkgtest::ReadZip(Path("b.docx"));
  // The four original entries, the image, and the relationships part that AddRelationship brought
  // into being for the document.
  ASSERT_EQ(after.size(), 6u);
  EXPECT_EQ(after[1], before[1]);  // _rels/.rels untouched
  EXPECT_EQ(after[3], before[3]);  // docProps untouched
  EXPECT_NE(afterPlain[2].second.find("集团"), std::string::npos);
  // rfind with position 0 can match at the very start only, so this tests for a prefix without
  // searching the rest.
  EXPECT_EQ(afterPlain[2].second.rfind(
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0),
            0u);
  EXPECT_NE(afterPlain[2].second.find("<w:t xml:space=\"preserve\"> </w:t>"), std::string::npos);

  // The same edit saved again later gives the same bytes: entry times come from the source
  // (zip times count in steps of two seconds).
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  ASSERT_TRUE(p->Save(Path("c.docx"), &error)) << error.toStdString();
  QFile b(Path("b.docx")), c(Path("c.docx"));
  ASSERT_TRUE(b.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
  EXPECT_EQ(b.readAll(), c.readAll());

  // Opening the saved file again shows that the type, the relationship and the bytes were written
  // out, not just held in memory.
  auto reopened = pkg::Package::Open(Path("b.docx"), &error);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->ContentType(media), "image/png");
  EXPECT_EQ(reopened->RelatedPart("word/document.xml", "/image"), media);
  EXPECT_EQ(reopened->ReadBytes(media).value_or(""), "\x89PNG fake");
}

TEST_F(PackageTest, SaveIsAtomicAndNeverHarmsTargetOrSource) {
  ASSERT_TRUE(pkgtest::WriteZip(Path("a.docx"), MinimalDocx()));
  QString error;
  auto p = pkg::Package::Open(Path("a.docx"), &error);
  ASSERT_TRUE(p);
  // With a changed part the save cannot be a plain copy of the source.
  p->Xml("word/document.xml")->document_element().append_child("w:changed");
  p->MarkChanged("word/document.xml");

  // A read-only target is not replaced, whoever runs the program.
  QFile::copy(Path("a.docx"), Path("ro.docx"));
  QFile::setPermissions(Path("ro.docx"), QFile::ReadOwner | QFile::ReadGroup);
  QFile ro(Path("ro.docx"));
  ASSERT_TRUE(ro.open(QIODevice::ReadOnly));
  const QByteArray roBefore = ro.readAll();
  ro.close();
  EXPECT_FALSE(p->Save(Path("ro.docx"), &error));
  // The error names the full path of the target.
  EXPECT_EQ(error, QStringLiteral("delete \"%1\" failed!").arg(Path("ro.docx")));
  ASSERT_TRUE(ro.open(QIODevice::ReadOnly));
  EXPECT_EQ(ro.readAll(), roBefore);
  ro.close();

  // A target that is a folder, or in a folder that does not exist.
  QDir(dir.path()).mkdir("folder.docx");
  EXPECT_FALSE(p->Save(Path("folder.docx"), &error));
  EXPECT_FALSE(p->Save(Path("missing/x.docx"), &error));
  // Neither refusal leaves a temporary file behind.
  EXPECT_EQ(Leftovers(), (QStringList{"a.docx", "ro.docx"}));

  // Saving over the source keeps its permissions.
  QFile::setPermissions(Path("a.docx"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  ASSERT_TRUE(p->Save(Path("a.docx"), &error)) << error.toStdString();
  // Qt reports the rights of the owner and those of the current user separately. The test owns the
  // file, so the User flags come back although only Owner and Group were set.
  EXPECT_EQ(QFile::permissions(Path("a.docx")), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadUser | QFile::WriteUser |
                                                    QFile::ReadGroup);
  // The package is still open on a.docx while it is replaced, and the new file must hold the edit.
  EXPECT_NE(pkgtest::ReadZip(Path("a.docx"))[2].second.find("w:changed"), std::string::npos);
  EXPECT_EQ(Leftovers(), (QStringList{"a.docx", "ro.docx"}));
}

TEST_F(PackageTest, SaveFailuresSayWhyAndASourceChangedSinceOpenIsNotReplaced) {
  ASSERT_TRUE(pkgtest::WriteZip(Path("a.docx"), MinimalDocx()));
  ASSERT_TRUE(QFile::copy(Path("a.docx"), Path("ro.docx")));
  QFile::setPermissions(Path("ro.docx"), QFile::ReadOwner | QFile::ReadGroup);
  QDir(dir.path()).mkdir("folder.docx");
  QString error, reason;
  auto p = pkg::Package::Open(Path("a.docx"), &error);
  ASSERT_TRUE(p);
  p->Xml("word/document.xml")->document_element().append_child("w:changed");
  p->MarkChanged("word/document.xml");
  const std::pair<QString, QString> cases[] = {
      {Path("ro.docx"), QStringLiteral("只读文件")},
      {Path("folder.docx"), QStringLiteral("目标不是文件")},
      {Path("missing/x.docx"), QStringLiteral("文件夹不存在")},
  };
  for (const auto& [target, why] : cases) {
    // Cleared so that the reason of the case before cannot satisfy this one.
    reason.clear();
    EXPECT_FALSE(p->Save(target, &error, &reason));
    EXPECT_EQ(reason, why) << target.toStdString();
  }

  // Another program saves the document (a new file renamed over it) while it is processed.
  ASSERT_TRUE(pkgtest::WriteZip(Path("theirs.docx"), MinimalDocx(), true));
  QFile theirs(Path("theirs.docx"));
  ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
  const QByteArray theirBytes = theirs.readAll();
  // The system call replaces an existing file in one step, whereas QFile::rename refuses when the
  // target exists. Afterwards a.docx names another file than the one the package was opened from.
  ASSERT_EQ(::rename(QFile::encodeName(Path("theirs.docx")).constData(),
                     QFile::encodeName(Path("a.docx")).constData()),
            0);
  // The new name b.docx is refused as well: what matters is that the source has changed, not where
  // the result would go.
  for (const QString& target : {Path("a.docx"), Path("b.docx")}) {
    reason.clear();
    EXPECT_FALSE(p->Save(target, &error, &reason));
    EXPECT_EQ(reason, QStringLiteral("文件在处理期间被修改"));
  }
  QFile a(Path("a.docx"));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), theirBytes);
  // theirs.docx is gone through the renaming, and the refused saves have created neither b.docx
  // nor a temporary file.
  EXPECT_EQ(Leftovers(), (QStringList{"a.docx", "ro.docx"}));
}

TEST(PackagePathTest, ResolvesRelationshipTargets) {
  struct Case {
    const char* source;
    const char* target;
    const char* part;
  };
  // Relative targets start from the folder of the source part, or from the root when the source is
  // empty. For slide1.xml that is ppt/slides, and "../" leads up to ppt before slideLayouts is
  // added. A leading slash starts from the root whatever the source, "./" is dropped, and %20
  // becomes a space.
  const Case cases[] = {
      {"", "word/document.xml", "word/document.xml"},
      {"word/document.xml", "media/image1.png", "word/media/image1.png"},
      {"ppt/slides/slide1.xml", "../slideLayouts/slideLayout2.xml",
       "ppt/slideLayouts/slideLayout2.xml"},
      {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"word/document.xml", "./media/a%20b.png", "word/media/a b.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pkg::Package::ResolveTarget(c.source, c.target), c.part) << c.target;
}

TEST(PackageCorpusTest, EveryCorpusPackageOpensAndSavesUnchangedAsAByteCopy) {
  WB_SKIP_WITHOUT_CORPUS(QDir(CorpusDir()).exists());
  QTemporaryDir out;
  int checked = 0;
  for (const char* kind : {"docx", "xlsx", "pptx"}) {
    for (const QString& src : testsupport::CorpusFiles(kind, {})) {
      QString error;
      auto p = pkg::Package::Open(src, &error);
      ASSERT_TRUE(p) << src.toStdString() << ": " << error.toStdString();
      // Each XML part is parsed before saving, so the byte copy below also shows that building the
      // trees changes nothing.
      for (const auto& part : p->Parts()) {
        if (part.ends_with(".xml") || part.ends_with(".rels")) {
          ASSERT_NE(p->Xml(part, &error), nullptr) << src.toStdString() << " " << part;
        }
      }
      // The running number gives each output a name of its own, since files of the corpus may
      // share one, and counts them for the check at the end.
      const QString target = out.filePath(QString::number(checked++) + "." + kind);
      ASSERT_TRUE(p->Save(target, &error)) << error.toStdString();
      EXPECT_EQ(Differences(src, target), std::vector<std::string>{}) << src.toStdString();
      // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full, as
      // EXPECT_EQ would.
      EXPECT_TRUE(ReadFile(target) == ReadFile(src)) << "not a byte copy: " << src.toStdString();
    }
  }
  // A corpus folder that exists but holds next to nothing would otherwise pass with hardly a file
  // checked.
  EXPECT_GT(checked, 10);
}

}  // namespace

// The memory budget of one open file: parts whose inflated text and tree would exceed it are
// refused with "文件过大", before the tree is built; the budget is fixed when the file opens.
#include <gtest/gtest.h>

#include <malloc.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <utility>

#include "package/MemoryBudget.h"
#include "package/Package.h"
#include "package/testing/ZipFixture.h"

namespace {

constexpr std::uint64_t kTag = pkg::kTreeBytesPerTag;
constexpr std::uint64_t kAttribute = pkg::kTreeBytesPerAttribute;

// The estimate of `size` bytes of text without tags or attributes.
std::uint64_t Base(std::uint64_t size) {
  return pkg::kTreeFirstPageBytes + size + size / pkg::kTreeTextShare;
}

const char* kXmlTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

// A part of about `bytes` bytes of ordinary paragraphs.
std::string Paragraphs(std::size_t bytes) {
  std::string xml = "<w:document xmlns:w=\"w\"><w:body>";
  while (xml.size() < bytes) xml += "<w:p><w:r><w:t>一段普通的文字 plain text</w:t></w:r></w:p>";
  return xml + "</w:body></w:document>";
}

class BudgetTest : public ::testing::Test {
 protected:
  void TearDown() override { pkg::SetFileMemoryBudget(0); }
  QTemporaryDir dir;
};

TEST_F(BudgetTest, APartBeyondTheBudgetIsRefusedAsTooLarge) {
  const QString path = dir.filePath("big.zip");
  const std::string big = Paragraphs(400 << 10), small = Paragraphs(2 << 10);
  ASSERT_TRUE(pkgtest::WriteZip(path, {{"[Content_Types].xml", kXmlTypes},
                                       {"small.xml", small},
                                       {"big.xml", big},
                                       {"media/raw.bin", std::string(300 << 10, 'x')}}));
  // Room for the small part's tree and all but a byte of the big one's.
  pkg::SetFileMemoryBudget(pkg::EstimatedTreeBytes(small) + pkg::EstimatedTreeBytes(big) - 1);
  QString error;
  auto package = pkg::Package::Open(path, &error);
  ASSERT_TRUE(package) << error.toStdString();
  EXPECT_NE(package->Xml("small.xml", &error), nullptr) << error.toStdString();
  EXPECT_EQ(package->Xml("big.xml", &error), nullptr);
  EXPECT_EQ(error, pkg::TooLargeError());
  EXPECT_EQ(error, QStringLiteral("文件过大"));
  // Plain bytes within the budget still read.
  EXPECT_TRUE(package->ReadBytes("media/raw.bin", &error).has_value());

  // A budget set later does not change a package already open; a new one gets it.
  pkg::SetFileMemoryBudget(20 * big.size());
  EXPECT_EQ(package->Xml("big.xml", &error), nullptr);
  auto reopened = pkg::Package::Open(path, &error);
  ASSERT_TRUE(reopened);
  EXPECT_NE(reopened->Xml("big.xml", &error), nullptr) << error.toStdString();
}

TEST_F(BudgetTest, MemoryAnEngineKeepsCountsToo) {
  const QString path = dir.filePath("kept.zip");
  const std::string part = Paragraphs(100 << 10);
  ASSERT_TRUE(pkgtest::WriteZip(
      path, {{"[Content_Types].xml", kXmlTypes}, {"a.xml", part}, {"b.xml", part}}));
  const std::uint64_t tree = pkg::EstimatedTreeBytes(part);
  pkg::SetFileMemoryBudget(pkg::EstimatedTreeBytes(kXmlTypes) + 2 * tree + 1000);
  QString error;
  auto package = pkg::Package::Open(path, &error);
  ASSERT_TRUE(package) << error.toStdString();
  // What does not fit is refused and counts nothing.
  EXPECT_FALSE(package->Charge(2 * tree + 2000));
  EXPECT_NE(package->Xml("a.xml", &error), nullptr) << error.toStdString();
  // What fits takes the room of the second tree.
  EXPECT_TRUE(package->Charge(tree / 2));
  EXPECT_EQ(package->Xml("b.xml", &error), nullptr);
  EXPECT_EQ(error, pkg::TooLargeError());
}

TEST_F(BudgetTest, TheBudgetCountsEveryPartHeld) {
  const QString path = dir.filePath("parts.zip");
  const std::string part = Paragraphs(100 << 10);
  ASSERT_TRUE(pkgtest::WriteZip(
      path,
      {{"[Content_Types].xml", kXmlTypes}, {"a.xml", part}, {"b.xml", part}, {"c.xml", part}}));
  // Room for two trees of this size, not for three.
  const std::uint64_t tree = pkg::EstimatedTreeBytes(part);
  pkg::SetFileMemoryBudget(2 * tree + part.size() + 4096);
  QString error;
  auto package = pkg::Package::Open(path, &error);
  ASSERT_TRUE(package) << error.toStdString();
  EXPECT_NE(package->Xml("a.xml", &error), nullptr);
  EXPECT_NE(package->Xml("b.xml", &error), nullptr);
  EXPECT_NE(package->Xml("a.xml", &error), nullptr);  // cached: not counted again
  EXPECT_EQ(package->Xml("c.xml", &error), nullptr);
  EXPECT_EQ(error, QStringLiteral("文件过大"));
}

TEST(MemoryBudget, DefaultIsAShareOfAQuarterOfPhysicalMemory) {
  pkg::SetFileMemoryBudget(0);
  EXPECT_EQ(pkg::FileMemoryBudget(), pkg::PhysicalMemory() / 4);
  EXPECT_EQ(pkg::DefaultFileMemoryBudget(4), pkg::PhysicalMemory() / 16);
  // Markup-dense XML costs more than its text: a node per tag, a record per attribute.
  const std::string dense = "<a><b x=\"1\"/><b x=\"2\"/></a>";
  EXPECT_EQ(pkg::EstimatedTreeBytes(dense), Base(dense.size()) + 4 * kTag + 2 * kAttribute);
}

TEST(MemoryBudget, TheEstimateCountsEveryTagAndAttributeOfALongText) {
  // Long texts are counted in blocks: lengths on and off a block's end, blocks of nothing else.
  const std::string dense = "<a><b x=\"1\"/><b x=\"2\"/></a>";  // 4 tags, 2 attributes
  for (int copies : {2, 3, 10, 41}) {
    std::string xml;
    for (int i = 0; i < copies; ++i) xml += dense;
    EXPECT_EQ(pkg::EstimatedTreeBytes(xml), Base(xml.size()) + copies * (4 * kTag + 2 * kAttribute))
        << copies;
  }
  for (std::size_t n : {64u, 128u, 300u}) {
    EXPECT_EQ(pkg::EstimatedTreeBytes(std::string(n, '<')), Base(n) + n * kTag) << n;
    EXPECT_EQ(pkg::EstimatedTreeBytes(std::string(n, '=')), Base(n) + n * kAttribute) << n;
  }
}

// The most the XML library holds at once while a tree is built and kept, counted through its
// allocation hooks.
struct TreeAllocations {
  static inline std::size_t live = 0, peak = 0;
  static void* Allocate(std::size_t n) {
    void* p = std::malloc(n);
    if (p) live += malloc_usable_size(p);
    peak = std::max(peak, live);
    return p;
  }
  static void Free(void* p) {
    live -= malloc_usable_size(p);
    std::free(p);
  }
  TreeAllocations() {
    saved = {pugi::get_memory_allocation_function(), pugi::get_memory_deallocation_function()};
    live = peak = 0;
    pugi::set_memory_management_functions(Allocate, Free);
  }
  ~TreeAllocations() { pugi::set_memory_management_functions(saved.first, saved.second); }
  std::pair<pugi::allocation_function, pugi::deallocation_function> saved;
};

TEST(MemoryBudget, TheEstimateBoundsTheTreeParsedFromTheText) {
  const auto repeat = [](const std::string& piece, std::size_t bytes) {
    std::string xml = "<r>";
    while (xml.size() < bytes) xml += piece;
    return xml + "</r>";
  };
  std::string attributes = "<a";
  for (int i = 0; i < 30; ++i)
    attributes += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  attributes += ">t</a>";
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += "<a>";
  nested += "x";
  for (int i = 0; i < 200; ++i) nested += "</a>";
  std::string subtrees;  // siblings far apart: their links do not fit a compact node
  for (int i = 0; i < 200; ++i) subtrees += "<q><s/></q>";
  const struct {
    const char* shape;
    std::string xml;
  } cases[] = {
      {"paragraphs", Paragraphs(2 << 20)},
      {"tiny part", "<a/>"},
      {"empty elements", repeat("<a/>", 1 << 20)},
      {"many attributes", repeat(attributes, 1 << 20)},
      {"long texts", repeat("<a>" + std::string(300, 'x') + "</a>", 4 << 20)},
      {"long names",
       repeat("<" + std::string(300, 'n') + ">t</" + std::string(300, 'n') + ">", 4 << 20)},
      {"long attribute names",
       repeat("<a " + std::string(300, 'k') + "=\"1\" m=\"1\">t</a>", 4 << 20)},
      {"long attribute values",
       repeat("<a k=\"" + std::string(300, 'v') + "\" m=\"1\">t</a>", 4 << 20)},
      {"subtrees between siblings", repeat("<p>" + subtrees + "</p>", 1 << 20)},
      {"deep nesting", nested},
  };
  for (const auto& c : cases) {
    std::string text = c.xml;
    std::size_t peak = 0;
    {
      TreeAllocations counted;
      pugi::xml_document doc;
      ASSERT_TRUE(pkg::ParseXmlInPlace(doc, text)) << c.shape;
      peak = TreeAllocations::peak;
    }
    // The estimate counts the text as well, which the tree only points into.
    EXPECT_LE(peak, pkg::EstimatedTreeBytes(c.xml) - c.xml.size()) << c.shape;
  }
}

}  // namespace

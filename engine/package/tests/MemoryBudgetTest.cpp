// The memory budget of one open file: parts whose inflated text and tree would exceed it are
// refused with "文件过大", before the tree is built; the budget is fixed when the file opens.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "package/MemoryBudget.h"
#include "package/Package.h"
#include "package/testing/ZipFixture.h"

namespace {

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
  // The big part's tree is several times its text: a budget of three times its size is not enough.
  pkg::SetFileMemoryBudget(3 * big.size());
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
  EXPECT_EQ(pkg::EstimatedTreeBytes(dense), dense.size() + 4 * 64 + 2 * 40);
}

TEST(MemoryBudget, TheEstimateCountsEveryTagAndAttributeOfALongText) {
  // Long texts are counted in blocks: lengths on and off a block's end, blocks of nothing else.
  const std::string dense = "<a><b x=\"1\"/><b x=\"2\"/></a>";  // 4 tags, 2 attributes
  for (int copies : {2, 3, 10, 41}) {
    std::string xml;
    for (int i = 0; i < copies; ++i) xml += dense;
    EXPECT_EQ(pkg::EstimatedTreeBytes(xml), xml.size() + copies * (4 * 64 + 2 * 40)) << copies;
  }
  for (std::size_t n : {64u, 128u, 300u}) {
    EXPECT_EQ(pkg::EstimatedTreeBytes(std::string(n, '<')), n + n * 64) << n;
    EXPECT_EQ(pkg::EstimatedTreeBytes(std::string(n, '=')), n + n * 40) << n;
  }
}

}  // namespace

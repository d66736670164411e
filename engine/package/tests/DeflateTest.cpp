// Rewritten parts on documents written by python-docx and openpyxl: compressed at least as well as
// zlib level 6 would, and the saved package reads back in the library that wrote it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <random>
#include <thread>

#include "RewrittenPartFixture.h"
#include "package/PartDeflate.h"
#include "package/testing/ZipFixture.h"

namespace {

// Raw deflate at zlib's level 6, the yardstick.
size_t Zlib6Size(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const size_t n = out.size() - z.avail_out;
  deflateEnd(&z);
  return n;
}

// Lines of office prose with numbers, as a user's document has them; seeded, so every run
// compresses the same bytes.
QStringList Prose(int lines) {
  static const char* kWords[] = {"公司",    "年度",   "报告",   "收入",        "增长",
                                 "区域",    "客户",   "Acme",   "Corporation", "quarterly",
                                 "revenue", "steady", "growth", "regions",     "the",
                                 "and",     "of",     "market", "合同",        "项目"};
  std::mt19937 random(7);
  QStringList out;
  for (int i = 0; i < lines; ++i) {
    QString line;
    const int words = 6 + static_cast<int>(random() % 14);
    for (int w = 0; w < words; ++w)
      line += QString::fromUtf8(kWords[random() % std::size(kWords)]) + u' ';
    out << line + QString::number(random() % 100000);
  }
  return out;
}

std::string Entry(const pkgtest::Entries& entries, const std::string& name) {
  for (const auto& [n, bytes] : entries)
    if (n == name) return bytes;
  return {};
}

TEST(DeflateTest, RewrittenPartsAreAsCompactAsZlib6AndReadBack) {
  QTemporaryDir dir;
  const QStringList texts = Prose(600);
  for (const rewritten::Kind& kind : rewritten::kKinds) {
    SCOPED_TRACE(kind.file);
    QString error;
    const auto saved = rewritten::SaveRewritten(kind, dir.path(), texts, &error);
    ASSERT_TRUE(saved) << error.toStdString();

    const std::string inflated = Entry(pkgtest::ReadZip(saved->path), kind.part);
    const std::string stored = Entry(pkgtest::ReadZip(saved->path, true), kind.part);
    ASSERT_GT(inflated.size(), 20000u);
    EXPECT_EQ(inflated, saved->part);
    EXPECT_LE(static_cast<double>(stored.size()), 1.01 * static_cast<double>(Zlib6Size(inflated)))
        << "written " << stored.size() << " bytes, zlib 6 " << Zlib6Size(inflated);
    EXPECT_EQ(fixture::Text(saved->path).split(u'\n', Qt::SkipEmptyParts), texts);
  }
}

// A shared-string table is prose with little markup between, where deflaters differ most: the
// method chosen for it stays within 1% of zlib 6 as well.
TEST(DeflateTest, SharedStringsAreAsCompactAsZlib6) {
  std::string sst =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (const QString& line : Prose(4000)) sst += "<si><t>" + line.toStdString() + "</t></si>";
  sst += "</sst>";
  const pkg::DeflatedPart part =
      pkg::DeflatePart(sst, pkg::DeflateMethodFor("xl/sharedStrings.xml"));
  EXPECT_LE(static_cast<double>(part.data.size()), 1.01 * static_cast<double>(Zlib6Size(sst)))
      << "written " << part.data.size() << " bytes, zlib 6 " << Zlib6Size(sst);
}

TEST(DeflateTest, EveryWorkerThreadDeflatesCorrectly) {
  // Compressors and output buffers are per thread and reused: parts of any size, on several
  // threads at once, inflate back to their bytes with the CRC they claim.
  auto check = [](unsigned seed) {
    std::mt19937 random(seed);
    // 17 MB is beyond what a worker keeps between parts: the next part gets a fresh buffer.
    for (size_t size : {0u, 1u, 100u, 70000u, 17u << 20, 300000u, 5u << 20}) {
      std::string bytes(size, '\0');
      for (char& ch : bytes) ch = "<w:t>公司 </>"[random() % 12];
      const pkg::DeflateMethod method{
          seed % 2 ? pkg::DeflateMethod::Library::Zlib : pkg::DeflateMethod::Library::Libdeflate,
          static_cast<int>(4 + seed)};
      // Whole, and as a writer hands it over in pieces of every size (streamed through zlib
      // for zlib and for parts above 4 MB).
      const auto inPieces = [&](pugi::xml_writer& out) {
        for (std::size_t at = 0, piece = 1; at < size; at += piece, piece = piece * 3 + 1)
          out.write(bytes.data() + at, std::min(piece, size - at));
      };
      for (const pkg::DeflatedPart& part :
           {pkg::DeflatePart(bytes, method), pkg::DeflateWritten(inPieces, method, size)}) {
        EXPECT_EQ(part.size, size);
        EXPECT_EQ(part.crc32, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                    static_cast<uInt>(bytes.size())));
        std::string back(size + 1, '\0');
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data.data()));
        z.avail_in = static_cast<uInt>(part.data.size());
        z.next_out = reinterpret_cast<Bytef*>(back.data());
        z.avail_out = static_cast<uInt>(back.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        back.resize(back.size() - z.avail_out);
        inflateEnd(&z);
        EXPECT_EQ(back, bytes);
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) threads.emplace_back(check, t);
  for (auto& t : threads) t.join();
}

}  // namespace

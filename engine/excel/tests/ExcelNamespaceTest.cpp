// Namespaces are bound by URI: the same workbooks written with other prefixes (SpreadsheetML as
// ns0:, or each part's namespace as the default one) give the same replacements and are saved
// meaning the same XML; openpyxl reads the same cells from both.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "Corpus.h"
#include "TablesTestBook.h"
#include "XlsxFixture.h"
#include "excel/ExcelOP.h"
#include "package/testing/Reprefix.h"

namespace {

// Which sheets each replacement changed.
std::vector<bool> ReplaceEverywhere(TExcelBook& book) {
  const run::Json red = {{"font_color", 255}, {"font_bold", true}};
  std::vector<bool> changed;
  for (int s = 0; book.Sheets(s); ++s) {
    changed.push_back(
        book.Sheets(s)->GetCells()->Replace("Sales", "Revenue", false, false, nullptr, nullptr));
    changed.push_back(
        book.Sheets(s)->GetCells()->Replace("e", "ë", false, false, nullptr, nullptr));
    changed.push_back(book.Sheets(s)->GetCells()->Replace("a", "A", false, true, nullptr, &red));
  }
  return changed;
}

// Runs the replacements on `source` and on its copies with other prefixes; everything must agree.
void ExpectSameResults(const QString& source) {
  QTemporaryDir dir;
  QString error;
  QStringList inputs{source};
  for (const char* mode : {"ns0", "default"}) {
    const QStringList copy = pkgtest::Reprefixed(mode, dir.path(), {source}, &error);
    ASSERT_EQ(copy.size(), 1) << error.toStdString();
    inputs << copy[0];
  }
  std::vector<bool> expected;
  QStringList outputs;
  for (const QString& in : inputs) {
    TExcelApp app(false, false);
    TExcelBook* book = app.OpenBook(in, false);
    ASSERT_TRUE(book) << in.toStdString();
    const std::vector<bool> changed = ReplaceEverywhere(*book);
    outputs << dir.filePath("out-" + QFileInfo(in).completeBaseName() + ".xlsx");
    ASSERT_TRUE(book->SaveAs(outputs.back())) << book->ErrMsg.toStdString();
    if (outputs.size() == 1)
      expected = changed;
    else
      EXPECT_EQ(changed, expected) << in.toStdString();
  }
  const auto differences =
      pkgtest::XmlDifferences({{outputs[0], outputs[1]}, {outputs[0], outputs[2]}});
  for (const auto& d : differences) EXPECT_EQ(d, std::vector<std::string>{});
  const nlohmann::json read = xltest::ReadWithOpenpyxl(outputs, &error);
  ASSERT_TRUE(read.is_object()) << error.toStdString();
  const auto& original = read[outputs[0].toStdString()];
  if (original.contains("error")) return;  // openpyxl cannot read the original either
  for (int i : {1, 2}) EXPECT_EQ(read[outputs[i].toStdString()], original) << i;
}

TEST(ExcelNamespaces, GeneratedWorkbookWithTablesGivesTheSameResults) {
  QTemporaryDir dir;
  const QString source = dir.filePath("orders.xlsx");
  ASSERT_TRUE(pkgtest::WriteZip(source, xltest::OrdersBook()));
  ExpectSameResults(source);
}

class ExcelNamespacesCorpus : public ::testing::TestWithParam<QString> {};

TEST_P(ExcelNamespacesCorpus, OtherPrefixesGiveTheSameResults) {
  ExpectSameResults(GetParam());
}

// The corpus workbooks of a size whose Python rewriting and comparison fit the test's time
// limit on a busy machine (the largest add parts of the same kinds, not new cases).
QStringList CorpusWorkbooks() {
  const QDir corpus(testsupport::CorpusDir() + "/xlsx");
  QStringList files;
  for (const QFileInfo& file : corpus.entryInfoList({"*.xlsx"}, QDir::Files, QDir::Name))
    if (file.size() <= 200 * 1024) files << file.filePath();
  return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ExcelNamespacesCorpus, ::testing::ValuesIn(CorpusWorkbooks()),
                         [](const auto& info) {
                           std::string n = QFileInfo(info.param).completeBaseName().toStdString();
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ExcelNamespacesCorpus);

}  // namespace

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
  const QStringList inputs = pkgtest::WithOtherPrefixes(source, dir.path(), &error);
  ASSERT_EQ(inputs.size(), 3) << error.toStdString();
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
  for (const auto& d : pkgtest::DifferencesFromFirst(outputs))
    EXPECT_EQ(d, std::vector<std::string>{});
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
  QStringList files = testsupport::CorpusFiles("xlsx", {"*.xlsx"});
  files.removeIf([](const QString& file) { return QFileInfo(file).size() > 200 * 1024; });
  return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ExcelNamespacesCorpus, ::testing::ValuesIn(CorpusWorkbooks()),
                         testsupport::CorpusFileTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ExcelNamespacesCorpus);

}  // namespace

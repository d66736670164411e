// LibreOffice opens a workbook whose table columns were renamed by a replacement and computes
// the structured references that name them (recalculated on load).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TablesTestBook.h"
#include "XlsxFixture.h"
#include "excel/ExcelOP.h"

namespace {

TEST(LibreOffice, ComputesRenamedTableColumns) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  QTemporaryDir dir;
  const QString source = dir.filePath("orders.xlsx");
  ASSERT_TRUE(pkgtest::WriteZip(source, xltest::OrdersBook()));
  TExcelApp app(false, false);
  TExcelBook* book = app.OpenBook(source, false);
  ASSERT_TRUE(book);
  auto cells = book->Sheets(0)->GetCells();
  EXPECT_TRUE(cells->Replace("Sales", "Revenue", false, false, nullptr, nullptr));
  EXPECT_TRUE(cells->Replace("Cost", "Net ['#]", true, false, nullptr, nullptr));
  const QString saved = dir.filePath("saved.xlsx");
  ASSERT_TRUE(book->SaveAs(saved)) << book->ErrMsg.toStdString();

  std::string error;
  const QString text = xltest::LibreOfficeCsv(saved, dir.path(), &error);
  ASSERT_FALSE(text.isNull()) << error;
  // Quotes around texts depend on the export; the values are what matters.
  const QStringList rows = QString(text).remove('"').split('\n');
  ASSERT_GE(rows.size(), 4);
  // Header, calculated column, totals and formulas beside the table, all computed.
  EXPECT_EQ(rows[0].trimmed(), "Region,Revenue,Net ['#],Margin,,300");
  EXPECT_EQ(rows[1].trimmed(), "North,100,60,40,,Net ['#]");
  EXPECT_EQ(rows[2].trimmed(), "Net ['#],200,90,110,,0");
  EXPECT_EQ(rows[3].trimmed(), "Total,300,150,150,,450");
}

}  // namespace

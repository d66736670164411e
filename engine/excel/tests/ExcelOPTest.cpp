// The automation classes' own operations: workbook list bookkeeping, sheet access, closing twice,
// and SaveAs by extension with the atomic replacement of the target.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "XlsxFixture.h"
#include "excel/ExcelOP.h"
#include "package/MemoryBudget.h"

namespace {

xltest::BookSpec ThreeSheets() {
  xltest::BookSpec b;
  b.strings = std::vector<std::string>{"<t>公司</t>"};
  b.sheets = {{"Sheet1", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"},
              {"数据 表", "<row r=\"1\"><c r=\"B2\" t=\"s\"><v>0</v></c></row>"},
              {"Sheet 3", ""}};
  b.chartSheetFirst = true;
  return b;
}

class ExcelOP : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    source = dir.filePath("book.xlsx");
    ASSERT_TRUE(xltest::WriteBook(source, ThreeSheets()));
  }
  QTemporaryDir dir;
  QString source;
  TExcelApp app{false, false};
};

TEST_F(ExcelOP, SheetsInOrderWithoutChartSheetsAndBounds) {
  std::unique_ptr<TExcelBook> book(app.OpenBook(source, false));
  ASSERT_TRUE(book);
  EXPECT_EQ(book->SheetCount(), 3);
  EXPECT_EQ(book->Sheets(0)->GetSheetName(), "Sheet1");
  EXPECT_EQ(book->Sheets(1)->GetSheetName(), "数据 表");
  EXPECT_EQ(book->Sheets(-1), nullptr);
  EXPECT_EQ(book->Sheets(3), nullptr);
  EXPECT_EQ(book->IndexOfSheet("SHEET1"), 0);
  EXPECT_EQ(book->IndexOfSheet("数据 表"), 1);
  EXPECT_EQ(book->IndexOfSheet("数据表"), -1);
  EXPECT_EQ(book->IndexOfSheet(" Sheet 3"), -1);
  EXPECT_EQ(book->IndexOfSheet(""), -1);
  EXPECT_EQ(book->FullName(), QFileInfo(source).absoluteFilePath());
}

TEST_F(ExcelOP, WorkbookListBookkeepingAndCloseTwice) {
  TExcelBook* first = app.OpenBook(source, false);
  TExcelBook* second = app.OpenBook(source, true);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(app.BookCount(), 2);
  EXPECT_EQ(app.Activebook(), second);
  EXPECT_TRUE(second->CloseBook(false));
  EXPECT_EQ(app.BookCount(), 1);
  EXPECT_EQ(app.Activebook(), first);
  EXPECT_FALSE(second->CloseBook(false));
  EXPECT_EQ(second->ErrMsg, "already closed!");
  EXPECT_EQ(second->SheetCount(), 0);
  delete second;  // already out of the list
  EXPECT_EQ(app.BookCount(), 1);
  delete first;  // freeing closes and leaves the list
  EXPECT_EQ(app.BookCount(), 0);
  EXPECT_EQ(app.Activebook(), nullptr);
}

TEST_F(ExcelOP, ApplicationFreesTheBooksStillOpen) {
  auto other = std::make_unique<TExcelApp>(true, true);
  EXPECT_TRUE(other->IsVisible());
  EXPECT_TRUE(other->IsSaveOnQuit);
  EXPECT_FALSE(other->DisplayAlert());
  ASSERT_TRUE(other->OpenBook(source, false));
  EXPECT_EQ(other->BookCount(), 1);
  other.reset();  // must not leak or crash (checked under sanitizers and valgrind)
}

TEST_F(ExcelOP, ActiveSheetAndCell) {
  std::unique_ptr<TExcelBook> book(app.OpenBook(source, false));
  ASSERT_TRUE(book);
  // The active tab is the chart sheet: no worksheet is active.
  EXPECT_EQ(app.ActiveSheet(), nullptr);
  EXPECT_EQ(app.Cells(), nullptr);
}

TEST_F(ExcelOP, OpenFailuresAreReportedNotRaised) {
  EXPECT_EQ(app.OpenBook(dir.filePath("missing.xlsx"), false), nullptr);
  EXPECT_FALSE(app.ErrMsg.isEmpty());
  QFile junk(dir.filePath("junk.xlsx"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a zip at all");
  junk.close();
  EXPECT_EQ(app.OpenBook(junk.fileName(), false), nullptr);
  EXPECT_FALSE(app.ErrMsg.isEmpty());
  EXPECT_EQ(app.BookCount(), 0);
}

TEST_F(ExcelOP, SaveAsByExtension) {
  std::unique_ptr<TExcelBook> book(app.OpenBook(source, false));
  ASSERT_TRUE(book);
  ASSERT_TRUE(book->Sheets(0)->GetCells()->Replace("公司", "集团", false, false, nullptr, nullptr));
  const QString upper = dir.filePath("OUT.XLSX");
  EXPECT_TRUE(book->SaveAs(upper)) << book->ErrMsg.toStdString();
  EXPECT_NE(xltest::PartOf(upper, "xl/sharedStrings.xml").find("集团"), std::string::npos);
  EXPECT_EQ(book->FullName(), QFileInfo(upper).absoluteFilePath());
  // A format the engine cannot write is refused, and nothing is written.
  const QString csv = dir.filePath("out.csv");
  EXPECT_FALSE(book->SaveAs(csv));
  EXPECT_FALSE(book->ErrMsg.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(csv));
  // Saving over its own file works, whatever the letter case of the extension.
  EXPECT_TRUE(book->SaveAs(book->FullName()));
  EXPECT_TRUE(book->Save());
  // The source is unchanged: the workbook was never saved there.
  EXPECT_NE(xltest::PartOf(source, "xl/sharedStrings.xml").find("公司"), std::string::npos);
}

TEST_F(ExcelOP, SaveAsOverAnUnreplaceableTargetFailsWithTheDeleteMessage) {
  std::unique_ptr<TExcelBook> book(app.OpenBook(source, false));
  ASSERT_TRUE(book);
  // A folder in the target's place cannot be replaced.
  const QString target = dir.filePath("taken.xlsx");
  ASSERT_TRUE(QDir().mkpath(target));
  EXPECT_FALSE(book->SaveAs(target));
  EXPECT_EQ(book->ErrMsg, QStringLiteral("delete \"%1\" failed!").arg(target));
}

TEST_F(ExcelOP, ReadOnlyBookIsNotSavedOverItself) {
  std::unique_ptr<TExcelBook> book(app.OpenBook(source, true));
  ASSERT_TRUE(book);
  EXPECT_FALSE(book->Save());
  EXPECT_FALSE(book->ErrMsg.isEmpty());
  EXPECT_TRUE(book->SaveAs(dir.filePath("copy.xlsx")));
}

TEST_F(ExcelOP, RangeOfAClosedBookFails) {
  std::unique_ptr<TExcelBook> book(app.OpenBook(source, false));
  ASSERT_TRUE(book);
  auto cells = book->Sheets(0)->GetCells();
  ASSERT_TRUE(book->CloseBook(false));
  EXPECT_FALSE(cells->Replace("公司", "集团", false, false, nullptr, nullptr));
  EXPECT_FALSE(cells->ErrMsg.isEmpty());
  EXPECT_FALSE(book->SaveAs(dir.filePath("x.xlsx")));
  EXPECT_EQ(book->ErrMsg, "already closed!");
}

TEST_F(ExcelOP, LegacyXlsWithoutConverterFailsToOpenWithAReason) {
  const QString xls = dir.filePath("old.xls");
  QFile f(xls);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("");  // empty: refused before any conversion
  f.close();
  EXPECT_EQ(app.OpenBook(xls, false), nullptr);
  EXPECT_FALSE(app.ErrMsg.isEmpty());
}

}  // namespace

namespace {

// A worksheet part listed twice in workbook.xml is one sheet: replacing over all sheets changes
// it once (a second visit would find "公司" again inside "集团公司").
TEST(ExcelSharedPart, SheetListedTwiceIsOneSheet) {
  QTemporaryDir dir;
  const QString path = dir.filePath("twice.xlsx");
  xltest::BookSpec b;
  b.strings = std::vector<std::string>{"<t>公司</t>"};
  b.sheets = {{"Sheet1", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"}};
  pkgtest::Entries entries = xltest::BookEntries(b);
  for (auto& [name, bytes] : entries)
    if (name == "xl/workbook.xml") {
      const std::string first = "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>";
      const auto at = bytes.find(first);
      ASSERT_NE(at, std::string::npos);
      bytes.insert(at + first.size(), "<sheet name=\"Again\" sheetId=\"2\" r:id=\"rId1\"/>");
    }
  ASSERT_TRUE(pkgtest::WriteZip(path, entries));
  TExcelApp app(false, false);
  std::unique_ptr<TExcelBook> book(app.OpenBook(path, false));
  ASSERT_TRUE(book) << app.ErrMsg.toStdString();
  ASSERT_EQ(book->SheetCount(), 1);
  for (int i = 0; i < book->SheetCount(); ++i)
    EXPECT_TRUE(
        book->Sheets(i)->GetCells()->Replace("公司", "集团公司", false, false, nullptr, nullptr));
  const QString out = dir.filePath("out.xlsx");
  ASSERT_TRUE(book->SaveAs(out)) << book->ErrMsg.toStdString();
  const std::string strings = xltest::PartOf(out, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("<t>集团公司</t>"), std::string::npos) << strings;
  EXPECT_EQ(strings.find("集团集团"), std::string::npos) << strings;
}

// A workbook whose shared strings would exceed the file's memory budget fails to open with the
// reason "文件过大"; a small one still opens.
TEST_F(ExcelOP, WorkbookBeyondTheMemoryBudgetFailsToOpenAsTooLarge) {
  xltest::BookSpec big;
  big.strings = std::vector<std::string>{};
  for (int i = 0; i < 8000; ++i) big.strings->push_back("<t>字符串" + std::to_string(i) + "</t>");
  big.sheets = {{"Sheet1", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"}};
  const QString bigPath = dir.filePath("big.xlsx");
  ASSERT_TRUE(xltest::WriteBook(bigPath, big));
  pkg::SetFileMemoryBudget(512 << 10);
  EXPECT_EQ(app.OpenBook(bigPath, false), nullptr);
  EXPECT_EQ(app.ErrMsg, QStringLiteral("文件过大"));
  EXPECT_NE(app.OpenBook(source, false), nullptr) << app.ErrMsg.toStdString();
  pkg::SetFileMemoryBudget(0);
}

}  // namespace

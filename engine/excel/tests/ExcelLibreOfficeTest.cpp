// What the engine saves is read by LibreOffice too: workbooks with every kind of change are
// converted headless (private profile) to CSV, which must succeed and show the new values.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "XlsxFixture.h"
#include "excel/ExcelOP.h"

namespace {

xltest::BookSpec ChangedKinds() {
  xltest::BookSpec b;
  b.strings = std::vector<std::string>{
      "<t>本公司</t>",
      "<r><rPr><b/></rPr><t xml:space=\"preserve\">Acme </t></r><r><t>Corporation</t></r>"};
  b.sheets = {{"数据 表",
               "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
               "<c r=\"C1\"><v>12.5</v></c><c r=\"D1\"><f t=\"shared\" ref=\"D1:D2\" si=\"0\">C1*2"
               "</f><v>25</v></c></row><row r=\"2\"><c r=\"C2\"><v>1</v></c><c r=\"D2\"><f "
               "t=\"shared\" si=\"0\"/><v>2</v></c></row>"},
              {"Sheet2", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"}};
  b.calcChain = true;
  return b;
}

TEST(LibreOffice, ConvertsWhatTheEngineSaved) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString source = dir.filePath("in.xlsx");
  ASSERT_TRUE(xltest::WriteBook(source, ChangedKinds()));

  TExcelApp app(false, false);
  std::unique_ptr<TExcelBook> book(app.OpenBook(source, false));
  ASSERT_TRUE(book);
  auto cells = book->Sheets(0)->GetCells();
  const run::Json red = {{"font_color", 255}, {"font_bold", true}, {"font_size", 14}};
  EXPECT_TRUE(cells->Replace("公司", "集团", false, false, nullptr, &red));
  EXPECT_TRUE(cells->Replace("Acme Corporation", "Globex Inc", false, false, nullptr, nullptr));
  EXPECT_TRUE(cells->Replace(".", ",", false, false, nullptr, nullptr));  // 12.5 -> text
  EXPECT_TRUE(cells->Replace("=C1*2", "=C1*3", true, false, nullptr, &red));
  const QString saved = dir.filePath("saved.xlsx");
  ASSERT_TRUE(book->SaveAs(saved)) << book->ErrMsg.toStdString();

  std::string error;
  const QString text = xltest::LibreOfficeCsv(saved, dir.path(), &error);
  ASSERT_FALSE(text.isNull()) << error;
  EXPECT_TRUE(text.contains("本集团")) << text.toStdString();
  EXPECT_TRUE(text.contains("Globex Inc")) << text.toStdString();
  EXPECT_TRUE(text.contains("\"12,5\"") || text.contains("12,5")) << text.toStdString();
  // Recalculated on load: C1 is text now, so D1 (=C1*3) is an error; D2 (=C2*2) is 2; the text is
  // UTF-8 (76).
  EXPECT_TRUE(text.contains("#VALUE!")) << text.toStdString();
  EXPECT_TRUE(text.contains(",2")) << text.toStdString();
}

}  // namespace

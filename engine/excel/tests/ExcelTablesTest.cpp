// Replacing in a table's header or totals cells keeps the table as Excel keeps it: the column is
// renamed (uniquely), structured references everywhere follow, totals labels and formulas match
// their cells; openpyxl reads the same names from the table as from the header cells.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>

#include "Corpus.h"
#include "TablesTestBook.h"
#include "XlsxFixture.h"
#include "excel/ExcelOP.h"
#include "excel/StructuredRef.h"

namespace {

using TextByKey = std::map<std::string, std::string>;

// Cell formulas of a saved worksheet part by reference.
TextByKey Formulas(const std::string& sheetXml) {
  pugi::xml_document doc;
  doc.load_string(sheetXml.c_str());
  TextByKey out;
  for (auto row : doc.document_element().child("sheetData").children("row"))
    for (auto c : row.children("c"))
      if (auto f = c.child("f")) out[c.attribute("r").value()] = f.text().get();
  return out;
}

// What a saved table part says about its columns: "name|label|function|totalsFormula|calc".
std::vector<std::string> Columns(const std::string& tableXml, std::string* ref = nullptr,
                                 std::string* filter = nullptr) {
  pugi::xml_document doc;
  doc.load_string(tableXml.c_str());
  const pugi::xml_node root = doc.document_element();
  if (ref) *ref = root.attribute("ref").value();
  if (filter) *filter = root.child("autoFilter").attribute("ref").value();
  std::vector<std::string> out;
  for (auto c : root.child("tableColumns").children("tableColumn"))
    out.push_back(std::string(c.attribute("name").value()) + "|" +
                  c.attribute("totalsRowLabel").value() + "|" +
                  c.attribute("totalsRowFunction").value() + "|" +
                  c.child("totalsRowFormula").text().get() + "|" +
                  c.child("calculatedColumnFormula").text().get());
  return out;
}

const std::string kMargin = "Orders[[#This Row],[Sales]]-Orders[[#This Row],[Cost]]";

struct TableCase {
  const char* what;
  const char* replacement;
  bool wholeCell;
  std::vector<std::string> columns;  // as Columns() gives them
  TextByKey headers;                 // cells of the header row as openpyxl reads them
  TextByKey dataFormulas;            // formulas of sheet Data that must read so
  std::string otherFormula;          // Other!A1
  std::string definedName;           // Top
};

const TableCase kCases[] = {
    {"Sales",
     "Revenue",
     false,
     {"Region|Total|||", "Revenue||sum||", "Cost||sum||",
      "Margin||custom|SUM([Margin])|Orders[[#This Row],[Revenue]]-Orders[[#This Row],[Cost]]"},
     {{"A1", "Region"}, {"B1", "Revenue"}},
     {{"F1", "SUM(Orders[Revenue])"},
      {"D2", "Orders[[#This Row],[Revenue]]-Orders[[#This Row],[Cost]]"},
      {"F3", "SUMIF(Orders[Region],\"Revenue\",Orders[Cost])"},
      {"B4", "SUBTOTAL(109,Orders[Revenue])"}},
     "SUM(Orders[Revenue])+SUM(orders[[#Data],[Cost]])",
     "MAX(Orders[Revenue])"},
    // Another column has the name: Excel adds a number. A3 shares the header's string and gets
    // the plain replacement.
    {"Cost",
     "Sales",
     false,
     {"Region|Total|||", "Sales||sum||", "Sales2||sum||",
      "Margin||custom|SUM([Margin])|Orders[[#This Row],[Sales]]-Orders[[#This Row],[Sales2]]"},
     {{"B1", "Sales"}, {"C1", "Sales2"}, {"A3", "Sales"}},
     {{"F2", "Orders[[#Headers],[Sales2]]"},
      {"F3", "SUMIF(Orders[Region],\"Sales\",Orders[Sales2])"},
      {"C4", "SUBTOTAL(109,Orders[Sales2])"},
      {"D3", "Orders[[#This Row],[Sales]]-Orders[[#This Row],[Sales2]]"}},
     "SUM(Orders[Sales])+SUM(orders[[#Data],[Sales2]])",
     "MAX(Orders[Sales])"},
    // Special characters: escaped with ', and the short form needs the inner brackets.
    {"Margin",
     "Net ['#]",
     true,
     {"Region|Total|||", "Sales||sum||", "Cost||sum||",
      "Net ['#]||custom|SUM([[Net '['''#']]])|" + kMargin},
     {{"D1", "Net ['#]"}},
     {{"D4", "SUM([[Net '['''#']]])"}, {"D2", kMargin}},
     "SUM(Orders[Sales])+SUM(orders[[#Data],[Cost]])",
     "MAX(Orders[Sales])"},
    // An emptied header gets Excel's default name.
    {"Region",
     "",
     true,
     {"Column1|Total|||", "Sales||sum||", "Cost||sum||", "Margin||custom|SUM([Margin])|" + kMargin},
     {{"A1", "Column1"}},
     {{"F3", "SUMIF(Orders[Column1],\"Sales\",Orders[Cost])"}},
     "SUM(Orders[Sales])+SUM(orders[[#Data],[Cost]])",
     "MAX(Orders[Sales])"},
    // Totals row: a label and formulas follow their cells.
    {"Total",
     "合计",
     true,
     {"Region|合计|||", "Sales||sum||", "Cost||sum||", "Margin||custom|SUM([Margin])|" + kMargin},
     {{"A4", "合计"}},
     {},
     "SUM(Orders[Sales])+SUM(orders[[#Data],[Cost]])",
     "MAX(Orders[Sales])"},
    {"109",
     "101",
     false,
     {"Region|Total|||", "Sales||custom|SUBTOTAL(101,Orders[Sales])|",
      "Cost||custom|SUBTOTAL(101,Orders[Cost])|", "Margin||custom|SUM([Margin])|" + kMargin},
     {},
     {{"B4", "SUBTOTAL(101,Orders[Sales])"}},
     "SUM(Orders[Sales])+SUM(orders[[#Data],[Cost]])",
     "MAX(Orders[Sales])"},
};

TEST(ExcelTables, ReplacingInHeaderAndTotalsCellsKeepsTheTableConsistent) {
  QTemporaryDir dir;
  const QString source = dir.filePath("orders.xlsx");
  ASSERT_TRUE(pkgtest::WriteZip(source, xltest::OrdersBook()));
  QStringList saved;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const TableCase& c = kCases[i];
    SCOPED_TRACE(c.what);
    TExcelApp app(false, false);
    TExcelBook* book = app.OpenBook(source, false);
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->Sheets(0)->GetCells()->Replace(QString::fromUtf8(c.what),
                                                     QString::fromUtf8(c.replacement), c.wholeCell,
                                                     false, nullptr, nullptr));
    const QString out = dir.filePath(QStringLiteral("out%1.xlsx").arg(i));
    ASSERT_TRUE(book->SaveAs(out)) << book->ErrMsg.toStdString();
    saved << out;

    std::string ref, filter;
    EXPECT_EQ(Columns(xltest::PartOf(out, "xl/tables/table1.xml"), &ref, &filter), c.columns);
    EXPECT_EQ(ref, "A1:D4");
    EXPECT_EQ(filter, "A1:D3");
    const TextByKey data = Formulas(xltest::PartOf(out, "xl/worksheets/sheet1.xml"));
    for (const auto& [cell, formula] : c.dataFormulas) EXPECT_EQ(data.at(cell), formula) << cell;
    EXPECT_EQ(Formulas(xltest::PartOf(out, "xl/worksheets/sheet2.xml")).at("A1"), c.otherFormula);
    pugi::xml_document wb;
    wb.load_string(xltest::PartOf(out, "xl/workbook.xml").c_str());
    const pugi::xml_node names = wb.document_element().child("definedNames");
    EXPECT_EQ(std::string(names.find_child_by_attribute("name", "Top").text().get()),
              c.definedName);
    EXPECT_EQ(std::string(names.first_child().text().get()), "Data!$A$1:$D$3");
  }

  const nlohmann::json read =
      xltest::ReadWithOpenpyxl(saved, nullptr, xltest::OpenpyxlView::Tables);
  ASSERT_TRUE(read.is_object()) << "openpyxl could not be run";
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const nlohmann::json& tables = read[saved[static_cast<int>(i)].toStdString()];
    SCOPED_TRACE(kCases[i].what);
    ASSERT_TRUE(tables.is_array()) << tables.dump();
    ASSERT_EQ(tables.size(), 1u);
    // Excel's rule: every column is named as its header cell shows it.
    EXPECT_EQ(tables[0]["columns"], tables[0]["headers"]) << tables.dump();
    // The totals label of the first column, as the saved table part holds it.
    const std::string& first = kCases[i].columns[0];
    const std::size_t bar = first.find('|');
    EXPECT_EQ(tables[0]["labels"][0], first.substr(bar + 1, first.find('|', bar + 1) - bar - 1));
  }
  // The header cells as openpyxl reads them.
  QString error;
  const nlohmann::json cells = xltest::ReadWithOpenpyxl(saved, &error);
  ASSERT_TRUE(cells.is_object()) << error.toStdString();
  for (std::size_t i = 0; i < std::size(kCases); ++i)
    for (const auto& [cell, text] : kCases[i].headers)
      EXPECT_EQ(cells[saved[static_cast<int>(i)].toStdString()]["cells"]["Data"][cell]["v"], text)
          << kCases[i].what << " " << cell;
}

TEST(ExcelTables, StructuredReferencesFollowARenamedColumn) {
  const struct {
    const char* formula;
    bool own;  // the formula sits in the table
    const char* expected;
  } cases[] = {
      {"SUM(T[Old])", false, "SUM(T[New])"},
      {"SUM(t[old])+T[Older]", false, "SUM(t[New])+T[Older]"},
      {"T[[#Headers],[Old]]&T[[#This Row],[Old]:[Other]]", false,
       "T[[#Headers],[New]]&T[[#This Row],[New]:[Other]]"},
      {"T[@Old]*[@Old]", true, "T[@New]*[@New]"},
      {"[@Old]+[Old]", false, "[@Old]+[Old]"},            // another table's own references
      {"U[Old]+\"T[Old]\"", false, "U[Old]+\"T[Old]\""},  // other table, a text
      {"'T[Old]'!A1+[1]Old!A1", true, "'T[Old]'!A1+[1]Old!A1"},
      {"T[Old]+T[#All]", false, "T[New]+T[#All]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xlsx::RenameColumnInFormula(c.formula, {"T", "Old", "New", c.own}), c.expected)
        << c.formula;
  // A name with special characters takes brackets and escapes.
  EXPECT_EQ(xlsx::RenameColumnInFormula("T[Old]+T[@Old]+T[[#Data],[Old]]",
                                        {"T", "Old", "Q1 [est] #2", false}),
            "T[[Q1 '[est'] '#2]]+T[@[Q1 '[est'] '#2]]+T[[#Data],[Q1 '[est'] '#2]]");
  EXPECT_EQ(xlsx::RenameColumnInFormula("T[It''s]", {"T", "It's", "Its", false}), "T[Its]");
}

// Corpus workbooks with tables: a replacement that changes header cells renames the columns
// and every table still matches its header cells as openpyxl reads them.
TEST(ExcelTables, CorpusTablesStayConsistent) {
  const QString corpus = testsupport::CorpusDir() + "/xlsx";
  const std::vector<std::pair<QString, std::pair<const char*, const char*>>> files = {
      {"DataTableCities.xlsx", {"Latitude", "Breite"}},
      {"DataTableCities.xlsx", {"City", "Latitude"}},
      {"Book1.xlsx", {"Column", "列"}},
  };
  QTemporaryDir dir;
  QStringList saved;
  for (const auto& [file, rule] : files) {
    WB_SKIP_WITHOUT_CORPUS(QFile::exists(corpus + "/" + file));
    const QString copy = dir.filePath(QString::number(saved.size()) + file);
    ASSERT_TRUE(QFile::copy(corpus + "/" + file, copy));
    TExcelApp app(false, false);
    TExcelBook* book = app.OpenBook(copy, false);
    ASSERT_TRUE(book);
    bool changed = false;
    for (int s = 0; book->Sheets(s); ++s)
      changed |= book->Sheets(s)->GetCells()->Replace(QString::fromUtf8(rule.first),
                                                      QString::fromUtf8(rule.second), false, false,
                                                      nullptr, nullptr);
    EXPECT_TRUE(changed) << file.toStdString();
    const QString out = dir.filePath("out" + QString::number(saved.size()) + file);
    ASSERT_TRUE(book->SaveAs(out)) << book->ErrMsg.toStdString();
    saved << out;
  }
  const nlohmann::json read =
      xltest::ReadWithOpenpyxl(saved, nullptr, xltest::OpenpyxlView::Tables);
  ASSERT_TRUE(read.is_object());
  for (const QString& out : saved) {
    const nlohmann::json& tables = read[out.toStdString()];
    ASSERT_TRUE(tables.is_array() && !tables.empty()) << tables.dump();
    for (const auto& t : tables) EXPECT_EQ(t["columns"], t["headers"]) << t.dump();
  }
  // City -> Latitude collides with the Latitude column of both tables.
  EXPECT_EQ(read[saved[1].toStdString()][0]["columns"][0], "Latitude2");
  // The totals formulas of the cities workbook follow the renamed column.
  const TextByKey formulas = Formulas(xltest::PartOf(saved[0], "xl/worksheets/sheet1.xml"));
  bool follows = false;
  for (const auto& [cell, f] : formulas) {
    EXPECT_EQ(f.find("[Latitude]"), std::string::npos) << cell << " " << f;
    follows |= f.find("[Breite]") != std::string::npos;
  }
  EXPECT_TRUE(follows);
}

}  // namespace

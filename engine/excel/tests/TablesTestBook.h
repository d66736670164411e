/*
 * Builds, in memory, the parts of a small workbook package that holds one table. BookEntries turns
 * the strings and sheets of the BookSpec into the base parts; the function then patches three of
 * them by inserting text before a fixed anchor and appends two new ones, the table and the sheet's
 * relationships. The pieces hang together by names: rId1, the part path table1.xml, and column
 * names equal to the header texts. Change one and its partners must follow.
 */
#pragma once
// A workbook with a table (header row, calculated column, totals row), structured references in
// cell formulas and a defined name, for the table tests.
#include <string>

#include "excel/testing/XlsxBook.h"

namespace xltest {

// Sheet "Data": the table Orders on A1:D4 (Region, Sales, Cost, Margin; Margin is calculated;
// row 4 is the totals row), formulas beside it in F1:F4; sheet "Other" refers to the table too.
// The header "Cost" and the data cell A3 share one string.
inline pkgtest::Entries OrdersBook() {
  BookSpec b;
  // Cells with t="s" hold a zero-based index into this list, so the order matters: A3 and C1 both
  // store 2, "Cost", and changing that entry in place would alter the data cell along with the
  // header.
  b.strings =
      std::vector<std::string>{"<t>Region</t>", "<t>Sales</t>", "<t>Cost</t>",  "<t>Margin</t>",
                               "<t>North</t>",  "<t>Total</t>", "<t>Sales!</t>"};
  // Used for D2, D3 and the column's calculatedColumnFormula, which keeps the cells in step with
  // the column: 100-60 gives 40, 200-90 gives 110.
  const std::string margin = "Orders[[#This Row],[Sales]]-Orders[[#This Row],[Cost]]";
  b.sheets = {
      {"Data",
       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
       "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c>"
       "<c r=\"F1\"><f>SUM(Orders[Sales])</f><v>300</v></c></row>"
       "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>4</v></c><c r=\"B2\"><v>100</v></c><c "
       "r=\"C2\"><v>60</v>"
       "</c><c r=\"D2\"><f>" +
           margin +
           "</f><v>40</v></c><c r=\"F2\" t=\"str\"><f>Orders[[#Headers],[Cost]]</f><v>Cost</v></c>"
           "</row>"
           "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\"><v>200</v></c><c r=\"C3\"><v>"
           "90</v></c><c r=\"D3\"><f>" +
           margin +
           "</f><v>110</v></c><c r=\"F3\"><f>SUMIF(Orders[Region],\"Sales\",Orders[Cost])</f>"
           "<v>0</v></c></row>"
           "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>5</v></c><c r=\"B4\"><f>SUBTOTAL(109,Orders[Sales])"
           "</f><v>300</v></c><c r=\"C4\"><f>SUBTOTAL(109,Orders[Cost])</f><v>150</v></c>"
           "<c r=\"D4\"><f>SUM([Margin])</f><v>150</v></c><c r=\"F4\"><f>Other!A1</f><v>300</v>"
           "</c></row>"},
      {"Other",
       "<row r=\"1\"><c r=\"A1\"><f>SUM(Orders[Sales])+SUM(orders[[#Data],[Cost]])</f>"
       "<v>450</v></c><c r=\"B1\" t=\"s\"><v>6</v></c></row>"}};
  pkgtest::Entries e = BookEntries(b);
  // The table's ref takes in the totals row, while the autoFilter stops at row 3. "Total" and
  // SUM([Margin]) repeat what A4 and D4 hold.
  const std::string table = Xml(
      std::string("<table xmlns=\"") + kMainNs +
      "\" id=\"1\" name=\"Orders\" displayName=\"Orders\" ref=\"A1:D4\" totalsRowCount=\"1\">"
      "<autoFilter ref=\"A1:D3\"/><tableColumns count=\"4\">"
      "<tableColumn id=\"1\" name=\"Region\" totalsRowLabel=\"Total\"/>"
      "<tableColumn id=\"2\" name=\"Sales\" totalsRowFunction=\"sum\"/>"
      "<tableColumn id=\"3\" name=\"Cost\" totalsRowFunction=\"sum\"/>"
      "<tableColumn id=\"4\" name=\"Margin\" "
      "totalsRowFunction=\"custom\"><calculatedColumnFormula>" +
      margin +
      "</calculatedColumnFormula><totalsRowFormula>SUM([Margin])</totalsRowFormula></tableColumn>"
      "</tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>");
  for (auto& [name, bytes] : e) {
    if (name == "[Content_Types].xml") {
      bytes.insert(bytes.rfind("</Types>"),
                   "<Override PartName=\"/xl/tables/table1.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/>");
    } else if (name == "xl/worksheets/sheet1.xml") {
      bytes.insert(bytes.rfind("</worksheet>"),
                   "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>");
    } else if (name == "xl/workbook.xml") {
      // The schema wants definedNames ahead of calcPr. localSheetId counts sheets from 0, so the
      // filter name belongs to Data; Top has no such id and is visible to the whole workbook.
      bytes.insert(bytes.find("<calcPr"),
                   "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
                   "hidden=\"1\">Data!$A$1:$D$3</definedName><definedName name=\"Top\">"
                   "MAX(Orders[Sales])</definedName></definedNames>");
    }
  }
  // The target is resolved from xl/worksheets, so ../tables/table1.xml leads to the part added
  // below.
  e.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
               Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                   "openxmlformats.org/officeDocument/2006/relationships/table\" "
                   "Target=\"../tables/table1.xml\"/></Relationships>")});
  e.push_back({"xl/tables/table1.xml", table});
  return e;
}

}  // namespace xltest

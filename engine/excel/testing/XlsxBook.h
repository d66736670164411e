/*
 * Turns a short description of a workbook into the named XML parts of a package and hands them to
 * the zip writer. As BookEntries walks the sheets it grows the content types, the workbook's
 * relationships and the sheet list in step, with one running relationship number tying them
 * together. The optional parts join the same strings before these are closed. Text from a spec
 * goes into the XML unescaped, so callers supply well-formed fragments. The readers work the other
 * way, reading the package from disk again on each call.
 */
#pragma once
// Test workbooks written as real .xlsx packages from a few lines of cell XML, and readers of the
// parts of a saved package. Shared by the Excel engine's tests, fuzz target and benchmarks.
#include <optional>
#include <string>
#include <vector>

#include "package/testing/ZipFixture.h"

namespace xltest {

// The default namespace of the generated spreadsheet parts, which is why rows and strings in a
// spec need no prefix.
inline const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Bound to the prefix r in the workbook and the worksheets; the sheet list needs it for its r:id
// attributes.
inline const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The name lands inside a double-quoted attribute, so a quote or an ampersand in it must already
// be escaped.
struct SheetSpec {
  std::string name;
  std::string rows;  // the content of <sheetData>
};

// Fonts and cell formats are referred to by position, counted from 0. Appending to the default
// vectors keeps entry 0 for cells without a style; assigning a new vector replaces it.
struct BookSpec {
  std::vector<SheetSpec> sheets;
  // An empty vector is not the same as none: it still writes a table, with a count of 0.
  std::optional<std::vector<std::string>> strings;  // inner XML of each <si>; none: no table
  std::vector<std::string> fonts = {
      "<sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
      "<scheme val=\"minor\"/>"};
  // Whole xf elements, pasted as they are, unlike fonts, whose entries get their enclosing element
  // from BookEntries.
  std::vector<std::string> xfs = {
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"};
  // The chain that is written names just A1 of the sheet with sheetId 1, whatever formulas the
  // rows hold.
  bool calcChain = false;
  bool chartSheetFirst = false;  // a chart sheet before the worksheets
};

inline std::string Xml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" + body;
}

inline pkgtest::Entries BookEntries(const BookSpec& b) {
  std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  std::string wbRels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "relationships\">";
  std::string sheets;
  pkgtest::Entries sheetEntries;
  // Shared by sheets, styles and the optional parts, so it must advance after each relationship or
  // two would carry the same Id.
  int rid = 1;
  if (b.chartSheetFirst) {
    types +=
        "<Override PartName=\"/xl/chartsheets/sheet1.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml\"/>";
    wbRels += "<Relationship Id=\"rId" + std::to_string(rid) +
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "chartsheet\" Target=\"chartsheets/sheet1.xml\"/>";
    // Worksheets take sheetId 1, 2 and so on, so 100 stays unique for up to 99 of them.
    sheets += "<sheet name=\"Chart1\" sheetId=\"100\" r:id=\"rId" + std::to_string(rid) + "\"/>";
    sheetEntries.push_back(
        {"xl/chartsheets/sheet1.xml", Xml(std::string("<chartsheet xmlns=\"") + kMainNs +
                                          "\"><sheetViews><sheetView "
                                          "workbookViewId=\"0\"/></sheetViews></chartsheet>")});
    ++rid;
  }
  // Part number and sheetId follow the position, the relationship Id follows rid: after a chart
  // sheet, the first worksheet is sheet1.xml with sheetId 1 but rId2.
  for (std::size_t i = 0; i < b.sheets.size(); ++i) {
    // Relative to the xl folder, as the relationship target needs it; the content type and the
    // package entry add the folder themselves.
    const std::string part = "worksheets/sheet" + std::to_string(i + 1) + ".xml";
    types += "<Override PartName=\"/xl/" + part +
             "\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    wbRels += "<Relationship Id=\"rId" + std::to_string(rid) +
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "worksheet\" Target=\"" +
              part + "\"/>";
    std::string name = b.sheets[i].name;
    sheets += "<sheet name=\"" + name + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" +
              std::to_string(rid) + "\"/>";
    sheetEntries.push_back(
        {"xl/" + part, Xml(std::string("<worksheet xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs +
                           "\"><sheetData>" + b.sheets[i].rows + "</sheetData></worksheet>")});
    ++rid;
  }
  // Styles are written for every book and come after the sheets: two worksheets without a chart
  // sheet make this rId3.
  wbRels += "<Relationship Id=\"rId" + std::to_string(rid++) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "styles\" Target=\"styles.xml\"/>";
  pkgtest::Entries extra;
  if (b.strings) {
    types +=
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    wbRels += "<Relationship Id=\"rId" + std::to_string(rid++) +
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    // Both counts are the number of strings given, not the number of cells that use them.
    std::string sst = std::string("<sst xmlns=\"") + kMainNs + "\" count=\"" +
                      std::to_string(b.strings->size()) + "\" uniqueCount=\"" +
                      std::to_string(b.strings->size()) + "\">";
    // The order fixes the numbering: a string cell holding 1 shows the second entry.
    for (const auto& si : *b.strings) sst += "<si>" + si + "</si>";
    sst += "</sst>";
    extra.push_back({"xl/sharedStrings.xml", Xml(sst)});
  }
  if (b.calcChain) {
    types +=
        "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>";
    wbRels += "<Relationship Id=\"rId" + std::to_string(rid++) +
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "calcChain\" Target=\"calcChain.xml\"/>";
    extra.push_back({"xl/calcChain.xml", Xml(std::string("<calcChain xmlns=\"") + kMainNs +
                                             "\"><c r=\"A1\" i=\"1\"/></calcChain>")});
  }
  // Closed only now, because the optional parts above still add to both strings.
  types += "</Types>";
  wbRels += "</Relationships>";
  std::string styles = std::string("<styleSheet xmlns=\"") + kMainNs + "\"><fonts count=\"" +
                       std::to_string(b.fonts.size()) + "\">";
  for (const auto& f : b.fonts) styles += "<font>" + f + "</font>";
  // Fixed tables that limit what a custom xf may refer to: fillId 0 or 1, borderId 0 and xfId 0.
  styles +=
      "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
      "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/>"
      "<right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count=\"1\"><xf "
      "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"" +
      std::to_string(b.xfs.size()) + "\">";
  for (const auto& x : b.xfs) styles += x;
  styles +=
      "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
      "</cellStyles></styleSheet>";

  pkgtest::Entries e;
  e.push_back({"[Content_Types].xml", Xml(types)});
  e.push_back(
      {"_rels/.rels", Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                          "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                          "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                          "Target=\"xl/workbook.xml\"/></Relationships>")});
  e.push_back({"xl/workbook.xml",
               Xml(std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs +
                   "\"><bookViews><workbookView activeTab=\"0\"/></bookViews>"
                   "<sheets>" +
                   sheets + "</sheets><calcPr calcId=\"191029\"/></workbook>")});
  e.push_back({"xl/_rels/workbook.xml.rels", Xml(wbRels)});
  e.push_back({"xl/styles.xml", Xml(styles)});
  for (auto& s : sheetEntries) e.push_back(std::move(s));
  for (auto& s : extra) e.push_back(std::move(s));
  return e;
}

inline bool WriteBook(const QString& path, const BookSpec& b) {
  return pkgtest::WriteZip(path, BookEntries(b));
}

// The inflated bytes of one part of a saved package ("" when absent).
inline std::string PartOf(const QString& path, const std::string& part) {
  for (auto& [name, bytes] : pkgtest::ReadZip(path))
    if (name == part) return bytes;
  return {};
}

// Tells a missing part from an empty one, which PartOf answers alike.
inline bool HasPart(const QString& path, const std::string& part) {
  for (auto& [name, bytes] : pkgtest::ReadZip(path))
    if (name == part) return true;
  return false;
}

}  // namespace xltest

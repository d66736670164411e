// Fuzz target: open, replace in and save a workbook built from arbitrary bytes. The first byte
// chooses what the rest is: 0 a whole package; 1, 2 or 3 the worksheet, the shared strings or the
// styles of a small valid workbook (so that mutations reach the cell model, not only the zip
// reader).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "excel/ExcelOP.h"
#include "excel/testing/XlsxBook.h"

namespace {

// Turns the input into an xlsx file, opens it, runs a fixed series of replacements over each
// sheet, saves the book, then opens the saved copy and replaces in it again. No result is
// compared, so a finding is a crash, a hang or a sanitizer report. All inputs reuse the same two
// file names in one temporary folder kept for the life of the process, so calls must not overlap.
const QTemporaryDir& Work() {
  static const QTemporaryDir dir;
  return dir;
}

// Small but varied, so that mutated parts meet different cell kinds: plain and rich shared
// strings, a number, a formula shared by D1 and D2, and an inline string. A1 of both sheets points
// at shared string 0.
xltest::BookSpec SeedBook() {
  xltest::BookSpec b;
  b.strings = std::vector<std::string>{"<t>公司 Acme</t>",
                                       "<r><rPr><b/></rPr><t>ab</t></r><r><t>c公司</t></r>"};
  b.fonts.push_back("<b/><sz val=\"12\"/><color rgb=\"FFFF0000\"/><name val=\"Arial\"/>");
  b.xfs.push_back("<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>");
  b.sheets = {
      {"Sheet1",
       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\" t=\"s\"><v>1</v></c>"
       "<c r=\"C1\"><v>12.5</v></c><c r=\"D1\"><f t=\"shared\" ref=\"D1:D2\" si=\"0\">C1*2"
       "</f><v>25</v></c></row><row r=\"2\"><c r=\"D2\"><f t=\"shared\" si=\"0\"/></c>"
       "<c r=\"E2\" t=\"inlineStr\"><is><t>a公司</t></is></c></row>"},
      {"Sheet 2", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"}};
  b.calcChain = true;
  return b;
}

bool WriteInput(const QString& path, const std::uint8_t* data, std::size_t size) {
  // Must come first: with size 0 there is no choosing byte, and size - 1 would wrap around.
  if (size == 0) return false;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(rest.data(), static_cast<qint64>(rest.size())) ==
                                               static_cast<qint64>(rest.size());
  }
  // Any first byte from 3 up selects the styles, so no value is wasted.
  const char* part = data[0] == 1   ? "xl/worksheets/sheet1.xml"
                     : data[0] == 2 ? "xl/sharedStrings.xml"
                                    : "xl/styles.xml";
  pkgtest::Entries entries = xltest::BookEntries(SeedBook());
  for (auto& [name, bytes] : entries)
    if (name == part) bytes = rest;
  return pkgtest::WriteZip(path, entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString in = QDir(Work().path()).filePath(QStringLiteral("in.xlsx"));
  const QString out = QDir(Work().path()).filePath(QStringLiteral("out.xlsx"));
  if (!WriteInput(in, data, size)) return 0;
  // Declared before the book, so the book is destroyed first.
  TExcelApp app(false, false);
  std::unique_ptr<TExcelBook> book(app.OpenBook(in, false));
  // A file that does not open is an ordinary outcome for arbitrary bytes, not a finding.
  if (!book) return 0;
  const run::Json find = {{"font_bold", false}, {"font_size", 11}};
  const run::Json replace = {{"font_bold", true}, {"font_color", 255},   {"font_name", "宋体"},
                             {"font_size", 10.5}, {"font_strike", true}, {"font_underline", 1}};
  for (int i = 0; i < book->SheetCount(); ++i) {
    std::unique_ptr<TExcelRange> cells = book->Sheets(i)->GetCells();
    cells->Replace(QStringLiteral("公司"), QStringLiteral("集团"), false, false, nullptr, &replace);
    cells->Replace(QStringLiteral("a*c"), QStringLiteral("x"), false, true, &find, nullptr);
    // As plain text, 12.5 becomes =1+2.5, a formula, while C1*2 becomes C=1+*2, which is none.
    cells->Replace(QStringLiteral("1"), QStringLiteral("=1+"), false, false, nullptr, nullptr);
    // In Excel's wildcards ~* is a literal star and ? any one character, as in the *2 of C1*2.
    cells->Replace(QStringLiteral("~*?"), QString(), true, false, nullptr, nullptr);
    // Backtracks exponentially in a naive matcher.
    cells->Replace(QStringLiteral("*a*a*a*a*a*a*a*a*a*ab?c"), QStringLiteral("y"), false, false,
                   nullptr, nullptr);
  }
  if (book->SaveAs(out)) {
    // Reads the engine's own output back through a new app, so that a saved file which breaks the
    // reader shows up too.
    TExcelApp again(false, false);
    std::unique_ptr<TExcelBook> reopened(again.OpenBook(out, true));
    if (reopened && reopened->SheetCount() > 0)
      reopened->Sheets(0)->GetCells()->Replace(QStringLiteral("集团"), QStringLiteral("公司"), true,
                                               false, nullptr, nullptr);
  }
  return 0;
}

// Fuzz target: open, replace in and save a Word document built from arbitrary bytes. The first
// byte chooses what the rest is: 0 a whole package, otherwise the XML of the main document part of
// a small valid package (so that mutations reach the document model, not only the zip reader).
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "package/testing/ZipFixture.h"
#include "word/WordOP.h"

namespace {

const QTemporaryDir& Work() {
  static const QTemporaryDir dir;
  return dir;
}

const char* kTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
    "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
    "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
    "ContentType=\"application/xml\"/></Types>";
const char* kRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
    "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
    "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "</Relationships>";

bool WriteInput(const QString& path, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(rest.data(), static_cast<qint64>(rest.size())) ==
                                               static_cast<qint64>(rest.size());
  }
  return pkgtest::WriteZip(path, {{"[Content_Types].xml", kTypes},
                                  {"_rels/.rels", kRels},
                                  {"word/document.xml", std::move(rest)}});
}

void EveryStory(TWordDoc& doc, const QString& find, const QString& repl, const run::Json* rf,
                const run::Json* ff, bool wildcards, bool matchCase) {
  doc.SetView(0);
  doc.ReplaceText(find, repl, rf, ff, wildcards, matchCase);
  for (int i = 0, n = doc.ShapeCount(); i < n; ++i) {
    if (auto shape = doc.GetWordShape(i)) shape->Select();
    doc.ReplaceText(find, repl, rf, ff, wildcards, matchCase);
  }
  for (int v : {2, 1}) {
    doc.SetView(v);
    doc.ReplaceText(find, repl, rf, ff, wildcards, matchCase);
  }
  for (int k = 1, n = doc.HeaderShapeCount(); k <= n; ++k) {
    doc.HeaderShapeItem(k)->Select();
    doc.ReplaceText(find, repl, rf, ff, wildcards, matchCase);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString in = QDir(Work().path()).filePath(QStringLiteral("in.docx"));
  const QString out = QDir(Work().path()).filePath(QStringLiteral("out.docx"));
  if (!WriteInput(in, data, size)) return 0;
  TWordApp app;
  std::unique_ptr<TWordDoc> doc = app.Open(in, false);
  if (!doc) return 0;
  const run::Json find = {{"font_bold", false}, {"font_size", 10.5}, {"font_name", "宋体"}};
  const run::Json repl = {{"font_bold", true}, {"font_color", 255},   {"font_name", "Arial"},
                          {"font_size", 12.5}, {"font_underline", 1}, {"font_strike", true}};
  try {
    EveryStory(*doc, QStringLiteral("e"), QStringLiteral("E^p^t^l"), &repl, nullptr, false, false);
    EveryStory(*doc, QStringLiteral("a^?"), QString(), nullptr, &find, false, false);
    EveryStory(*doc, QStringLiteral("(<[a-z])(*)^13"), QStringLiteral("\\2\\1"), nullptr, nullptr,
               true, false);
    EveryStory(*doc, QStringLiteral("^p"), QStringLiteral("^&-"), nullptr, nullptr, false, true);
    // Exponential backtracking, ended by the step budget.
    EveryStory(*doc, QStringLiteral("(a@)@b"), QStringLiteral("x"), nullptr, nullptr, true, true);
  } catch (const TWordError&) {
    // Errors of the direct calls are the caller's to handle; the document must stay usable.
  }
  if (doc->SaveAs(out)) {
    doc->Close(false);
    std::unique_ptr<TWordDoc> again = app.Open(out, false);
  }
  return 0;
}

// Fuzz target: open, replace in and save a presentation built from arbitrary bytes. The first
// byte chooses what the rest is: 0 a whole package, otherwise the XML of the first slide of a
// small valid deck (so that mutations reach the text model, not only the zip reader).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ppt/PPTOP.h"
#include "ppt/testing/PptxFixture.h"

namespace {

const QTemporaryDir& Work() {
  static const QTemporaryDir dir;
  return dir;
}

bool WriteInput(const QString& path, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(rest.data(), static_cast<qint64>(rest.size())) ==
                                               static_cast<qint64>(rest.size());
  }
  pkgtest::Entries entries = ppttest::DeckEntries(ppttest::TextBoxDeck({"seed"}));
  for (auto& [name, bytes] : entries)
    if (name == "ppt/slides/slide1.xml") bytes = rest;
  return pkgtest::WriteZip(path, entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString in = QDir(Work().path()).filePath(QStringLiteral("in.pptx"));
  const QString out = QDir(Work().path()).filePath(QStringLiteral("out.pptx"));
  if (!WriteInput(in, data, size)) return 0;
  TPPTApp app;
  std::unique_ptr<TPPTPresent> present(app.OpenPresentation(in, false));
  if (!present) return 0;
  const run::Json find = {{"font_bold", false}, {"font_size", 18}, {"font_strike", false}};
  const run::Json replace = {{"font_bold", true},    {"font_color", 255}, {"font_shadow", true},
                             {"font_name", "Arial"}, {"font_size", 12.5}, {"font_strike", true}};
  present->ReplaceAll(QStringLiteral("e"), QStringLiteral("E\v\r"), false, false, false, nullptr,
                      &replace);
  present->ReplaceAll(QStringLiteral("a"), QString(), false, true, false, &find, nullptr);
  if (present->SaveAs(out)) {
    TPPTApp again;
    std::unique_ptr<TPPTPresent> reopened(again.OpenPresentation(out, true));
    if (reopened)
      reopened->ReplaceAll(QStringLiteral("E"), QStringLiteral("e"), true, false, false, nullptr,
                           nullptr);
  }
  return 0;
}

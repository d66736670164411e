#pragma once
// Documents written by python-docx and openpyxl, saved again by the package layer with their text
// part rewritten: the part is serialised anew (byte for byte as before), so only its compression
// differs from the original's.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "FixtureTools.h"
#include "LibreOffice.h"
#include "package/Package.h"

namespace rewritten {

struct Kind {
  const char* file;
  const char* part;        // the part rewritten
  const char* textExport;  // LibreOffice's text export of the kind
  const char* textExtension;
};

inline constexpr Kind kKinds[] = {
    {"prose.docx", "word/document.xml", testsupport::kTextExport, "txt"},
    {"prose.xlsx", "xl/worksheets/sheet1.xml", testsupport::kCsvExport, "csv"},
};

struct Saved {
  QString path;      // "out-" and the kind's file name, beside the source
  std::string part;  // the rewritten part as the package serialised it
};

// Writes a document of the kind with one paragraph or cell per text into `dir`, and saves it again
// with the kind's part rewritten; nothing, with `error`, when a step fails.
inline std::optional<Saved> SaveRewritten(const Kind& kind, const QString& dir,
                                          const QStringList& texts, QString* error) {
  const QString source = dir + u'/' + QString::fromUtf8(kind.file);
  Saved saved{dir + QStringLiteral("/out-") + QString::fromUtf8(kind.file), {}};
  if (!fixture::Make(source, texts)) {
    *error = QStringLiteral("the fixture script failed");
    return std::nullopt;
  }
  auto package = pkg::Package::Open(source, error);
  if (!package) return std::nullopt;
  const pugi::xml_document* xml = package->Xml(kind.part, error);
  if (!xml) return std::nullopt;
  package->MarkChanged(kind.part);
  if (!package->Save(saved.path, error)) return std::nullopt;
  saved.part = pkg::SerializeXml(*xml);
  return saved;
}

}  // namespace rewritten

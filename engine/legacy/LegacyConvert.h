#pragma once
// Legacy binary documents (.doc, .xls, .ppt) are handled by converting them with LibreOffice
// headless into their OOXML twin, running the ordinary engine on the twin and converting the
// result back. LibreOffice runs as a converter only (the resident office of OfficeBridge.h): a
// private profile, a time limit, the process group killed on time-out, and every temporary file
// removed.
#include <QString>
#include <memory>

class QTemporaryDir;

namespace legacy {

// True for .doc, .xls and .ppt, letter case ignored.
bool IsLegacyPath(const QString& path);

// ".docx", ".xlsx" or ".pptx" for a legacy path (or for an OOXML path of those three kinds);
// empty for anything else.
QString OoxmlExtensionFor(const QString& path);

// A working OOXML copy of a legacy file in a private temporary folder, removed with the object.
class TLegacyDocument {
 public:
  // Converts `legacyPath`; nullptr with `error` naming the cause when LibreOffice is missing,
  // times out or cannot read the file.
  static std::unique_ptr<TLegacyDocument> Open(const QString& legacyPath, QString* error);
  ~TLegacyDocument();
  TLegacyDocument(const TLegacyDocument&) = delete;
  TLegacyDocument& operator=(const TLegacyDocument&) = delete;

  // The OOXML twin; the engine opens it and may save over it before calling SaveLegacy.
  QString WorkingPath() const;
  // How the conversion ran when that deserves a log line (a fallback and its reason); else empty.
  QString Notice() const { return notice_; }

 private:
  TLegacyDocument(std::unique_ptr<QTemporaryDir> folder, QString workingPath, QString notice);
  std::unique_ptr<QTemporaryDir> folder_;
  QString workingPath_;
  QString notice_;
};

// Converts an OOXML file back to the legacy format of `legacyTarget` and replaces the target
// atomically; false with error text when LibreOffice is missing, times out or fails. `notice`
// (may be null) as TLegacyDocument::Notice.
bool SaveLegacy(const QString& ooxmlPath, const QString& legacyTarget, QString* error,
                QString* notice = nullptr);

}  // namespace legacy

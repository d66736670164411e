#pragma once
// Legacy binary documents (.doc, .xls, .ppt) are handled by converting them with LibreOffice
// headless into their OOXML twin, running the ordinary engine on the twin and converting the
// result back. LibreOffice runs as a converter only (the resident office of OfficeBridge.h): a
// private profile, a time limit, the process group killed on time-out, and every temporary file
// removed.
#include <QString>
#include <memory>

#include "package/FileReplace.h"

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
  // The legacy file as the user named it, and how it was when it was converted.
  const QString& SourcePath() const { return sourcePath_; }
  const pkg::FileStamp& SourceStamp() const { return sourceStamp_; }
  // How the conversion ran when that deserves a log line (a fallback and its reason); else empty.
  const QString& Notice() const { return notice_; }

 private:
  TLegacyDocument(std::unique_ptr<QTemporaryDir> folder, QString workingPath, QString sourcePath,
                  pkg::FileStamp sourceStamp);
  std::unique_ptr<QTemporaryDir> folder_;
  QString workingPath_;
  QString sourcePath_;
  pkg::FileStamp sourceStamp_;
  QString notice_;
};

// Converts an OOXML file back to the legacy format of `legacyTarget` and replaces the target
// atomically, as the package layer saves (pkg::ReplaceFile); false with error text when the
// target may not be replaced, or LibreOffice is missing, times out or fails; `reason` gets the
// short Chinese words. With `source` (the document the content came from), saving over it follows
// a link there and is refused when the file changed since it was converted. `notice` as
// TLegacyDocument::Notice.
bool SaveLegacy(const QString& ooxmlPath, const QString& legacyTarget, QString* error,
                QString* reason = nullptr, const TLegacyDocument* source = nullptr,
                QString* notice = nullptr);

}  // namespace legacy

/*
 * Opens old binary Office files by way of an OOXML twin and writes such a twin back to the old
 * format. Both directions make their cheap checks first, then create a private work folder, place
 * the input there as in/document.<ext> and hand it to detail::Convert. Open keeps the folder alive
 * inside the returned TLegacyDocument, because the twin lives in it; SaveLegacy needs its folder
 * only until the result has been read and passed to pkg::ReplaceFile. The path and stamp recorded
 * by Open are what SaveLegacy later uses to recognise the source.
 */
#include "legacy/LegacyConvert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "legacy/OfficeConverter.h"
#include "legacy/WorkFolders.h"
#include "package/NativeName.h"

namespace legacy {
namespace {

// The source is opened by its own name's bytes (which Qt's path conversion may not keep).
bool CopyFile(QFile* source, const QString& copy) {
  QFile out(copy);
  if (!out.open(QIODevice::WriteOnly)) return false;
  char buffer[1 << 16];
  // Copies in 64 KiB pieces: a 150000-byte file takes reads of 65536, 65536 and 18928 bytes, then
  // a read of 0 ends the loop. A negative count is a read error, not the end of the file.
  for (;;) {
    const qint64 n = source->read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    if (out.write(buffer, n) != n) return false;
  }
  // QFile buffers writes, so a full disk may only show up at the flush; without it a truncated
  // copy could be passed on for conversion.
  return out.flush() && out.error() == QFileDevice::NoError;
}

struct Kind {
  const char* legacyExt;  // without the dot
  const char* ooxmlExt;
  const char* toOoxml;  // LibreOffice "--convert-to" argument
  const char* toLegacy;
};

// The convert-to values have the form "extension:filter name". detail::Convert cuts at the first
// colon to get the bare filter name for the resident office, so the colon must stay.
constexpr Kind kKinds[] = {
    {"doc", "docx", "docx:MS Word 2007 XML", "doc:MS Word 97"},
    {"xls", "xlsx", "xlsx:Calc MS Excel 2007 XML", "xls:MS Excel 97"},
    {"ppt", "pptx", "pptx:Impress MS PowerPoint 2007 XML", "ppt:MS PowerPoint 97"},
};

// Only the part after the last dot counts, lower-cased: "Report.XLS" matches xls, "a.xls.bak"
// matches nothing. The pointer leads into the static table, so callers may keep it and must not
// free it.
const Kind* KindOf(const QString& path, bool acceptOoxml) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  for (const Kind& kind : kKinds) {
    if (suffix == QLatin1String(kind.legacyExt)) return &kind;
    if (acceptOoxml && suffix == QLatin1String(kind.ooxmlExt)) return &kind;
  }
  return nullptr;
}

// The input gets its own "in" subfolder, while conversion results are written to the folder
// itself.
std::unique_ptr<QTemporaryDir> MakeWorkFolder() {
  auto dir = detail::MakeOwnedFolder(QStringLiteral("wb-legacy"));
  if (!dir) return nullptr;
  QDir(dir->path()).mkdir(QStringLiteral("in"));
  return dir;
}

// Returns false so that a bool function can report and leave in one statement; Open ignores the
// value and returns nullptr itself.
bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool IsLegacyPath(const QString& path) {
  return KindOf(path, false) != nullptr;
}

QString OoxmlExtensionFor(const QString& path) {
  const Kind* kind = KindOf(path, true);
  return kind ? u'.' + QLatin1String(kind->ooxmlExt) : QString();
}

TLegacyDocument::TLegacyDocument(std::unique_ptr<QTemporaryDir> folder, QString workingPath,
                                 QString sourcePath, pkg::FileStamp sourceStamp)
    : folder_(std::move(folder)),
      workingPath_(std::move(workingPath)),
      sourcePath_(std::move(sourcePath)),
      sourceStamp_(sourceStamp) {}

// Defined here because the header only forward-declares QTemporaryDir, and destroying the
// unique_ptr needs the complete type.
TLegacyDocument::~TLegacyDocument() = default;

QString TLegacyDocument::WorkingPath() const {
  return workingPath_;
}

std::unique_ptr<TLegacyDocument> TLegacyDocument::Open(const QString& legacyPath, QString* error) {
  const Kind* kind = KindOf(legacyPath, false);
  if (!kind) {
    Fail(error, QStringLiteral("不是 .doc/.xls/.ppt 文件: %1").arg(legacyPath));
    return nullptr;
  }
  QFile source;
  if (!pkg::IsRegularFile(legacyPath) || !pkg::OpenForReading(&source, legacyPath)) {
    Fail(error, QStringLiteral("无法读取文件: %1").arg(legacyPath));
    return nullptr;
  }
  // LibreOffice would happily open an empty file as an empty document.
  if (source.size() == 0) {
    Fail(error, QStringLiteral("空文件: %1").arg(legacyPath));
    return nullptr;
  }
  if (detail::FindSoffice().isEmpty()) {
    Fail(error, QStringLiteral("未找到 LibreOffice（PATH 中没有 soffice），无法打开旧格式文件"));
    return nullptr;
  }
  auto folder = MakeWorkFolder();
  if (!folder) {
    Fail(error, QStringLiteral("无法创建临时文件夹: %1").arg(QDir::tempPath()));
    return nullptr;
  }
  // Taken before the copy and the slow conversion, so that a change made to the file meanwhile
  // differs from the stamp when it is saved over. A stamp taken afterwards would hide that change.
  const pkg::FileStamp stamp = pkg::StampOf(legacyPath);
  // A private copy under a plain name: LibreOffice's lock file and its naming of the result then
  // never depend on the user's file name or touch the user's folder.
  const QString copy = folder->filePath(QStringLiteral("in/document.") + kind->legacyExt);
  if (!CopyFile(&source, copy)) {
    Fail(error, QStringLiteral("无法复制文件: %1").arg(legacyPath));
    return nullptr;
  }
  QString notice;
  const QString working =
      detail::Convert(copy, QLatin1String(kind->toOoxml), QLatin1String(kind->ooxmlExt),
                      folder->path(), error, &notice);
  QFile::remove(copy);
  // Convert has already filled in the error; the folder is removed as the local pointer goes out
  // of scope.
  if (working.isEmpty()) return nullptr;
  // The constructor is private, so std::make_unique cannot call it. Moving the folder pointer
  // leaves the directory where it is, and the working path stays valid.
  std::unique_ptr<TLegacyDocument> doc(
      new TLegacyDocument(std::move(folder), working, legacyPath, stamp));
  doc->notice_ = std::move(notice);
  return doc;
}

bool SaveLegacy(const QString& ooxmlPath, const QString& legacyTarget, QString* error,
                QString* reason, const TLegacyDocument* source, QString* notice) {
  pkg::SaveFailure failure;
  // Fills both texts at once: the full message for error, the short words for reason.
  auto fail = [&](const QString& text, const QString& why) {
    if (reason) *reason = why;
    return Fail(error, text);
  };
  const Kind* kind = KindOf(legacyTarget, false);
  if (!kind)
    return fail(QStringLiteral("不是 .doc/.xls/.ppt 文件: %1").arg(legacyTarget),
                QStringLiteral("不是旧格式文件"));
  // Without a source document the request carries an empty source path and a default stamp; with
  // one, both the check below and the final replacement get the recorded path and stamp.
  pkg::ReplaceRequest request{legacyTarget, {}, {}};
  if (source) request = {legacyTarget, source->SourcePath(), source->SourceStamp()};
  // Refused before the slow conversion, as the package layer refuses it.
  if (!pkg::CanReplace(request, &failure)) return fail(failure.message, failure.reason);
  if (detail::FindSoffice().isEmpty())
    return fail(QStringLiteral("未找到 LibreOffice（PATH 中没有 soffice），无法保存旧格式文件"),
                QStringLiteral("未找到 LibreOffice"));

  auto folder = MakeWorkFolder();
  if (!folder)
    return fail(QStringLiteral("无法创建临时文件夹: %1").arg(QDir::tempPath()),
                QStringLiteral("无法创建临时文件夹"));
  const QString copy = folder->filePath(QStringLiteral("in/document.") + kind->ooxmlExt);
  if (!QFile::copy(ooxmlPath, copy))
    return fail(QStringLiteral("无法读取文件: %1").arg(ooxmlPath), QStringLiteral("无法读取文件"));
  const QString converted =
      detail::Convert(copy, QLatin1String(kind->toLegacy), QLatin1String(kind->legacyExt),
                      folder->path(), error, notice);
  // The error text comes from Convert, so only the short reason is added here.
  if (converted.isEmpty()) {
    if (reason) *reason = QStringLiteral("格式转换失败");
    return false;
  }

  QFile result(converted);
  if (!result.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("无法读取转换结果: %1").arg(result.errorString()),
                QStringLiteral("格式转换失败"));
  // The result is read completely before the target is replaced, so a failure in any earlier step
  // leaves the user's file as it was.
  const QByteArray bytes = result.readAll();
  if (!pkg::ReplaceFile(request, std::string_view(bytes.constData(), bytes.size()), &failure))
    return fail(failure.message, failure.reason);
  return true;
}

}  // namespace legacy

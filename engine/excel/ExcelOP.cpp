/*
 * Carries calls on books, sheets and ranges over to one xlsx::TWorkbook per book, and turns
 * failures into ErrMsg with a nullptr or false result. OpenBook loads the file, an .xls by way of
 * a converted working copy, and lists the book; replacements then change the workbook, and Save
 * and SaveAs both write it through SaveTo. Sheets and ranges hold plain pointers up to their book,
 * so they must not be used once it is deleted. Closing drops the workbook but keeps the wrappers,
 * and later calls recognise a closed book by its null workbook_.
 */
#include "excel/ExcelOP.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <exception>

#include "excel/Workbook.h"
#include "rules/DocumentKinds.h"

#ifdef WB_HAVE_LEGACY
#include "legacy/LegacyConvert.h"
#endif

namespace {

const QString kAlreadyClosed = QStringLiteral("already closed!");

bool EndsWithNoCase(const QString& path, const char* ext) {
  return path.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
}

std::u32string ToU32(const QString& s) {
  // One element per code point: a character outside the BMP is two QChars in `s` but a single
  // char32_t here, so "?" and the match positions count it once.
  std::u32string out;
  for (char32_t c : s.toUcs4()) out.push_back(c);
  return out;
}

// The search and replacement of a rule without formats, as the workbook takes them.
xlsx::TReplaceSpec PlainSpec(const QString& what, const QString& replacement, bool wholeCell,
                             bool matchCase) {
  xlsx::TReplaceSpec spec;
  spec.what = ToU32(what);
  spec.replacement = ToU32(replacement);
  spec.wholeCell = wholeCell;
  spec.matchCase = matchCase;
  return spec;
}

}  // namespace

// ---- TExcelApp ----

TExcelApp::TExcelApp(bool visible, bool saveOnQuit) : IsSaveOnQuit(saveOnQuit), visible_(visible) {}

TExcelApp::~TExcelApp() {
  while (!books_.empty()) {
    TExcelBook* book = books_.back();
    delete book;  // its CloseBook removes it from the list
    // Each pass has to shorten the list or the loop would not end, so an entry its own CloseBook
    // left behind is dropped here.
    if (!books_.empty() && books_.back() == book) books_.pop_back();
  }
}

TExcelBook* TExcelApp::OpenBook(const QString& path, bool readOnly) {
  ErrMsg.clear();
  try {
    QString error;
    QString workbookPath = path;
    std::shared_ptr<void> keepAlive;
    QString workingPath;
    QString notice;
    if (EndsWithNoCase(path, ".xls")) {
#ifdef WB_HAVE_LEGACY
      std::shared_ptr<legacy::TLegacyDocument> doc = legacy::TLegacyDocument::Open(path, &error);
      if (!doc) {
        ErrMsg = error;
        return nullptr;
      }
      workingPath = doc->WorkingPath();
      if (!doc->Notice().isEmpty()) notice = doc->Notice();
      workbookPath = workingPath;
      // Held as void, but SaveTo casts it back to TLegacyDocument whenever workingPath_ is not
      // empty, so the two must be set together.
      keepAlive = doc;
#else
      ErrMsg = QStringLiteral("旧格式 .xls 文件无法打开：未构建转换模块");
      return nullptr;
#endif
    }
    auto workbook = xlsx::TWorkbook::Open(workbookPath, &error);
    if (!workbook) {
      ErrMsg = error.isEmpty() ? QStringLiteral("无法打开：%1").arg(path) : error;
      return nullptr;
    }
    // The book keeps the path the caller gave, made absolute, not the working copy's: for an .xls,
    // Save then converts back to the original file.
    auto* book = new TExcelBook(this, std::move(workbook), QFileInfo(path).absoluteFilePath(),
                                readOnly, workingPath, std::move(keepAlive));
    if (!notice.isEmpty()) book->notices_ << notice;
    books_.push_back(book);
    return book;
  } catch (const std::exception& e) {
    ErrMsg = QString::fromLocal8Bit(e.what());
    return nullptr;
  }
}

TExcelBook* TExcelApp::Activebook() const {
  return books_.empty() ? nullptr : books_.back();
}

TExcelSheet* TExcelApp::ActiveSheet() const {
  TExcelBook* book = Activebook();
  if (!book || !book->Workbook()) return nullptr;
  // The index may lie outside the worksheets; Sheets answers that with nullptr, which ActiveCell
  // and Cells pass on.
  return book->Sheets(book->Workbook()->ActiveSheet());
}

std::unique_ptr<TExcelRange> TExcelApp::ActiveCell() const {
  TExcelSheet* sheet = ActiveSheet();
  if (!sheet) return nullptr;
  xlsx::TCellPos pos = sheet->Book()->Workbook()->ActiveCell(sheet->Index());
  return std::make_unique<TExcelRange>(sheet, pos);
}

std::unique_ptr<TExcelRange> TExcelApp::Cells() const {
  TExcelSheet* sheet = ActiveSheet();
  return sheet ? sheet->GetCells() : nullptr;
}

void TExcelApp::RemoveBook(TExcelBook* book) {
  for (auto i = books_.size(); i-- > 0;) {
    if (books_[i] == book) {
      // Erasing keeps the opening order, which Activebook relies on: with A, B and C open, closing
      // B leaves C active, and closing C then makes it A.
      books_.erase(books_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// ---- TExcelBook ----

TExcelBook::TExcelBook(TExcelApp* app, std::unique_ptr<xlsx::TWorkbook> workbook, QString fullName,
                       bool readOnly, QString workingPath, std::shared_ptr<void> keepAlive)
    : app_(app),
      workbook_(std::move(workbook)),
      fullName_(std::move(fullName)),
      readOnly_(readOnly),
      workingPath_(std::move(workingPath)),
      keepAlive_(std::move(keepAlive)) {
  // Wrapper i stands for worksheet i of the workbook as opened; the list is not rebuilt later.
  const int count = workbook_ ? static_cast<int>(workbook_->Sheets().size()) : 0;
  for (int i = 0; i < count; ++i) sheets_.push_back(std::make_unique<TExcelSheet>(this, i));
}

TExcelBook::~TExcelBook() {
  CloseBook(false);
  sheets_.clear();
}

TExcelSheet* TExcelBook::Sheets(int index) const {
  if (index < 0 || index >= static_cast<int>(sheets_.size())) return nullptr;
  // The wrappers outlive CloseBook, so a sheet is still returned for a closed book, while
  // SheetCount is 0 by then.
  return sheets_[index].get();
}

int TExcelBook::SheetCount() const {
  return workbook_ ? static_cast<int>(workbook_->Sheets().size()) : 0;
}

int TExcelBook::IndexOfSheet(const QString& name) const {
  for (int i = 0; i < static_cast<int>(sheets_.size()); ++i)
    if (sheets_[i]->GetSheetName().compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool TExcelBook::CloseBook(bool saveFirst) {
  ErrMsg.clear();
  // A second close stops here, before app_ is used, so a book closed earlier may be deleted after
  // its application is gone.
  if (!workbook_) {
    ErrMsg = kAlreadyClosed;
    return false;
  }
  // From here on the application no longer frees this book: whoever opened it still has to delete
  // it.
  if (app_) app_->RemoveBook(this);
  // The book closes and the result is true even when saving fails, so a caller passing true must
  // also look at ErrMsg. Save has to come before the reset below, as it needs workbook_.
  if (saveFirst) Save();  // a failure only sets ErrMsg
  // The workbook goes first, because keepAlive_ owns the files it may still depend on.
  workbook_.reset();
  keepAlive_.reset();
  return true;
}

bool TExcelBook::SaveTo(xlsx::TWorkbook& wb, const QString& path, QString* error) {
  // Every package type (.xlsx, .xlsm, templates) is written as it is; only .xls is converted.
  if (!EndsWithNoCase(path, ".xls")) return wb.Save(path, error);
#ifdef WB_HAVE_LEGACY
  // .xls: the workbook is written as OOXML first (into the working copy of a legacy file, or a
  // private folder) and converted to the target.
  std::unique_ptr<QTemporaryDir> scratch;
  QString ooxml = workingPath_;
  // `scratch` is declared outside this block because its folder is deleted with it, and SaveLegacy
  // still has to read book.xlsx from there.
  if (ooxml.isEmpty()) {
    scratch = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/wb-excel-XXXXXX");
    if (!scratch->isValid()) {
      *error = QStringLiteral("Cannot create a temporary folder in %1").arg(QDir::tempPath());
      return false;
    }
    ooxml = scratch->filePath(QStringLiteral("book.xlsx"));
  }
  if (!wb.Save(ooxml, error)) return false;
  // A workbook opened from a legacy file keeps its converted document alive in keepAlive_.
  const auto* source =
      workingPath_.isEmpty() ? nullptr : static_cast<legacy::TLegacyDocument*>(keepAlive_.get());
  QString notice;
  const bool saved = legacy::SaveLegacy(ooxml, path, error, nullptr, source, &notice);
  if (!notice.isEmpty()) notices_ << notice;
  return saved;
#else
  *error = QStringLiteral("旧格式 .xls 文件无法保存：未构建转换模块");
  return false;
#endif
}

bool TExcelBook::Save() {
  ErrMsg.clear();
  if (!workbook_) {
    ErrMsg = kAlreadyClosed;
    return false;
  }
  if (readOnly_) {
    ErrMsg = QStringLiteral("\"%1\" is read-only").arg(fullName_);
    return false;
  }
  try {
    QString error;
    if (!SaveTo(*workbook_, fullName_, &error)) {
      ErrMsg = error;
      return false;
    }
    // Save writes whether or not saved_ is already true; the flag only reports that no replacement
    // has changed a cell since.
    saved_ = true;
    return true;
  } catch (const std::exception& e) {
    ErrMsg = QString::fromLocal8Bit(e.what());
    return false;
  }
}

bool TExcelBook::SaveAs(const QString& path) {
  ErrMsg.clear();
  if (!workbook_) {
    ErrMsg = kAlreadyClosed;
    return false;
  }
  // Only workbook types are written; any other ending is refused rather than reported as saved.
  if (rules::KindOfPath(path) != rules::TRuleKind::Excel) {
    ErrMsg = QStringLiteral("Unsupported file format: %1").arg(path);
    return false;
  }
  const QString target = QFileInfo(path).absoluteFilePath();
  // Read-only protects the opened file alone. A read-only /a/x.xlsx may be saved as /b/y.xlsx, but
  // not onto itself, even when the path is spelled differently; hence the absolute target and
  // SamePath.
  if (readOnly_ && run::SamePath(target, fullName_)) {
    ErrMsg = QStringLiteral("\"%1\" is read-only").arg(fullName_);
    return false;
  }
  try {
    QString error;
    if (!SaveTo(*workbook_, target, &error)) {
      ErrMsg = error;
      return false;
    }
    // The book moves to the new file only after a successful write: later Saves go there and are
    // allowed even if it was opened read-only. After a failure it stays tied to the old file.
    fullName_ = target;
    readOnly_ = false;
    saved_ = true;
    return true;
  } catch (const std::exception& e) {
    ErrMsg = QString::fromLocal8Bit(e.what());
    return false;
  }
}

// ---- TExcelSheet ----

std::unique_ptr<TExcelRange> TExcelSheet::GetCells() {
  return std::make_unique<TExcelRange>(this);
}

QString TExcelSheet::GetSheetName() const {
  xlsx::TWorkbook* wb = book_->Workbook();
  // A closed book gives an empty name rather than an error.
  if (!wb || index_ < 0 || index_ >= static_cast<int>(wb->Sheets().size())) return {};
  return wb->Sheets()[index_].name;
}

bool TExcelBook::ReplaceTogether(const std::vector<int>& sheets,
                                 const std::vector<const run::TRule*>& rules,
                                 std::vector<char>& changed) {
  ErrMsg.clear();
  // Sized before the first return, so the caller can read changed[k] for each rule even when the
  // result is false.
  changed.assign(rules.size(), 0);
  if (!workbook_) {
    ErrMsg = kAlreadyClosed;
    return false;
  }
  try {
    // specs[k] is built from rules[k]; keeping that order is what lets changed[k] speak for rule
    // k.
    std::vector<xlsx::TReplaceSpec> specs;
    specs.reserve(rules.size());
    for (const run::TRule* rule : rules)
      specs.push_back(PlainSpec(rule->find, rule->replacement, rule->wholeCell, rule->matchCase));
    // The indexes become unsigned here, so a negative one would turn into a huge number: callers
    // pass 0-based indexes only.
    workbook_->ReplaceTogether(std::vector<std::size_t>(sheets.begin(), sheets.end()), specs,
                               changed);
    if (std::find(changed.begin(), changed.end(), 1) != changed.end()) saved_ = false;
    // True means the search ran, even when no rule changed a cell; that is read from `changed`.
    return true;
  } catch (const std::exception& e) {
    ErrMsg = QString::fromLocal8Bit(e.what());
    return false;
  }
}

// ---- TExcelRange ----

bool TExcelRange::Replace(const QString& what, const QString& replacement, bool wholeCell,
                          bool matchCase, const run::Json* findFormat,
                          const run::Json* replaceFormat) {
  ErrMsg.clear();
  // A range without a sheet is reported like one whose book is closed.
  xlsx::TWorkbook* wb = sheet_ ? sheet_->Book()->Workbook() : nullptr;
  if (!wb) {
    ErrMsg = kAlreadyClosed;
    return false;
  }
  try {
    xlsx::TReplaceSpec spec = PlainSpec(what, replacement, wholeCell, matchCase);
    // Parsed inside the try, so an exception over a bad format object also ends in ErrMsg.
    if (findFormat) spec.findFormat = xlsx::TFontFormat::FromJson(*findFormat);
    if (replaceFormat) spec.replaceFormat = xlsx::TFontFormat::FromJson(*replaceFormat);
    // cell_ limits the replacement to one cell, as for ActiveCell; without it, as for GetCells,
    // the whole worksheet is searched.
    bool changed = wb->Replace(static_cast<std::size_t>(sheet_->Index()), spec, cell_);
    if (changed) sheet_->Book()->saved_ = false;
    // False stands both for no change and for a failure; ErrMsg, cleared at the start, tells them
    // apart.
    return changed;
  } catch (const std::exception& e) {
    ErrMsg = QString::fromLocal8Bit(e.what());
    return false;
  }
}

#pragma once
// The Excel automation classes: an application holding open workbooks, a workbook with its
// worksheets, a worksheet, and a range with Excel's formatted search-and-replace. Underneath is
// the project's own workbook model (xlsx::TWorkbook); legacy .xls files go through a converted
// working copy. Failures never leave the wrappers: they end in a nullptr or false result with the
// message in ErrMsg of the wrapper that failed.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "excel/Formula.h"
#include "run/Rule.h"
#include "run/RunSupport.h"

namespace xlsx {
class TWorkbook;
}

class TExcelBook;
class TExcelSheet;
class TExcelRange;

class TExcelApp {
 public:
  TExcelApp(bool visible, bool saveOnQuit);
  // Closes (without saving) and frees every workbook still in the list.
  ~TExcelApp();
  TExcelApp(const TExcelApp&) = delete;
  TExcelApp& operator=(const TExcelApp&) = delete;

  // Opens a workbook and adds it to the list; nullptr with ErrMsg on failure. The caller owns the
  // result; freeing it closes the workbook without saving and removes it from the list.
  TExcelBook* OpenBook(const QString& path, bool readOnly);

  bool IsVisible() const { return visible_; }
  void SetIsVisible(bool visible) { visible_ = visible; }
  bool DisplayAlert() const { return displayAlerts_; }
  void SetDisplayAlert(bool on) { displayAlerts_ = on; }
  int BookCount() const { return static_cast<int>(books_.size()); }
  // The most recently opened workbook that is still open.
  TExcelBook* Activebook() const;
  // The worksheet shown when the active workbook opened; nullptr when that is no worksheet.
  TExcelSheet* ActiveSheet() const;
  // The active cell of the active worksheet, and all of its cells; nullptr without one.
  std::unique_ptr<TExcelRange> ActiveCell() const;
  std::unique_ptr<TExcelRange> Cells() const;

  bool IsSaveOnQuit = false;  // stored only
  QString ErrMsg;

 private:
  friend class TExcelBook;
  void RemoveBook(TExcelBook* book);

  std::vector<TExcelBook*> books_;
  bool visible_ = false;
  bool displayAlerts_ = false;
};

class TExcelBook {
 public:
  // `keepAlive` owns whatever the workbook's file depends on (a legacy file's working copy).
  TExcelBook(TExcelApp* app, std::unique_ptr<xlsx::TWorkbook> workbook, QString fullName,
             bool readOnly, QString workingPath = QString(),
             std::shared_ptr<void> keepAlive = nullptr);
  // CloseBook(false), then frees the sheet wrappers.
  ~TExcelBook();
  TExcelBook(const TExcelBook&) = delete;
  TExcelBook& operator=(const TExcelBook&) = delete;

  // The sheet wrapper at a 0-based index; nullptr outside 0 .. count - 1.
  TExcelSheet* Sheets(int index) const;
  int SheetCount() const;
  // 0-based index of the first worksheet whose name equals `name`, case ignored; -1 when none.
  int IndexOfSheet(const QString& name) const;
  QString FullName() const { return fullName_; }

  bool CloseBook(bool saveFirst);
  bool Save();
  // Saves by the target's extension: .xlsx as a workbook, .xls through the legacy converter. The
  // target is replaced atomically; one that cannot be replaced fails with delete "…" failed!.
  bool SaveAs(const QString& path);

  // Plain text rules applied together over the worksheets at `sheets` (0-based, each once), as
  // xlsx::TWorkbook::ReplaceTogether; `changed[k]`: rule k changed a cell. False with ErrMsg
  // when the workbook could not be searched.
  bool ReplaceTogether(const std::vector<int>& sheets, const std::vector<const run::TRule*>& rules,
                       std::vector<char>& changed);

  TExcelApp* App() const { return app_; }
  xlsx::TWorkbook* Workbook() const { return workbook_.get(); }  // nullptr once closed
  bool Saved() const { return saved_; }
  // How the legacy converter ran for this workbook when that deserves a log line (a fallback).
  const QStringList& Notices() const { return notices_; }

  QString ErrMsg;

 private:
  friend class TExcelApp;
  friend class TExcelRange;
  bool SaveTo(xlsx::TWorkbook& wb, const QString& path, QString* error);

  TExcelApp* app_;
  std::unique_ptr<xlsx::TWorkbook> workbook_;
  QString fullName_;
  bool readOnly_;
  QString workingPath_;  // the OOXML working copy of a legacy file
  std::shared_ptr<void> keepAlive_;
  std::vector<std::unique_ptr<TExcelSheet>> sheets_;
  bool saved_ = true;
  QStringList notices_;
};

class TExcelSheet {
 public:
  TExcelSheet(TExcelBook* book, int index) : book_(book), index_(index) {}
  // A new range over all cells of the worksheet; the caller owns it.
  std::unique_ptr<TExcelRange> GetCells();
  QString GetSheetName() const;
  TExcelBook* Book() const { return book_; }
  int Index() const { return index_; }

 private:
  TExcelBook* book_;
  int index_;
};

class TExcelRange {
 public:
  TExcelRange(TExcelSheet* sheet, std::optional<xlsx::TCellPos> cell = std::nullopt)
      : sheet_(sheet), cell_(cell) {}

  // Excel's Replace over the range: every occurrence of `what` (with * ? ~) in every cell, or
  // only whole cells; formats as font format objects (nullptr: none). True only when at least one
  // cell changed.
  bool Replace(const QString& what, const QString& replacement, bool wholeCell, bool matchCase,
               const run::Json* findFormat, const run::Json* replaceFormat);

  TExcelSheet* Sheet() const { return sheet_; }
  QString ErrMsg;

 private:
  TExcelSheet* sheet_;
  std::optional<xlsx::TCellPos> cell_;
};

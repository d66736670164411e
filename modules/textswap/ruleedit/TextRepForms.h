#pragma once
// The text-replacement forms (caption "文本替换") of the three document kinds. Each holds its
// rule list frame lbInspFm1 with the kind's events and hands one file at a time to the kind's
// engine with the rules as they stand at that moment.
#include <QWidget>
#include <cstdint>
#include <memory>

#include "ListBoxInspFrame.h"
#include "run/RunSupport.h"

class TTextRepForm : public QWidget {
  Q_OBJECT
 public:
  TTextRepForm(rules::TRuleKind kind, QWidget* parent);
  ~TTextRepForm() override;

  rules::TRuleKind Kind() const { return kind_; }

  // Where the engine's log lines go (the owner forwards them to the ledger); empty = nowhere.
  run::LogSink LogSink;

  // Processes one file: `row` holds the path in "文件名"; `result` is replaced by a new object
  // with "状态" (and "quit"); `saveOptions` nullptr saves over the source. Without an engine
  // for the kind the result stays empty.
  virtual void ProcessFile(std::uint8_t flag, const run::Json* row, run::Json& result,
                           const run::Json* saveOptions) = 0;

  TListBoxInspFrame* lbInspFm1;

 protected:
  // Builds the frame's events for the kind; the hint memo follows the selected item.
  void FormCreate();
  void OnInspSelItem(rules::TInspModel& sender, rules::TInspItem* item);

 private:
  rules::TRuleKind kind_;
};

class TWordTextRep;
class TExcelTextRep;
class TPPTTextRep;

class TWordTextRepForm : public TTextRepForm {
  Q_OBJECT
 public:
  explicit TWordTextRepForm(QWidget* parent = nullptr);
  ~TWordTextRepForm() override;

  void ProcessFile(std::uint8_t flag, const run::Json* row, run::Json& result,
                   const run::Json* saveOptions) override;

  // Chooses the picture of "路径" with the given Qt name filters; empty = cancelled. By default
  // the frame's dlgOpen1. Tests replace it.
  std::function<QString(const QString& nameFilters)> ChoosePicture;
  // The picture dialog of a button item ("..." of "路径" under "新图片").
  void PictureButtonClick(TInsp& insp, rules::TInspItem& item);

  static const char* const kPictureFilter;  // "desc|patterns|..." as the dialog offers it

 private:
  std::unique_ptr<TWordTextRep> engine_;
};

class TExcelTextRepForm : public TTextRepForm {
  Q_OBJECT
 public:
  explicit TExcelTextRepForm(QWidget* parent = nullptr);
  ~TExcelTextRepForm() override;
  void ProcessFile(std::uint8_t flag, const run::Json* row, run::Json& result,
                   const run::Json* saveOptions) override;

 private:
  std::unique_ptr<TExcelTextRep> engine_;
};

class TPPTTextRepForm : public TTextRepForm {
  Q_OBJECT
 public:
  explicit TPPTTextRepForm(QWidget* parent = nullptr);
  ~TPPTTextRepForm() override;
  void ProcessFile(std::uint8_t flag, const run::Json* row, run::Json& result,
                   const run::Json* saveOptions) override;

 private:
  std::unique_ptr<TPPTTextRep> engine_;
};

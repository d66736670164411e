#pragma once
// The Excel per-file engine: applies every enabled Excel rule to the chosen worksheets of one
// workbook, saves it by the save options when something was replaced, and reports a status
// ("替换成功", "未替换", "保存失败", ...) and one log line.
#include <cstdint>
#include <memory>

#include "rules/InspModel.h"
#include "run/RunSupport.h"

class TExcelApp;

class TExcelTextRep {  // owns its TExcelApp; one instance per thread
 public:
  TExcelTextRep();
  ~TExcelTextRep();
  TExcelTextRep(const TExcelTextRep&) = delete;
  TExcelTextRep& operator=(const TExcelTextRep&) = delete;

  // `row` holds the path in "文件名"; `result` is replaced by a new object with "状态" (and
  // "quit" = 1 when the output folder cannot be made). `saveOptions` nullptr saves over the
  // source. `log` may be empty: then nothing is written.
  void ProcessFile(std::uint8_t flag, const run::Json* row, run::Json& result,
                   const run::Json* saveOptions, const rules::TRuleList& rules,
                   const run::LogSink& log);

  TExcelApp* App() const { return app_.get(); }

 private:
  std::unique_ptr<TExcelApp> app_;
};

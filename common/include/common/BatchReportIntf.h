#pragma once
// The record of the window's last "处理" or "预览": one JSON line per file, as the runner's
// --report writes them (rules_hash empty: the window has no rule files). Textswap provides it;
// the log window's 保存 offers it as a .jsonl file. A header of its own, so that only those two
// libraries depend on it.
#include <keystone/Interface.h>

#include <QStringList>

namespace common {

class IBatchReport : public virtual keystone::IInterface {
 public:
  KS_INTERFACE("{4652ED8F-D1E7-419E-A117-DC89112319A3}")
  virtual QStringList ReportLines() = 0;
};

}  // namespace common

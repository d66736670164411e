#pragma once
// The output targets of one batch, kept apart: no path is written twice in a batch. A source whose
// target an earlier source of the batch already took, by whatever spelling, gets the first free
// numbered name beside it ("x.docx" -> "x (2).docx"). With the folder output a walked folder's
// sub-folders are kept under the output folder, so files of the same name in different folders do
// not meet at all.
#include <QSet>
#include <QString>

#include "run/PathKeys.h"
#include "run/RunSupport.h"

namespace run {

class TOutputPlan {
 public:
  explicit TOutputPlan(const Json* saveOptions) : options_(saveOptions ? *saveOptions : Json()) {}

  // The target of `source`; `subFolder` (relative, "a/b") is kept under the output folder of
  // output type 2 and ignored otherwise. Makes the folders it needs.
  SaveTarget Plan(const QString& source, const QString& subFolder = QString());

 private:
  Json options_;
  TPathKeys keys_;
  QSet<QString> taken_;  // keys of the targets planned
  QSet<QString> madeFolders_;
};

}  // namespace run

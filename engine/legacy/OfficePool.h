#pragma once
// The pool behind OfficeBridge.h. Internal to wb_legacy.
#include <QString>

namespace legacy::detail {

enum class TPoolOutcome { Converted, Failed, Unavailable };

// Converts `input` into `output` with `filterName` on a resident office of the pool. Failed:
// `error` names the cause. Unavailable: no resident office could be started for `soffice`
// (`reason` says why; the caller converts another way).
TPoolOutcome ConvertOnResidentOffice(const QString& soffice, const QString& input,
                                     const QString& output, const QString& filterName,
                                     QString* error, QString* reason);

}  // namespace legacy::detail

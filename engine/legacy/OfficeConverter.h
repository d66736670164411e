#pragma once
// One LibreOffice conversion: on the resident office of the run, or, when none can start, as a
// LibreOffice run of its own with a private profile and a time limit. Internal to wb_legacy.
#include <QString>

namespace legacy::detail {

// The soffice program found on PATH, or empty.
QString FindSoffice();

// Seconds a conversion may take before LibreOffice is killed (WB_LEGACY_TIMEOUT_SEC, default 180).
int TimeoutSeconds();

// Converts `input` with `convertTo` (LibreOffice's "ext:Filter name" form) into `outDir`, the
// result named after the input's base name and `outExt`. Returns the result's path, or empty with
// `error` naming the cause. `notice` (may be null) tells how the conversion ran when that is worth
// a line in the log: the fallback to a LibreOffice run of its own, and why.
QString Convert(const QString& input, const QString& convertTo, const QString& outExt,
                const QString& outDir, QString* error, QString* notice);

}  // namespace legacy::detail

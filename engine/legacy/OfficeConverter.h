#pragma once
// One LibreOffice headless conversion, run as a child process with a private profile and a time
// limit. Internal to wb_legacy.
#include <QString>

namespace legacy::detail {

// The soffice program found on PATH, or empty.
QString FindSoffice();

// Seconds a conversion may take before LibreOffice is killed (WB_LEGACY_TIMEOUT_SEC, default 180).
int TimeoutSeconds();

// Converts `input` with `convertTo` (LibreOffice's "ext:Filter name" form) into `outDir`, where
// LibreOffice names the result after the input's base name and `outExt`. Returns the result's
// path, or empty with `error` naming the cause.
QString Convert(const QString& input, const QString& convertTo, const QString& outExt,
                const QString& outDir, QString* error);

}  // namespace legacy::detail

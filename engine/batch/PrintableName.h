#pragma once
// Names as the runner prints them: one file is always one line. A newline, a tab and every other
// control character in a name is written as an escape (\n, \t, \xNN), and so is every byte of a
// name that is not UTF-8 (kept by pkg::DecodeName as U+DC80..U+DCFF): "\xff". A backslash is
// written twice, so two different names never print the same: the printed name stands for the
// file wherever it is recorded (the --report lines, which --resume compares against).
#include <QString>
#include <QVariantList>

namespace batch {

QString PrintableName(const QString& name);

// FormatLog with every text argument (the paths) made printable.
QString PrintableLine(const QString& format, const QVariantList& args);

}  // namespace batch

#pragma once
// File-name masks as the folder search uses them: the whole name must match, letter case is
// ignored, "*" is any run of characters, "?" one character, "[abc]" / "[a-z]" one character of a
// set and "[!...]" one character outside it. An unclosed "[" stands for itself.
// Shared by the folder search of the list and the command-line runner; meant to move to a place
// both link once there is one.
#include <QString>
#include <QStringList>

namespace cli {

bool MatchesMask(const QString& name, const QString& mask);

// True when `name` matches any of `masks`.
bool MatchesAnyMask(const QString& name, const QStringList& masks);

// "*.docx;*.xlsx" -> {"*.docx", "*.xlsx"}: split at ";", trimmed, empty entries dropped.
QStringList SplitMasks(const QString& text);

// The six document types.
QStringList DefaultMasks();

}  // namespace cli

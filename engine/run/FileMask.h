#pragma once
// File-name masks as the folder search and the command-line runner use them: the whole name must
// match, letter case is ignored, "*" is any run of characters, "?" exactly one character (an emoji
// outside the basic plane counts as one), "[abc]" / "[a-z]" one character of a set and "[!...]"
// one character outside it. As in fnmatch, a "]" right after "[" or "[!" belongs to the set
// ("[]a]" takes "]" or "a", "[!]]" anything but "]"), and a "[" without its "]" stands for itself.
// Matching takes time proportional to name length times mask length at worst, never more.
#include <QString>
#include <QStringList>

namespace run {

bool MatchesMask(const QString& name, const QString& mask);

// True when `name` matches any of `masks`.
bool MatchesAnyMask(const QString& name, const QStringList& masks);

// "*.docx;*.xlsx" -> {"*.docx", "*.xlsx"}: split at ";", trimmed, empty entries dropped.
QStringList SplitMasks(const QString& text);

// The six document types.
QStringList DefaultMasks();

}  // namespace run

#pragma once
#include <QString>

namespace outopts {

// 0: the text trimmed is empty; 1: a local absolute folder (accepted as output folder);
// 2: anything else (a relative text, a network share such as //host/share or smb://host/share).
int ClassifyDirText(const QString& text);

}  // namespace outopts

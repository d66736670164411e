#pragma once
// Small pieces the batch, the operation forms and a form's own run share.
#include <QString>
#include <optional>

#include "rules/InspModel.h"

class QWidget;

namespace textswap {

// The document kind of a path from its extension (from the last dot of the file name, letter
// case ignored): .doc/.docx Word, .xls/.xlsx Excel, .ppt/.pptx PowerPoint; none otherwise.
std::optional<rules::TRuleKind> KindOfPath(const QString& path);

// Whether a file (not a folder) exists at `path`; symbolic links are followed.
bool FileExists(const QString& path);

// A plain message box over the main window with the program's title.
void ShowMessage(const QString& text);

// The main window, or nullptr.
QWidget* MainWindow();

}  // namespace textswap

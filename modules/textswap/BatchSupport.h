#pragma once
// Small pieces the batch, the operation forms and a form's own run share.
#include <QString>
#include <optional>

#include "rules/InspModel.h"
#include "run/RunSupport.h"

class QWidget;

namespace textswap {

// The document kind of a path from its extension (from the last dot of the file name, letter
// case ignored): .doc/.docx Word, .xls/.xlsx Excel, .ppt/.pptx PowerPoint; none otherwise.
std::optional<rules::TRuleKind> KindOfPath(const QString& path);

// Whether a file (not a folder) exists at `path`; symbolic links are followed.
bool FileExists(const QString& path);

// A plain message box over the main window, titled "提示" as a short box is (the program's long
// title would be cut in a box this small).
void ShowMessage(const QString& text);

// Puts the current "大小" text of the row's file into a row result, so the list shows the size of
// a file the run has just overwritten. A result that is not an object stays as it is.
void AddFileSize(const QString& path, run::Json& result);

// The main window, or nullptr.
QWidget* MainWindow();

}  // namespace textswap

#pragma once
// Helpers for adding files: size text, file size, folder walk, folder browser and file-mask
// matching. Kept free of any service so the benchmark and the tests use them directly.
#include <QString>
#include <QStringList>
#include <functional>

#include <common/FileSize.h>

#include "run/FileMask.h"
#include "run/RunSupport.h"

class QWidget;

namespace zm {

// The size text and the file size are the processing list's, shared with the module that refreshes
// the size after overwriting a file.
using common::FormatFileSize;
using common::GetFileSize;
using common::SizeText;

// Called for every entry: full path, whether it is a folder, the caller's value. True stops the
// walk.
using WalkCallback = std::function<bool(const QString& path, bool isFolder, int user)>;

// Walks `folder` and calls `callback` for every entry whose name matches `pattern` ("*.*" and "*"
// take every entry; hidden entries included), each folder's entries in name order
// (CompareNatural). Sub-folders are walked depth first where they are met when `recursive` is
// set; they are reported themselves only with `reportFolders`. A folder that cannot be read
// contributes nothing and the walk goes on; a folder reached again through a symbolic link below
// itself is not walked a second time. Returns true when the callback stopped the walk.
bool WalkFolder(const QString& folder, const QString& pattern, bool recursive, int user,
                const WalkCallback& callback, bool reportFolders);

// Orders names as file managers do: runs of digits by their value (a2 before a10), the rest
// letter by letter with case ignored; names that differ only there still get a fixed order.
// Negative, 0 or positive like QString::compare.
int CompareNatural(QStringView a, QStringView b);

// Asks the user for a folder, starting in `initialFolder`. False, with `folder` emptied, when the
// user cancelled.
bool BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder,
                     bool allowNewFolder, QString& folder);

// `text` without every repetition of `suffix` at its end; a text equal to the suffix stays.
using run::StripTrailing;

// Whether the whole `name` matches the file mask (the one matcher of run/FileMask.h).
using run::MatchesMask;

// The file-name part of a path: everything after the last separator.
QString FileNamePart(const QString& path);

}  // namespace zm

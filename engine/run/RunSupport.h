#pragma once
// Pieces every per-file engine shares: the result/row JSON type, the log sink and the target path
// chosen by the save options.
#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <nlohmann/json.hpp>

namespace run {

using Json = nlohmann::ordered_json;

// Receives one log line as a format ("[成功] 替换%d次: %s") and its arguments; the batch module
// forwards it to the ledger, the command-line runner prints FormatLog(fmt, args).
using LogSink = std::function<void(const QString& fmt, const QVariantList& args)>;

// Fills %d and %s (and %%) of `fmt` from `args`, left to right.
QString FormatLog(const QString& fmt, const QVariantList& args);

// The file name without its extension: `ext` (".doc") is removed from the end for as long as the
// name ends with it and is longer than it ("x.doc.doc" -> "x").
QString StripTrailing(const QString& name, const QString& ext);

// Folder and name with exactly one separator between a non-empty folder and the name.
QString JoinPath(const QString& folder, const QString& name);

struct SaveTarget {
  QString path;                // where the processed file goes (the folder when it is missing)
  bool folderMissing = false;  // output type 2 and the folder could not be made
  bool renamed = false;        // a numbered name, because the batch already wrote the plain one
};

// The target of `source` under the save-options record {"outtype","outsuffix","outdir"}; no
// options means the source itself. Output type 2 creates the folder with its parents, unless it is
// in `madeFolders` (which it joins once made): a batch makes each folder once.
SaveTarget ResolveSaveTarget(const QString& source, const Json* saveOptions,
                             QSet<QString>* madeFolders = nullptr);

// True when both paths name the same file for the purpose of saving in place (absolute and clean,
// letter case ignored only where the file system ignores it).
bool SamePath(const QString& a, const QString& b);

}  // namespace run

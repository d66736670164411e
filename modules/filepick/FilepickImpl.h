#pragma once
// The Filepick module: the list buttons "增加文件" and "搜索文件夹", the list's columns, and the
// rows for chosen files and for the files of a searched folder.
#include <common/CommonIntf.h>
#include <common/QuiltModule.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "Config.h"

namespace filepick {

// The column object the module declares.
common::Json ListColumns();

// The list row for one file: full path, size text with one decimal, type description.
common::Json BuildFileRow(const QString& path, const QMap<QString, QString>& fileTypes);

// Open-file filter in the "description|patterns|description|patterns" form: all supported types
// first, then one entry per type; empty when there are no types.
QString BuildOpenFilter(const QMap<QString, QString>& fileTypes);
// The same filter as file dialog name filters ("description (p1 p2)").
QStringList ToNameFilters(const QString& filter);

class TFilepickMod : public common::TQuiltModule {
 public:
  TFilepickMod();
  ~TFilepickMod() override;

  void Init() override;

  // "增加文件": the open-file dialog, then one row per chosen file.
  void AddFileClick();
  // "搜索文件夹": the folder dialog, then AddFiles with the chosen folder.
  void SearchFolderClick();
  // The extension filter dialog, then the matching files among `paths` and inside the folders
  // among them.
  void AddFiles(const QStringList& paths);
  // Appends `path` when its file name matches one of `masks`; true when a row was appended.
  bool AddFileRow(const QString& path, const QStringList& masks);

  TConfig* Config() const { return config_.get(); }

 private:
  std::unique_ptr<TConfig> config_;
};

// Marks the module as present.
class TFilepickImpl : public common::IFilepick {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IFilepick>(this, iid);
  }
};

}  // namespace filepick

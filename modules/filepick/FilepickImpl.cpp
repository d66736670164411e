/*
 * Turns chosen files and folders into rows of the processing list. Init registers two buttons: one
 * opens a file dialog and inserts the chosen files directly, the other picks a folder and passes
 * it to AddFiles, which merges the list's file types into the stored patterns, runs the filter
 * dialog and walks the folder. Both ways build rows with BuildFileRow and announce them after
 * insertion. The list and the notifier are looked up when needed and may be absent.
 */
#include "FilepickImpl.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "Ext.h"
#include "zmCommon.h"

namespace filepick {

namespace {

const QString kFileNameKey = QStringLiteral("文件名");

QWidget* MainWindow() {
  auto main = keystone::TryGet<common::IMainForm>();
  return main ? main->GetForm() : nullptr;
}

// "*" + the extension as it stands in the file name (dot included).
QString TypeKey(const QString& path) {
  // Gives "*.gz" for "a.tar.gz", "*.doc" for ".hidden.doc" and "*" for a name without a dot.
  const QString name = zm::FileNamePart(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return QStringLiteral("*") + (dot < 0 ? QString() : name.mid(dot));
}

// Called after the insertion, since the message carries the row index that InsertRow returned.
void NotifyRowAdded(const std::shared_ptr<common::INotifier>& notifier,
                    const std::shared_ptr<common::IProcessingList>& list, int row) {
  if (notifier) notifier->Notify(common::kMsgRowInserted, list, row);
}

}  // namespace

common::Json ListColumns() {
  common::Json columns = common::Json::object();
  auto column = [](const char* name, int align, int width) {
    return common::Json{{"name", name}, {"align", align}, {"width", width}};
  };
  columns["0"] = column("文件名", 0, 385);
  columns["1"] = column("大小", 1, 55);
  columns["2"] = column("类型", 0, 65);
  columns["3"] = column("状态", 0, 75);
  return columns;
}

common::Json BuildFileRow(const QString& path, const QMap<QString, QString>& fileTypes) {
  common::Json row = common::Json::object();
  row["文件名"] = path.toStdString();
  row["大小"] = common::FileSizeCellText(path).toStdString();
  // The lookup is case-sensitive and an unknown type gives an empty text: "B.DOC" is looked up as
  // "*.DOC" and misses "*.doc".
  row["类型"] = fileTypes.value(TypeKey(path)).toStdString();
  return row;
}

// The map iterates in key order, so the filter text does not depend on the order in which types
// were added. With {"*.x": "*.x", "*.y": ""} the result is
// "支持类型(*.x;*.y)|*.x;*.y|*.x|*.x|*.y|*.y".
QString BuildOpenFilter(const QMap<QString, QString>& fileTypes) {
  QString all;
  QString pats;
  for (auto it = fileTypes.cbegin(); it != fileTypes.cend(); ++it) {
    const QString& key = it.key();
    if (key.isEmpty()) continue;
    const QString& description = it.value();
    // A description that is empty or repeats the key adds nothing, so the pattern then serves as
    // its own label.
    if (!description.isEmpty() && description != key)
      all += key + u'(' + description + QStringLiteral(")|") + key + u'|';
    else
      all += key + u'|' + key + u'|';
    pats += key + u';';
  }
  if (!all.isEmpty()) all = zm::StripTrailing(all, QStringLiteral("|"));
  if (pats.isEmpty()) return QString();
  pats = zm::StripTrailing(pats, QStringLiteral(";"));
  return QStringLiteral("支持类型(") + pats + QStringLiteral(")|") + pats + u'|' + all;
}

QStringList ToNameFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(u'|');
  // Takes the parts in pairs and ignores an unpaired last one. An empty filter splits into one
  // empty part, so it gives an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts.at(i + 1);
    // The dialog separates patterns by spaces: "*.x;*.y" becomes "(*.x *.y)".
    patterns.replace(u';', u' ');
    out << parts.at(i) + QStringLiteral(" (") + patterns + u')';
  }
  return out;
}

TFilepickMod::TFilepickMod() : config_(std::make_unique<TConfig>()) {}

TFilepickMod::~TFilepickMod() = default;

void TFilepickMod::Init() {
  if (auto list = keystone::TryGet<common::IProcessingList>()) {
    list->AddButton(QStringLiteral("增加文件"), QStringLiteral("增加文件"),
                    [this] { AddFileClick(); });
    list->AddButton(QStringLiteral("搜索文件夹"), QStringLiteral("搜索文件夹"),
                    [this] { SearchFolderClick(); });
    list->SetColumns(ListColumns());
  }
  // Runs with or without a list, so the module completes its start in both cases.
  common::TQuiltModule::Init();
}

void TFilepickMod::AddFileClick() {
  QFileDialog dialog(MainWindow());
  dialog.setObjectName(QStringLiteral("dlgAddFile"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setSizeGripEnabled(true);
  auto list = keystone::TryGet<common::IProcessingList>();
  QMap<QString, QString> fileTypes;
  if (list) {
    fileTypes = list->GetFileTypes();
    const QStringList filters = ToNameFilters(BuildOpenFilter(fileTypes));
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      dialog.selectNameFilter(filters.first());
    }
  }
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList files = dialog.selectedFiles();
  if (!list) return;

  auto notifier = keystone::TryGet<common::INotifier>();
  list->BeginUpdate();
  // Ends the update on every way out of the scope, exceptions included. It is declared after the
  // list pointer and so destroyed before it.
  struct EndUpdateOnExit {
    common::IProcessingList* list;
    ~EndUpdateOnExit() { list->EndUpdate(); }
  } endUpdate{list.get()};
  for (qsizetype i = 0; i < files.size(); ++i) {
    const int row = list->InsertRow(-1, BuildFileRow(files.at(i), fileTypes));
    NotifyRowAdded(notifier, list, row);
    // Lets the window repaint and react during long insertions, after rows 0, 100, 200 and so on.
    if (i % 100 == 0) QCoreApplication::processEvents();
  }
}

void TFilepickMod::SearchFolderClick() {
  QString initialFolder;
  if (auto list = keystone::TryGet<common::IProcessingList>(); list && list->RowCount() > 0) {
    const common::Json row = list->CurrentRow();
    if (row.is_object() && row.contains("文件名") && row["文件名"].is_string()) {
      const QString path = QString::fromStdString(row["文件名"].get<std::string>());
      const qsizetype slash = path.lastIndexOf(u'/');
      // Keeps the slash, so a file directly under the root gives "/" and not an empty folder.
      if (slash >= 0) initialFolder = path.left(slash + 1);
    }
  }
  QString folder;
  if (!zm::BrowseForFolder(MainWindow(), QStringLiteral("选择目录"), initialFolder,
                           /*allowNewFolder=*/false, folder))
    return;
  AddFiles({folder});
}

void TFilepickMod::AddFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  auto list = keystone::TryGet<common::IProcessingList>();
  if (list) {
    const QMap<QString, QString> fileTypes = list->GetFileTypes();
    for (auto it = fileTypes.cbegin(); it != fileTypes.cend(); ++it) {
      const QString& key = it.key();
      if (key.isEmpty()) continue;
      // The added ";" lets the first stored entry match too, and the closing "|" stops "*.doc"
      // from being found inside "*.docx|1". A type already stored keeps its flag, ticked or not; a
      // new one is appended as ticked. From an empty setting, "*.doc" and "*.docx" give
      // ";*.doc|1;*.docx|1". This is written before the dialog opens.
      if (!(u';' + config_->ext()).contains(u';' + key + u'|'))
        config_->setExt(config_->ext() + u';' + key + QStringLiteral("|1"));
    }
  }
  const QString ext = config_->ext();
  QStringList entries = ext.isEmpty() ? QStringList() : ext.split(u';');
  int subDir = config_->extSubDir();
  QStringList masks;
  // A cancelled dialog has emptied the entries, so going on to store them would wipe the saved
  // patterns.
  if (!RunExtFilterDialog(entries, masks, subDir, MainWindow())) return;
  config_->setExtSubDir(subDir);
  config_->setExt(entries.join(u';'));
  // Checked after storing, so the choice is kept even when no pattern is ticked or there is no
  // list.
  if (masks.isEmpty() || !list) return;

  list->BeginBatch();
  // Closes the batch on every way out of the scope, with EndBatch before EndUpdate.
  struct CloseBatchOnExit {
    common::IProcessingList* list;
    ~CloseBatchOnExit() {
      list->EndBatch();
      list->EndUpdate();
    }
  } closeBatch{list.get()};
  const bool recursive = subDir == 1;
  for (const QString& path : paths) {
    const QFileInfo info(path);  // follows symbolic links
    if (info.isFile()) {
      AddFileRow(path, masks);
    } else if (info.isDir()) {
      // The walk gets one fixed pattern; the choice by the ticked masks is made in the callback,
      // through the same AddFileRow as for single files. Returning false lets the walk go on.
      zm::WalkFolder(
          path, QStringLiteral("*.*"), recursive, 0,
          [this, &masks](const QString& entry, bool, int) {
            AddFileRow(entry, masks);
            return false;
          },
          /*reportFolders=*/false);
    }
  }
}

bool TFilepickMod::AddFileRow(const QString& path, const QStringList& masks) {
  auto list = keystone::TryGet<common::IProcessingList>();
  if (!list) return false;
  auto notifier = keystone::TryGet<common::INotifier>();
  const QString name = zm::FileNamePart(path);
  // The first matching mask ends the loop, so a file gets one row even when several masks fit it.
  for (const QString& mask : masks) {
    if (!zm::MatchesMask(name, mask)) continue;
    const int row = list->InsertRow(-1, BuildFileRow(path, list->GetFileTypes()));
    NotifyRowAdded(notifier, list, row);
    return true;
  }
  return false;
}

}  // namespace filepick

#pragma once
// The processing list's form: a bar of buttons that modules add, the table of rows and, while a
// walk over the rows runs, its progress.
#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <common/CommonIntf.h>
#include <common/NextTurn.h>

#include "ColumnFit.h"
#include "ProcListModel.h"

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace proclist {

// Bits of SetListOption.
enum ListOption : int {
  // While a walk runs, the row being processed becomes the current row and is scrolled into
  // view, so the user sees where a long run stands.
  loFollowWalk = 2,
};

// Flag byte handed to a row procedure.
enum RowFlag : std::uint8_t {
  rfFirstRow = 1,
  rfLastRow = 2,
};

class TProcListForm : public QWidget {
  Q_OBJECT
 public:
  explicit TProcListForm(QWidget* parent = nullptr);

  TProcListModel* Model() const { return model_; }
  QTableView* View() const { return lst1; }

  // Calls `proc` for every row in order and writes every member of each result into its row.
  // The walk ends after a row whose result has "quit" = 1.
  void ForEachRow(const common::TRowProc& proc);
  // "pattern=description" lines; replaces the dictionary.
  void SetFileTypes(const QStringList& lines);
  // Pattern -> description; empty before SetFileTypes.
  QMap<QString, QString> GetFileTypes() const { return fileTypes_; }
  void SetColumns(const Json& columns);
  int InsertRow(int index, const Json& row);
  void BeginUpdate();
  void EndUpdate();
  QPushButton* AddButton(const QString& caption, const QString& hint,
                         const common::TClickHandler& handler);
  void SetButtonState(const QString& caption, bool enabled);
  int RowCount() const;
  // Rows that name a file ("文件名" not empty).
  int FileCount() const;
  // The current row when it is selected, else the first selected row; null when none is.
  Json CurrentRow() const;
  void BeginBatch();
  void EndBatch();
  void DeleteSelectedRows();
  void MoveUp();
  void MoveDown();
  void ImportList();
  void ExportList();
  void ClearList();
  void SetListOption(int option);
  int ListOption() const { return options_; }

  // Rows in order (for export and tests).
  std::vector<Json> Rows() const;
  std::vector<int> SelectedRows() const;
  void SelectRows(const std::vector<int>& rows);

 private:
  void ApplyDeferral();
  void Move(int step);
  // The row walked (its number in the progress, the current row with loFollowWalk) is shown when
  // the event loop next turns, before anything paints, and when the walk ends: showing each row
  // as it comes (a bar that moves, a list that scrolls) cost more than a quick row's work.
  void ShowWalk(int row, int total);
  void ApplyWalkShown(bool paintNow);  // paintNow: no turn of the event loop is near

  QWidget* pnlButtons;
  QHBoxLayout* buttonLayout_;
  QTableView* lst1;
  QWidget* pnlProgress;
  QLabel* lblProgress;
  QProgressBar* pbProgress;
  QElapsedTimer sinceShown_;  // since the walk was last shown
  int shownRow_ = 0;
  int shownTotal_ = 0;
  common::TNextTurn show_{this, [this] { ApplyWalkShown(false); }};
  TProcListModel* model_;
  std::unique_ptr<TColumnFit> columnFit_;
  QMap<QString, bool> buttonStates_;
  QMap<QString, QString> fileTypes_;
  int updateDepth_ = 0;
  int batchDepth_ = 0;
  int options_ = 0;
  QString lastFolder_;
};

}  // namespace proclist

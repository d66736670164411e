#pragma once
// Keeps the list's columns wide enough for their texts ("Word2007" in 类型, "替换12次" in 状态)
// instead of cutting them to "Word20…". A column grows to its widest header or cell text and never
// shrinks below the width it was declared with. The first column, the file's path, keeps its
// width: paths can be of any length and would push every other column out of sight; its tool tip
// shows the whole path.
#include <QHash>
#include <QString>
#include <string>
#include <vector>

#include "ProcListModel.h"

class QTableView;

namespace proclist {

class TColumnFit {
 public:
  TColumnFit(QTableView* view, const TProcListModel* model) : view_(view), model_(model) {}

  // The declared widths, widened to the header texts; after SetColumns.
  void Reset();
  // Widens columns for the texts of one row (or of a result merged into one).
  void Fit(const Json& row);

 private:
  int TextWidth(const QString& text);

  QTableView* view_;
  const TProcListModel* model_;
  std::vector<std::string> keys_;  // the columns' member names
  QHash<QString, int>
      widths_;  // the few distinct texts of sizes, types and statuses, measured once
};

}  // namespace proclist

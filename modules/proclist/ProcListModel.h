#pragma once
// The rows of the processing list as a table model.
//
// A row is a JSON object whose member names are column names; a column shows the member of its
// own name. Appends made while updates are deferred (BeginUpdate / BeginBatch) are stored at once
// but announced to the views in one step when the deferral ends, so adding 100,000 rows costs one
// view update instead of 100,000.
#include <QAbstractTableModel>
#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

namespace proclist {

using Json = nlohmann::ordered_json;

struct ColumnDef {
  QString name;
  int align = 0;  // 1 = right-aligned; anything else left-aligned
  int width = 80;
};

class TProcListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TProcListModel(QObject* parent = nullptr);

  // Column object: keys "0", "1", ... each {"name", "align", "width"}; keys in numeric order.
  void SetColumns(const Json& columns);
  const std::vector<ColumnDef>& Columns() const { return columns_; }

  // Stored rows, including rows not yet announced to the views.
  int StoredRows() const { return static_cast<int>(rows_.size()); }
  const Json& Row(int index) const { return rows_[static_cast<size_t>(index)]; }
  // Inserts before `index`; -1 or any index past the end appends. Returns the new row's index.
  int InsertRow(int index, Json row);
  // Writes every member of `values` into the row under the same name.
  void MergeIntoRow(int index, const Json& values);
  void RemoveRows(std::vector<int> indices);
  // Swaps two adjacent rows.
  void SwapRows(int a, int b);
  void Clear();
  // Replaces every row at once.
  void ReplaceAll(std::vector<Json> rows);

  void SetDeferred(bool deferred);
  bool Deferred() const { return deferred_; }
  // Announces pending appends and repaints every visible cell.
  void Refresh();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void AnnouncePending();

  std::vector<ColumnDef> columns_;
  std::vector<std::string> columnKeys_;  // UTF-8 names, for member lookups while painting
  std::vector<Json> rows_;
  int announced_ = 0;  // rows the views know about; the rest are pending appends
  bool deferred_ = false;
};

// The text a cell shows for a member value: strings as they are, numbers and Booleans as JSON
// writes them, null and missing members empty.
QString CellText(const Json& row, const std::string& member);

}  // namespace proclist

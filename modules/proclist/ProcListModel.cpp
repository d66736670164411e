/*
 * Keeps the list's rows as JSON objects and serves them to Qt views as table cells. Two counts
 * matter: the size of rows_, and announced_, the leading part the views have been told about.
 * Appends may wait behind that boundary, while an operation that works on positions first
 * announces the waiting rows, or resets the whole model. Painting goes by announced_ alone, so a
 * view is not handed a row it has not been told of.
 */
#include "ProcListModel.h"

#include <algorithm>
#include <map>

namespace proclist {

QString CellText(const Json& row, const std::string& member) {
  if (!row.is_object()) return QString();
  // Looked up with find because operator[] on a const object requires the member to exist.
  const auto it = row.find(member);
  if (it == row.end() || it->is_null()) return QString();
  if (it->is_string()) return QString::fromStdString(it->get_ref<const std::string&>());
  // Nested arrays and objects also end up here and show as compact JSON.
  return QString::fromStdString(it->dump());
}

TProcListModel::TProcListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TProcListModel::SetColumns(const Json& columns) {
  // Sorts by number, so "10" comes after "2", which text order would reverse. Gaps close up: keys
  // "0" and "5" become columns 0 and 1.
  std::map<int, ColumnDef> ordered;
  if (columns.is_object()) {
    for (const auto& [key, value] : columns.items()) {
      bool ok = false;
      const int position = QString::fromStdString(key).toInt(&ok);
      if (!ok || position < 0 || !value.is_object()) continue;
      ColumnDef def;
      // Types are checked first because get throws on a mismatch; a member of the wrong type
      // leaves the default, such as width 80.
      if (value.contains("name") && value["name"].is_string())
        def.name = QString::fromStdString(value["name"].get<std::string>());
      if (value.contains("align") && value["align"].is_number_integer())
        def.align = value["align"].get<int>();
      if (value.contains("width") && value["width"].is_number_integer())
        def.width = value["width"].get<int>();
      ordered[position] = def;
    }
  }
  beginResetModel();
  columns_.clear();
  columnKeys_.clear();
  for (auto& [position, def] : ordered) {
    // Must come before the move below, which takes the name out of def. Both vectors share the
    // same column index.
    columnKeys_.push_back(def.name.toStdString());
    columns_.push_back(std::move(def));
  }
  // Views reread the row count after a reset, so waiting rows become known here even while updates
  // are deferred.
  announced_ = StoredRows();
  endResetModel();
}

int TProcListModel::InsertRow(int index, Json row) {
  // Later member writes need an object, so anything else is stored as an empty row.
  if (!row.is_object()) row = Json::object();
  const int count = StoredRows();
  if (index < 0 || index >= count) {
    rows_.push_back(std::move(row));
    if (!deferred_) AnnouncePending();
    // The count from before the append is the new row's index: with 3 rows stored, the new one is
    // 3.
    return count;
  }
  // A row inside the announced range must be announced at once so the views stay consistent.
  AnnouncePending();
  beginInsertRows(QModelIndex(), index, index);
  rows_.insert(rows_.begin() + index, std::move(row));
  ++announced_;
  endInsertRows();
  return index;
}

void TProcListModel::MergeIntoRow(int index, const Json& values) {
  if (index < 0 || index >= StoredRows() || !values.is_object()) return;
  Json& row = rows_[static_cast<size_t>(index)];
  for (const auto& [key, value] : values.items()) row[key] = value;
  // Waiting rows need no signal, as views read them once announced. While deferred, a change to an
  // announced row stays unsignalled until something like Refresh repaints it.
  if (index < announced_ && !deferred_ && columnCount() > 0)
    emit dataChanged(this->index(index, 0), this->index(index, columnCount() - 1));
}

// Indices may come unsorted and repeated. {4, 1, 3} becomes the runs 3 to 4 and then 1; going
// upwards keeps the remaining indices valid.
void TProcListModel::RemoveRows(std::vector<int> indices) {
  AnnouncePending();
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  // From the bottom up, one contiguous run at a time.
  auto it = indices.rbegin();
  while (it != indices.rend()) {
    const int last = *it;
    int first = last;
    ++it;
    while (it != indices.rend() && *it == first - 1) first = *it++;
    // A run that reaches outside the list is skipped as a whole, which keeps the erase range
    // valid.
    if (first < 0 || last >= StoredRows()) continue;
    beginRemoveRows(QModelIndex(), first, last);
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    announced_ -= last - first + 1;
    endRemoveRows();
  }
}

void TProcListModel::SwapRows(int a, int b) {
  if (a > b) std::swap(a, b);
  if (a < 0 || b >= StoredRows() || b != a + 1) return;
  AnnouncePending();
  // Qt's destination is the row to insert before, so the lower row moves up to a. As a move, it
  // lets selections and persistent indexes follow their rows.
  beginMoveRows(QModelIndex(), b, b, QModelIndex(), a);
  std::swap(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]);
  endMoveRows();
}

void TProcListModel::Clear() {
  ReplaceAll({});
}

void TProcListModel::ReplaceAll(std::vector<Json> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  announced_ = StoredRows();
  endResetModel();
}

void TProcListModel::SetDeferred(bool deferred) {
  deferred_ = deferred;
  if (!deferred_) AnnouncePending();
}

void TProcListModel::Refresh() {
  AnnouncePending();
  if (announced_ > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(announced_ - 1, columnCount() - 1));
}

void TProcListModel::AnnouncePending() {
  const int count = StoredRows();
  // Qt does not accept an empty insert range. With 1 row announced and 101 stored, rows 1 to 100
  // are signalled together.
  if (count <= announced_) return;
  beginInsertRows(QModelIndex(), announced_, count - 1);
  announced_ = count;
  endInsertRows();
}

int TProcListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : announced_;
}

int TProcListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TProcListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= announced_ || index.column() >= columnCount())
    return QVariant();
  const size_t column = static_cast<size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return CellText(rows_[static_cast<size_t>(index.row())], columnKeys_[column]);
    case Qt::TextAlignmentRole:
      return columns_[column].align == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return QVariant();
  }
}

QVariant TProcListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
    return QAbstractTableModel::headerData(section, orientation, role);
  const ColumnDef& def = columns_[static_cast<size_t>(section)];
  if (role == Qt::DisplayRole) return def.name;
  if (role == Qt::TextAlignmentRole)
    return def.align == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                          : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  return QVariant();
}

}  // namespace proclist

/*
 * Measures texts in pixels and widens the table's columns to hold them. Reset has to follow a
 * change of the model's columns, because it rebuilds the member names by which Fit finds each cell
 * in a row. Fit then takes its widths from a cache that lasts until the next Reset.
 */
#include "ColumnFit.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace proclist {

int TColumnFit::TextWidth(const QString& text) {
  auto it = widths_.constFind(text);
  if (it != widths_.constEnd()) return *it;
  // The cell's text margins on both sides, as the item delegate leaves them, plus a little air.
  const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
  // With a margin of 3, a text 50 pixels wide needs 50 + 6 + 6 = 62.
  const int width = view_->fontMetrics().horizontalAdvance(text) + 2 * margin + 6;
  widths_.insert(text, width);
  return width;
}

void TColumnFit::Reset() {
  widths_.clear();
  keys_.clear();
  const auto& columns = model_->Columns();
  for (const ColumnDef& def : columns) keys_.push_back(def.name.toStdString());
  const QFontMetrics header = view_->horizontalHeader()->fontMetrics();
  const int headerMargin =
      2 * (view_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view_) + 4);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    const ColumnDef& def = columns[static_cast<size_t>(c)];
    view_->setColumnWidth(
        c, c == 0 ? def.width
                  : std::max(def.width, header.horizontalAdvance(def.name) + headerMargin));
  }
}

void TColumnFit::Fit(const Json& row) {
  if (!row.is_object()) return;
  for (int c = 1; c < static_cast<int>(keys_.size()); ++c) {
    const auto member = row.find(keys_[static_cast<size_t>(c)]);
    if (member == row.end()) continue;
    // A string is taken as it is, since dump would put quotes around it; a number such as 12
    // becomes "12".
    const QString text = member->is_string() ? QString::fromStdString(member->get<std::string>())
                                             : QString::fromStdString(member->dump());
    if (text.isEmpty()) continue;
    const int width = TextWidth(text);
    if (width > view_->columnWidth(c)) view_->setColumnWidth(c, width);
  }
}

}  // namespace proclist

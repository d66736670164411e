#pragma once
// The tables (list objects) of a workbook. Excel keeps a table's column names equal to its header
// cells and its totals-row labels and formulas equal to its totals-row cells; when a header cell
// changes, Excel renames the column (to a name unique in the table) and every structured
// reference to it. The workbook tells this class which of its cells changed.
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "excel/Formula.h"

namespace pkg {
class Package;
}

namespace xlsx {

class TTables {
 public:
  // `cellParts`: every part that holds cells (worksheets first); tables live on worksheets.
  TTables(pkg::Package& package, std::string workbookPart, std::vector<std::string> cellParts);
  ~TTables();

  enum class TRow { Header, Totals };
  struct TPlace {
    std::size_t table = 0;
    std::size_t column = 0;
    TRow row = TRow::Header;
  };
  // The table column whose header or totals cell is at `pos` of `sheetPart`.
  std::optional<TPlace> Find(const std::string& sheetPart, TCellPos pos);

  // The header cell of a column now shows `shown`: the column takes the name Excel gives it (the
  // text itself, "Column<n>" for an empty one, a number added when another column has it) and
  // every structured reference to the column follows. Returns that name (UTF-8); `renamed` tells
  // whether the column's name changed.
  std::string RenameColumn(const TPlace& place, std::string_view shown, bool* renamed);

  // A totals cell now shows a label, or holds a formula (UTF-8, without "=").
  void SetTotalsLabel(const TPlace& place, std::string_view label);
  void SetTotalsFormula(const TPlace& place, std::string_view formula);

 private:
  struct TTable;
  void Load();
  void RenameEverywhere(const TTable& table, const std::string& oldName,
                        const std::string& newName);

  pkg::Package& package_;
  std::string workbookPart_;
  std::vector<std::string> cellParts_;
  std::vector<TTable> tables_;
  bool loaded_ = false;
};

}  // namespace xlsx

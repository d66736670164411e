#pragma once
// Cell references: "B7" <-> (row 7, column 2), and the formula a cell of a shared-formula group
// shows: the group's formula with its relative references moved by the cell's offset.
#include <optional>
#include <string>
#include <string_view>

namespace xlsx {

inline constexpr unsigned kMaxRow = 1048576;
inline constexpr unsigned kMaxCol = 16384;

struct TCellPos {
  unsigned row = 0;  // 1-based
  unsigned col = 0;  // 1-based
  bool operator==(const TCellPos&) const = default;
};

// "AB12" (dollar signs allowed) -> position; nullopt when it is not a single cell reference.
std::optional<TCellPos> ParseCellRef(std::string_view ref);
std::string CellName(TCellPos pos);

// The formula (without "=") moved by dRow rows and dCol columns; references that would leave
// the sheet become #REF!.
std::string ShiftFormula(std::string_view formula, long dRow, long dCol);

}  // namespace xlsx

#pragma once
// The workbook's own records, shared by the files that make up TWorkbook (Workbook.cpp and the
// Workbook*.cpp beside it); nothing outside the workbook includes this.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "excel/Workbook.h"

namespace xlsx {

struct TWorkbook::Run {
  std::u32string text;
  pugi::xml_node rPr;  // empty: the cell's font
};

// New text of a string: one plain text, or runs each with its font properties.
struct TWorkbook::Content {
  std::vector<std::pair<std::u32string, std::optional<TFontProps>>> runs;
  bool Plain() const { return runs.size() == 1 && !runs[0].second; }
  std::u32string Text() const {
    std::u32string s;
    for (const auto& r : runs) s += r.first;
    return s;
  }
};

struct TWorkbook::SharedGroup {
  pugi::xml_node master;  // the cell holding the group's formula
  TCellPos masterPos;
  std::string text;
  std::vector<std::pair<pugi::xml_node, TCellPos>> members;
  bool dissolved = false;
};

struct TWorkbook::CellRecord {
  pugi::xml_node c;
  TCellPos pos;
  std::uint32_t holding;  // see HoldingOf
};

struct TWorkbook::SheetState {
  std::map<std::string, SharedGroup> groups;
  int searches = 0;
  std::size_t cellCount = 0;  // counted by the first search
  bool indexed = false;
  std::vector<CellRecord> cells;  // in document order, once indexed
};

// What a cell shows, read in the cell's own kind, with what writing it back needs.
struct TWorkbook::CellText {
  enum class Kind { Shared, Inline, Str, Number, Bool, Error, Formula };
  Kind kind = Kind::Number;
  unsigned xf = 0;
  std::u32string shown;
  std::vector<Run> runs;              // inline and rich shared strings; empty for plain ones
  std::vector<std::size_t> runStart;  // where each run starts in `shown`
  bool rich = false;                  // some run has a font of its own
  std::optional<std::uint32_t> sstIndex;
  pugi::xml_node f;
  std::string groupSi;
  bool isMaster = false, isArray = false;
};

// The replaced text as pieces of original text and replacements, each with the run it came from.
struct TWorkbook::Composition {
  struct Piece {
    std::u32string text;
    int run;
    bool replaced;
  };
  std::vector<Piece> pieces;
  std::u32string newText;
  bool whole = false;      // one match covering the whole text
  bool formatted = false;  // the replacement gives a format
};

// The characters a number shows: digits, a sign, a point and an exponent.
inline constexpr std::u32string_view kNumberChars = U"0123456789.+-eE";

using CellVisitor = std::function<void(pugi::xml_node c, TCellPos pos)>;

// Visits the cells of a worksheet in document order with their positions; a missing or broken
// reference continues from the previous row or cell, as Excel reads it.
void ForEachCell(const pugi::xml_node& worksheet, const CellVisitor& visit);

}  // namespace xlsx

#pragma once
// Structured references to table columns in formulas: Table1[Col], Table1[[#Headers],[Col]],
// Table1[[#This Row],[A]:[B]], Table1[@Col], and inside the table itself [Col], [@Col]. In a
// column name the characters [ ] # ' are escaped with a preceding '.
#include <string>
#include <string_view>

namespace xlsx {

struct TColumnRename {
  std::string_view table;    // the table's display name (names compare without case)
  std::string_view oldName;  // column names as the table holds them, unescaped
  std::string_view newName;
  bool ownTable = false;  // the formula belongs to the table: unqualified references mean it
};

// The formula with every structured reference to the renamed column naming the new one; string
// literals, quoted sheet names and external references ([1]Sheet1!A1) stay as they are.
std::string RenameColumnInFormula(std::string_view formula, const TColumnRename& rename);

// A column name written inside brackets ("Q1 [est]" -> "Q1 '[est']").
std::string EscapeColumnName(std::string_view name);

}  // namespace xlsx

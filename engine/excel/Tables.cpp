/*
 * Keeps table definitions in step with the cells that show them. Find loads the tables on first
 * use and turns a cell position into a table and column index; the other public calls index
 * straight into tables_ with that place, so it must come from Find. RenameColumn picks a free
 * name, writes it to the table's XML and passes old and new names to RenameEverywhere, which
 * rewrites cell formulas, table formulas and defined names. Edits go straight into the package's
 * XML documents, and each edited part is marked as changed.
 */
#include "excel/Tables.h"

#include <QString>

#include "excel/StructuredRef.h"
#include "excel/XmlText.h"
#include "package/Package.h"

namespace xlsx {

struct TTables::TTable {
  std::string part, sheetPart;
  std::string displayName;  // the name formulas use
  // Both corners belong to the table, header and totals rows included.
  TCellPos first, last;
  bool header = true, totals = false;
  // Handles into the package's XML, in column order, so writing through them edits the table part
  // itself.
  std::vector<pugi::xml_node> columns;
};

namespace {

std::string NameOf(const pugi::xml_node& column) {
  return ToUtf8(DecodeCellText(column.attribute("name").value()));
}

bool SameName(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

pugi::xml_attribute Attribute(pugi::xml_node node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  return a ? a : node.append_attribute(name);
}

}  // namespace

TTables::TTables(pkg::Package& package, std::string workbookPart,
                 std::vector<std::string> cellParts)
    : package_(package), workbookPart_(std::move(workbookPart)), cellParts_(std::move(cellParts)) {}

TTables::~TTables() = default;

void TTables::Load() {
  if (loaded_) return;
  // Set once and not cleared: tables_ is filled a single time, which keeps the indexes in a TPlace
  // valid.
  loaded_ = true;
  for (const std::string& sheet : cellParts_) {
    for (const pkg::Relationship& rel : package_.Relationships(sheet)) {
      if (rel.external || !rel.type.ends_with("/table")) continue;
      const std::string part = pkg::Package::ResolveTarget(sheet, rel.target);
      pugi::xml_document* doc = package_.Has(part) ? package_.Xml(part) : nullptr;
      if (!doc || !IsElement(doc->document_element(), "table")) continue;
      const pugi::xml_node root = doc->document_element();
      const std::string ref = root.attribute("ref").value();
      const auto colon = ref.find(':');
      const auto first = ParseCellRef(std::string_view(ref).substr(0, colon));
      // A one-cell table may have a reference without a colon; its two corners are then the same
      // cell.
      const auto last = colon == std::string::npos
                            ? first
                            : ParseCellRef(std::string_view(ref).substr(colon + 1));
      if (!first || !last) continue;
      TTable t;
      t.part = part;
      t.sheetPart = sheet;
      t.displayName =
          root.attribute(root.attribute("displayName") ? "displayName" : "name").value();
      t.first = *first;
      t.last = *last;
      // Missing attributes mean one header row and no totals row.
      t.header = root.attribute("headerRowCount").as_uint(1) != 0;
      t.totals = root.attribute("totalsRowCount").as_uint(0) != 0;
      for (pugi::xml_node c = Child(Child(root, "tableColumns"), "tableColumn"); c;
           c = NextNamed(c, "tableColumn"))
        t.columns.push_back(c);
      tables_.push_back(std::move(t));
    }
  }
}

std::optional<TTables::TPlace> TTables::Find(const std::string& sheetPart, TCellPos pos) {
  Load();
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    const TTable& t = tables_[i];
    if (t.sheetPart != sheetPart || pos.col < t.first.col || pos.col > t.last.col) continue;
    // In a table over B3:D9, cell C3 is at 3 - 2 = 1, the second column. A table part with fewer
    // column elements than its range is wide has nothing to name there.
    const std::size_t column = pos.col - t.first.col;
    if (column >= t.columns.size()) continue;
    if (t.header && pos.row == t.first.row) return TPlace{i, column, TRow::Header};
    if (t.totals && pos.row == t.last.row) return TPlace{i, column, TRow::Totals};
  }
  return std::nullopt;
}

std::string TTables::RenameColumn(const TPlace& place, std::string_view shown, bool* renamed) {
  TTable& t = tables_[place.table];
  pugi::xml_node column = t.columns[place.column];
  // Copied before the attribute is overwritten, since the formulas are searched for it afterwards.
  const std::string oldName = NameOf(column);
  // The column itself is left out, so a change of case alone is accepted.
  auto taken = [&](const std::string& name) {
    for (std::size_t k = 0; k < t.columns.size(); ++k)
      if (k != place.column && SameName(NameOf(t.columns[k]), name)) return true;
    return false;
  };
  std::string name(shown);
  if (name.empty()) {
    for (unsigned n = 1; taken(name = "Column" + std::to_string(n));) ++n;
  } else if (taken(name)) {
    const std::string base = name;
    // With Price and Price2 taken, the loop ends at Price3.
    for (unsigned n = 2; taken(name = base + std::to_string(n));) ++n;
  }
  *renamed = name != oldName;
  if (!*renamed) return name;
  Attribute(column, "name").set_value(EncodeCellText(ToU32(name)).c_str());
  package_.MarkChanged(t.part);
  RenameEverywhere(t, oldName, name);
  return name;
}

void TTables::RenameEverywhere(const TTable& table, const std::string& oldName,
                               const std::string& newName) {
  // Holds views of the three strings, so they must outlive the loops below.
  TColumnRename rename{table.displayName, oldName, newName, false};
  // Reports whether the formula's text changed, so parts with nothing to rename are not marked.
  auto update = [&](pugi::xml_node holder) {
    if (!holder) return false;
    const char* text = holder.text().get();
    std::string renamed = RenameColumnInFormula(text, rename);
    if (renamed == text) return false;
    holder.text().set(renamed.c_str());
    return true;
  };
  // Cell formulas; unqualified references inside the table's range are the table's own.
  for (const std::string& part : cellParts_) {
    pugi::xml_document* doc = package_.Xml(part);
    if (!doc) continue;
    bool changed = false;
    pugi::xml_node sheetData = Child(doc->document_element(), "sheetData");
    for (pugi::xml_node r = Child(sheetData, "row"); r; r = NextNamed(r, "row")) {
      for (pugi::xml_node c = Child(r, "c"); c; c = NextNamed(c, "c")) {
        pugi::xml_node f = Child(c, "f");
        if (!f) continue;
        const auto pos = ParseCellRef(c.attribute("r").value());
        rename.ownTable = part == table.sheetPart && pos && pos->row >= table.first.row &&
                          pos->row <= table.last.row && pos->col >= table.first.col &&
                          pos->col <= table.last.col;
        // Written with |= so that update runs for every formula, not just until the first change.
        changed |= update(f);
      }
    }
    if (changed) package_.MarkChanged(part);
  }
  // The calculated-column and totals formulas of every table.
  for (const TTable& t : tables_) {
    // Compared by address, as the table passed in is an element of tables_.
    rename.ownTable = &t == &table;
    bool changed = false;
    for (const pugi::xml_node& column : t.columns) {
      changed |= update(Child(column, "calculatedColumnFormula"));
      changed |= update(Child(column, "totalsRowFormula"));
    }
    if (changed) package_.MarkChanged(t.part);
  }
  // Defined names.
  rename.ownTable = false;
  // The reset of ownTable above is needed because the loop leaves it as the last table set it, and
  // a defined name belongs to no table.
  if (pugi::xml_document* doc = package_.Xml(workbookPart_)) {
    bool changed = false;
    for (pugi::xml_node n = Child(Child(doc->document_element(), "definedNames"), "definedName"); n;
         n = NextNamed(n, "definedName"))
      changed |= update(n);
    if (changed) package_.MarkChanged(workbookPart_);
  }
}

void TTables::SetTotalsLabel(const TPlace& place, std::string_view label) {
  const TTable& t = tables_[place.table];
  pugi::xml_node column = t.columns[place.column];
  // A totals cell holds either a label or a function, so the function and its formula go first.
  column.remove_attribute("totalsRowFunction");
  column.remove_child(Child(column, "totalsRowFormula"));
  if (label.empty())
    column.remove_attribute("totalsRowLabel");
  else
    Attribute(column, "totalsRowLabel").set_value(EncodeCellText(ToU32(label)).c_str());
  package_.MarkChanged(t.part);
}

void TTables::SetTotalsFormula(const TPlace& place, std::string_view formula) {
  const TTable& t = tables_[place.table];
  pugi::xml_node column = t.columns[place.column];
  column.remove_attribute("totalsRowLabel");
  // The value custom says that the formula stands in totalsRowFormula.
  Attribute(column, "totalsRowFunction").set_value("custom");
  pugi::xml_node holder = Child(column, "totalsRowFormula");
  if (!holder) {
    // After calculatedColumnFormula, before xmlColumnPr and extLst.
    pugi::xml_node before = Child(column, "xmlColumnPr");
    if (!before) before = Child(column, "extLst");
    holder = InsertElementBefore(column, "totalsRowFormula", before);
  }
  holder.text().set(std::string(formula).c_str());
  package_.MarkChanged(t.part);
}

}  // namespace xlsx

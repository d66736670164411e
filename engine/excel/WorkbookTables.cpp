// The workbook's side of keeping tables consistent with their cells (see Tables.h).
#include <cstring>

#include "excel/Tables.h"
#include "excel/Workbook.h"
#include "excel/XmlText.h"

namespace xlsx {

std::u32string TWorkbook::ShownCellText(pugi::xml_node c) {
  const std::string t = LetterAttribute(c, 't').value();
  const pugi::xml_node v = Child(c, "v");
  if (t == "s") {
    const std::optional<std::uint32_t> index = v ? SharedStringNumber(v) : std::nullopt;
    return index && *index < items_.size() ? SstText(*index) : std::u32string();
  }
  if (t == "inlineStr") {
    std::u32string text;
    for (pugi::xml_node ch = Child(c, "is").first_child(); ch; ch = ch.next_sibling()) {
      if (IsElement(ch, "t")) text += DecodeCellText(ch.text().get());
      if (IsElement(ch, "r")) text += DecodeCellText(Child(ch, "t").text().get());
    }
    return text;
  }
  if (t == "b") return std::string(v.text().get()) == "1" ? U"TRUE" : U"FALSE";
  return DecodeCellText(v.text().get());
}

void TWorkbook::TableCellChanged(std::size_t sheet, pugi::xml_node c, TCellPos pos) {
  if (!tables_) tables_ = std::make_unique<TTables>(*package_, workbookPart_, cellParts_);
  const auto place = tables_->Find(sheets_[sheet].part, pos);
  if (!place) return;
  const pugi::xml_node f = Child(c, "f");
  const bool formula = f && *f.text().get();
  if (place->row == TTables::TRow::Totals) {
    if (formula)
      tables_->SetTotalsFormula(*place, f.text().get());
    else
      tables_->SetTotalsLabel(*place, ToUtf8(ShownCellText(c)));
    return;
  }
  if (formula) return;  // a header holds text only; Excel refuses a formula there
  const std::u32string shown = ShownCellText(c);
  bool renamed = false;
  const std::u32string name = ToU32(tables_->RenameColumn(*place, ToUtf8(shown), &renamed));
  if (renamed) {
    // Formulas may have changed under shared-formula groups of any sheet, and values that show
    // a header ([#Headers]) are out of date.
    RereadSharedFormulas();
    RequestRecalculation();
  }
  if (name == shown) return;
  // The header shows the name the column got.
  std::optional<std::uint32_t> old;
  if (std::strcmp(LetterAttribute(c, 't').value(), "s") == 0)
    old = SharedStringNumber(Child(c, "v"));
  if (old && *old >= items_.size()) old.reset();
  SetConstant(c, name, true, old);
  // The string may have been rewritten in place: results remembered for other cells are void.
  sharedMemo_.clear();
  sheetDirty_ = true;
}

}  // namespace xlsx

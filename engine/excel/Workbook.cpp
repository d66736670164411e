/*
 * Opens a workbook package and replaces text in its cells, whether that is a formula, a shared or
 * inline string, a number, a boolean or an error. Load must succeed first: it lists the sheets and
 * the shared strings. Replace then walks one sheet, and a cell that may match goes through
 * ReadCellText, ComposeReplacement and WriteCellText. Shared strings link the cells: reference
 * counts decide whether a string may be rewritten where it is, and inPlace_ and sharedMemo_ carry
 * one cell's result to others. BeginRule and EndRule bracket one rule's searches over several
 * sheets.
 */
#include "excel/Workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "excel/ExcelFind.h"
#include "excel/Tables.h"
#include "excel/WorkbookParts.h"
#include "excel/XmlText.h"
#include "package/Package.h"
#include "run/MatchLog.h"
#include "run/TermScreen.h"

namespace xlsx {

namespace {

// The usual "B12" reference read directly; any other form goes through ParseCellRef.
std::optional<TCellPos> CellRefOf(const char* s) {
  const char* p = s;
  unsigned long col = 0;
  int letters = 0;
  while (*p >= 'A' && *p <= 'Z' && letters < 4) {
    col = col * 26 + static_cast<unsigned long>(*p - 'A' + 1);
    ++p;
    ++letters;
  }
  unsigned long row = 0;
  int digits = 0;
  while (*p >= '0' && *p <= '9' && digits < 8) {
    row = row * 10 + static_cast<unsigned long>(*p - '0');
    ++p;
    ++digits;
  }
  // A dollar sign, a lower-case letter, a fourth letter or a ninth digit ends up here and is left
  // to ParseCellRef, so both readers accept the same references.
  if (letters == 0 || letters > 3 || digits == 0 || *p != 0) return ParseCellRef(s);
  if (col > kMaxCol || row < 1 || row > kMaxRow) return std::nullopt;
  return TCellPos{static_cast<unsigned>(row), static_cast<unsigned>(col)};
}

// Cell types whose value is searched as a formatted number (no type, "n" or an unknown one).
bool IsNumberType(const char* t) {
  // Asked of every cell at every search: one look at the first letter settles most types.
  switch (t[0]) {
    case 's':
      return t[1] != '\0' && std::strcmp(t + 1, "tr") != 0;  // "s", "str"
    case 'i':
      return std::strcmp(t, "inlineStr") != 0;
    case 'b':
    case 'e':
    case 'd':
      return t[1] != '\0';
    default:
      return true;
  }
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The number as the formula bar shows it: up to 15 significant digits.
std::u32string ShownNumber(const char* v) {
  char* end = nullptr;
  double d = std::strtod(v, &end);
  // Text that is no number, or one too large for a double, is shown as the file has it.
  if (end == v || !std::isfinite(d)) return ToU32(v);
  if (d == 0) d = 0;  // no "-0"
  char buf[64];
  // A stored 0.30000000000000004 has 17 significant digits and shows as 0.3.
  std::snprintf(buf, sizeof buf, "%.15G", d);
  return ToU32(buf);
}

bool IsNumberText(const std::u32string& s) {
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  // Digits are counted on both sides of the point, so 5. and .5 pass while a lone point or sign
  // does not.
  std::size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  if (i != n) return false;
  // 1E999 has the right form but reads as infinity, and so stays text.
  double d = std::strtod(ToUtf8(s).c_str(), nullptr);
  return std::isfinite(d);
}

std::string CanonicalNumber(const std::u32string& s) {
  double d = std::strtod(ToUtf8(s).c_str(), nullptr);
  if (d == 0) d = 0;
  char buf[64];
  // The shortest text that reads back as the same double, so 1.50 is stored as 1.5 and 007 as 7.
  // The caller has checked the text with IsNumberText.
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

std::optional<bool> BooleanText(const std::u32string& s) {
  std::string u;
  for (char32_t c : s) {
    // Both words are plain ASCII, so a character beyond it settles the matter and the cast to char
    // loses nothing.
    if (c > 0x7F) return std::nullopt;
    u.push_back(static_cast<char>(std::toupper(static_cast<int>(c))));
  }
  if (u == "TRUE") return true;
  if (u == "FALSE") return false;
  return std::nullopt;
}

void SetAttr(pugi::xml_node node, const char* name, const std::string& value) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a.set_value(value.c_str());
}

void RemoveAttr(pugi::xml_node node, const char* name) {
  if (pugi::xml_attribute a = node.attribute(name)) node.remove_attribute(a);
}

void RemoveChild(pugi::xml_node parent, std::string_view local) {
  while (pugi::xml_node c = Child(parent, local)) parent.remove_child(c);
}

// The <v> of a cell, created in its place (after <f>, before <is> and <extLst>).
pugi::xml_node ValueElement(pugi::xml_node c) {
  if (pugi::xml_node v = Child(c, "v")) return v;
  pugi::xml_node before = Child(c, "is");
  if (!before) before = Child(c, "extLst");
  return InsertElementBefore(c, "v", before);
}

void SetValueText(pugi::xml_node c, const std::string& text) {
  pugi::xml_node v = ValueElement(c);
  while (v.first_child()) v.remove_child(v.first_child());
  // The text may be held in the element itself (see pkg::ParseXml): text() replaces it there.
  v.text().set(text.c_str());
}

}  // namespace

void ForEachCell(const pugi::xml_node& worksheet, const CellVisitor& visit) {
  pugi::xml_node sheetData = Child(worksheet, "sheetData");
  unsigned row = 0;
  for (pugi::xml_node r = Child(sheetData, "row"); r; r = NextNamed(r, "row")) {
    unsigned long rr = LetterAttribute(r, 'r').as_ullong(0);
    // A row without a usable number follows the one before it: after row 5 comes 6.
    row = (rr >= 1 && rr <= kMaxRow) ? static_cast<unsigned>(rr) : row + 1;
    unsigned col = 0;
    for (pugi::xml_node c = Child(r, "c"); c; c = NextNamed(c, "c")) {
      auto pos = CellRefOf(LetterAttribute(c, 'r').value());
      // A reference that disagrees with its row is not believed; the cell is then placed one
      // column after the cell before it, so a bare cell after C3 is D3.
      if (pos && pos->row == row)
        col = pos->col;
      else
        ++col;
      // The walk goes on from c afterwards, so a visitor may rewrite the cell but must leave it in
      // its row.
      visit(c, TCellPos{row, col});
    }
  }
}

TWorkbook::~TWorkbook() = default;

std::unique_ptr<TWorkbook> TWorkbook::Open(const QString& path, QString* error) {
  std::unique_ptr<TWorkbook> wb(new TWorkbook);
  wb->package_ = pkg::Package::Open(path, error);
  if (!wb->package_) return nullptr;
  if (!wb->Load(error)) return nullptr;
  return wb;
}

bool TWorkbook::Load(QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  pkg::Package& p = *package_;
  workbookPart_ = p.RelatedPart("", "/officeDocument");
  if (workbookPart_.empty() || !p.Has(workbookPart_))
    return fail(QStringLiteral("不是 Excel 工作簿：缺少工作簿部件"));
  QString why;
  pugi::xml_document* wbDoc = p.Xml(workbookPart_, &why);
  if (!wbDoc) return fail(why);
  pugi::xml_node root = wbDoc->document_element();
  if (!IsElement(root, "workbook")) return fail(QStringLiteral("不是 Excel 工作簿"));

  const auto& rels = p.Relationships(workbookPart_);
  std::set<std::string> listed;
  for (pugi::xml_node s = Child(Child(root, "sheets"), "sheet"); s; s = NextNamed(s, "sheet")) {
    std::string id = PrefixedAttribute(s, "id").value();
    const pkg::Relationship* rel = nullptr;
    for (const auto& r : rels)
      if (r.id == id && !r.external) rel = &r;
    std::string part = rel ? pkg::Package::ResolveTarget(workbookPart_, rel->target) : "";
    // Pushed for each sheet element, with an empty name when no relationship is found, because
    // activeTab counts those elements by position.
    allSheetParts_.push_back(part);
    if (!rel) continue;
    // One part is one sheet wherever it is listed: searched once, with one cached state.
    if (!part.empty() && !listed.insert(part).second) continue;
    if (EndsWith(rel->type, "/worksheet")) {
      if (!p.Has(part))
        return fail(QStringLiteral("缺少工作表部件：%1").arg(QString::fromStdString(part)));
      if (!p.Xml(part, &why)) return fail(why);
      sheets_.push_back({QString::fromUtf8(s.attribute("name").value()), part});
      cellParts_.push_back(part);
    } else if ((EndsWith(rel->type, "/xlMacrosheet") || EndsWith(rel->type, "/xlIntlMacrosheet") ||
                EndsWith(rel->type, "/dialogsheet")) &&
               p.Has(part)) {
      // Macro and dialog sheets enter cellParts_ alone: their string references must be counted,
      // but Replace takes its index from sheets_.
      cellParts_.push_back(part);
    }
  }
  // One slot for each worksheet, filled when StateOf is first asked for it.
  states_.resize(sheets_.size());
  activeTab_ = Child(Child(root, "bookViews"), "workbookView").attribute("activeTab").as_int(0);

  sstPart_ = p.RelatedPart(workbookPart_, "/sharedStrings");
  // Without a usable table the name stays empty, which sends SetCellString to inline strings.
  if (!sstPart_.empty() && !p.Has(sstPart_)) sstPart_.clear();
  if (!sstPart_.empty()) {
    pugi::xml_document* doc = p.Xml(sstPart_, &why);
    if (!doc) return fail(why);
    sst_ = doc->document_element();
    // An item's position is the number cells refer to it by, so items_ may grow at the end but
    // keeps its order. texts_ runs beside it and is decoded when first asked for.
    for (pugi::xml_node si = Child(sst_, "si"); si; si = NextNamed(si, "si")) items_.push_back(si);
    texts_.resize(items_.size());
  }
  std::string styles = p.RelatedPart(workbookPart_, "/styles");
  if (!styles.empty() && !p.Has(styles)) styles.clear();
  if (!styles.empty() && !p.Xml(styles, &why)) return fail(why);
  std::string theme = p.RelatedPart(workbookPart_, "/theme");
  if (!theme.empty() && !p.Has(theme)) theme.clear();
  styles_ = std::make_unique<TStyles>(p, workbookPart_, styles, theme);
  return true;
}

int TWorkbook::ActiveSheet() {
  // An index outside the list falls back to the first worksheet; one that points at another kind
  // of sheet gives -1 below.
  if (activeTab_ < 0 || static_cast<std::size_t>(activeTab_) >= allSheetParts_.size())
    return sheets_.empty() ? -1 : 0;
  const std::string& part = allSheetParts_[activeTab_];
  for (std::size_t i = 0; i < sheets_.size(); ++i)
    if (!part.empty() && sheets_[i].part == part) return static_cast<int>(i);
  return -1;
}

TCellPos TWorkbook::ActiveCell(std::size_t sheet) {
  TCellPos pos{1, 1};
  if (sheet >= sheets_.size()) return pos;
  pugi::xml_document* doc = package_->Xml(sheets_[sheet].part);
  if (!doc) return pos;
  pugi::xml_node view = Child(Child(doc->document_element(), "sheetViews"), "sheetView");
  // Split panes have a selection each; the first with a readable active cell is taken, and A1
  // stands in when there is none.
  for (pugi::xml_node s = Child(view, "selection"); s; s = NextNamed(s, "selection")) {
    if (auto p = ParseCellRef(s.attribute("activeCell").value())) return *p;
  }
  return pos;
}

bool TWorkbook::Save(const QString& target, QString* error) {
  return package_->Save(target, error);
}

TWorkbook::SheetState& TWorkbook::StateOf(std::size_t sheet) {
  // Built once. The first cell of a group with formula text becomes its master; the others become
  // members, including those that come before the master in the file.
  if (!states_[sheet]) {
    states_[sheet] = std::make_unique<SheetState>();
    SheetState& st = *states_[sheet];
    if (pugi::xml_document* doc = package_->Xml(sheets_[sheet].part)) {
      ForEachCell(doc->document_element(), [&](pugi::xml_node c, TCellPos pos) {
        pugi::xml_node f = Child(c, "f");
        if (!f || std::strcmp(LetterAttribute(f, 't').value(), "shared") != 0) return;
        std::string si = f.attribute("si").value();
        SharedGroup& g = st.groups[si];
        std::string text = f.text().get();
        if (!text.empty() && !g.master) {
          g.master = c;
          g.masterPos = pos;
          g.text = text;
        } else {
          g.members.emplace_back(c, pos);
        }
      });
    }
  }
  return *states_[sheet];
}

// One sheet, one pattern: true when some cell changed. An empty find text or a sheet index out of
// range changes nothing. Flags and memos are set up before the walk, because ReplaceCell and its
// helpers read them from the object.
bool TWorkbook::Replace(std::size_t sheet, const TReplaceSpec& spec,
                        const std::optional<TCellPos>& only) {
  if (sheet >= sheets_.size() || spec.what.empty()) return false;
  TFindPattern pattern(spec.what, spec.matchCase, spec.wholeCell);
  if (pattern.Empty()) return false;
  pugi::xml_document* doc = package_->Xml(sheets_[sheet].part);
  if (!doc) return false;
  SheetState& st = StateOf(sheet);
  // Remembered results hold for one pattern and replacement.
  sharedMemo_.clear();
  // Inside a rule BeginRule has set the walk, and resetting it here would lose the strings
  // rewritten on earlier sheets.
  if (!ruleOpen_) SetWalk({sheet});
  // Formats and a single cell make a string's result depend on the cell.
  inPlaceAllowed_ = !only && !spec.findFormat && !spec.replaceFormat &&
                    (ruleOpen_ ? sheet < walkSheets_.size() && walkSheets_[sheet] : true);
  sheetDirty_ = false;
  numbersMayMatch_ = pattern.LiteralsWithin(kNumberChars);
  notePart_ = sheets_[sheet].part;
  bool changed = false;
  const auto visit = [&](pugi::xml_node c, TCellPos pos) {
    if (!ReplaceCell(st, c, pos, spec, pattern)) return false;
    changed = true;
    TableCellChanged(sheet, c, pos);
    return true;
  };
  if (only) {
    ForEachCell(doc->document_element(), [&](pugi::xml_node c, TCellPos pos) {
      if (pos == *only) visit(c, pos);
    });
  } else {
    WalkCells(sheet, st, pattern, visit);
  }
  MarkSearched(sheet);
  return changed;
}

void TWorkbook::MarkSearched(std::size_t sheet) {
  // Kept apart because a string rewritten in place can change the string table alone: the sheet's
  // part is then left unmarked.
  if (sheetDirty_) package_->MarkChanged(sheets_[sheet].part);
  if (sstChanged_) {
    UpdateSstCounts();
    package_->MarkChanged(sstPart_);
    sstChanged_ = false;
  }
}

void TWorkbook::WalkCells(std::size_t sheet, SheetState& st, const TFindPattern& pattern,
                          const std::function<bool(pugi::xml_node, TCellPos)>& visit) {
  if (st.indexed) {
    for (CellRecord& cell : st.cells) {
      if (!MaySearch(cell, pattern)) continue;
      // Only a search of the cell itself that changes it changes what it holds.
      if (visit(cell.c, cell.pos)) cell.holding = HoldingOf(cell.c);
    }
    return;
  }
  pugi::xml_node worksheet = package_->Xml(sheets_[sheet].part)->document_element();
  // A renamed table column changes cells other than the one searched, which the index would
  // not see. The first searches only count the cells: the index costs more memory to fill than
  // it saves a rule or two. Beyond the file's memory budget there is no index.
  if (HasTables() || st.searches++ < kSearchesBeforeIndex ||
      !package_->Charge(st.cellCount * sizeof(CellRecord))) {
    ForEachCell(worksheet, [&](pugi::xml_node c, TCellPos pos) {
      // The first search alone counts, and searches is already 1 by then, as the test above raised
      // it. A workbook with tables skips that step and keeps no count.
      if (st.searches == 1) ++st.cellCount;
      visit(c, pos);
    });
    return;
  }
  // This search keeps the index as it goes, for the searches after it.
  st.cells.reserve(st.cellCount);
  ForEachCell(worksheet, [&](pugi::xml_node c, TCellPos pos) {
    // Recorded before the search and read again if the cell changes, since visit may move it to
    // another string or turn it into a plain value.
    st.cells.push_back({c, pos, HoldingOf(c)});
    CellRecord& cell = st.cells.back();
    if (MaySearch(cell, pattern) && visit(c, pos)) cell.holding = HoldingOf(c);
  });
  st.indexed = true;
}

std::uint32_t TWorkbook::HoldingOf(pugi::xml_node c) const {
  // One pass over the cell's children finds both a formula and the value.
  pugi::xml_node v;
  for (pugi::xml_node ch = c.first_child(); ch; ch = ch.next_sibling()) {
    // A formula outranks the value beside it: that value is a cached result, not what is searched.
    if (IsElement(ch, "f")) return kOtherCell;
    if (!v && IsElement(ch, "v")) v = ch;
  }
  const char* type = LetterAttribute(c, 't').value();
  // Decided before looking at the value, so an empty cell lands here too; ReadCellText drops it.
  if (IsNumberType(type)) return kNumberCell;
  if (type[0] != 's' || type[1] != '\0' || !v) return kOtherCell;
  const std::optional<std::uint32_t> index = SharedStringNumber(v);
  // An index past the strings may come to name a string added later: such a cell is searched.
  if (!index || *index >= items_.size()) return kOtherCell;
  return *index;
}

bool TWorkbook::MaySearch(const CellRecord& cell, const TFindPattern& pattern) {
  // The same tests, in the same order, as the start of ReplaceCell, on the same HoldingOf.
  if (cell.holding == kNumberCell) return numbersMayMatch_;
  if (cell.holding == kOtherCell) return true;
  // The string already holds the new text and may not match any more, yet each of its cells must
  // still be visited to report its change.
  if (!inPlace_.empty() && inPlace_.count(cell.holding) != 0) return true;
  return pattern.MayMatchChars(SstChars(cell.holding)) && pattern.MayMatch(SstText(cell.holding));
}

void TWorkbook::SetWalk(const std::vector<std::size_t>& sheets) {
  walkSheets_.assign(sheets_.size(), false);
  bool twice = false;
  for (std::size_t s : sheets) {
    if (s >= walkSheets_.size()) continue;
    twice = twice || walkSheets_[s];
    walkSheets_[s] = true;
  }
  // A sheet searched twice by one rule must find again what its first search put in.
  if (twice) walkSheets_.assign(sheets_.size(), false);
  // Needed for strings used on several sheets: usedIn_ records that there are several, not which
  // ones.
  walkCoversAll_ = std::find(walkSheets_.begin(), walkSheets_.end(), false) == walkSheets_.end();
  // Results of an earlier walk would pass for this one's, since the strings have the same numbers.
  inPlace_.clear();
}

void TWorkbook::BeginRule(const std::vector<std::size_t>& sheets) {
  // SetWalk runs once for the rule, so a string rewritten on the first sheet is recognised on the
  // later ones. EndRule has to follow, or later single searches would reuse the same walk.
  SetWalk(sheets);
  ruleOpen_ = true;
}

void TWorkbook::EndRule() {
  ruleOpen_ = false;
  inPlace_.clear();
}

bool TWorkbook::AllUsersSearched(std::uint32_t index) const {
  // Valid after CountReferences has filled usedIn_. A value from 0 up names the one sheet using
  // the string; the remaining marks, for an unused string or one with other kinds of user, give
  // false.
  const std::int32_t u = usedIn_[index];
  if (u >= 0) return walkSheets_[static_cast<std::size_t>(u)];
  return u == kSeveralSheets && walkCoversAll_;
}

void TWorkbook::ReadRuns(const pugi::xml_node& si, std::vector<Run>& runs) {
  runs.clear();
  // Children other than t and r, such as phonetic runs, are passed over, so their text is neither
  // searched nor kept as a run.
  for (pugi::xml_node ch = si.first_child(); ch; ch = ch.next_sibling()) {
    if (IsElement(ch, "t")) {
      runs.push_back({DecodeCellText(ch.text().get()), {}});
    } else if (IsElement(ch, "r")) {
      pugi::xml_node t = Child(ch, "t");
      // Without rPr the node is empty, which later means the cell's own font.
      runs.push_back({DecodeCellText(t.text().get()), Child(ch, "rPr")});
    }
  }
}

const std::u32string& TWorkbook::SstText(std::uint32_t index) {
  if (!texts_[index]) {
    std::vector<Run> runs;
    ReadRuns(items_[index], runs);
    std::u32string s;
    for (const auto& r : runs) s += r.text;
    SetSstText(index, std::move(s));
  }
  return *texts_[index];
}

std::uint64_t TWorkbook::SstChars(std::uint32_t index) {
  // Worked out when first asked (0 for an empty text, which is quickly worked out again).
  // Kept only once a cell index asks: a single rule never does.
  if (textChars_.size() < items_.size()) textChars_.resize(items_.size());
  std::uint64_t& chars = textChars_[index];
  if (chars == 0) chars = TFindPattern::CharsOf(SstText(index));
  return chars;
}

void TWorkbook::SetSstText(std::uint32_t index, std::u32string text) {
  // Zero asks SstChars to work the set out again; the old one describes the replaced text.
  if (index < textChars_.size()) textChars_[index] = 0;
  texts_[index] = std::make_unique<std::u32string>(std::move(text));
}

void TWorkbook::CountReferences() {
  // Counted once over the whole workbook and from then on kept up by hand: code that points a cell
  // at another string must raise one count and release the other.
  if (refsCounted_) return;
  refsCounted_ = true;
  refs_.assign(items_.size(), 0);
  usedIn_.assign(items_.size(), kUnused);
  for (const std::string& part : cellParts_) {
    pugi::xml_document* doc = package_->Xml(part);
    if (!doc) continue;
    // Macro and dialog sheets are never searched: a string they use is theirs too.
    const auto sheet =
        static_cast<std::int32_t>(std::find_if(sheets_.begin(), sheets_.end(),
                                               [&](const Sheet& s) { return s.part == part; }) -
                                  sheets_.begin());
    const bool worksheet = static_cast<std::size_t>(sheet) < sheets_.size();
    pugi::xml_node sheetData = Child(doc->document_element(), "sheetData");
    for (pugi::xml_node r = Child(sheetData, "row"); r; r = NextNamed(r, "row")) {
      for (pugi::xml_node c = Child(r, "c"); c; c = NextNamed(c, "c")) {
        if (std::strcmp(LetterAttribute(c, 't').value(), "s") != 0) continue;
        pugi::xml_node v = Child(c, "v");
        if (!v) continue;
        const std::optional<std::uint32_t> idx = SharedStringNumber(v);
        if (!idx) continue;  // names no string
        if (*idx >= refs_.size()) {
          // Remembered by number, because a string appended later could take that number;
          // AppendSharedString deals with it.
          ++dangling_[*idx];
          continue;
        }
        ++refs_[*idx];
        // A string seen on sheet 0, again on sheet 0 and then on sheet 2 goes from kUnused to 0,
        // stays 0 and ends as kSeveralSheets. One formula cell or unsearched sheet using it
        // overrides that for good.
        std::int32_t& used = usedIn_[*idx];
        if (!worksheet || Child(c, "f"))
          used = kNotOnlyPlainCells;  // a formula's cached string is not searched as a string
        else if (used == kUnused)
          used = sheet;
        else if (used >= 0 && used != sheet)
          used = kSeveralSheets;
      }
    }
  }
}

namespace {

// The item's one <t>, followed by nothing but `keepAfter`, written as a new one would be (the
// item's prefix, no attribute but xml:space="preserve"): a plain text can go there, rewriting
// only the text. Empty otherwise.
pugi::xml_node LoneTextElement(const pugi::xml_node& item, const pugi::xml_node& keepAfter) {
  const pugi::xml_node t = item.first_child();
  const pugi::xml_node next = t.next_sibling();
  if (t.type() != pugi::node_element || PrefixOf(item) + "t" != t.name()) return {};
  // Nothing may follow the text but the phonetic settings, and nothing may follow those.
  if (next && (next != keepAfter || next.next_sibling())) return {};
  for (pugi::xml_attribute a = t.first_attribute(); a; a = a.next_attribute())
    if (std::strcmp(a.name(), "xml:space") != 0 || std::strcmp(a.value(), "preserve") != 0)
      return {};
  return t;
}

}  // namespace

void TWorkbook::FillStringItem(pugi::xml_node item, const Content& content,
                               const pugi::xml_node& keepAfter) {
  if (content.Plain()) {
    if (pugi::xml_node t = LoneTextElement(item, keepAfter)) {
      SetTextElement(t, content.runs[0].first);
      return;
    }
  }
  // Phonetic runs refer to positions of the old text; only the phonetic settings stay.
  for (pugi::xml_node ch = item.first_child(); ch;) {
    // Taken before the removal, after which ch has no sibling to give.
    pugi::xml_node next = ch.next_sibling();
    if (ch != keepAfter) item.remove_child(ch);
    ch = next;
  }
  auto addT = [&](pugi::xml_node parent, const std::u32string& text) {
    // keepAfter is a child of the item, so it can mark a place there but not inside a run.
    pugi::xml_node t = keepAfter && parent == item ? InsertElementBefore(parent, "t", keepAfter)
                                                   : AppendElement(parent, "t");
    SetTextElement(t, text);
  };
  if (content.Plain()) {
    addT(item, content.runs[0].first);
    return;
  }
  bool any = false;
  for (const auto& [text, props] : content.runs) {
    if (text.empty()) continue;
    any = true;
    pugi::xml_node r =
        keepAfter ? InsertElementBefore(item, "r", keepAfter) : AppendElement(item, "r");
    // The properties go in before the text, the order the format asks of a run.
    if (props) WriteFontProps(AppendElement(r, "rPr"), *props, true);
    addT(r, text);
  }
  if (!any) addT(item, U"");
}

std::uint32_t TWorkbook::AppendSharedString(const Content& content) {
  // Comes first because it sizes the counts by the table as loaded and finds the dangling numbers;
  // once an item is added, neither would be right.
  CountReferences();
  // A broken file's cell may name a string past the end of the table; it must not come to show
  // the string added here. Such an index gets an empty string, held by those cells.
  for (auto it = dangling_.find(static_cast<std::uint32_t>(items_.size())); it != dangling_.end();
       it = dangling_.find(static_cast<std::uint32_t>(items_.size()))) {
    Content empty;
    empty.runs.push_back({U"", std::nullopt});
    // With 10 strings and three cells naming number 10, the placeholder becomes 10 with a count of
    // 3 and the new text gets 11.
    const std::uint32_t placeholder = AddStringItem(empty);
    refs_[placeholder] = it->second;
    dangling_.erase(it);
  }
  return AddStringItem(content);
}

std::uint32_t TWorkbook::AddStringItem(const Content& content) {
  pugi::xml_node si = AppendElement(sst_, "si");
  FillStringItem(si, content, pugi::xml_node());
  // items_, texts_, refs_ and usedIn_ grow together, so that one index serves them; the new count
  // starts at zero and the caller adds the cell.
  items_.push_back(si);
  texts_.emplace_back();
  const auto index = static_cast<std::uint32_t>(items_.size() - 1);
  SetSstText(index, content.Text());
  refs_.push_back(0);
  usedIn_.push_back(kNotOnlyPlainCells);  // cells get it one by one, never all at once
  sstChanged_ = true;
  return index;
}

void TWorkbook::UpdateSstCounts() {
  if (pugi::xml_attribute u = sst_.attribute("uniqueCount")) u.set_value(items_.size());
  // Both attributes are optional and are not added when absent. The total is known once the cells
  // were counted; otherwise the old number stands.
  if (pugi::xml_attribute c = sst_.attribute("count"); c && refsCounted_) {
    unsigned long long total = 0;
    for (auto n : refs_) total += n;
    c.set_value(total);
  }
}

void TWorkbook::SetCellString(pugi::xml_node c, std::optional<std::uint32_t> oldIndex,
                              const Content& content) {
  RemoveChild(c, "f");
  if (sstPart_.empty() || !sst_) {
    // No shared-string table: the text goes inline.
    sheetDirty_ = true;
    RemoveChild(c, "v");
    SetAttr(c, "t", "inlineStr");
    pugi::xml_node is = Child(c, "is");
    if (!is) is = InsertElementBefore(c, "is", Child(c, "extLst"));
    FillStringItem(is, content, Child(is, "phoneticPr"));
    return;
  }
  RemoveChild(c, "is");
  if (oldIndex) {
    CountReferences();
    std::uint32_t old = *oldIndex;
    if (refs_[old] <= 1 || rewriteInPlace_) {
      // Used by this cell alone, or every cell using it gets this text: the string itself is
      // rewritten.
      rewroteInPlace_ = rewriteInPlace_;
      FillStringItem(items_[old], content, Child(items_[old], "phoneticPr"));
      SetSstText(old, content.Text());
      sstChanged_ = true;
      // The cell usually names this string already; leaving it untouched keeps the sheet's part
      // unmarked.
      if (std::strcmp(LetterAttribute(c, 't').value(), "s") != 0 ||
          std::to_string(old) != Child(c, "v").text().get()) {
        SetAttr(c, "t", "s");
        SetValueText(c, std::to_string(old));
        sheetDirty_ = true;
      }
      return;
    }
    ReleaseString(old);
  }
  // A new string per distinct result (cells sharing a string reuse it through the memo).
  std::optional<std::uint32_t> index;
  if (!index) index = AppendSharedString(content);
  if (refsCounted_) ++refs_[*index];
  sstChanged_ = true;
  sheetDirty_ = true;
  SetAttr(c, "t", "s");
  SetValueText(c, std::to_string(*index));
}

void TWorkbook::ReleaseString(std::uint32_t index) {
  CountReferences();
  if (index >= refs_.size() || refs_[index] == 0) return;
  if (--refs_[index] > 0) return;
  // An unused string is emptied and keeps its place, because removing it would shift the number of
  // each string after it.
  Content empty;
  empty.runs.push_back({U"", std::nullopt});
  FillStringItem(items_[index], empty, pugi::xml_node());
  SetSstText(index, std::u32string());
  sstChanged_ = true;
}

void TWorkbook::ClearValue(pugi::xml_node c) {
  // The cell stays, and so does its s attribute: emptied, it keeps its format.
  sheetDirty_ = true;
  RemoveChild(c, "f");
  RemoveChild(c, "v");
  RemoveChild(c, "is");
  RemoveAttr(c, "t");
}

// Chooses the cell type by the look of the text: empty clears the cell, then a number is tried,
// then a boolean, and what is left becomes a string. With numberOrText set, the boolean step is
// skipped, so a number cell turned into TRUE holds that word as text.
void TWorkbook::SetConstant(pugi::xml_node c, const std::u32string& text, bool numberOrText,
                            std::optional<std::uint32_t> oldIndex) {
  sheetDirty_ = true;
  RemoveChild(c, "f");
  if (text.empty()) {
    if (oldIndex) ReleaseString(*oldIndex);
    ClearValue(c);
    return;
  }
  if (IsNumberText(text)) {
    RemoveChild(c, "is");
    RemoveAttr(c, "t");
    SetValueText(c, CanonicalNumber(text));
    return;
  }
  if (!numberOrText) {
    if (auto b = BooleanText(text)) {
      RemoveChild(c, "is");
      SetAttr(c, "t", "b");
      SetValueText(c, *b ? "1" : "0");
      return;
    }
  }
  Content content;
  content.runs.push_back({text, std::nullopt});
  SetCellString(c, oldIndex, content);
}

void TWorkbook::DissolveGroup(SheetState& st, const std::string& si) {
  auto it = st.groups.find(si);
  if (it == st.groups.end() || it->second.dissolved) return;
  SharedGroup& g = it->second;
  // Set first: members that get their own formulas no longer depend on the group, and a second
  // call returns at once. The master is not in members; the caller rewrites it.
  g.dissolved = true;
  for (auto& [c, pos] : g.members) {
    pugi::xml_node f = Child(c, "f");
    // A member may have been given other content since the group was collected; its formula is
    // then not the group's to restore.
    if (!f || std::strcmp(LetterAttribute(f, 't').value(), "shared") != 0 ||
        si != f.attribute("si").value())
      continue;
    // With master B2 holding A2*2, the member at B5 is 3 rows down and gets A5*2.
    std::string moved = ShiftFormula(g.text, static_cast<long>(pos.row) - g.masterPos.row,
                                     static_cast<long>(pos.col) - g.masterPos.col);
    RemoveAttr(f, "t");
    RemoveAttr(f, "si");
    RemoveAttr(f, "ref");
    f.text().set(moved.c_str());
  }
}

void TWorkbook::RequestRecalculation() {
  if (recalcRequested_) return;
  recalcRequested_ = true;
  pkg::Package& p = *package_;
  if (pugi::xml_document* doc = p.Xml(workbookPart_)) {
    pugi::xml_node root = doc->document_element();
    pugi::xml_node calcPr = Child(root, "calcPr");
    if (!calcPr) {
      static const char* const kAfter[] = {"oleSize",        "customWorkbookViews", "pivotCaches",
                                           "smartTagPr",     "smartTagTypes",       "webPublishing",
                                           "fileRecoveryPr", "webPublishObjects",   "extLst"};
      // The schema fixes the order of the workbook's children, so calcPr goes before the first of
      // those that must follow it.
      pugi::xml_node before;
      for (pugi::xml_node ch = root.first_child(); ch && !before; ch = ch.next_sibling())
        for (const char* name : kAfter)
          if (IsElement(ch, name)) {
            before = ch;
            break;
          }
      calcPr = InsertElementBefore(root, "calcPr", before);
    }
    // Formula cells lose their cached values when rewritten, so Excel must work them out when it
    // loads the file.
    SetAttr(calcPr, "fullCalcOnLoad", "1");
    p.MarkChanged(workbookPart_);
  }
  // The calculation chain lists formula cells; it is rebuilt by Excel when absent.
  std::string chain = p.RelatedPart(workbookPart_, "/calcChain");
  if (chain.empty()) return;
  p.Remove(chain);
  // For xl/workbook.xml this gives xl/ and then xl/_rels/workbook.xml.rels; with no slash, rfind +
  // 1 wraps to 0 and dir is empty.
  std::string dir = workbookPart_.substr(0, workbookPart_.rfind('/') + 1);
  std::string relsPart = dir + "_rels/" + workbookPart_.substr(dir.size()) + ".rels";
  if (pugi::xml_document* rels = p.Xml(relsPart)) {
    for (pugi::xml_node r = rels->document_element().first_child(); r;) {
      pugi::xml_node next = r.next_sibling();
      // A relationship left pointing at the removed part would make the package inconsistent, and
      // so would its content-type entry below.
      if (EndsWith(r.attribute("Type").value(), "/calcChain")) r.parent().remove_child(r);
      r = next;
    }
    p.MarkChanged(relsPart);
  }
  if (pugi::xml_document* ct = p.Xml("[Content_Types].xml")) {
    std::string name = "/" + chain;
    for (pugi::xml_node o = ct->document_element().first_child(); o;) {
      pugi::xml_node next = o.next_sibling();
      if (IsElement(o, "Override") &&
          QString::fromUtf8(o.attribute("PartName").value())
                  .compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
        o.parent().remove_child(o);
      o = next;
    }
    p.MarkChanged("[Content_Types].xml");
  }
}

// Tries the cheapest answer first: rule the cell out, reuse what this walk already did to its
// string, rewrite the string for all its users, take a remembered result, and then do the full
// search. True means the cell now shows something else or has another format.
bool TWorkbook::ReplaceCell(SheetState& st, pugi::xml_node c, TCellPos pos,
                            const TReplaceSpec& spec, const TFindPattern& pattern) {
  const std::uint32_t holding = HoldingOf(c);
  // Number cells show only digits, a sign, a point and an exponent: most patterns rule them out
  // without formatting the number.
  if (holding == kNumberCell && !numbersMayMatch_) return false;
  // Anything but a shared string's cell (a string index past the table reads as nothing there).
  if (holding == kNumberCell || holding == kOtherCell)
    return ReplaceCellText(st, c, pos, spec, pattern);
  const std::uint32_t index = holding;
  // A string this walk rewrote in place already holds this cell's result.
  if (auto it = inPlace_.find(index); it != inPlace_.end()) {
    if (it->second.changed && run::CapturingMatches())
      NoteCellMatch(pos, it->second.shownBefore, it->second.shownAfter);
    // A second search here would work on the result: with a replaced by aa, the text aa would
    // become aaaa.
    return it->second.changed;
  }
  // Most strings cannot match: skip them before any copy, fold or search.
  if (!pattern.MayMatch(SstText(index))) return false;
  // A string only this cell uses needs no memo.
  CountReferences();
  if (refs_[index] <= 1) return ReplaceCellText(st, c, pos, spec, pattern);
  if (inPlaceAllowed_ && AllUsersSearched(index)) {
    // The flag makes SetCellString rewrite the string although other cells use it, and is lowered
    // at once so that it covers this one call.
    rewriteInPlace_ = true;
    rewroteInPlace_ = false;
    const bool changed = ReplaceCellText(st, c, pos, spec, pattern);
    rewriteInPlace_ = false;
    // An emptied cell drops its string instead: the next user is searched again.
    if (!changed || rewroteInPlace_)
      inPlace_[index] = {changed, changed ? lastShownBefore_ : std::u32string(),
                         changed ? lastShownAfter_ : std::u32string()};
    return changed;
  }
  const unsigned xf = LetterAttribute(c, 's').as_uint(0);
  // The format is part of the key because fonts decide whether a match counts and which format
  // results.
  const auto key = std::make_pair(index, xf);
  if (auto it = sharedMemo_.find(key); it != sharedMemo_.end()) {
    const SharedResult r = it->second;
    // Misses are remembered as well, so a string without a match is not searched again for the
    // same format.
    if (!r.changed) return false;
    if (run::CapturingMatches()) NoteCellMatch(pos, r.shownBefore, r.shownAfter);
    // The text was composed for the first cell with this key; here the cell is merely pointed at
    // the same string.
    MoveString(c, key.first, r.move);
    if (r.xf) {
      SetAttr(c, "s", std::to_string(*r.xf));
      sheetDirty_ = true;
    }
    return true;
  }
  SharedResult r;
  r.changed = ReplaceCellText(st, c, pos, spec, pattern);
  if (r.changed && run::CapturingMatches()) {
    r.shownBefore = lastShownBefore_;
    r.shownAfter = lastShownAfter_;
  }
  if (r.changed) {
    // Read back from the cell rather than passed up: no value means it was cleared, otherwise its
    // number tells which string it got.
    r.move = StringMoveOf(c);
    const unsigned nxf = LetterAttribute(c, 's').as_uint(0);
    if (nxf != xf) r.xf = nxf;
    // A string rewritten in place has no other user; nothing to reuse.
    if (r.move.InPlace(key.first)) return true;
  }
  sharedMemo_[key] = r;
  return r.changed;
}

TWorkbook::StringMove TWorkbook::StringMoveOf(pugi::xml_node c) const {
  StringMove move;
  const pugi::xml_node v = Child(c, "v");
  move.cleared = !v;
  if (v) move.index = SharedStringNumber(v).value_or(0);  // as the search wrote it
  return move;
}

void TWorkbook::MoveString(pugi::xml_node c, std::uint32_t from, const StringMove& move) {
  if (move.cleared) {
    ReleaseString(from);
    ClearValue(c);
  } else if (move.index != from) {
    CountReferences();
    ++refs_[move.index];
    ReleaseString(from);
    SetAttr(c, "t", "s");
    SetValueText(c, std::to_string(move.index));
    sheetDirty_ = true;
  }
}

bool TWorkbook::ReplaceCellText(SheetState& st, pugi::xml_node c, TCellPos pos,
                                const TReplaceSpec& spec, const TFindPattern& pattern) {
  // The steps are split so that nothing is written until a replacement is known to change the
  // cell; each earlier exit leaves the file as it was.
  std::optional<CellText> cell = ReadCellText(st, c, pos, pattern);
  if (!cell) return false;
  std::optional<Composition> composed = ComposeReplacement(*cell, spec, pattern);
  if (!composed) return false;
  if (!WriteCellText(st, c, *cell, *composed, spec)) return false;
  if (run::CapturingMatches()) NoteCellMatch(pos, cell->shown, composed->newText);
  return true;
}

void TWorkbook::NoteCellMatch(TCellPos pos, const std::u32string& before,
                              const std::u32string& after) {
  // Kept for ReplaceCell, which stores them so that the other cells with the same string can be
  // reported without a search.
  lastShownBefore_ = before;
  lastShownAfter_ = after;
  HeldMatch match{notePart_, pos, before, after};
  // While heldMatches_ is set the matches are collected there; otherwise they are passed on at
  // once.
  if (heldMatches_)
    heldMatches_->push_back(std::move(match));
  else
    GiveMatch(match);
}

void TWorkbook::GiveMatch(const HeldMatch& match) {
  // A cell is shown whole: its old and new text, no context around them.
  run::NoteMatch({QString::fromStdString(match.part),
                  QString::fromStdString(CellName(match.pos)),
                  {},
                  QString::fromStdU32String(match.before),
                  QString::fromStdU32String(match.after),
                  {}});
}

std::optional<TWorkbook::CellText> TWorkbook::ReadCellText(SheetState& st, pugi::xml_node c,
                                                           TCellPos pos,
                                                           const TFindPattern& pattern,
                                                           bool withRuns) {
  using Kind = CellText::Kind;
  CellText cell;
  const pugi::xml_attribute type = LetterAttribute(c, 't');
  std::string t = type ? type.value() : "n";
  cell.xf = LetterAttribute(c, 's').as_uint(0);
  pugi::xml_node f = Child(c, "f");
  pugi::xml_node v = Child(c, "v");
  cell.f = f;

  std::string ftype = f ? LetterAttribute(f, 't').value() : "";
  // A member of a shared group may have an empty element, so the type counts as well as the text.
  // An element with neither is ignored and the value is read.
  if (f && (*f.text().get() || ftype == "shared")) {
    if (ftype == "dataTable") return std::nullopt;
    if (ftype == "array") {
      // Part of a multi-cell array cannot be changed, as in Excel.
      std::string ref = f.attribute("ref").value();
      auto colon = ref.find(':');
      // A1:A3 is refused, while A1:A1 or a plain A1 is an array of one cell and may be edited.
      if (colon != std::string::npos && ref.substr(0, colon) != ref.substr(colon + 1))
        return std::nullopt;
      cell.isArray = true;
    }
    std::string formula;
    if (ftype == "shared") {
      cell.groupSi = f.attribute("si").value();
      auto it = st.groups.find(cell.groupSi);
      // Compared by node: a copy of the formula in another cell of the group is not the master and
      // must not dissolve it.
      if (it != st.groups.end() && it->second.master == c && !it->second.dissolved) {
        cell.isMaster = true;
        formula = f.text().get();
      } else if (*f.text().get()) {
        formula = f.text().get();
      } else {
        // Without a live master there is no text to derive the formula from.
        if (it == st.groups.end() || !it->second.master || it->second.dissolved)
          return std::nullopt;
        const SharedGroup& g = it->second;
        formula = ShiftFormula(g.text, static_cast<long>(pos.row) - g.masterPos.row,
                               static_cast<long>(pos.col) - g.masterPos.col);
      }
    } else {
      formula = f.text().get();
    }
    // The sign is searchable text, and after the replacement WriteCellText looks at it to tell a
    // formula from a constant.
    cell.shown = U"=" + ToU32(formula);
    cell.kind = Kind::Formula;
  } else if (t == "s") {
    if (!v) return std::nullopt;
    cell.sstIndex = SharedStringNumber(v);
    if (!cell.sstIndex || *cell.sstIndex >= items_.size()) return std::nullopt;
    cell.shown = SstText(*cell.sstIndex);
    // Plain strings need no runs; rich ones are read run by run.
    const pugi::xml_node item = items_[*cell.sstIndex];
    if (withRuns && Child(item, "r")) ReadRuns(item, cell.runs);
    cell.kind = Kind::Shared;
  } else if (t == "inlineStr") {
    pugi::xml_node is = Child(c, "is");
    if (!is) return std::nullopt;
    ReadRuns(is, cell.runs);
    for (const auto& r : cell.runs) cell.shown += r.text;
    cell.kind = Kind::Inline;
  } else if (t == "str") {
    if (!v) return std::nullopt;
    cell.shown = DecodeCellText(v.text().get());
    cell.kind = Kind::Str;
  } else if (t == "b") {
    if (!v) return std::nullopt;
    std::string b = v.text().get();
    cell.shown = (b == "1" || b == "true") ? U"TRUE" : U"FALSE";
    cell.kind = Kind::Bool;
  } else if (t == "e") {
    if (!v) return std::nullopt;
    cell.shown = ToU32(v.text().get());
    cell.kind = Kind::Error;
  } else {
    if (!v) return std::nullopt;
    // A number shows only digits, a sign, a point and an exponent: skip the formatting when the
    // find text needs other characters.
    if (t != "d" && !pattern.LiteralsWithin(kNumberChars)) return std::nullopt;
    cell.shown = t == "d" ? ToU32(v.text().get()) : ShownNumber(v.text().get());
    cell.kind = Kind::Number;
  }
  if (cell.shown.empty() || !pattern.MayMatch(cell.shown)) return std::nullopt;

  // Where each run starts, for per-run font checks and for splitting.
  std::size_t at = 0;
  for (const auto& r : cell.runs) {
    // Runs ab, c and de start at 0, 2 and 3; ComposeReplacement bisects this list.
    cell.runStart.push_back(at);
    at += r.text.size();
    // Runs without properties do not make a cell rich; unless a format is applied, it is then
    // written back as plain text.
    if (r.rPr) cell.rich = true;
  }
  return cell;
}

bool TWorkbook::HasTables() const {
  for (const std::string& part : package_->Parts())
    if (part.rfind("xl/tables/", 0) == 0) return true;
  return false;
}

bool TWorkbook::MayMakeNumbers(const QString& replacement) {
  for (QChar c : replacement)
    if (kNumberChars.find(c.unicode()) == std::u32string_view::npos) return false;
  return true;
}

void TWorkbook::ScanShownTexts(run::TTermScreen& screen) {
  const bool numbers = screen.AnyTermWithin(kNumberChars);
  const TFindPattern everything(U"*", false, false);
  // A shared string is scanned once, however many cells show it.
  std::vector<char> stringScanned(items_.size(), 0);
  for (std::size_t sheet = 0; sheet < sheets_.size(); ++sheet) {
    pugi::xml_document* doc = package_->Xml(sheets_[sheet].part);
    if (!doc) continue;
    // StateOf must come first: ReadCellText needs the groups to spell out shared formulas.
    SheetState& st = StateOf(sheet);
    ForEachCell(doc->document_element(), [&](pugi::xml_node c, TCellPos pos) {
      const std::uint32_t holding = HoldingOf(c);
      // As the search itself: a number cannot hold a term made of other characters.
      if (holding == kNumberCell && !numbers) return;
      if (holding != kNumberCell && holding != kOtherCell) {
        if (!stringScanned[holding]) screen.Scan(SstText(holding));
        stringScanned[holding] = 1;
        return;
      }
      if (const std::optional<CellText> cell = ReadCellText(st, c, pos, everything, false))
        screen.Scan(cell->shown);
    });
  }
}

std::optional<TWorkbook::Composition> TWorkbook::ComposeReplacement(const CellText& cell,
                                                                    const TReplaceSpec& spec,
                                                                    const TFindPattern& pattern) {
  const std::vector<Run>& runs = cell.runs;
  const std::vector<std::size_t>& runStart = cell.runStart;
  const std::u32string& shown = cell.shown;
  // Runs are found by bisection from a character position, never by walking all of them per
  // match: a rich cell can hold thousands of runs and as many matches.
  auto firstRunFrom = [&](std::size_t ch) -> std::size_t {
    // The last run starting at or before ch: with starts 0, 2 and 3, position 2 gives run 1.
    auto after = std::upper_bound(runStart.begin(), runStart.end(), ch);
    return after == runStart.begin() ? 0 : static_cast<std::size_t>(after - runStart.begin() - 1);
  };
  // The run a replacement at `ch` takes its font from: the last run with text starting at or
  // before it (the first run when none has text).
  std::vector<int> holder(runs.size());
  // For texts ab, empty and c the holders are 0, 0 and 2, so a replacement does not take its font
  // from the empty run.
  for (std::size_t k = 0; k < runs.size(); ++k)
    holder[k] = k == 0 || !runs[k].text.empty() ? static_cast<int>(k) : holder[k - 1];
  auto runAt = [&](std::size_t ch) -> int { return runs.empty() ? -1 : holder[firstRunFrom(ch)]; };

  // With a find format, a match counts only where every run it touches has that font.
  std::function<bool(std::size_t, std::size_t)> accept;
  std::vector<TFontAttrs> runFonts;
  if (spec.findFormat) {
    const TFontAttrs cellFont = styles_->CellFont(cell.xf);
    if (!cell.rich) {
      // One font covers the whole cell, so a mismatch rules it out before the search, and accept
      // stays empty.
      if (!FontMatches(cellFont, *spec.findFormat)) return std::nullopt;
    } else {
      for (const auto& r : runs)
        runFonts.push_back(r.rPr ? styles_->RunFont(ReadFontProps(r.rPr), cellFont) : cellFont);
      accept = [&](std::size_t b, std::size_t e) {
        for (std::size_t k = firstRunFrom(b); k < runs.size() && runStart[k] < e; ++k) {
          std::size_t rb = runStart[k], re = rb + runs[k].text.size();
          if (re <= b || rb >= e) continue;
          if (!FontMatches(runFonts[k], *spec.findFormat)) return false;
        }
        return true;
      };
    }
  }

  std::vector<TMatch> matches = pattern.FindAll(shown, accept);
  if (matches.empty()) return std::nullopt;

  Composition out;
  auto emitOriginal = [&](std::size_t from, std::size_t to) {
    if (from >= to) return;
    // Plain text has no run, marked -1; otherwise the kept text is cut at run borders so that each
    // piece keeps its own font.
    if (runs.empty()) {
      out.pieces.push_back({shown.substr(from, to - from), -1, false});
      return;
    }
    for (std::size_t k = firstRunFrom(from); k < runs.size() && runStart[k] < to; ++k) {
      std::size_t rb = runStart[k], re = rb + runs[k].text.size();
      std::size_t b = std::max(rb, from), e = std::min(re, to);
      if (b < e) out.pieces.push_back({shown.substr(b, e - b), static_cast<int>(k), false});
    }
  };
  // The loop relies on matches that are in order and do not overlap. Replacing b by X in abcabc
  // gives a, X, ca, X and c, joined to aXcaXc.
  std::size_t posInText = 0;
  for (const TMatch& m : matches) {
    emitOriginal(posInText, m.begin);
    out.pieces.push_back({spec.replacement, runAt(m.begin), true});
    posInText = m.end;
  }
  emitOriginal(posInText, shown.size());
  for (const auto& p : out.pieces) out.newText += p.text;
  out.whole = matches.size() == 1 && matches[0].begin == 0 && matches[0].end == shown.size();
  out.formatted = spec.replaceFormat && !spec.replaceFormat->Empty();
  // A replacement equal to what it replaces counts as no change unless a format comes with it.
  if (out.newText == shown && !out.formatted) return std::nullopt;
  return out;
}

bool TWorkbook::WriteCellText(SheetState& st, pugi::xml_node c, const CellText& cell,
                              const Composition& composed, const TReplaceSpec& spec) {
  using Kind = CellText::Kind;
  const std::u32string& newText = composed.newText;
  const bool formatted = composed.formatted;
  auto giveCellFormat = [&]() {
    if (!formatted) return;
    SetAttr(c, "s", std::to_string(styles_->XfWithFormat(cell.xf, *spec.replaceFormat)));
    sheetDirty_ = true;
  };
  // A shared string may be rewritten without touching the cell, so SetCellString decides there.
  if (cell.kind != Kind::Shared) sheetDirty_ = true;

  switch (cell.kind) {
    case Kind::Shared:
    case Kind::Inline:
    case Kind::Str: {
      // No string is kept for an empty text: the cell gives up its share and is cleared.
      if (newText.empty()) {
        if (cell.sstIndex) ReleaseString(*cell.sstIndex);
        ClearValue(c);
        return true;
      }
      Content content;
      if (formatted && composed.whole) {
        // The new format goes on the cell and the text is stored without runs, whose fonts would
        // otherwise override it.
        giveCellFormat();
        content.runs.push_back({newText, std::nullopt});
      } else if (formatted || cell.rich) {
        for (const auto& p : composed.pieces) {
          if (p.text.empty()) continue;
          std::optional<TFontProps> props;
          if (p.run >= 0 && cell.runs[p.run].rPr)
            props = ReadFontProps(cell.runs[p.run].rPr);
          else if (formatted)
            props = styles_->CellFontProps(cell.xf);
          // props is set whenever formatted is true: either the run has properties or the cell's
          // font was taken just above. Reading it relies on that.
          if (p.replaced && formatted) ApplyFontFormat(*props, *spec.replaceFormat);
          content.runs.push_back({p.text, std::move(props)});
        }
        if (content.runs.empty()) content.runs.push_back({newText, std::nullopt});
      } else {
        content.runs.push_back({newText, std::nullopt});
      }
      if (cell.kind == Kind::Inline) {
        sheetDirty_ = true;
        pugi::xml_node is = Child(c, "is");
        FillStringItem(is, content, Child(is, "phoneticPr"));
      } else {
        SetCellString(c, cell.sstIndex, content);
      }
      return true;
    }
    case Kind::Number:
      SetConstant(c, newText, true, std::nullopt);
      giveCellFormat();
      return true;
    case Kind::Bool:
    case Kind::Error:
      SetConstant(c, newText, false, std::nullopt);
      giveCellFormat();
      return true;
    case Kind::Formula: {
      // Done first: the other cells take their formulas from this group, which the edit below
      // breaks up.
      if (cell.isMaster) DissolveGroup(st, cell.groupSi);
      pugi::xml_node f = cell.f;
      // A lone equals sign is no formula and goes to SetConstant, like text that lost its sign.
      if (newText.size() > 1 && newText[0] == U'=') {
        RemoveAttr(f, "si");
        // A one-cell array formula stays one, and t and ref say so.
        if (!cell.isArray) {
          RemoveAttr(f, "t");
          RemoveAttr(f, "ref");
        }
        f.text().set(ToUtf8(std::u32string_view(newText).substr(1)).c_str());
        // The cached value belongs to the old formula; the recalculation requested below brings
        // the new one.
        RemoveChild(c, "v");
        RemoveChild(c, "is");
        RemoveAttr(c, "t");
      } else {
        SetConstant(c, newText, false, std::nullopt);
      }
      RequestRecalculation();
      giveCellFormat();
      return true;
    }
  }
  return false;
}

void TWorkbook::RereadSharedFormulas() {
  // SharedGroup keeps a copy of the master's text, which goes stale when the formula is edited in
  // the XML, as a column rename does. Members are derived from that copy. Dissolved groups are
  // passed over, since their master may hold no formula any more.
  for (auto& state : states_) {
    if (!state) continue;
    for (auto& [si, group] : state->groups)
      if (group.master && !group.dissolved) group.text = Child(group.master, "f").text().get();
  }
}

}  // namespace xlsx

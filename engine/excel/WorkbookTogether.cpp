// Runs of rules applied in one walk of the cells (TWorkbook::ReplaceTogether). A glossary that
// finds many of its terms would otherwise walk the sheets once per rule and read, compose and
// write a cell once per rule that finds something in it.
#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>

#include "excel/ExcelFind.h"
#include "excel/Workbook.h"
#include "excel/WorkbookParts.h"
#include "excel/XmlText.h"
#include "package/Package.h"
#include "run/MatchLog.h"
#include "run/TermScreen.h"

namespace xlsx {

// What the rules did to one cell's text, for the later cells that show the same shared string.
struct TWorkbook::Through {
  std::vector<std::size_t> changedBy;  // the rules that changed it, in order
  std::vector<std::pair<std::u32string, std::u32string>> shown;  // per such rule: before, after
  StringMove move;
};

struct TWorkbook::Together {
  Together(const std::vector<TReplaceSpec>& s, std::vector<char>& c, run::TTermScreen& t)
      : specs(s), changed(c), screen(t), held(s.size()), members(1, 0) {}
  const std::vector<TReplaceSpec>& specs;
  std::vector<char>& changed;
  run::TTermScreen& screen;
  std::vector<std::unique_ptr<TFindPattern>> patterns;
  const TFindPattern everything{U"*", false, false};
  bool numbers = false;                      // some rule may find something in a number
  std::vector<std::vector<HeldMatch>> held;  // per rule: its match lines, given at the end
  // Per shared string: where its list in `members` starts (the list's length, then the rules
  // whose find text the string's text holds), kUnread until the string is read. One list per
  // string, all in one vector: a large table costs a few bytes a string.
  static constexpr std::uint32_t kUnread = ~std::uint32_t{0};
  std::vector<std::uint32_t> stringMembers;
  std::vector<std::size_t> members;  // the first list is the empty one
  // Shared strings rewritten where they stand (or found unchanged) by the whole walk, and per
  // sheet the string each (string, format) got.
  std::unordered_map<std::uint32_t, Through> inPlace;
  std::map<std::pair<std::uint32_t, unsigned>, Through> memo;
};

void TWorkbook::ReplaceTogether(const std::vector<std::size_t>& sheets,
                                const std::vector<TReplaceSpec>& specs,
                                std::vector<char>& changed) {
  changed.assign(specs.size(), 0);
  std::vector<QString> terms;
  for (const TReplaceSpec& spec : specs) terms.push_back(QString::fromStdU32String(spec.what));
  run::TTermScreen screen(terms);
  Together run(specs, changed, screen);
  for (const TReplaceSpec& spec : specs) {
    run.patterns.push_back(
        std::make_unique<TFindPattern>(spec.what, spec.matchCase, spec.wholeCell));
    run.numbers = run.numbers || run.patterns.back()->LiteralsWithin(kNumberChars);
  }
  BeginRule(sheets);
  // However the walk ends (an exception is reported by the caller), the workbook is left as a
  // rule's walk leaves it.
  struct TEnd {
    TWorkbook& wb;
    ~TEnd() {
      wb.heldMatches_ = nullptr;
      wb.rewriteInPlace_ = false;
      wb.EndRule();
    }
  } end{*this};
  for (std::size_t sheet : sheets) {
    if (sheet >= sheets_.size()) continue;
    pugi::xml_document* doc = package_->Xml(sheets_[sheet].part);
    if (!doc) continue;
    SheetState& st = StateOf(sheet);
    inPlaceAllowed_ = sheet < walkSheets_.size() && walkSheets_[sheet];
    sheetDirty_ = false;
    notePart_ = sheets_[sheet].part;
    run.memo.clear();
    if (st.indexed) {
      for (CellRecord& cell : st.cells)
        if (TogetherCell(run, st, cell.c, cell.pos, cell.holding)) cell.holding = HoldingOf(cell.c);
    } else {
      ForEachCell(doc->document_element(), [&](pugi::xml_node c, TCellPos pos) {
        TogetherCell(run, st, c, pos, HoldingOf(c));
      });
    }
    MarkSearched(sheet);
  }
  // The match lines in the order the rules one after another give them.
  for (const std::vector<HeldMatch>& lines : run.held)
    for (const HeldMatch& line : lines) GiveMatch(line);
}

bool TWorkbook::TogetherCell(Together& run, SheetState& st, pugi::xml_node c, TCellPos pos,
                             std::uint32_t holding) {
  if (holding == kNumberCell && !run.numbers) return false;
  if (holding != kNumberCell && holding != kOtherCell)
    return TogetherString(run, st, c, pos, holding);
  // A cell of its own kind: what it shows tells which rules may find something in it.
  std::optional<CellText> cell = ReadCellText(st, c, pos, run.everything);
  if (!cell) return false;
  run.screen.Clear();
  run.screen.Scan(cell->shown);
  const std::vector<std::size_t>& members = run.screen.FoundTerms();
  if (members.empty()) return false;
  using Kind = CellText::Kind;
  if (cell->kind == Kind::Shared || cell->kind == Kind::Inline || cell->kind == Kind::Str)
    return ThroughRules(run, st, c, pos, members, nullptr, &*cell);
  // Numbers, formulas, booleans and errors may change kind with each rule: rule by rule.
  bool any = false;
  for (std::size_t k : members) {
    heldMatches_ = &run.held[k];
    if (ReplaceCellText(st, c, pos, run.specs[k], *run.patterns[k])) {
      run.changed[k] = 1;
      any = true;
    }
  }
  heldMatches_ = nullptr;
  return any;
}

bool TWorkbook::TogetherString(Together& run, SheetState& st, pugi::xml_node c, TCellPos pos,
                               std::uint32_t index) {
  if (index >= run.stringMembers.size()) run.stringMembers.resize(items_.size(), Together::kUnread);
  std::uint32_t& at = run.stringMembers[index];
  if (at == Together::kUnread) {
    run.screen.Clear();
    run.screen.Scan(SstText(index));
    const std::vector<std::size_t>& found = run.screen.FoundTerms();
    if (found.empty()) {
      at = 0;
    } else {
      at = static_cast<std::uint32_t>(run.members.size());
      run.members.push_back(found.size());
      run.members.insert(run.members.end(), found.begin(), found.end());
    }
  }
  const std::span<const std::size_t> members(run.members.data() + at + 1, run.members[at]);
  if (members.empty()) return false;
  // As ReplaceCell: a string the walk rewrote in place already holds this cell's result.
  if (auto it = run.inPlace.find(index); it != run.inPlace.end()) {
    CountThrough(run, it->second, pos);
    return !it->second.changedBy.empty();
  }
  CountReferences();
  if (refs_[index] <= 1) return ThroughRules(run, st, c, pos, members, nullptr);
  if (inPlaceAllowed_ && AllUsersSearched(index)) {
    rewriteInPlace_ = true;
    rewroteInPlace_ = false;
    Through through;
    const bool changed = ThroughRules(run, st, c, pos, members, &through);
    rewriteInPlace_ = false;
    // An emptied cell drops its string instead: the next user goes through the rules again.
    if (!changed || rewroteInPlace_) run.inPlace[index] = std::move(through);
    return changed;
  }
  const auto key = std::make_pair(index, LetterAttribute(c, 's').as_uint(0));
  if (auto it = run.memo.find(key); it != run.memo.end()) {
    const Through& r = it->second;
    if (r.changedBy.empty()) return false;
    CountThrough(run, r, pos);
    MoveString(c, index, r.move);
    return true;
  }
  Through through;
  const bool changed = ThroughRules(run, st, c, pos, members, &through);
  if (changed) {
    through.move = StringMoveOf(c);
    if (through.move.InPlace(index)) return true;
  }
  run.memo[key] = std::move(through);
  return changed;
}

bool TWorkbook::ThroughRules(Together& run, SheetState& st, pugi::xml_node c, TCellPos pos,
                             std::span<const std::size_t> members, Through* through,
                             CellText* read) {
  std::optional<CellText> own;
  if (!read) {
    own = ReadCellText(st, c, pos, run.everything);
    if (!own) return false;
    read = &*own;
  }
  CellText cell = std::move(*read), before;
  std::optional<Composition> last;
  std::size_t lastRule = 0;
  const bool capturing = run::CapturingMatches();
  for (std::size_t k : members) {
    std::optional<Composition> composed = ComposeReplacement(cell, run.specs[k], *run.patterns[k]);
    if (!composed) continue;
    run.changed[k] = 1;
    if (capturing) run.held[k].push_back({notePart_, pos, cell.shown, composed->newText});
    if (through) {
      through->changedBy.push_back(k);
      if (capturing) through->shown.emplace_back(cell.shown, composed->newText);
    }
    // The cell as it reads back once this rule's result is written (WriteCellText): a plain
    // text, or the pieces as runs in the fonts of the runs they came from.
    CellText next;
    next.kind = cell.kind;
    next.xf = cell.xf;
    next.sstIndex = cell.sstIndex;
    next.shown = composed->newText;
    if (cell.rich) {
      for (const Composition::Piece& p : composed->pieces)
        if (!p.text.empty())
          next.runs.push_back({p.text, p.run >= 0 ? cell.runs[static_cast<std::size_t>(p.run)].rPr
                                                  : pugi::xml_node()});
      if (next.runs.size() == 1 && !next.runs[0].rPr) next.runs.clear();
    }
    if (next.runs.empty() && cell.kind == CellText::Kind::Inline)
      next.runs.push_back({next.shown, pugi::xml_node()});
    std::size_t at = 0;
    for (const Run& r : next.runs) {
      next.runStart.push_back(at);
      at += r.text.size();
      if (r.rPr) next.rich = true;
    }
    before = std::move(cell);
    cell = std::move(next);
    last = std::move(composed);
    lastRule = k;
  }
  if (!last) return false;
  // The last rule's result, written over the cell as it was before that rule.
  return WriteCellText(st, c, before, *last, run.specs[lastRule]);
}

void TWorkbook::CountThrough(Together& run, const Through& through, TCellPos pos) {
  const bool capturing = run::CapturingMatches();
  for (std::size_t i = 0; i < through.changedBy.size(); ++i) {
    const std::size_t k = through.changedBy[i];
    run.changed[k] = 1;
    if (capturing && i < through.shown.size())
      run.held[k].push_back({notePart_, pos, through.shown[i].first, through.shown[i].second});
  }
}

}  // namespace xlsx

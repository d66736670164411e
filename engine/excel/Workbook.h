#pragma once
// The workbook model under the Excel automation classes: an .xlsx package, its worksheets in
// workbook order, the shared strings, the styles, and Excel's Replace over the cells of a sheet.
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "excel/ExcelStyles.h"
#include "excel/Formula.h"

namespace pkg {
class Package;
}

namespace run {
class TTermScreen;
}

namespace xlsx {

class TFindPattern;
class TTables;

struct TReplaceSpec {
  std::u32string what;
  std::u32string replacement;
  bool wholeCell = false;
  bool matchCase = false;
  std::optional<TFontFormat> findFormat;
  std::optional<TFontFormat> replaceFormat;
};

class TWorkbook {
 public:
  // Opens and checks the package: the workbook part, the worksheets, the shared strings and the
  // styles must be present where referenced and well-formed. nullptr with `error` otherwise.
  static std::unique_ptr<TWorkbook> Open(const QString& path, QString* error);
  ~TWorkbook();
  TWorkbook(const TWorkbook&) = delete;
  TWorkbook& operator=(const TWorkbook&) = delete;

  struct Sheet {
    QString name;
    std::string part;
  };
  // The worksheets in workbook order (chart sheets are not worksheets).
  const std::vector<Sheet>& Sheets() const { return sheets_; }
  // The worksheet shown when the workbook opens; -1 when that is not a worksheet.
  int ActiveSheet();
  // The active cell of a worksheet (A1 when none is recorded).
  TCellPos ActiveCell(std::size_t sheet);

  // Excel's Replace over the cells of worksheet `sheet` (only the cell `only` when given).
  // True when at least one cell changed.
  bool Replace(std::size_t sheet, const TReplaceSpec& spec, const std::optional<TCellPos>& only);

  // One rule's walk of several worksheets: until EndRule, the Replace calls are that rule
  // searching every cell of `sheets`, each sheet once. A shared string that every cell using it
  // gets alike is then rewritten where it stands, as for a string of one cell, instead of each
  // cell getting a copy and its sheet being rewritten. Without it, a Replace call is a walk of
  // its one sheet.
  void BeginRule(const std::vector<std::size_t>& sheets);
  void EndRule();

  // Several rules over the worksheets `sheets` (each named once) in one walk of their cells, with
  // the cells, counts and match lines that applying them one after another gives: a string cell's
  // text goes through the rules in order in memory and is written once; any other cell (numbers,
  // formulas, booleans) is replaced rule by rule. For rules whose find text finds exactly itself
  // (no * ? ~), without formats, that put in nothing a later rule can find and no text that may
  // become a number (run::IndependentRuns decides), in a workbook without tables.
  // `changed[k]`: rule k changed a cell.
  void ReplaceTogether(const std::vector<std::size_t>& sheets,
                       const std::vector<TReplaceSpec>& specs, std::vector<char>& changed);

  // Whether the workbook has tables (a replaced header cell renames its column everywhere).
  bool HasTables() const;
  // Whether a cell whose text takes in `replacement` may become a number: the replacement is
  // empty or made only of the characters of a number.
  static bool MayMakeNumbers(const QString& replacement);

  // Feeds what every cell of every worksheet shows to a search (a formula as "=...") to
  // `screen`. Numbers are formatted only when some term could match one.
  void ScanShownTexts(run::TTermScreen& screen);

  // Writes the package to `target` atomically (see pkg::Package::Save).
  bool Save(const QString& target, QString* error);

  pkg::Package& Package() { return *package_; }

 private:
  TWorkbook() = default;
  struct Run;
  struct Content;
  struct SharedGroup;
  struct SheetState;

  bool Load(QString* error);
  SheetState& StateOf(std::size_t sheet);
  bool ReplaceCell(SheetState& st, pugi::xml_node c, TCellPos pos, const TReplaceSpec& spec,
                   const TFindPattern& pattern);

  // The cells of a worksheet one search visits: every cell, or, once a sheet has been searched
  // kSearchesBeforeIndex + 1 times (a rule list searches each sheet once per rule that may find
  // something), the cells of its kept index that the pattern may match. `visit` is ReplaceCell's
  // walk; it answers whether it changed the cell (a cell it left alone holds what it held).
  struct CellRecord;
  void WalkCells(std::size_t sheet, SheetState& st, const TFindPattern& pattern,
                 const std::function<bool(pugi::xml_node, TCellPos)>& visit);
  // What an index record says a cell holds: a shared string's index, or one of these.
  static constexpr std::uint32_t kNumberCell = 0xFFFFFFFE, kOtherCell = 0xFFFFFFFF;
  static constexpr int kSearchesBeforeIndex = 2;
  std::uint32_t HoldingOf(pugi::xml_node c) const;
  // False when ReplaceCell would leave the cell unchanged at its first tests, read from the
  // record instead of the cell.
  bool MaySearch(const CellRecord& cell, const TFindPattern& pattern);

  // Shared strings.
  const std::u32string& SstText(std::uint32_t index);
  std::uint64_t SstChars(std::uint32_t index);  // TFindPattern::CharsOf the text
  void SetSstText(std::uint32_t index, std::u32string text);
  void ReadRuns(const pugi::xml_node& si, std::vector<Run>& runs);
  void CountReferences();
  // Whether shared string `index` may be rewritten in place by the current walk: every cell that
  // uses it is a plain string cell of a sheet the walk searches.
  bool AllUsersSearched(std::uint32_t index) const;
  void SetCellString(pugi::xml_node c, std::optional<std::uint32_t> oldIndex,
                     const Content& content);
  void FillStringItem(pugi::xml_node item, const Content& content, const pugi::xml_node& old);
  std::uint32_t AppendSharedString(const Content& content);
  std::uint32_t AddStringItem(const Content& content);
  void UpdateSstCounts();
  // One reference fewer; a string no cell uses any more is emptied, so no old text stays.
  void ReleaseString(std::uint32_t index);

  // Replacing in one cell, in three steps: read what the cell shows, compose the replaced text,
  // write it back in the cell's own kind. False when the cell does not change.
  struct CellText;
  struct Composition;
  bool ReplaceCellText(SheetState& st, pugi::xml_node c, TCellPos pos, const TReplaceSpec& spec,
                       const TFindPattern& pattern);
  // `withRuns` false reads only what the cell shows (the runs of a rich shared string are left).
  std::optional<CellText> ReadCellText(SheetState& st, pugi::xml_node c, TCellPos pos,
                                       const TFindPattern& pattern, bool withRuns = true);
  std::optional<Composition> ComposeReplacement(const CellText& cell, const TReplaceSpec& spec,
                                                const TFindPattern& pattern);
  bool WriteCellText(SheetState& st, pugi::xml_node c, const CellText& cell,
                     const Composition& composed, const TReplaceSpec& spec);

  // ReplaceTogether (WorkbookTogether.cpp).
  struct Together;
  struct Through;
  bool TogetherCell(Together& run, SheetState& st, pugi::xml_node c, TCellPos pos,
                    std::uint32_t holding);
  bool TogetherString(Together& run, SheetState& st, pugi::xml_node c, TCellPos pos,
                      std::uint32_t index);
  bool ThroughRules(Together& run, SheetState& st, pugi::xml_node c, TCellPos pos,
                    std::span<const std::size_t> members, Through* through,
                    CellText* read = nullptr);  // the cell as read already, if it was
  void CountThrough(Together& run, const Through& through, TCellPos pos);

  // Cells.
  void SetConstant(pugi::xml_node c, const std::u32string& text, bool textOnly,
                   std::optional<std::uint32_t> oldIndex);
  void ClearValue(pugi::xml_node c);
  void DissolveGroup(SheetState& st, const std::string& si);
  void RequestRecalculation();

  // Tables (WorkbookTables.cpp): a changed header or totals cell keeps its table consistent.
  void TableCellChanged(std::size_t sheet, pugi::xml_node c, TCellPos pos);
  std::u32string ShownCellText(pugi::xml_node c);
  void RereadSharedFormulas();
  std::unique_ptr<TTables> tables_;

  std::unique_ptr<pkg::Package> package_;
  std::string workbookPart_;
  std::vector<Sheet> sheets_;
  std::vector<std::string> cellParts_;  // every part that may hold cells (macro and dialog sheets)
  std::vector<std::unique_ptr<SheetState>> states_;
  std::unique_ptr<TStyles> styles_;
  int activeTab_ = 0;
  std::vector<std::string> allSheetParts_;  // in tab order, "" for sheets without a part

  std::string sstPart_;
  pugi::xml_node sst_;
  std::vector<pugi::xml_node> items_;
  // Each string's text once read; a pointer per string, as most of a large table is never read.
  std::vector<std::unique_ptr<std::u32string>> texts_;
  std::vector<std::uint64_t> textChars_;  // per string: SstChars once asked, else 0 or absent
  std::vector<std::uint32_t> refs_;       // references per shared string, once counted
  // Per shared string, counted with refs_: the one worksheet whose cells use it, or one of these.
  static constexpr std::int32_t kUnused = -1, kSeveralSheets = -2, kNotOnlyPlainCells = -3;
  std::vector<std::int32_t> usedIn_;
  bool refsCounted_ = false;
  std::map<std::uint32_t, std::uint32_t> dangling_;  // cells per index past the table, once counted
  bool sstChanged_ = false;
  bool recalcRequested_ = false;

  // Within one Replace call, a shared string in cells of one format always gives the same
  // result: later cells reuse it instead of searching again (and of adding the same string).
  // Where a search that changed a shared string's cell left it: emptied, or holding a string
  // (another one, or the same one rewritten in place). A later cell that showed the same string
  // in the same format is moved alike (MoveString) instead of being searched.
  struct StringMove {
    bool cleared = false;
    std::uint32_t index = 0;
    bool InPlace(std::uint32_t from) const { return !cleared && index == from; }
  };
  StringMove StringMoveOf(pugi::xml_node c) const;
  void MoveString(pugi::xml_node c, std::uint32_t from, const StringMove& move);
  struct SharedResult {
    bool changed = false;
    StringMove move;
    std::optional<unsigned> xf;
    std::u32string shownBefore, shownAfter;  // for a preview's match lines only
  };
  // A preview's match line for a changed cell (run/MatchLog.h); the last one is kept so a shared
  // string's later cells can show it too.
  void NoteCellMatch(TCellPos pos, const std::u32string& before, const std::u32string& after);
  // While set, match lines go here instead (ReplaceTogether gives them in rule order at its end).
  struct HeldMatch {
    std::string part;
    TCellPos pos;
    std::u32string before, after;
  };
  std::vector<HeldMatch>* heldMatches_ = nullptr;
  static void GiveMatch(const HeldMatch& match);
  std::string notePart_;
  std::u32string lastShownBefore_, lastShownAfter_;
  std::map<std::pair<std::uint32_t, unsigned>, SharedResult> sharedMemo_;
  bool sheetDirty_ = false;  // the sheet being searched was changed
  // After a search of `sheet`: the parts it changed (the sheet, the shared strings) are marked.
  void MarkSearched(std::size_t sheet);

  // The walk of the current rule (BeginRule) or Replace call: the sheets it searches, and the
  // shared strings it has rewritten in place (or found unchanged), with what later cells that
  // use them count and show. A string rewritten in place is never searched again by the walk.
  struct InPlaceResult {
    bool changed = false;
    std::u32string shownBefore, shownAfter;  // for a preview's match lines only
  };
  bool ruleOpen_ = false;
  std::vector<bool> walkSheets_;
  bool walkCoversAll_ = false;
  bool inPlaceAllowed_ = false;  // the current search gives every user of a string the same result
  std::unordered_map<std::uint32_t, InPlaceResult> inPlace_;
  bool rewriteInPlace_ = false;  // SetCellString rewrites a used-by-many string where it stands
  bool rewroteInPlace_ = false;  // and did
  void SetWalk(const std::vector<std::size_t>& sheets);
  bool numbersMayMatch_ = true;  // the current pattern can match a number cell
};

}  // namespace xlsx

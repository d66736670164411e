#include "excel/ExcelTextRep.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "excel/ExcelOP.h"
#include "excel/Workbook.h"
#include "package/Package.h"
#include "rules/DocumentKinds.h"
#include "run/IndependentRules.h"
#include "run/RuleScreen.h"

namespace {

// The worksheets a rule searches, in order; a sheet named twice is searched twice.
std::vector<int> ChosenSheets(const run::TSheetChoice& choice, const TExcelBook& book) {
  std::vector<int> chosen;
  if (choice.kind == run::TSheetChoice::All) {
    for (int i = 0; i < book.SheetCount(); ++i) chosen.push_back(i);
  } else if (choice.kind == run::TSheetChoice::Named) {
    for (const QString& piece : choice.names) {
      const int index = book.IndexOfSheet(piece);
      if (index >= 0) chosen.push_back(index);
    }
  }
  return chosen;
}

// Applies one rule to the book; true when a cell changed.
bool ApplyRule(const run::TRule& rule, TExcelBook& book) {
  if (!rule.Active()) return false;
  bool replaced = false;
  const std::vector<int> chosen = ChosenSheets(rule.sheets, book);
  // The rule walks these sheets whole, so a string all their cells share is replaced once.
  xlsx::TWorkbook* workbook = book.Workbook();
  if (workbook) workbook->BeginRule(std::vector<std::size_t>(chosen.begin(), chosen.end()));
  for (int index : chosen) {
    TExcelSheet* sheet = book.Sheets(index);
    if (!sheet) continue;
    std::unique_ptr<TExcelRange> cells = sheet->GetCells();
    // Every chosen sheet is searched, also after an earlier one reported a change.
    const bool changed = cells->Replace(rule.find, rule.replacement, rule.wholeCell, rule.matchCase,
                                        rule.FindFormat(), rule.ReplaceFormat());
    replaced = replaced || changed;
  }
  if (workbook) workbook->EndRule();
  return replaced;
}

// A rule one walk can apply together with others: its find text finds exactly itself, it has no
// format, and the text it puts in cannot make a number of a cell.
bool PlainTextRule(const run::TRule& rule) {
  return !rule.find.contains(u'*') && !rule.find.contains(u'?') && !rule.find.contains(u'~') &&
         !rule.FindFormat() && !rule.ReplaceFormat() &&
         !xlsx::TWorkbook::MayMakeNumbers(rule.replacement);
}

bool SameSheets(const run::TRule& a, const run::TRule& b) {
  return a.sheets.kind == b.sheets.kind && a.sheets.names == b.sheets.names;
}

// What decides the runs of a rule.
bool SameForRuns(const run::TRule& a, const run::TRule& b) {
  return a.find == b.find && a.replacement == b.replacement && a.Active() == b.Active() &&
         PlainTextRule(a) == PlainTextRule(b) && SameSheets(a, b);
}

// Rules of one run (same sheets) in one walk of the cells; true when a cell changed.
bool ApplyTogether(const run::TRules& rules, const std::vector<std::size_t>& members,
                   TExcelBook& book, std::vector<int>& counts) {
  const std::vector<int> chosen = ChosenSheets(rules[members.front()].sheets, book);
  // A sheet named twice is searched twice by each rule: rule by rule.
  std::vector<int> sorted = chosen;
  std::sort(sorted.begin(), sorted.end());
  if (members.size() < 2 || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    bool replaced = false;
    for (std::size_t k : members) {
      counts[k] = ApplyRule(rules[k], book) ? 1 : 0;
      replaced = replaced || counts[k] != 0;
    }
    return replaced;
  }
  std::vector<const run::TRule*> group;
  for (std::size_t k : members) group.push_back(&rules[k]);
  std::vector<char> changed;
  book.ReplaceTogether(chosen, group, changed);
  bool replaced = false;
  for (std::size_t m = 0; m < members.size(); ++m) {
    counts[members[m]] = changed[m] ? 1 : 0;
    replaced = replaced || changed[m];
  }
  return replaced;
}

}  // namespace

TExcelTextRep::TExcelTextRep() : app_(std::make_unique<TExcelApp>(false, false)) {}

TExcelTextRep::~TExcelTextRep() {
  Close();
}

const run::TKindTraits& TExcelTextRep::Traits() const {
  static const run::TKindTraits traits{rules::ExtensionsOf(rules::TRuleKind::Excel), false,
                                       run::TKindTraits::TSaveWhen::Changed, false,
                                       rules::TRuleKind::Excel};
  return traits;
}

bool TExcelTextRep::Open(const QString& path, bool readOnly, QString* error) {
  Close();
  ForgetNotices();
  if (!app_) throw std::runtime_error("no Excel application");
  book_.reset(app_->OpenBook(path, readOnly));
  if (!book_) *error = app_->ErrMsg;
  return book_ != nullptr;
}

void TExcelTextRep::RestartApp() {
  try {
    app_.reset();
  } catch (...) {
  }
  app_ = std::make_unique<TExcelApp>(false, false);
}

int TExcelTextRep::Apply(const run::TRules& rules, std::vector<int>* ruleCounts,
                         QString* /*failure*/) {
  // Without * ? ~ a find text finds exactly itself.
  xlsx::TWorkbook& workbook = *book_->Workbook();
  const bool tables = workbook.HasTables();
  run::TRuleScreen screen(
      rules,
      [](const run::TRule& rule) {
        return !rule.find.contains(u'*') && !rule.find.contains(u'?') && !rule.find.contains(u'~');
      },
      [&](const run::TRule& rule) {
        // A renamed table column changes references elsewhere, and a text that becomes a number
        // is shown as the number: then a scan tells what is there.
        return !tables && !xlsx::TWorkbook::MayMakeNumbers(rule.replacement);
      });
  const auto scan = [&](run::TTermScreen& s) {
    try {
      workbook.ScanShownTexts(s);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  // A renamed table column changes cells the walk has passed: then rule by rule.
  static const run::TRunCache::TRuns kNoRuns;
  thread_local run::TRunCache runCache;  // a batch applies the same list to every file
  const auto& runs = tables ? kNoRuns : runCache.Of(rules, PlainTextRule, SameSheets, SameForRuns);
  auto nextRun = runs.begin();
  // Excel tells only whether a rule changed something: 1 or 0, like the file's count.
  std::vector<int> counts(rules.size(), 0);
  bool replaced = false;
  for (std::size_t i = 0; i < rules.size();) {
    const std::uint64_t before = workbook.Package().Changes();
    if (nextRun != runs.end() && nextRun->first == i) {
      // Independent rules: those that can find something, in one walk.
      std::vector<std::size_t> members;
      for (std::size_t k = nextRun->first; k < nextRun->second; ++k)
        if (screen.MayFind(k, workbook.Package().Changes(), scan)) members.push_back(k);
      if (!members.empty() && ApplyTogether(rules, members, *book_, counts)) replaced = true;
      screen.Ran(members, before, workbook.Package().Changes());
      i = nextRun->second;
      ++nextRun;
      continue;
    }
    const bool changed =
        screen.MayFind(i, workbook.Package().Changes(), scan) && ApplyRule(rules[i], *book_);
    screen.Ran({i}, before, workbook.Package().Changes());
    counts[i] = changed ? 1 : 0;
    replaced = replaced || changed;
    ++i;
  }
  if (ruleCounts)
    for (std::size_t i = 0; i < rules.size(); ++i) ruleCounts->at(i) = counts[i];
  return replaced ? 1 : 0;
}

bool TExcelTextRep::Save(const QString& target, bool /*inPlace*/, QString* error) {
  const bool saved = book_->SaveAs(target);
  if (!saved) *error = book_->ErrMsg;
  return saved;
}

void TExcelTextRep::Close() {
  KeepNoticesOf(book_.get());
  book_.reset();  // closes without saving
}

#include "excel/ExcelTextRep.h"

#include <stdexcept>
#include <vector>

#include "excel/ExcelOP.h"
#include "excel/Workbook.h"
#include "package/Package.h"
#include "rules/DocumentKinds.h"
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
  bool replaced = false;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // Excel tells only whether a rule changed something: 1 or 0, like the file's count.
    const std::uint64_t before = workbook.Package().Changes();
    const bool changed =
        screen.MayFind(i, workbook.Package().Changes(), scan) && ApplyRule(rules[i], *book_);
    screen.Ran({i}, before, workbook.Package().Changes());
    if (ruleCounts) ruleCounts->at(i) = changed ? 1 : 0;
    replaced = replaced || changed;
  }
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

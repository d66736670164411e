/*
 * Runs a list of replacement rules over one PowerPoint presentation at a time, through an
 * application object it keeps between documents. A presentation must be opened successfully before
 * rules are applied or the result is saved, since both use it unchecked. Edits stay in the
 * in-memory model until saved, and closing discards them.
 */
#include "ppt/PPTTextRep.h"

#include "ppt/PPTOP.h"
#include "ppt/Presentation.h"
#include "rules/DocumentKinds.h"
#include "run/RuleScreen.h"

TPPTTextRep::TPPTTextRep() : app_(std::make_unique<TPPTApp>(false, false)) {}

TPPTTextRep::~TPPTTextRep() {
  Close();
}

const run::TKindTraits& TPPTTextRep::Traits() const {
  static const run::TKindTraits traits{rules::ExtensionsOf(rules::TRuleKind::PPT), true,
                                       run::TKindTraits::TSaveWhen::Always, false,
                                       rules::TRuleKind::PPT};
  return traits;
}

bool TPPTTextRep::Open(const QString& path, bool readOnly, QString* error) {
  Close();
  // Must follow Close(), which collects the notices of the previous presentation.
  ForgetNotices();
  present_.reset(app_->OpenPresentation(path, readOnly));
  if (!present_) *error = app_->ErrMsg;
  return present_ != nullptr;
}

void TPPTTextRep::RestartApp() {
  // Call Close() first: the application's destructor frees presentations still wrapped, and
  // present_ owns one too.
  app_.reset();
  app_ = std::make_unique<TPPTApp>(false, false);
}

int TPPTTextRep::Apply(const run::TRules& rules, std::vector<int>* ruleCounts,
                       QString* /*failure*/) {
  // PowerPoint finds text as it is: every rule's find text finds exactly itself.
  run::TRuleScreen screen(
      rules, [](const run::TRule&) { return true; },
      [](const run::TRule& rule) { return !rule.replacement.isEmpty(); });
  ppt::Presentation& model = *present_->Model();
  const auto scan = [&](run::TTermScreen& s) {
    model.ForEachText([&](QStringView text) { s.Scan(text); });
    return true;
  };
  int total = 0;
  // Rules run in order on the edited text: with a to b, then b to c, an original a ends as c.
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const run::TRule& rule = rules[i];
    if (!rule.Active() || !screen.MayFind(i, model.Package().Changes(), scan)) continue;
    ppt::SearchScope scope;
    scope.tables = rule.ppt.tables;
    scope.groups = rule.ppt.groups;
    scope.notes = rule.ppt.notes;
    const std::uint64_t before = model.Package().Changes();
    const int n = present_->ReplaceAll(rule.find, rule.replacement, rule.matchCase, rule.wholeWords,
                                       false, rule.FindFormat(), rule.ReplaceFormat(), scope);
    screen.Ran({i}, before, model.Package().Changes());
    // Needs an entry per rule, as at() throws otherwise; skipped rules leave theirs untouched.
    if (ruleCounts) ruleCounts->at(i) = n;
    total += n;
  }
  return total;
}

bool TPPTTextRep::Save(const QString& target, bool /*inPlace*/, QString* error) {
  const bool saved = present_->SaveAs(target);
  if (!saved) *error = present_->ErrMsg;
  return saved;
}

void TPPTTextRep::Close() {
  // Notices live in the presentation, so take them before it is freed.
  KeepNoticesOf(present_.get());
  present_.reset();  // closes without saving
}

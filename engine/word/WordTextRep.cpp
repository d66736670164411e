/*
 * Takes one document at a time through open, apply, save and close for the shared run, on one
 * application object that is kept between documents. Apply asks a screen which rules may still
 * find something, sends runs of independent rules to ApplyTogether and the others to ApplyRule,
 * and both walk the stories through ForEachPass. Apply and Save use the open document without
 * checking for one, so a successful Open has to come first. Close is what hands over the
 * document's notices, whether or not anything was saved.
 */
#include "word/WordTextRep.h"

#include <QFileInfo>
#include <algorithm>

#include "rules/DocumentKinds.h"
#include "run/IndependentRules.h"
#include "run/RuleScreen.h"
#include "word/WordOP.h"

TWordTextRep::TWordTextRep() {
  NewApp();
}
TWordTextRep::~TWordTextRep() {
  Close();
}

// Used by the constructor and by RestartApp, so a replacement application gets the same handlers
// as the first one.
void TWordTextRep::NewApp() {
  app_ = std::make_unique<TWordApp>(false, false);
  app_->SetOnQuit([](TWordEventSink*) {});
  app_->SetOnDocumentChange([](TWordEventSink*) {});
}

const run::TKindTraits& TWordTextRep::Traits() const {
  static const run::TKindTraits traits{rules::ExtensionsOf(rules::TRuleKind::Word), true,
                                       run::TKindTraits::TSaveWhen::ChangedOrElsewhere, true,
                                       rules::TRuleKind::Word};
  return traits;
}

bool TWordTextRep::Open(const QString& path, bool readOnly, QString* error) {
  // The order matters: Close keeps the notices of the previous document, and ForgetNotices then
  // drops them. The other way round they would be reported for the new document.
  Close();
  ForgetNotices();
  doc_ = app_->Open(path, readOnly);
  if (!doc_) {
    *error = app_->ErrMsg();
    return false;
  }
  doc_->PageCount();
  return true;
}

void TWordTextRep::RestartApp() {
  try {
    app_.reset();
  } catch (...) {
  }
  NewApp();
}

namespace {

// Every place some active rule searches.
run::TWordScope ScopeOfAll(const run::TRules& rules) {
  // The result is a union: a body rule and a notes rule together give body and notes. Inactive
  // rules add nothing, so no story is scanned on their account.
  run::TWordScope all;
  for (const run::TRule& rule : rules) {
    if (!rule.Active()) continue;
    all.body = all.body || rule.word.body;
    all.textBoxes = all.textBoxes || rule.word.textBoxes;
    all.headersFooters = all.headersFooters || rule.word.headersFooters;
    all.notes = all.notes || rule.word.notes;
    all.comments = all.comments || rule.word.comments;
  }
  return all;
}

bool SameScope(const run::TWordScope& a, const run::TWordScope& b) {
  return a.body == b.body && a.textBoxes == b.textBoxes && a.headersFooters == b.headersFooters &&
         a.notes == b.notes && a.comments == b.comments;
}

// A rule one pass can apply together with others: its find text finds exactly itself and its
// replacement is put in as written.
bool PlainTextRule(const run::TRule& rule) {
  return !rule.wildcards && !rule.picture && !rule.findFormat && !rule.replaceFormat &&
         !rule.find.contains(u'^') && !rule.replacement.contains(u'^') &&
         !word::HasControlChars(rule.find) && !word::HasControlChars(rule.replacement);
}

// What decides the runs of a rule.
bool SameForRuns(const run::TRule& a, const run::TRule& b) {
  // Formats and pictures count only through PlainTextRule, so they are not compared themselves.
  // Anything else that comes to decide how rules are grouped must be added here, or cached runs
  // would be reused for a list they do not fit.
  return a.find == b.find && a.replacement == b.replacement && a.Active() == b.Active() &&
         PlainTextRule(a) == PlainTextRule(b) && a.matchCase == b.matchCase &&
         SameScope(a.word, b.word);
}

}  // namespace

int TWordTextRep::Apply(const run::TRules& rules, std::vector<int>* ruleCounts, QString* failure) {
  doc_->SetSelectionRange(0, 0);
  // A literal find text without ^ codes finds exactly itself.
  run::TRuleScreen screen(
      rules, [](const run::TRule& rule) { return !rule.wildcards && !rule.find.contains(u'^'); },
      [](const run::TRule& rule) {
        // Without codes and wildcard groups the replacement goes in as written (or in capitals).
        return !rule.wildcards && !rule.picture && !rule.replacement.isEmpty() &&
               !rule.replacement.contains(u'^');
      });
  const run::TWordScope scope = ScopeOfAll(rules);
  // Handed to the screen as a callback, over the union of all scopes, so that one scan can serve
  // every rule.
  const auto scan = [&](run::TTermScreen& s) { return doc_->ScanTexts(scope, s); };
  // The runs of rules applied together (a batch applies the same list to every file).
  thread_local run::TRunCache runCache;
  const auto& runs = runCache.Of(
      rules, PlainTextRule,
      [](const run::TRule& a, const run::TRule& b) { return SameScope(a.word, b.word); },
      SameForRuns);
  std::vector<int> counts(rules.size(), 0);
  auto nextRun = runs.begin();
  // A failure ends the loop, and the rules not yet reached keep a count of 0. The text must be
  // empty on entry, or no rule is applied at all.
  for (std::size_t i = 0; i < rules.size() && failure->isEmpty();) {
    // A run is a half-open range of rule indexes: {2, 5} met at i = 2 covers rules 2, 3 and 4, and
    // i goes on at 5.
    if (nextRun != runs.end() && nextRun->first == i) {
      // Independent rules: those that can find something, in one pass.
      std::vector<std::size_t> members;
      // All members are screened before any of them is applied. That is sound only because they
      // are independent, so none can create text that another would have to find.
      for (std::size_t k = nextRun->first; k < nextRun->second; ++k)
        if (screen.MayFind(k, doc_->Changes(), scan)) members.push_back(k);
      // Read before the rules run, so that the screen can tell from the two values whether they
      // changed the document.
      const std::uint64_t before = doc_->Changes();
      ApplyTogether(rules, members, counts, failure);
      screen.Ran(members, before, doc_->Changes());
      i = nextRun->second;
      ++nextRun;
      continue;
    }
    if (screen.MayFind(i, doc_->Changes(), scan)) {
      const std::uint64_t before = doc_->Changes();
      counts[i] = ApplyRule(rules[i], failure);
      screen.Ran({i}, before, doc_->Changes());
    }
    ++i;
  }
  int count = 0;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // Overwrites rather than adds. The vector may be null, but otherwise needs an entry per rule,
    // since at() throws when it is shorter.
    if (ruleCounts) ruleCounts->at(i) = counts[i];
    count += counts[i];
  }
  return count;
}

// `pass` takes no argument: it works on whatever view, shape or story was selected just before it
// is called.
int TWordTextRep::ForEachPass(const run::TWordScope& scope, const std::function<int()>& pass) {
  TWordDoc& doc = *doc_;
  int count = 0;
  if (scope.body) {
    doc.SetView(0);
    doc.EscapeKey();
    doc.EscapeKey();
    count += pass();
    // Text boxes belong to the story around them: those of the body are visited only with the
    // body, those of headers only with headersFooters.
    if (scope.textBoxes) {
      // Counted once before the passes, so shapes that a replacement adds do not lengthen the
      // loop.
      const int n = doc.ShapeCount();
      for (int i = 0; i < n; ++i) {
        if (std::unique_ptr<TWordShape> shape = doc.GetWordShape(i)) shape->Select();
        count += pass();
      }
    }
  }
  if (scope.headersFooters) {
    doc.SetView(2);
    count += pass();
    doc.SetView(1);
    count += pass();
    if (scope.textBoxes) {
      const int n = doc.HeaderShapeCount();
      // Header shapes are numbered from 1, unlike the body shapes above, which start at 0.
      for (int k = 1; k <= n; ++k) {
        doc.HeaderShapeItem(k)->Select();
        count += pass();
      }
    }
  }
  if (scope.notes) {
    for (int story : {2, 3}) {  // footnotes, endnotes
      doc.SelectStory(story);
      count += pass();
    }
  }
  if (scope.comments) {
    doc.SelectStory(4);
    count += pass();
  }
  return count;
}

int TWordTextRep::ApplyRule(const run::TRule& rule, QString* failure) {
  if (!rule.Active()) return 0;
  // A picture rule whose picture is missing is skipped without a word.
  if (rule.picture && !QFileInfo(rule.picturePath).isFile()) return 0;
  TWordDoc& doc = *doc_;
  // All the passes of one rule are one find operation with one step budget; once it is used up
  // the remaining passes do nothing and the rule fails.
  doc.StartFindOperation(findSteps_);
  return ForEachPass(rule.word, [&] {
    if (doc.FindStepsExhausted()) return 0;
    const int n = rule.picture
                      ? doc.ReplaceWithPicture(rule.find, rule.picturePath, rule.FindFormat(),
                                               rule.wildcards, rule.matchCase)
                      : doc.ReplaceText(rule.find, rule.replacement, rule.ReplaceFormat(),
                                        rule.FindFormat(), rule.wildcards, rule.matchCase);
    // Set at most once per rule, because later passes return at the check above. Replacements made
    // before the budget ran out still count.
    if (doc.FindStepsExhausted() && failure->isEmpty()) *failure = doc.ErrMsg();
    return n;
  });
}

void TWordTextRep::ApplyTogether(const run::TRules& rules, const std::vector<std::size_t>& members,
                                 std::vector<int>& counts, QString* failure) {
  if (members.empty()) return;
  // A lone rule takes the ordinary path, which also reports a used-up budget through `failure`.
  if (members.size() == 1) {
    counts[members.front()] = ApplyRule(rules[members.front()], failure);
    return;
  }
  std::vector<const run::TRule*> group;
  for (std::size_t k : members) group.push_back(&rules[k]);
  std::vector<int> together(members.size(), 0);
  doc_->StartFindOperation(findSteps_);
  // The first rule's scope stands for the whole group, as runs are formed only from rules with the
  // same scope. The sum is dropped because `together` gathers the counts per rule.
  ForEachPass(group.front()->word, [&] { return doc_->ReplaceTexts(group, together); });
  // Maps positions in the group back to rule indexes: members {2, 4} with together {3, 1} give
  // counts[2] = 3 and counts[4] = 1.
  for (std::size_t m = 0; m < members.size(); ++m) counts[members[m]] = together[m];
}

bool TWordTextRep::Save(const QString& target, bool inPlace, QString* error) {
  // Saving in place also closes the document, and `target` is then not used. The object itself
  // stays until Close, so its error text and notices can still be read.
  const bool saved = inPlace ? doc_->Close(true) : doc_->SaveAs(target);
  if (!saved) *error = doc_->ErrMsg();
  return saved;
}

void TWordTextRep::Close() {
  if (!doc_) return;
  // Unsaved changes are discarded here. A document already closed by an in-place save is not
  // closed a second time.
  if (!doc_->IsClosed()) doc_->Close(false);
  // Has to come before the reset, which destroys the object the notices are read from.
  KeepNoticesOf(doc_.get());
  doc_.reset();
}

/*
 * Tells which rules of a long list are worth running on a document. The constructor gives each
 * plain, active rule a term; MayFind scans when its flags are out of date and then answers from
 * them; Ran, called after rules have run, brings the flags up to date without a scan where it can.
 * The change count ties the flags to one state of the document. The rule list is held by reference
 * and must outlive the screen.
 */
#include "run/RuleScreen.h"

namespace run {

TRuleScreen::TRuleScreen(const TRules& rules, const TRuleTest& plain, const TRuleTest& predictable)
    : rules_(rules), termOf_(rules.size(), -1), predictable_(rules.size(), 0) {
  std::vector<QString> terms;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    predictable_[i] = predictable(rules[i]) ? 1 : 0;
    if (!rules[i].Active() || !plain(rules[i])) continue;
    // The two maps are inverse: if rule 1 is not plain, rule 2 gets term 1 and `ruleOf_[1]` is 2.
    termOf_[i] = static_cast<int>(terms.size());
    ruleOf_.push_back(i);
    terms.push_back(rules[i].find);
  }
  if (terms.size() < static_cast<std::size_t>(kMinRules)) {
    // With each term at -1, MayFind answers true before it touches `screen_`, which stays unset.
    termOf_.assign(rules.size(), -1);
    return;
  }
  screen_.emplace(terms);
}

bool TRuleScreen::MayFind(std::size_t i, std::uint64_t changes, const TScan& scan) {
  const int term = termOf_[i];
  if (term < 0 || unreadable_) return true;
  if (scannedAt_ != changes) {
    screen_->Clear();
    if (!scan(*screen_)) {
      // This holds for good: later calls answer true without another scan.
      unreadable_ = true;
      return true;
    }
    mayFind_.resize(screen_->Size());
    for (std::size_t t = 0; t < mayFind_.size(); ++t) mayFind_[t] = screen_->Found(t) ? 1 : 0;
    scannedAt_ = changes;
  }
  return mayFind_[static_cast<std::size_t>(term)] != 0;
}

void TRuleScreen::Ran(const std::vector<std::size_t>& ran, std::uint64_t before,
                      std::uint64_t after) {
  // Flags from another state than `before` must not be marked current, as they may miss earlier
  // changes.
  if (before == after || !screen_ || scannedAt_ != before) return;
  for (std::size_t r : ran)
    if (!predictable_[r]) return;  // out of date: the next question scans again
  if (!terms_) {
    terms_.emplace();
    for (std::size_t t = 0; t < screen_->Size(); ++t) terms_->Add(screen_->FoldedTerm(t));
  }
  for (std::size_t r : ran) {
    const TInsertion put(rules_[r].replacement);
    for (const TInsertion::TFolded& form : put.Forms())
      terms_->Find(form.text, [&](std::size_t term) {
        // Only rules after `r` still have to run. Flags are raised and never lowered here, so a
        // rule may be tried in vain but not wrongly skipped; returning false makes Find go through
        // all the overlapping terms.
        if (ruleOf_[term] > r) mayFind_[term] = 1;
        return false;
      });
  }
  scannedAt_ = after;
}

}  // namespace run

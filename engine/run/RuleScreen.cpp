#include "run/RuleScreen.h"

namespace run {

TRuleScreen::TRuleScreen(const TRules& rules, const std::function<bool(const TRule&)>& plain)
    : termOf_(rules.size(), -1) {
  std::vector<QString> terms;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (!rules[i].Active() || !plain(rules[i])) continue;
    termOf_[i] = static_cast<int>(terms.size());
    terms.push_back(rules[i].find);
  }
  if (terms.size() < static_cast<std::size_t>(kMinRules)) {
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
      unreadable_ = true;
      return true;
    }
    scannedAt_ = changes;
  }
  return screen_->Found(static_cast<std::size_t>(term));
}

}  // namespace run

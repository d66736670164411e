#pragma once
// Long rule lists (a glossary of a thousand terms) over one document: most rules find nothing in
// it. One multi-term scan of the document's texts tells which rules can find something; the others
// are skipped. Rules still run one after another, each on the text the rules before it left, so
// the result is that of running every rule. After a rule changed the document, a later rule can
// find something new only where it overlaps what that rule put in: when the engine can tell that
// the rule put in its replacement and nothing else (`predictable`), the later rules whose find
// text can overlap that replacement are taken as able to find something; otherwise the scan is
// taken again. A rule whose search is more than its find text (wildcards, codes) is never skipped.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "run/IndependentRules.h"
#include "run/Rule.h"
#include "run/TermScreen.h"

namespace run {

class TRuleScreen {
 public:
  // Feeds every text of the document a rule can search to the screen; false when the document
  // could not be read that way (no rule is then skipped).
  using TScan = std::function<bool(TTermScreen&)>;
  using TRuleTest = std::function<bool(const TRule&)>;
  // `plain`: the rule's search finds exactly its find text, up to case (and maybe less: whole
  // words, formats); only such rules are skipped. `predictable`: a change the rule makes puts in
  // its replacement (as written, in capitals or capitalised) and changes nothing else.
  TRuleScreen(const TRules& rules, const TRuleTest& plain, const TRuleTest& predictable);

  // False when rule `i` cannot find anything in the document as it stands. `changes` counts the
  // document's changes so far (pkg::Package::Changes); `scan` is called when the last scan is out
  // of date.
  bool MayFind(std::size_t i, std::uint64_t changes, const TScan& scan);
  // The rules `ran` (together, or one) took the document from `before` to `after` changes.
  void Ran(const std::vector<std::size_t>& ran, std::uint64_t before, std::uint64_t after);

  // Fewer plain rules than this are not worth a scan of the document.
  static constexpr int kMinRules = 4;

 private:
  const TRules& rules_;
  std::vector<int> termOf_;             // per rule: its term in the screen, -1 when never skipped
  std::vector<std::size_t> ruleOf_;     // per term
  std::optional<TOverlapIndex> terms_;  // the terms, folded, once a rule changed the document
  std::vector<char> predictable_;
  std::vector<char> mayFind_;  // per term, as of `scannedAt_`
  std::optional<TTermScreen> screen_;
  std::optional<std::uint64_t> scannedAt_;
  bool unreadable_ = false;
};

}  // namespace run

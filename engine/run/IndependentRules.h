#pragma once
// Rules that one pass over a text can apply together, with exactly the result of applying them
// one after another. Rule j, run after rule i, sees the text rule i left; it sees the same
// occurrences in the text before rule i ran when no occurrence of its find text can touch an
// occurrence of rule i's find text (they would compete for the same characters) nor a text rule i
// put in (it would find what rule i made). Both hold when the find text of j overlaps neither the
// find text nor the replacement of i in any text: neither holds the other and no end of one is a
// beginning of the other, compared case-folded (and with the replacement in capitals and
// capitalised, as a search that ignores case may put it in). A rule that deletes joins the text
// around it and ends a run.
#include <functional>
#include <utility>
#include <vector>

#include "run/Rule.h"

namespace run {

// The runs of two or more consecutive rules that can be applied together, as [begin, end) ranges
// in order. `candidate`: the rule can take part at all (a plain find and replacement, no format,
// no picture: the engine decides); `together`: two candidates search the same places.
std::vector<std::pair<std::size_t, std::size_t>> IndependentRuns(
    const TRules& rules, const std::function<bool(const TRule&)>& candidate,
    const std::function<bool(const TRule&, const TRule&)>& together);

// Whether two texts can overlap in some text (compared case-folded): one holds the other, or an
// end of one is a beginning of the other.
bool CanOverlap(const QString& a, const QString& b);

}  // namespace run

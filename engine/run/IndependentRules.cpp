/*
 * Splits a rule list into runs whose members cannot find what earlier members put in, and supplies
 * the overlap search this rests on. Texts are folded once and given a character bit mask; the mask
 * rules out most pairs cheaply and a comparison of ends and beginnings settles the rest.
 * IndependentRuns walks the rules in order, asks the index of the current run's replacements about
 * each find text, and starts a new run when one meets. The index narrows candidates by character
 * before it compares any text.
 */
#include "run/IndependentRules.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "run/CaseFold.h"
#include "run/CharBits.h"

namespace run {
namespace {

using TFolded = TInsertion::TFolded;

// The mask is taken first because the move leaves `text` without its contents.
TFolded Folded(std::u32string text) {
  TFolded f;
  f.chars = CharBits(text);
  f.text = std::move(text);
  return f;
}

// One character can fold to several, so each is folded into a small buffer and only the `n`
// characters written there are appended.
TFolded Fold(const QString& s) {
  std::u32string text;
  char32_t buf[kMaxFold];
  for (char32_t c : s.toUcs4()) {
    const int n = FoldChar(c, buf);
    text.append(buf, static_cast<std::size_t>(n));
  }
  return Folded(std::move(text));
}

// An end of `a` is a beginning of `b`, or `b` lies inside `a`.
bool TailMeetsHead(const std::u32string& a, const std::u32string& b) {
  // An empty `b` would be found in any `a`, so callers rule out empty texts first.
  if (a.find(b) != std::u32string::npos) return true;
  const std::size_t most = std::min(a.size(), b.size());
  // For "abc" and "cde", k = 1 compares "c" with "c" and matches.
  for (std::size_t k = 1; k <= most; ++k)
    if (a.compare(a.size() - k, k, b, 0, k) == 0) return true;
  return false;
}

bool Overlap(const TFolded& a, const TFolded& b) {
  // No shared bit proves there is no overlap. A shared bit proves nothing, since characters are
  // hashed to bits, so the texts are then compared in both directions.
  if (a.text.empty() || b.text.empty() || (a.chars & b.chars) == 0) return false;
  return TailMeetsHead(a.text, b.text) || TailMeetsHead(b.text, a.text);
}

// What the rules of a run put in: a find text is compared only with the forms it can overlap.
class TRunInsertions {
 public:
  void Add(const QString& replacement) {
    const TInsertion put(replacement);
    std::vector<const std::u32string*> added;
    for (const TFolded& form : put.Forms()) {
      // Capitals fold back to the text as written, most often: one form of each is enough.
      if (std::any_of(added.begin(), added.end(), [&](auto* f) { return *f == form.text; }))
        continue;
      added.push_back(&form.text);
      forms_.Add(form.text);
    }
  }
  bool Meets(const TFolded& find) {
    return forms_.Find(find.text, [](std::size_t) { return true; });
  }
  void Clear() { forms_.Clear(); }

 private:
  TOverlapIndex forms_;
};

}  // namespace

TInsertion::TInsertion(const QString& replacement)
    : forms_{Fold(replacement), Fold(replacement.toUpper())} {
  if (!replacement.isEmpty())
    forms_.push_back(Fold(replacement.left(1).toUpper() + replacement.mid(1)));
}

bool TInsertion::MayMeet(const std::u32string& foldedFind) const {
  const std::uint64_t chars = CharBits(foldedFind);
  for (const TFolded& form : forms_) {
    if (form.text.empty() || foldedFind.empty() || (form.chars & chars) == 0) continue;
    if (TailMeetsHead(form.text, foldedFind) || TailMeetsHead(foldedFind, form.text)) return true;
  }
  return false;
}

bool CanOverlap(const QString& a, const QString& b) {
  return Overlap(Fold(a), Fold(b));
}

void TOverlapIndex::Add(std::u32string folded) {
  const auto index = static_cast<std::uint32_t>(texts_.size());
  // An empty text is listed under no character but still takes a number, which keeps the numbers
  // equal to positions in `texts_`.
  if (!folded.empty()) {
    startingWith_[folded.front()].push_back(index);
    std::u32string chars = folded;
    std::sort(chars.begin(), chars.end());
    // Duplicates go so that a text is listed once per character: "noon" is listed once under "n"
    // and once under "o".
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    for (char32_t c : chars) holding_[c].push_back(index);
  }
  texts_.push_back(Folded(std::move(folded)));
}

bool TOverlapIndex::Find(const std::u32string& folded,
                         const std::function<bool(std::size_t)>& found) {
  if (folded.empty()) return false;
  const TFolded query = Folded(folded);
  // A new stamp makes the marks of earlier look-ups stale without resetting them. A text reached
  // through several characters is then compared once per look-up; new entries start at 0, which no
  // look-up uses.
  ++stamp_;
  checked_.resize(texts_.size(), 0);
  auto any = [&](const std::vector<std::uint32_t>& candidates) {
    for (std::uint32_t i : candidates) {
      if (checked_[i] == stamp_) continue;
      checked_[i] = stamp_;
      if (Overlap(texts_[i], query) && found(i)) return true;
    }
    return false;
  };
  // For "cat" this tries the texts that hold "c", such as "tic"; the loop below then tries those
  // starting with "c", "a" or "t", such as "ten".
  if (auto it = holding_.find(folded.front()); it != holding_.end() && any(it->second)) return true;
  for (char32_t c : folded)
    if (auto it = startingWith_.find(c); it != startingWith_.end() && any(it->second)) return true;
  return false;
}

// The stamps stay: those left in `checked_` are lower than the next look-up's, so they cannot hide
// a text added later under the same number.
void TOverlapIndex::Clear() {
  texts_.clear();
  holding_.clear();
  startingWith_.clear();
}

// With a→b, c→d, b→e, all candidates that search the same places, the third find text meets the
// "b" put in by the first. The run [0, 2) is closed and the third rule, left alone, gives no run.
std::vector<std::pair<std::size_t, std::size_t>> IndependentRuns(
    const TRules& rules, const std::function<bool(const TRule&)>& candidate,
    const std::function<bool(const TRule&, const TRule&)>& together) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  TRunInsertions insertions;  // of the current run
  std::size_t begin = 0;
  auto close = [&](std::size_t end) {
    if (end - begin >= 2) runs.emplace_back(begin, end);
    insertions.Clear();
  };
  for (std::size_t j = 0; j < rules.size(); ++j) {
    const TRule& rule = rules[j];
    const bool usable = rule.Active() && !rule.replacement.isEmpty() && candidate(rule);
    if (!usable) {
      close(j);
      // An unusable rule belongs to no run, so the next one can start only after it.
      begin = j + 1;
      continue;
    }
    // `together` is asked about the first rule of the run alone, so its answer has to hold for the
    // other members too.
    const bool fits =
        j > begin && together(rules[begin], rule) && !insertions.Meets(Fold(rule.find));
    if (!fits) {
      close(j);
      begin = j;
    }
    // Added after the rule's own check: a replacement that holds its own find text, as in a→ab,
    // does not break the run.
    insertions.Add(rule.replacement);
  }
  close(rules.size());
  return runs;
}

}  // namespace run

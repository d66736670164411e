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

TFolded Folded(std::u32string text) {
  TFolded f;
  f.chars = CharBits(text);
  f.text = std::move(text);
  return f;
}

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
  if (a.find(b) != std::u32string::npos) return true;
  const std::size_t most = std::min(a.size(), b.size());
  for (std::size_t k = 1; k <= most; ++k)
    if (a.compare(a.size() - k, k, b, 0, k) == 0) return true;
  return false;
}

bool Overlap(const TFolded& a, const TFolded& b) {
  if (a.text.empty() || b.text.empty() || (a.chars & b.chars) == 0) return false;
  return TailMeetsHead(a.text, b.text) || TailMeetsHead(b.text, a.text);
}

// What the rules of a run put in, indexed by character: a find text is compared only with the
// forms it can overlap. Any overlap of a form and a find puts the find's first character inside
// the form (the form holds the find, or ends with a beginning of it) or the form's first
// character inside the find (the other way round), so a glossary of unrelated terms costs one
// look-up per character instead of a comparison with every earlier rule.
class TRunInsertions {
 public:
  void Add(const QString& replacement) {
    const std::size_t first = forms_.size();
    const TInsertion put(replacement);
    for (const TFolded& form : put.Forms()) {
      // Capitals fold back to the text as written, most often: one form of each is enough.
      if (form.text.empty() ||
          std::any_of(forms_.begin() + static_cast<std::ptrdiff_t>(first), forms_.end(),
                      [&](const TFolded& f) { return f.text == form.text; }))
        continue;
      const auto index = static_cast<std::uint32_t>(forms_.size());
      forms_.push_back(form);
      startingWith_[form.text.front()].push_back(index);
      std::u32string chars = form.text;
      std::sort(chars.begin(), chars.end());
      chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
      for (char32_t c : chars) holding_[c].push_back(index);
    }
  }

  bool Meets(const TFolded& find) {
    if (find.text.empty()) return false;
    ++stamp_;
    checked_.resize(forms_.size(), 0);
    auto meets = [&](const std::vector<std::uint32_t>& candidates) {
      for (std::uint32_t i : candidates) {
        if (checked_[i] == stamp_) continue;
        checked_[i] = stamp_;
        if (Overlap(forms_[i], find)) return true;
      }
      return false;
    };
    if (auto it = holding_.find(find.text.front()); it != holding_.end() && meets(it->second))
      return true;
    for (char32_t c : find.text)
      if (auto it = startingWith_.find(c); it != startingWith_.end() && meets(it->second))
        return true;
    return false;
  }

  void Clear() {
    forms_.clear();
    holding_.clear();
    startingWith_.clear();
  }

 private:
  std::vector<TFolded> forms_;
  std::unordered_map<char32_t, std::vector<std::uint32_t>> holding_;       // forms with the char
  std::unordered_map<char32_t, std::vector<std::uint32_t>> startingWith_;  // forms starting so
  std::vector<std::uint64_t> checked_;  // stamp of the last find a form was compared with
  std::uint64_t stamp_ = 0;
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
      begin = j + 1;
      continue;
    }
    const bool fits =
        j > begin && together(rules[begin], rule) && !insertions.Meets(Fold(rule.find));
    if (!fits) {
      close(j);
      begin = j;
    }
    insertions.Add(rule.replacement);
  }
  close(rules.size());
  return runs;
}

}  // namespace run

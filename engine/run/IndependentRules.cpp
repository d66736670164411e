#include "run/IndependentRules.h"

#include <cstdint>
#include <string>

#include "run/CaseFold.h"

namespace run {
namespace {

using TFolded = TInsertion::TFolded;

std::uint64_t CharBit(char32_t c) {
  return std::uint64_t{1} << (c * 2654435761u >> 26);
}

TFolded Folded(std::u32string text) {
  TFolded f;
  for (char32_t c : text) f.chars |= CharBit(c);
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

}  // namespace

TInsertion::TInsertion(const QString& replacement)
    : forms_{Fold(replacement), Fold(replacement.toUpper())} {
  if (!replacement.isEmpty())
    forms_.push_back(Fold(replacement.left(1).toUpper() + replacement.mid(1)));
}

bool TInsertion::MayMeet(const std::u32string& foldedFind) const {
  std::uint64_t chars = 0;
  for (char32_t c : foldedFind) chars |= CharBit(c);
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
  std::vector<TInsertion> insertions;  // of the current run
  std::size_t begin = 0;
  auto close = [&](std::size_t end) {
    if (end - begin >= 2) runs.emplace_back(begin, end);
    insertions.clear();
  };
  for (std::size_t j = 0; j < rules.size(); ++j) {
    const TRule& rule = rules[j];
    const bool usable = rule.Active() && !rule.replacement.isEmpty() && candidate(rule);
    if (!usable) {
      close(j);
      begin = j + 1;
      continue;
    }
    const std::u32string find = Fold(rule.find).text;
    bool fits = !insertions.empty() && together(rules[begin], rule);
    for (std::size_t i = 0; fits && i < insertions.size(); ++i) fits = !insertions[i].MayMeet(find);
    if (!fits) {
      close(j);
      begin = j;
    }
    insertions.emplace_back(rule.replacement);
  }
  close(rules.size());
  return runs;
}

}  // namespace run

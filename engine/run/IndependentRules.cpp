#include "run/IndependentRules.h"

#include <cstdint>
#include <string>

#include "run/CaseFold.h"

namespace run {
namespace {

struct TFolded {
  std::u32string text;
  std::uint64_t chars = 0;  // one bit per character (hashed): no shared bit, no overlap
};

TFolded Fold(const QString& s) {
  TFolded f;
  char32_t buf[kMaxFold];
  for (char32_t c : s.toUcs4()) {
    const int n = FoldChar(c, buf);
    for (int k = 0; k < n; ++k) {
      f.text.push_back(buf[k]);
      f.chars |= std::uint64_t{1} << (buf[k] * 2654435761u >> 26);
    }
  }
  return f;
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

// What a rule puts in: its replacement as written, in capitals and capitalised.
std::vector<TFolded> Insertions(const QString& replacement) {
  std::vector<TFolded> out{Fold(replacement), Fold(replacement.toUpper())};
  if (!replacement.isEmpty())
    out.push_back(Fold(replacement.left(1).toUpper() + replacement.mid(1)));
  return out;
}

}  // namespace

bool CanOverlap(const QString& a, const QString& b) {
  return Overlap(Fold(a), Fold(b));
}

std::vector<std::pair<std::size_t, std::size_t>> IndependentRuns(
    const TRules& rules, const std::function<bool(const TRule&)>& candidate,
    const std::function<bool(const TRule&, const TRule&)>& together) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::vector<std::vector<TFolded>> insertions;  // of the current run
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
    const TFolded find = Fold(rule.find);
    bool fits = !insertions.empty() && together(rules[begin], rule);
    for (std::size_t i = 0; fits && i < insertions.size(); ++i)
      for (const TFolded& put : insertions[i]) fits = fits && !Overlap(put, find);
    if (!fits) {
      close(j);
      begin = j;
    }
    insertions.push_back(Insertions(rule.replacement));
  }
  close(rules.size());
  return runs;
}

}  // namespace run

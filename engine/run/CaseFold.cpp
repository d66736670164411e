/*
 * Folds characters for comparison without regard to case, cheapest way first: the header's
 * arithmetic, then a table of folds that grow to several characters, then Qt's one-to-one folding.
 * The table is derived from Qt's own case conversions on the first lookup inside its ranges.
 */
#include "run/CaseFold.h"

#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>
#include <unordered_map>

namespace run {
namespace {

std::u32string FromQString(const QString& s) {
  std::u32string out;
  for (char32_t c : s.toUcs4()) out.push_back(c);
  return out;
}

// Characters whose full folding differs from the simple one-to-one folding Qt offers ("ß" ->
// "ss", "ﬁ" -> "fi", "İ" -> "i̇"). They all lie in these ranges; built once, read-only after.
const std::unordered_map<char32_t, std::u32string>& SpecialFolds() {
  // Initialised once even when several threads arrive together; the later ones wait.
  static const std::unordered_map<char32_t, std::u32string> table = [] {
    std::unordered_map<char32_t, std::u32string> t;
    auto scan = [&](char32_t from, char32_t to) {
      for (char32_t c = from; c < to; ++c) {
        if (!QChar::isLetter(c)) continue;
        char32_t simple = QChar::toCaseFolded(c);
        // Uppercasing exposes the expansion and folding brings it back to small letters: "ß" gives
        // "SS", then "ss".
        QString upper = QString::fromUcs4(&simple, 1).toUpper();
        if (upper.toUcs4().size() > 1) {
          t.emplace(c, FromQString(upper.toCaseFolded()));
          continue;
        }
        // "İ" stays one character in uppercase; only its lowercase shows the expansion.
        QString lower = QString::fromUcs4(&c, 1).toLower();
        if (lower.toUcs4().size() > 1) t.emplace(c, FromQString(lower));
      }
    };
    scan(0x80, 0x2000);
    scan(0xFB00, 0xFB20);
    return t;
  }();
  return table;
}

}  // namespace

int FoldChar(char32_t c, char32_t* out) {
  if (FoldsWithoutTable(c)) {
    out[0] = FoldWithoutTable(c);
    return 1;
  }
  // The same half-open bounds as the scans above; an entry added outside them would never be
  // looked up.
  if (c < 0x2000 || (c >= 0xFB00 && c < 0xFB20)) {
    const auto& special = SpecialFolds();
    if (auto it = special.find(c); it != special.end()) {
      const std::size_t n = std::min<std::size_t>(it->second.size(), kMaxFold);
      std::copy_n(it->second.begin(), n, out);
      return static_cast<int>(n);
    }
  }
  out[0] = QChar::toCaseFolded(c);
  return 1;
}

std::u32string FoldChar(char32_t c) {
  char32_t out[kMaxFold];
  return std::u32string(out, static_cast<std::size_t>(FoldChar(c, out)));
}

}  // namespace run

#include "excel/ExcelFind.h"

#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>
#include <unordered_map>

#include "run/CaseFold.h"
#include "run/CharBits.h"

namespace xlsx {

namespace {

// Text characters in this range have no case: the search compares them as they are.
bool Caseless(char32_t c) {
  return c >= 0x3000 && c < 0xA000;
}

}  // namespace

bool TFindPattern::LiteralsWithin(std::u32string_view allowed) const {
  for (const Token& t : tokens_)
    for (char32_t c : t.text)
      if (allowed.find(c) == std::u32string_view::npos) return false;
  return true;
}

namespace {

// True when, ignoring case, the folded unit `u` can only come from `u` itself or from its other
// ASCII case: ASCII and caseless units that no other character's folding produces ("s" comes
// from "ß" and "ſ", "k" from the Kelvin sign: not usable). Built once, read-only after.
bool PrefilterSafe(char32_t u) {
  static const std::vector<bool> reached = [] {
    std::vector<bool> r(0xA000, false);
    for (char32_t c = 0x80; c < 0x20000; ++c) {
      if (Caseless(c) || (c >= 0xD800 && c < 0xE000)) continue;
      for (char32_t f : run::FoldChar(c))
        if (f < 0xA000 && f != c) r[f] = true;
    }
    return r;
  }();
  if (!(u < 0x80 || Caseless(u))) return false;
  return !reached[u];
}

}  // namespace

bool TFindPattern::MayMatch(std::u32string_view text) const {
  if (needle_.empty()) return true;
  if (matchCase_) return text.find(needle_) != std::u32string_view::npos;
  const std::size_t m = needle_.size();
  if (text.size() < m) return false;
  for (std::size_t i = 0; i + m <= text.size(); ++i) {
    std::size_t k = 0;
    for (; k < m; ++k) {
      if (run::FoldWithoutTable(text[i + k]) != needle_[k]) break;
    }
    if (k == m) return true;
  }
  return false;
}

struct TFindPattern::Folded {
  std::u32string units;
  std::vector<std::size_t> unitOfChar;  // size n + 1
  std::vector<std::size_t> charOfUnit;  // size units + 1; npos inside a folded character
  std::size_t chars = 0;
  std::vector<unsigned char> startable;  // per position: a match begins here
  std::vector<unsigned char> reach;      // pattern states reached, per position from a start
};

namespace {
constexpr std::size_t npos = static_cast<std::size_t>(-1);
}

TFindPattern::~TFindPattern() = default;

TFindPattern::TFindPattern(std::u32string_view findText, bool matchCase, bool wholeCell)
    : matchCase_(matchCase), wholeCell_(wholeCell) {
  auto addLiteral = [&](char32_t c) {
    if (tokens_.empty() || tokens_.back().kind != Kind::Literal)
      tokens_.push_back({Kind::Literal, {}});
    if (matchCase)
      tokens_.back().text.push_back(c);
    else
      tokens_.back().text += run::FoldChar(c);
  };
  for (std::size_t i = 0; i < findText.size(); ++i) {
    char32_t c = findText[i];
    if (c == '~' && i + 1 < findText.size() &&
        (findText[i + 1] == '*' || findText[i + 1] == '?' || findText[i + 1] == '~')) {
      addLiteral(findText[++i]);
    } else if (c == '*') {
      if (tokens_.empty() || tokens_.back().kind != Kind::Any) tokens_.push_back({Kind::Any, {}});
    } else if (c == '?') {
      tokens_.push_back({Kind::One, {}});
    } else {
      addLiteral(c);
    }
  }
  literalOnly_ = tokens_.size() == 1 && tokens_[0].kind == Kind::Literal;
  // Every match holds each literal token: the longest run of usable units of any of them must
  // then appear in the text. U+FFFD is left out: it also stands for undecodable bytes.
  for (const Token& t : tokens_) {
    if (t.kind != Kind::Literal) continue;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= t.text.size(); ++i) {
      const bool usable =
          i < t.text.size() && t.text[i] != 0xFFFD && (matchCase_ || PrefilterSafe(t.text[i]));
      if (usable) continue;
      if (i - from > needle_.size()) needle_ = t.text.substr(from, i - from);
      from = i + 1;
    }
  }
  needleChars_ = CharsOf(needle_);
}

std::uint64_t TFindPattern::CharsOf(std::u32string_view text) {
  std::uint64_t bits = 0;
  for (char32_t c : text) bits |= run::CharBit(run::FoldWithoutTable(c));
  return bits;
}

void TFindPattern::Fold(std::u32string_view text, Folded& f) const {
  f.chars = text.size();
  f.units.clear();
  f.unitOfChar.resize(text.size() + 1);
  f.charOfUnit.clear();
  f.units.reserve(text.size());
  f.charOfUnit.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    f.unitOfChar[i] = f.units.size();
    char32_t c = text[i];
    if (matchCase_) {
      f.units.push_back(c);
      f.charOfUnit.push_back(i);
    } else if (run::FoldsWithoutTable(c)) {
      f.units.push_back(run::FoldWithoutTable(c));
      f.charOfUnit.push_back(i);
    } else {
      std::u32string folded = run::FoldChar(c);
      for (std::size_t k = 0; k < folded.size(); ++k) {
        f.units.push_back(folded[k]);
        f.charOfUnit.push_back(k == 0 ? i : npos);
      }
    }
  }
  f.unitOfChar[text.size()] = f.units.size();
  f.charOfUnit.push_back(text.size());
}

bool TFindPattern::LiteralAt(const Folded& f, std::size_t pos, const std::u32string& lit,
                             std::size_t* next) const {
  std::size_t u = f.unitOfChar[pos];
  if (u + lit.size() > f.units.size()) return false;
  if (f.units.compare(u, lit.size(), lit) != 0) return false;
  std::size_t endChar = f.charOfUnit[u + lit.size()];
  if (endChar == npos) return false;
  *next = endChar;
  return true;
}

void TFindPattern::StartsOfMatches(const Folded& f, std::vector<unsigned char>& startable) const {
  // Backwards over the text: row p says which pattern suffixes (tokens k..m) match from p to some
  // end. A literal reaches at most its length in characters ahead, so a ring of that many rows is
  // enough: O(text x pattern) time, O(text + pattern x longest literal) memory.
  const std::size_t m = tokens_.size();
  const std::size_t n = f.chars;
  std::size_t reachAhead = 1;
  for (const Token& t : tokens_) reachAhead = std::max(reachAhead, t.text.size());
  const std::size_t ring = reachAhead + 1;
  std::vector<unsigned char> rows(ring * (m + 1), 0);
  auto row = [&](std::size_t p) { return rows.data() + (p % ring) * (m + 1); };
  startable.assign(n + 1, 0);
  for (std::size_t p = n + 1; p-- > 0;) {
    unsigned char* r = row(p);
    r[m] = 1;
    for (std::size_t k = m; k-- > 0;) {
      const Token& t = tokens_[k];
      unsigned char v = 0;
      switch (t.kind) {
        case Kind::Literal: {
          std::size_t next;
          v = p < n && LiteralAt(f, p, t.text, &next) && row(next)[k + 1];
          break;
        }
        case Kind::One:
          v = p < n && row(p + 1)[k + 1];
          break;
        case Kind::Any:
          v = r[k + 1] || (p < n && row(p + 1)[k]);
          break;
      }
      r[k] = v;
    }
    // A match is never empty: only a lone "*" matches nothing, and only at the end.
    startable[p] = r[0] && p < n;
  }
}

void TFindPattern::MatchEnds(const Folded& f, std::size_t start,
                             std::vector<std::size_t>& ends) const {
  // Forwards from `start`, one row of pattern states per text position, as far as any state is
  // still alive: a pattern without "*" stops after its own length.
  ends.clear();
  const std::size_t m = tokens_.size();
  const std::size_t n = f.chars;
  std::vector<unsigned char>& reach = scratch_->reach;
  reach.clear();
  auto at = [&](std::size_t p, std::size_t k) -> unsigned char& {
    const std::size_t need = (p - start + 1) * (m + 1);
    if (reach.size() < need) reach.resize(need, 0);
    return reach[(p - start) * (m + 1) + k];
  };
  at(start, 0) = 1;
  std::size_t furthest = start;  // the last position any state reached
  auto set = [&](std::size_t p, std::size_t k) {
    at(p, k) = 1;
    furthest = std::max(furthest, p);
  };
  for (std::size_t p = start; p <= furthest; ++p) {
    for (std::size_t k = 0; k < m; ++k) {
      if (!at(p, k)) continue;
      const Token& t = tokens_[k];
      switch (t.kind) {
        case Kind::Literal: {
          std::size_t next;
          if (p < n && LiteralAt(f, p, t.text, &next)) set(next, k + 1);
          break;
        }
        case Kind::One:
          if (p < n) set(p + 1, k + 1);
          break;
        case Kind::Any:
          at(p, k + 1) = 1;
          if (p < n) set(p + 1, k);
          break;
      }
    }
  }
  for (std::size_t p = furthest + 1; p-- > start + 1;)
    if (at(p, m)) ends.push_back(p);
}

std::vector<TMatch> TFindPattern::FindAll(
    std::u32string_view text, const std::function<bool(std::size_t, std::size_t)>& accept) const {
  std::vector<TMatch> out;
  if (tokens_.empty() || text.empty()) return out;
  if (!scratch_) scratch_ = std::make_unique<Folded>();
  Folded& f = *scratch_;
  Fold(text, f);
  const std::size_t n = text.size();
  auto ok = [&](std::size_t b, std::size_t e) { return !accept || accept(b, e); };

  if (literalOnly_) {
    const std::u32string& lit = tokens_[0].text;
    if (wholeCell_) {
      std::size_t next;
      if (LiteralAt(f, 0, lit, &next) && next == n && ok(0, n)) out.push_back({0, n});
      return out;
    }
    std::size_t u = 0;
    while (u < f.units.size()) {
      std::size_t hit = f.units.find(lit, u);
      if (hit == std::u32string::npos) break;
      std::size_t b = f.charOfUnit[hit];
      std::size_t e = f.charOfUnit[hit + lit.size()];
      if (b != npos && e != npos && ok(b, e)) {
        out.push_back({b, e});
        u = hit + lit.size();
      } else {
        u = hit + 1;
      }
    }
    return out;
  }

  std::vector<std::size_t> ends;
  if (wholeCell_) {
    MatchEnds(f, 0, ends);
    if (!ends.empty() && ends.front() == n && ok(0, n)) out.push_back({0, n});
    return out;
  }
  // Only positions where a match begins are tried, so the forward pass runs once per match (and
  // once per start a format refuses), never once per character of the text.
  std::vector<unsigned char>& startable = f.startable;
  StartsOfMatches(f, startable);
  std::size_t pos = 0;
  while (pos < n) {
    while (pos < n && !startable[pos]) ++pos;
    if (pos >= n) break;
    MatchEnds(f, pos, ends);
    bool found = false;
    for (std::size_t e : ends) {
      if (ok(pos, e)) {
        out.push_back({pos, e});
        pos = e;
        found = true;
        break;
      }
    }
    if (!found) ++pos;
  }
  return out;
}

}  // namespace xlsx

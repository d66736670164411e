/*
 * Matches file names against wildcard masks. Name and mask become UTF-32, the mask is compiled
 * into a list of elements, and one loop walks both, going back to the last star when an element
 * fails. Nothing is kept between calls, so a mask is compiled again for each name.
 */
#include "run/FileMask.h"

#include <QChar>
#include <vector>

namespace run {
namespace {

struct TRange {
  char32_t lo, hi;
};

// One element of a compiled mask.
struct TElement {
  enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
  char32_t ch = 0;
  bool negated = false;
  std::vector<TRange> ranges;  // single characters are ranges of one
};

// One to one, so "ß" does not match "ss" here.
char32_t Fold(char32_t c) {
  return QChar::toCaseFolded(c);
}

// Tries the character in each case against the ranges as written, so "[A-Z]" takes "b" through
// "B". A range with its ends reversed takes nothing.
bool InSet(const TElement& e, char32_t c) {
  const char32_t variants[] = {c, QChar::toLower(c), QChar::toUpper(c), Fold(c)};
  for (const TRange& r : e.ranges)
    for (char32_t v : variants)
      if (v >= r.lo && v <= r.hi) return true;
  return false;
}

bool ElementMatches(const TElement& e, char32_t c) {
  switch (e.kind) {
    case TElement::AnyOne:
      return true;
    case TElement::Set:
      // Negation comes after the case variants: "[!a]" refuses "A" too.
      return InSet(e, c) != e.negated;
    case TElement::Literal:
      return e.ch == c || Fold(e.ch) == Fold(c);
    case TElement::AnyRun:
      break;
  }
  return false;
}

std::vector<TElement> Compile(const std::u32string& m) {
  std::vector<TElement> out;
  for (size_t i = 0; i < m.size(); ++i) {
    TElement e;
    if (m[i] == U'*') {
      if (!out.empty() && out.back().kind == TElement::AnyRun) continue;  // "**" is "*"
      e.kind = TElement::AnyRun;
    } else if (m[i] == U'?') {
      e.kind = TElement::AnyOne;
    } else if (m[i] == U'[') {
      size_t p = i + 1;
      const bool negated = p < m.size() && m[p] == U'!';
      if (negated) ++p;
      // A "]" first in the set is a member, not the end.
      size_t close = p < m.size() && m[p] == U']' ? p + 1 : p;
      while (close < m.size() && m[close] != U']') ++close;
      if (close < m.size()) {
        e.kind = TElement::Set;
        e.negated = negated;
        for (size_t k = p; k < close; ++k) {
          // A dash needs a character after it inside the set: in "[a-]" `close` is 3, so at k = 1
          // the test fails and "a" and "-" become single members.
          if (k + 2 < close && m[k + 1] == U'-') {
            e.ranges.push_back({m[k], m[k + 2]});
            k += 2;
          } else {
            e.ranges.push_back({m[k], m[k]});
          }
        }
        // Stops on the "]", which the loop's increment then passes. An unclosed "[" leaves `i`
        // alone, so the characters after it are compiled as usual.
        i = close;
      } else {
        e.ch = U'[';  // unclosed: the bracket itself
      }
    } else {
      e.ch = m[i];
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::u32string Ucs4(const QString& s) {
  const QList<uint> v = s.toUcs4();
  return std::u32string(v.begin(), v.end());
}

}  // namespace

bool MatchesMask(const QString& name, const QString& mask) {
  const std::u32string n = Ucs4(name);
  const std::vector<TElement> m = Compile(Ucs4(mask));
  // Greedy with one resume point: only the last "*" ever takes more characters, because any
  // earlier "*" could give them to the last one. That bounds the work by |name| * |mask|.
  size_t i = 0, k = 0;
  size_t starAt = SIZE_MAX, starName = 0;
  while (i < n.size()) {
    if (k < m.size() && m[k].kind == TElement::AnyRun) {
      starAt = k++;
      starName = i;
    } else if (k < m.size() && ElementMatches(m[k], n[i])) {
      ++k;
      ++i;
    } else if (starAt != SIZE_MAX) {
      // The star takes one more character and the rest of the mask starts over. With "*.doc" and
      // "a.b.doc", the first dot matches but "b" fails against "d"; the retries from 2 and then 3
      // reach the last dot and the end.
      k = starAt + 1;
      i = ++starName;
    } else {
      return false;
    }
  }
  while (k < m.size() && m[k].kind == TElement::AnyRun) ++k;
  // Elements left over when the name ends must all be stars: "a" fits "a*" but not "a?".
  return k == m.size();
}

// An empty list matches no name.
bool MatchesAnyMask(const QString& name, const QStringList& masks) {
  for (const QString& mask : masks)
    if (MatchesMask(name, mask)) return true;
  return false;
}

QStringList SplitMasks(const QString& text) {
  QStringList out;
  for (const QString& part : text.split(u';')) {
    const QString mask = part.trimmed();
    if (!mask.isEmpty()) out << mask;
  }
  return out;
}

QStringList DefaultMasks() {
  return {"*.doc", "*.docx", "*.xls", "*.xlsx", "*.ppt", "*.pptx"};
}

}  // namespace run

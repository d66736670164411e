/*
 * Matches file names against wildcard masks without recursion. MatchesMask advances through name
 * and mask together, ElementMatches compares one character with one element, and a mismatch goes
 * back to the latest "*".
 */
#include "FileMask.h"

namespace cli {
namespace {

bool SameLetter(QChar a, QChar b) {
  return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Trying both cases lets "[a-z]" accept "Q" through "q".
bool InRange(QChar c, QChar lo, QChar hi) {
  for (QChar v : {c, c.toLower(), c.toUpper()})
    if (v >= lo && v <= hi) return true;
  return false;
}

// Matches one mask element at `m` against `c`; sets `next` to the element's end.
bool ElementMatches(const QString& mask, qsizetype m, QChar c, qsizetype* next) {
  const QChar e = mask[m];
  if (e == u'?') {
    *next = m + 1;
    return true;
  }
  if (e == u'[') {
    qsizetype p = m + 1;
    const bool negate = p < mask.size() && mask[p] == u'!';
    if (negate) ++p;
    const qsizetype close = mask.indexOf(u']', p);
    // An empty set, "[]" or "[!]", fails this test and its "[" is compared as a plain character.
    if (close > p) {
      bool found = false;
      for (qsizetype k = p; k < close; ++k) {
        // A range needs an end before the "]", so "[a-]" means "a" or "-".
        if (k + 2 < close && mask[k + 1] == u'-') {
          found = found || InRange(c, mask[k], mask[k + 2]);
          k += 2;
        } else {
          found = found || SameLetter(c, mask[k]);
        }
      }
      *next = close + 1;
      return found != negate;
    }
  }
  *next = m + 1;
  return SameLetter(c, e);
}

}  // namespace

bool MatchesMask(const QString& name, const QString& mask) {
  qsizetype i = 0, m = 0;
  // Going back to the last "*" is enough. With "*.doc" and "a.b.doc", the first "." matches, "b"
  // fails against "d", and the star grows until the second "." fits.
  qsizetype starMask = -1, starName = 0;
  while (i < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starMask = m++;
      starName = i;
      continue;
    }
    qsizetype next = 0;
    if (m < mask.size() && ElementMatches(mask, m, name[i], &next)) {
      m = next;
      ++i;
      continue;
    }
    if (starMask < 0) return false;
    // Let the last "*" take one more character and try again from there.
    m = starMask + 1;
    i = ++starName;
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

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

}  // namespace cli

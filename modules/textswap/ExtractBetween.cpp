#include "ExtractBetween.h"

namespace textswap {

QString ExtractBetween(const QString& text, const QString& startMarker, const QString& endMarker,
                       bool caseSensitive) {
  // Searching case-insensitively instead of on lower-cased copies keeps positions valid for
  // letters whose lower case has another length.
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (startMarker.isEmpty() && endMarker.isEmpty()) return {};
  qsizetype from = 0;
  if (!startMarker.isEmpty()) {
    const qsizetype s = text.indexOf(startMarker, 0, cs);
    if (s < 0) return {};
    from = s + startMarker.size();
  }
  qsizetype to = text.size();
  if (!endMarker.isEmpty()) {
    to = text.indexOf(endMarker, from, cs);
    if (to < 0) return {};
  }
  return text.mid(from, to - from);
}

}  // namespace textswap

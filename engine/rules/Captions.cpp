/*
 * Builds the one-line captions of replacement rules and shortens them to the width of the rule
 * list. A caption function first puts placeholders in for empty sides, then FitCaptionPair shares
 * out the room and calls FitText for a side that has to be cut, and at last the brackets are
 * added. Widths come from the caller's function, so the result depends on the font it measures
 * with.
 */
#include "rules/Captions.h"

#include <algorithm>

namespace rules {
namespace {

const QString kEllipsis = QStringLiteral("…");
const QString kText = QStringLiteral("文本");
const QString kPicture = QStringLiteral("图片");

// A prefix length that does not end between the halves of a surrogate pair.
bool SplitsPair(const QString& text, int length) {
  return length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate() &&
         text.at(length).isLowSurrogate();
}

}  // namespace

// With 10 pixels per character, "abcdefgh" in 50 pixels leaves 40 beside the "…": the search tries
// 3 (fits), 5 (too wide), 4 (fits), and the result is "abcd…". The search starts below the full
// length, which is already known not to fit.
QString FitText(const QString& text, int maxWidth, const TextWidthFn& width) {
  if (width(text) <= maxWidth) return text;
  const int dots = width(kEllipsis);
  auto fits = [&](int length) { return width(text.left(length)) + dots <= maxWidth; };
  // The longest fitting prefix. Prefix widths grow with length, so a binary search finds the
  // boundary; the short scan above it keeps the answer exact when shaping makes widths uneven.
  int lo = 0, hi = static_cast<int>(text.size()) - 1;
  int best = -1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (fits(mid)) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  const int top = static_cast<int>(text.size()) - 1;
  // The binary search ignores surrogate pairs, so both scans skip a cut that would leave half a
  // character.
  for (int length = std::min(top, std::max(best, 0) + 8); length > best; --length)
    if (!SplitsPair(text, length) && fits(length)) return text.left(length) + kEllipsis;
  for (int length = best; length >= 0; --length)
    if (!SplitsPair(text, length) && fits(length)) return text.left(length) + kEllipsis;
  return QString();
}

// With room 100, widths 30 and 90 leave the left side whole and give the right one 70; widths 60
// and 70 get 50 each.
void FitCaptionPair(QString& left, QString& right, const QString& templ,
                    const TCaptionMetrics& metrics) {
  if (!metrics.width) return;
  const int room = metrics.clientWidth - metrics.width(templ);
  const int a = metrics.width(left);
  const int b = metrics.width(right);
  if (room >= a + b) return;
  const double half = room / 2.0;
  if (a <= half) {
    right = FitText(right, room - a, metrics.width);
  } else if (b <= half) {
    left = FitText(left, room - b, metrics.width);
  } else {
    left = FitText(left, static_cast<int>(half), metrics.width);
    right = FitText(right, static_cast<int>(half), metrics.width);
  }
}

// The template's brackets are counted even for a placeholder that is shown without them, so the
// finished caption needs no more room than was reserved.
QString CaptionTextRule(QString left, QString right, const TCaptionMetrics& metrics) {
  if (left.isEmpty()) left = kText;
  if (right.isEmpty()) right = kText;
  FitCaptionPair(left, right, QStringLiteral("[]->[]"), metrics);
  if (left != kText) left = QLatin1Char('[') + left + QLatin1Char(']');
  if (right != kText) right = QLatin1Char('[') + right + QLatin1Char(']');
  return left + QStringLiteral("->") + right;
}

QString CaptionPictureRule(QString left, QString right, const TCaptionMetrics& metrics) {
  if (left.isEmpty()) left = kText;
  if (right.isEmpty()) right = kPicture;
  FitCaptionPair(left, right, QStringLiteral("[]->[图:]"), metrics);
  if (left != kText) left = QLatin1Char('[') + left + QLatin1Char(']');
  if (right != kPicture) right = QStringLiteral("[图:") + right + QLatin1Char(']');
  return left + QStringLiteral("->") + right;
}

// Without a separator both searches give -1, and mid(0) returns the whole text.
QString FileNameOf(const QString& path) {
  const qsizetype cut =
      std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

}  // namespace rules

#include "run/MatchLog.h"

#include <algorithm>

namespace run {
namespace {

thread_local std::vector<TMatch>* gCapture = nullptr;

const QString kEllipsis = QStringLiteral("…");

// One line: every control character (paragraph marks, breaks, tabs, cell marks) as a space.
QString Flat(const QString& text) {
  QString flat = text;
  for (QChar& c : flat)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u' ';
  return flat;
}

// At most `n` characters of the end of `text`, an ellipsis first when something is left out.
QString Tail(const QString& text, qsizetype n) {
  if (text.size() <= n) return text;
  if (n <= 0) return QString();
  return kEllipsis + text.right(n - 1);
}

// At most `n` characters of the start of `text`, an ellipsis last when something is left out.
QString Head(const QString& text, qsizetype n) {
  if (text.size() <= n) return text;
  if (n <= 0) return QString();
  return text.left(n - 1) + kEllipsis;
}

}  // namespace

TMatchCapture::TMatchCapture(std::vector<TMatch>* matches) : previous_(gCapture) {
  gCapture = matches;
}

TMatchCapture::~TMatchCapture() {
  gCapture = previous_;
}

bool CapturingMatches() {
  return gCapture != nullptr;
}

void NoteMatch(TMatch match) {
  if (gCapture) gCapture->push_back(std::move(match));
}

QString MatchLine(const QString& path, const TMatch& match, int maxChars) {
  const QString head = QStringLiteral("%1:%2:%3: ").arg(path, match.part, match.place);
  QString old = Flat(match.old), replacement = Flat(match.replacement);
  qsizetype room = maxChars - head.size() - 3;  // "[", "→", "]"
  // Long old and new texts leave a third of the room to the context, when there is any.
  const bool context = !match.before.isEmpty() || !match.after.isEmpty();
  const qsizetype fit = context ? room * 2 / 3 : room;
  if (old.size() + replacement.size() > fit) {
    old = Head(old, std::max(fit / 2, fit - replacement.size()));
    replacement = Head(replacement, std::max<qsizetype>(fit - old.size(), 2));
  }
  room -= old.size() + replacement.size();
  const QString after = Flat(match.after);
  const QString before = Tail(Flat(match.before), std::max(room / 2, room - after.size()));
  room -= before.size();
  QString line = head + before + u'[' + old + u'→' + replacement + u']' + Head(after, room);
  // A path longer than the line itself: keep the start, which names the file.
  if (line.size() > maxChars) line = Head(line, maxChars);
  return line;
}

}  // namespace run

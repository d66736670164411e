/*
 * Stores the text as head_, tail_ and an offset tailFrom_; the live text is head_ followed by
 * tail_ from tailFrom_ on. Replace and IndexOf shift the split with MoveTo, so a front-to-back
 * pass copies just the stretch between two edits.
 */
#include "ppt/GapText.h"

#include <algorithm>

namespace ppt {

void GapText::Assign(QString text) {
  head_ = std::move(text);
  tail_.clear();
  tailFrom_ = 0;
}

QChar GapText::At(qsizetype i) const {
  return i < head_.size() ? head_[i] : tail_[tailFrom_ + i - head_.size()];
}

QString GapText::Mid(qsizetype pos, qsizetype length) const {
  const qsizetype split = head_.size();
  if (pos + length <= split) return head_.mid(pos, length);
  if (pos >= split) return Tail().mid(pos - split, length).toString();
  QString out = head_.mid(pos);
  out += Tail().left(length - (split - pos));
  return out;
}

// Going forward appends to head_ and raises tailFrom_. Going back reuses the freed front of tail_
// if it fits: head_ "abcdef", pos 4 and tailFrom_ 3 put "ef" at tail_[1] and leave tailFrom_ at 1.
void GapText::MoveTo(qsizetype pos) {
  const qsizetype split = head_.size();
  if (pos >= split) {
    const qsizetype k = pos - split;
    head_.append(tail_.constData() + tailFrom_, k);
    tailFrom_ += k;
    return;
  }
  const qsizetype k = split - pos;
  if (k <= tailFrom_) {
    // Back into the room the tail has already given up.
    std::copy(head_.cbegin() + pos, head_.cend(), tail_.begin() + (tailFrom_ - k));
    tailFrom_ -= k;
  } else {
    QString tail = head_.mid(pos);
    tail += Tail();
    tail_ = std::move(tail);
    tailFrom_ = 0;
  }
  head_.truncate(pos);
}

void GapText::Replace(qsizetype pos, qsizetype length, QStringView with) {
  MoveTo(pos);
  // Clamped so that a length past the end removes just what is left.
  tailFrom_ += std::min(length, tail_.size() - tailFrom_);
  head_.append(with);
}

qsizetype GapText::IndexOf(QStringView what, qsizetype from, Qt::CaseSensitivity cs) {
  if (from < head_.size()) MoveTo(from);
  const qsizetype split = head_.size();
  const qsizetype hit = Tail().indexOf(what, from - split, cs);
  return hit < 0 ? -1 : hit + split;
}

const QString& GapText::Whole() {
  MoveTo(Size());
  tail_.clear();
  tailFrom_ = 0;
  return head_;
}

}  // namespace ppt

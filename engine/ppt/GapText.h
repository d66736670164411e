#pragma once
// A text edited at a moving point: what lies before the point is one string, what lies after it
// another that is only ever cut from the front. Replacing occurrence after occurrence from the
// start to the end then costs what the edits touch, never the length of the text per edit.
#include <QString>
#include <QStringView>

namespace ppt {

class GapText {
 public:
  void Assign(QString text);
  qsizetype Size() const { return head_.size() + tail_.size() - tailFrom_; }
  QChar At(qsizetype i) const;
  QString Mid(qsizetype pos, qsizetype length) const;
  // Replaces [pos, pos + length) by `with`; the point moves to the end of the new text.
  void Replace(qsizetype pos, qsizetype length, QStringView with);
  // Like QString::indexOf; may move the point to `from`.
  qsizetype IndexOf(QStringView what, qsizetype from, Qt::CaseSensitivity cs);
  // The whole text as one string (moves the point to the end).
  const QString& Whole();

 private:
  void MoveTo(qsizetype pos);
  QStringView Tail() const { return QStringView(tail_).mid(tailFrom_); }

  QString head_;
  QString tail_;
  qsizetype tailFrom_ = 0;  // characters of tail_ before this are gone
};

}  // namespace ppt

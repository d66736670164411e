#pragma once
// Word's find language: literal text with ^ special codes, or the wildcard language, compiled to
// one regular expression; and the replacement text with its own codes and case adaptation.
//
// The text a pattern runs over uses Word's characters: '\r' paragraph mark, '\t' tab, '\v' manual
// line break, '\f' page break, 0x0E column break, 0x1E non-breaking hyphen, 0x1F optional hyphen,
// 0x01 an inline object, 0x07 the end of a cell or story (never matched).
#include <QString>
#include <memory>

#include "word/WordMatcher.h"

namespace word {

inline constexpr QChar kParaMark = u'\r';
inline constexpr QChar kStoryEnd = QChar(0x07);
inline constexpr QChar kObjectChar = QChar(0x01);

class TFindPattern {
 public:
  // Compiles `findText`; IsValid() false with Error() for a malformed pattern.
  TFindPattern(const QString& findText, bool wildcards, bool matchCase);
  bool IsValid() const { return error_.isEmpty(); }
  const QString& Error() const { return error_; }
  // The first occurrence at or after `from`; wildcard patterns charge their steps to `budget`.
  TMatcher::TResult Search(const QString& text, qsizetype from, TStepBudget& budget,
                           TFoundMatch& match) const;
  const QString& FindText() const { return findText_; }
  bool Wildcards() const { return wildcards_; }
  bool MatchCase() const { return matchCase_; }
  // The error of a find operation that used up its step budget.
  QString StepBudgetError() const;

 private:
  std::unique_ptr<TMatcher> matcher_;
  QString findText_;
  QString error_;
  bool wildcards_;
  bool matchCase_;
};

// The compiled pattern for these arguments, kept per thread: a batch runs the same few rules over
// every story of every file, and compiling the expression is a tenth of the work otherwise. The
// cache forgets everything when it grows past its limit; a caller's pattern stays alive as long
// as the caller holds it.
std::shared_ptr<const TFindPattern> CachedPattern(const QString& findText, bool wildcards,
                                                  bool matchCase);

// Whether `s` holds a character below U+0020 (Word's marks, breaks and objects).
inline bool HasControlChars(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 0x20) return true;
  return false;
}

// The text that replaces one occurrence: codes expanded (^p ^t ^l ^m ^n ^^ ^s ^~ ^- ^& ^nnn and,
// with wildcards, \1..\9), then given the case pattern of the found text when case is not matched.
QString ExpandReplacement(const QString& replacement, const TFoundMatch& match, bool wildcards,
                          bool matchCase);

// Word's case adaptation: all capitals found -> replacement in capitals; capitalised found ->
// first letter of the replacement capitalised.
QString AdaptCase(QStringView found, const QString& replacement);

}  // namespace word

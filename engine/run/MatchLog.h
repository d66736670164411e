#pragma once
// The replacements a preview shows. While a TMatchCapture lives on a thread, the engines report
// every counted replacement they make on that thread: where it is and the text around it. Without
// one, reporting costs the engines one thread-local check, so a real run pays nothing for it.
#include <QString>
#include <vector>

namespace run {

struct TMatch {
  QString part;    // the package part ("word/document.xml", "xl/worksheets/sheet1.xml", ...)
  QString place;   // the paragraph number within the part (Word, PowerPoint) or the cell ("B3")
  QString before;  // text before the occurrence, as much as the engine has at hand
  QString old;     // the occurrence
  QString replacement;
  QString after;  // text after the occurrence
};

class TMatchCapture {
 public:
  // Collects into `matches` until destroyed; captures nest (the innermost collects).
  explicit TMatchCapture(std::vector<TMatch>* matches);
  ~TMatchCapture();
  TMatchCapture(const TMatchCapture&) = delete;
  TMatchCapture& operator=(const TMatchCapture&) = delete;

 private:
  std::vector<TMatch>* previous_;
};

// True when a capture is active on this thread: engines build a TMatch only then.
bool CapturingMatches();
void NoteMatch(TMatch match);

inline constexpr int kMatchLineChars = 200;

// "path:part:place: …before[old→new]after…" on one line (line breaks and tabs shown as spaces),
// at most `maxChars` characters: the context is cut first, then the old and new texts.
QString MatchLine(const QString& path, const TMatch& match, int maxChars = kMatchLineChars);

}  // namespace run

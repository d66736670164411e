#pragma once
// Finding and replacing in one segment: matches are found on the segment text first, then applied
// from the last to the first so that the positions of earlier matches stay valid and replaced text
// is never searched again.
#include <QString>
#include <functional>
#include <span>
#include <vector>

#include "word/WordFind.h"
#include "word/WordFormat.h"
#include "word/WordTextView.h"

namespace word {

struct TReplaceJob {
  const TFindPattern* pattern = nullptr;
  QString newText;
  const TFontFormat* findFormat = nullptr;
  const TFontFormat* replaceFormat = nullptr;
  TStyleSheet* styles = nullptr;  // needed with a find format
  TStepBudget* budget = nullptr;  // the find operation's, shared by all its segments
  // Puts an object (a picture) into the new run that stands where the occurrence was.
  std::function<bool(pugi::xml_node run, QString* error)> insertObject;
  // For a preview that shows its matches (run/MatchLog.h): the part and the number of the
  // container's paragraphs before the segment. Empty part: the replacements are not counted
  // (an alternate copy) and not shown.
  QString notePart;
  int paragraphsBefore = 0;
};

// One occurrence to replace: [s, e) of the segment text, its replacement and the rule it is of.
struct TOccurrence {
  int s, e;
  QString repl;
  int rule;
};

// Appends the occurrences of `job`'s pattern in `segment`, left to right, to `found` (marked with
// `rule`): those a search takes one after another, or with `everyStart` one at every position
// where one begins (they may overlap). False when the step budget ran out (`error` says so).
bool FindInSegment(const TSegment& segment, const TReplaceJob& job, int rule,
                   std::vector<TOccurrence>& found, QString* error, bool everyStart = false);

// Whether the term screen's hits are `job`'s occurrences (OccurrencesAt) in a text whose every
// character folds without a table (run/CaseFold.h): a find text of such characters only, without
// wildcards or codes. In such a text the search ignoring case is ASCII's (the characters besides
// the ASCII letters that match one, such as the Kelvin sign, are not there).
bool FoundByScreen(const TReplaceJob& job);
// What FindInSegment with `everyStart` appends, from where the screen found the find text end
// (run::TTermScreen::ScanHits, in ascending order), without a search of its own.
void OccurrencesAt(const TSegment& segment, const TReplaceJob& job, int rule,
                   std::span<const qsizetype> ends, std::vector<TOccurrence>& found);

// Replaces `occurrences` (in text order, none overlapping) in `segment`; the number replaced,
// which are the last ones: the edits run from the last occurrence, and on an error (an object
// that cannot be inserted) they stop and set `error`. `job` gives the formats and objects.
// `reshaped` is set (never cleared) when the edits did more than rewrite texts and remove the
// w:t and w:r elements they emptied, none holding a text box: only then may text boxes have
// moved, gone or been copied.
int ApplyInSegment(TSegment& segment, const TReplaceJob& job,
                   const std::vector<TOccurrence>& occurrences, QString* error, bool& reshaped);

// Replaces every occurrence in `segment`; the number replaced. On an error (an object that cannot
// be inserted) it stops and sets `error`; what was replaced before stays counted. When the step
// budget runs out, nothing of the segment is changed and `error` says so. `reshaped` as above.
int ReplaceInSegment(TSegment& segment, const TReplaceJob& job, QString* error, bool& reshaped);

}  // namespace word

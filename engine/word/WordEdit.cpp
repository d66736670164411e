#include "word/WordEdit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "run/CaseFold.h"
#include "run/MatchLog.h"
#include "word/WordNodeTexts.h"
#include "word/WordXml.h"

namespace word {
namespace {

// The w:r holding a piece's character, or an empty node (paragraph marks, objects outside runs).
pugi::xml_node RunOf(const TPiece& p) {
  if (p.kind == TPiece::Mark) return {};
  pugi::xml_node r = p.node.parent();
  return Is(r, "w:r") ? r : pugi::xml_node();
}

bool OccurrenceHasFormat(const TSegment& seg, int s, int e, const TFontFormat& f,
                         TStyleSheet& styles) {
  std::size_t i = seg.PieceAt(s);
  for (; i < seg.pieces.size() && seg.pieces[i].start < e; ++i) {
    const TPiece& p = seg.pieces[i];
    const TRunProps& props = styles.Effective(RunOf(p), seg.paras[p.para]);
    int from = std::max(s, p.start), to = std::min(e, p.start + p.len);
    for (int k = from; k < to; ++k)
      if (!FormatMatches(f, props, seg.text[k])) return false;
  }
  return true;
}

// Moves `child` and everything after it in its run into a new run right after it, with the same
// properties; returns the run that now begins with `child`.
pugi::xml_node SplitRunBefore(pugi::xml_node child) {
  pugi::xml_node run = child.parent();
  bool first = true;
  for (pugi::xml_node c = run.first_child(); c && c != child; c = c.next_sibling())
    if (c.type() == pugi::node_element && !Is(c, "w:rPr")) first = false;
  if (first) return run;
  pugi::xml_node tail = run.parent().insert_child_after("w:r", run);
  for (pugi::xml_attribute a = run.first_attribute(); a; a = a.next_attribute())
    tail.append_attribute(a.name()) = a.value();
  if (pugi::xml_node rPr = run.child("w:rPr")) tail.append_copy(rPr);
  for (pugi::xml_node c = child, next; c; c = next) {
    next = c.next_sibling();
    tail.append_move(c);
  }
  return tail;
}

// Splits the paragraph holding `run` after it: the paragraph keeps what comes up to `run`, a new
// paragraph after it takes the rest and the original mark (with any section break). Returns the
// new paragraph.
pugi::xml_node SplitParagraphAfter(pugi::xml_node run) {
  pugi::xml_node top = run;
  while (top.parent() && !Is(top.parent(), "w:p")) top = top.parent();
  pugi::xml_node p = top.parent();
  pugi::xml_node q = p.parent().insert_child_after("w:p", p);
  pugi::xml_node pPr = p.child("w:pPr");
  if (pPr) {
    q.append_copy(pPr);
    pPr.remove_child("w:sectPr");
  }
  for (pugi::xml_node c = top.next_sibling(), next; c; c = next) {
    next = c.next_sibling();
    q.append_move(c);
  }
  return q;
}

pugi::xml_node NewRunLike(pugi::xml_node parent, pugi::xml_node before, pugi::xml_node rPr) {
  pugi::xml_node r =
      before ? parent.insert_child_before("w:r", before) : parent.append_child("w:r");
  if (rPr) r.append_copy(rPr);
  return r;
}

// Whether `n` is or holds a text box (a w:txbxContent).
bool HoldsTextBox(pugi::xml_node n) {
  if (Is(n, "w:txbxContent")) return true;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (HoldsTextBox(c)) return true;
  return false;
}

bool IsEmptyRun(pugi::xml_node r) {
  for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && !Is(c, "w:rPr")) return false;
  return true;
}

class TApplier {
 public:
  TApplier(TSegment& seg, const TReplaceJob& job) : seg_(seg), job_(job) {}
  // Writes the edited texts into the document; call once after the last Apply.
  void Finish() { texts_.Flush(); }
  // Whether the edits did more than rewrite texts and remove the w:t and w:r elements they
  // emptied, none holding a text box: text boxes may have moved, gone or been copied.
  bool Reshaped() const { return reshaped_; }

  // Replaces [s, e); occurrences come from the last to the first.
  bool Apply(int s, int e, const QString& repl, QString* error) {
    if (seg_.pieces.empty()) return true;
    const std::size_t at = PieceBefore(s);
    const TPiece first = seg_.pieces[at];
    const bool ok = Edit(at, s, e, repl, error);
    // Only the text the occurrence began inside can be edited again, by an earlier occurrence.
    texts_.FlushExcept(first.kind == TPiece::Text && first.start < s ? first.node
                                                                     : pugi::xml_node());
    return ok;
  }

 private:
  // Replaces [s, e), which begins in piece `at`.
  bool Edit(std::size_t at, int s, int e, const QString& repl, QString* error) {
    // Kept for the next occurrence: a segment may have thousands, each would allocate both.
    std::vector<TPiece>& ps = pieces_;
    std::vector<pugi::xml_node>& touched = touched_;
    ps.clear();
    touched.clear();
    for (std::size_t i = at; i < seg_.pieces.size() && seg_.pieces[i].start < e; ++i)
      ps.push_back(seg_.pieces[i]);
    if (ps.empty()) return true;
    for (const TPiece& p : ps)
      if (pugi::xml_node r = RunOf(p)) touched.push_back(r);

    const TPiece first = ps.front();
    if (first.kind == TPiece::Text && !job_.replaceFormat && !job_.insertObject &&
        !HasControlChars(repl)) {
      // Plain text into the run of the first character, in place.
      for (std::size_t i = ps.size(); i-- > 1;) Delete(ps[i], s, e);
      const int off = s - first.start;
      texts_.Replace(first.node, off, std::min(e, first.start + first.len) - first.start, repl,
                     Unedited(first));
      RemoveIfEmpty(first.node);
      Cleanup(touched);
      return true;
    }

    // The new run stands where the first character was and takes its formatting.
    reshaped_ = true;
    pugi::xml_node marker;
    if (first.kind == TPiece::Mark) {
      pugi::xml_node p = first.node;
      pugi::xml_node rPr = p.child("w:pPr").child("w:rPr");
      pugi::xml_node lastRun = p.last_child();
      while (lastRun && !Is(lastRun, "w:r")) lastRun = lastRun.previous_sibling();
      if (lastRun && lastRun.child("w:rPr")) rPr = lastRun.child("w:rPr");
      marker = NewRunLike(p, {}, {});
      if (rPr) {
        pugi::xml_node copy = marker.append_copy(rPr);
        copy.set_name("w:rPr");
        for (const char* drop : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"})
          copy.remove_child(drop);
      }
    } else {
      pugi::xml_node startNode = first.node;
      if (first.kind == TPiece::Text && s > first.start) {
        // Split the text node so that the occurrence begins a node of its own.
        int off = s - first.start;
        pugi::xml_node t2 = first.node.parent().insert_child_after("w:t", first.node);
        texts_.Adopt(t2, texts_.CutAt(first.node, off, Unedited(first)));
        for (TPiece& p : ps)
          if (p.node == first.node) {
            p.node = t2;
            p.start += off;
            p.len -= off;
          }
        startNode = t2;
      }
      pugi::xml_node run = startNode.parent();
      if (!Is(run, "w:r")) {
        // An object directly in the paragraph (mc:AlternateContent): insert beside it.
        marker = run.insert_child_before("w:r", startNode);
      } else {
        pugi::xml_node startRun = SplitRunBefore(startNode);
        touched.push_back(startRun);
        marker = NewRunLike(startRun.parent(), startRun, startRun.child("w:rPr"));
      }
    }
    if (job_.replaceFormat) ApplyFormat(marker, *job_.replaceFormat);

    for (std::size_t i = ps.size(); i-- > 0;) Delete(ps[i], s, e);

    bool ok = Fill(marker, repl, touched);
    if (ok && job_.insertObject) ok = job_.insertObject(marker, error);
    touched.push_back(marker);
    Cleanup(touched);
    return ok;
  }

  // The piece holding character `s`. Occurrences come from the last to the first, so it is found
  // by walking back from the previous one's piece: over a segment, one pass over its pieces in
  // memory order rather than a binary search over all of them for each occurrence.
  std::size_t PieceBefore(int s) {
    if (cursor_ >= seg_.pieces.size() || seg_.pieces[cursor_].start < s) cursor_ = seg_.PieceAt(s);
    while (seg_.pieces[cursor_].start > s) --cursor_;
    return cursor_;
  }

  // A text piece's text as the segment read it: what its node holds until its first edit.
  QStringView Unedited(const TPiece& p) const {
    return QStringView(seg_.text).sliced(p.start, p.len);
  }

  void RemoveIfEmpty(pugi::xml_node t) {
    if (!texts_.IsEmpty(t)) return;
    texts_.Forget(t);
    Remove(t);
  }

  void Remove(pugi::xml_node n) {
    if (HoldsTextBox(n)) reshaped_ = true;
    n.parent().remove_child(n);
  }

  void Delete(const TPiece& p, int s, int e) {
    switch (p.kind) {
      case TPiece::Text: {
        int a = std::max(s, p.start) - p.start, b = std::min(e, p.start + p.len) - p.start;
        texts_.Replace(p.node, a, b, QString(), Unedited(p));
        RemoveIfEmpty(p.node);
        break;
      }
      case TPiece::Special:
        reshaped_ = true;
        p.node.parent().remove_child(p.node);
        break;
      case TPiece::Mark: {
        // Joining: the paragraph keeps its properties and place, the next one's content follows
        // its own. Occurrences are applied from the last one, so the next paragraph may already
        // hold everything joined after it: this paragraph's content moves to its front and it
        // takes this paragraph's properties, rather than moving all of that content once more.
        if (static_cast<std::size_t>(p.para + 1) >= seg_.paras.size()) break;
        reshaped_ = true;
        const pugi::xml_node cur = p.node;
        pugi::xml_node next = seg_.paras[p.para + 1];
        pugi::xml_node front = next.first_child();
        while (front && Is(front, "w:pPr")) front = front.next_sibling();
        for (pugi::xml_node c = cur.first_child(), n; c; c = n) {
          n = c.next_sibling();
          if (Is(c, "w:pPr")) continue;
          if (front)
            next.insert_move_before(c, front);
          else
            next.append_move(c);
        }
        while (pugi::xml_node old = next.child("w:pPr")) next.remove_child(old);
        if (pugi::xml_node pPr = cur.child("w:pPr")) next.prepend_move(pPr);
        while (next.first_attribute()) next.remove_attribute(next.first_attribute());
        for (pugi::xml_attribute a = cur.first_attribute(); a; a = a.next_attribute())
          next.append_attribute(a.name()) = a.value();
        cur.parent().remove_child(cur);
        seg_.paras[static_cast<std::size_t>(p.para)] = next;
        break;
      }
    }
  }

  // Writes the replacement text into `run`: text, tabs and breaks as their elements; a paragraph
  // mark splits the paragraph and continues in a new run with the same properties.
  bool Fill(pugi::xml_node& run, const QString& repl, std::vector<pugi::xml_node>& touched) {
    QString buf;
    auto flush = [&] {
      if (buf.isEmpty()) return;
      SetNodeText(run.append_child("w:t"), buf);
      buf.clear();
    };
    for (QChar c : repl) {
      switch (c.unicode()) {
        case u'\t':
          flush();
          run.append_child("w:tab");
          break;
        case u'\v':
          flush();
          run.append_child("w:br");
          break;
        case u'\f':
          flush();
          run.append_child("w:br").append_attribute("w:type") = "page";
          break;
        case 0x0E:
          flush();
          run.append_child("w:br").append_attribute("w:type") = "column";
          break;
        case 0x1E:
          flush();
          run.append_child("w:noBreakHyphen");
          break;
        case 0x1F:
          flush();
          run.append_child("w:softHyphen");
          break;
        case u'\r': {
          flush();
          pugi::xml_node q = SplitParagraphAfter(run);
          pugi::xml_node firstContent = q.first_child();
          if (firstContent && Is(firstContent, "w:pPr")) firstContent = firstContent.next_sibling();
          touched.push_back(run);
          run = NewRunLike(q, firstContent, run.child("w:rPr"));
          break;
        }
        default:
          if (c.unicode() >= 0x20 || c == QChar(0x01)) buf += c;
          break;
      }
    }
    flush();
    return true;
  }

  void Cleanup(std::vector<pugi::xml_node>& runs) {
    std::sort(runs.begin(), runs.end(), [](pugi::xml_node a, pugi::xml_node b) {
      return a.internal_object() < b.internal_object();
    });
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
    for (pugi::xml_node r : runs)
      if (IsEmptyRun(r)) Remove(r);
  }

  TSegment& seg_;
  const TReplaceJob& job_;
  TNodeTexts texts_;
  bool reshaped_ = false;
  std::vector<TPiece> pieces_;  // those of the occurrence being replaced, edited as it goes
  std::vector<pugi::xml_node> touched_;   // runs the occurrence's edit may leave empty
  std::size_t cursor_ = ~std::size_t{0};  // the piece of the occurrence applied last
};

// Adds a match of `job`'s pattern to `found` when it is an occurrence to replace: not empty, not
// across the story's end, in the format looked for.
bool TakeMatch(const TSegment& seg, const TReplaceJob& job, int rule, const TFoundMatch& m,
               std::vector<TOccurrence>& found) {
  const int s = static_cast<int>(m.Start()), e = static_cast<int>(m.End());
  if (e == s || QStringView(seg.text).sliced(s, e - s).contains(kStoryEnd) ||
      (job.findFormat && !OccurrenceHasFormat(seg, s, e, *job.findFormat, *job.styles)))
    return false;
  QString repl =
      ExpandReplacement(job.newText, m, job.pattern->Wildcards(), job.pattern->MatchCase());
  // A segment may be a whole story with an occurrence in every paragraph: equal replacements
  // in a row share one text.
  if (!found.empty() && found.back().repl == repl) repl = found.back().repl;
  found.push_back({s, e, std::move(repl), rule});
  return true;
}

}  // namespace

bool FindInSegment(const TSegment& seg, const TReplaceJob& job, int rule,
                   std::vector<TOccurrence>& found, QString* error, bool everyStart) {
  const int len = static_cast<int>(seg.text.size());
  job.budget->Grant(len);
  int pos = 0;
  TFoundMatch m;
  while (pos < len) {
    const TMatcher::TResult result = job.pattern->Search(seg.text, pos, *job.budget, m);
    if (result == TMatcher::TResult::OutOfSteps) {
      if (error) *error = job.pattern->StepBudgetError();
      return false;
    }
    if (result == TMatcher::TResult::NotFound) break;
    const bool taken = TakeMatch(seg, job, rule, m, found);
    pos = taken && !everyStart ? static_cast<int>(m.End()) : static_cast<int>(m.Start()) + 1;
  }
  return true;
}

bool FoundByScreen(const TReplaceJob& job) {
  const TFindPattern& p = *job.pattern;
  return !p.Wildcards() && !p.FindText().isEmpty() && !p.FindText().contains(u'^') &&
         run::FoldsWithoutTable(QStringView(p.FindText()));
}

void OccurrencesAt(const TSegment& seg, const TReplaceJob& job, int rule,
                   std::span<const qsizetype> ends, std::vector<TOccurrence>& found) {
  const QString& find = job.pattern->FindText();
  const qsizetype length = find.size();
  for (const qsizetype end : ends) {
    const qsizetype start = end - length;
    // The screen ignores case; a search that matches it compares the characters as they are.
    if (job.pattern->MatchCase() && QStringView(seg.text).sliced(start, length) != find) continue;
    TakeMatch(seg, job, rule, TFoundMatch(seg.text, {start, end}), found);
  }
}

int ApplyInSegment(TSegment& seg, const TReplaceJob& job, const std::vector<TOccurrence>& matches,
                   QString* error, bool& reshaped) {
  const int len = static_cast<int>(seg.text.size());
  // Taken before the edits change the segment's text.
  std::vector<run::TMatch> notes;
  if (run::CapturingMatches() && !job.notePart.isEmpty()) {
    // The context is the occurrence's own paragraph (an occurrence may span paragraph marks).
    constexpr int kContext = run::kMatchLineChars;  // more than a line can show
    const auto ends = [](QChar c) { return c == kParaMark || c == kStoryEnd; };
    for (const TOccurrence& m : matches) {
      const int para = job.paragraphsBefore + seg.pieces[seg.PieceAt(m.s)].para + 1;
      int from = m.s, to = m.e;
      while (from > 0 && m.s - from < kContext && !ends(seg.text[from - 1])) --from;
      while (to < len && to - m.e < kContext && !ends(seg.text[to])) ++to;
      notes.push_back({job.notePart, QString::number(para), seg.text.mid(from, m.s - from),
                       seg.text.mid(m.s, m.e - m.s), m.repl, seg.text.mid(m.e, to - m.e)});
    }
  }
  TApplier applier(seg, job);
  int count = 0;
  for (std::size_t i = matches.size(); i-- > 0;) {
    if (!applier.Apply(matches[i].s, matches[i].e, matches[i].repl, error)) break;
    ++count;
  }
  applier.Finish();
  if (applier.Reshaped()) reshaped = true;
  // The edits run last to first: the `count` applied are the last ones.
  if (!notes.empty())
    for (std::size_t i = notes.size() - static_cast<std::size_t>(count); i < notes.size(); ++i)
      run::NoteMatch(std::move(notes[i]));
  return count;
}

int ReplaceInSegment(TSegment& seg, const TReplaceJob& job, QString* error, bool& reshaped) {
  std::vector<TOccurrence> matches;
  if (!FindInSegment(seg, job, 0, matches, error)) return 0;
  return ApplyInSegment(seg, job, matches, error, reshaped);
}

}  // namespace word

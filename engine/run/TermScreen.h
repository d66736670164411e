#pragma once
// Which of many terms occur in a document's texts, found in one pass over each text
// (Aho-Corasick over case-folded characters). Folding makes it a screen for the engines' searches:
// a term an engine can find in a text, with or without matching case, is always reported; a
// reported term may still find nothing there (its case differs, or a whole word or a format is
// asked for).
#include <QString>
#include <QStringView>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace run {

class TTermScreen {
 public:
  // Empty terms are never reported. The automata of the last lists each thread asked for are
  // kept: a batch screens every file with the same rules.
  explicit TTermScreen(const std::vector<QString>& terms);
  ~TTermScreen();

  // Scans one text; no term is found across two texts.
  void Scan(QStringView text);
  void Scan(std::u32string_view text);
  // One occurrence of a term in a text: the term, and one past the text position of its last
  // character.
  struct THit {
    std::size_t term;
    qsizetype end;
  };
  // Scan that also appends every occurrence of every term to `hits`, in the order of their ends,
  // for a text whose every character folds without a table (run/CaseFold.h: ASCII and the CJK
  // blocks, a character for a character, so a position in the folded text is one in the text).
  // False, having scanned part of the text, when it holds another character: then Clear and Scan.
  bool ScanHits(QStringView text, std::vector<THit>& hits);
  bool Found(std::size_t term) const { return found_[term] != 0; }
  // The terms found since the last Clear, in ascending order: what a text holds, without asking
  // every term of a long list.
  const std::vector<std::size_t>& FoundTerms();
  std::size_t Size() const { return found_.size(); }
  // A term as the screen compares it (case-folded, see run/CaseFold.h).
  const std::u32string& FoldedTerm(std::size_t term) const;
  // Forgets what was found (only what was found is reset: a text of a long list costs its own
  // finds, not the length of the list).
  void Clear();
  // True when some term is made only of characters of `allowed` (folded).
  bool AnyTermWithin(std::u32string_view allowed) const;

  struct TAutomaton;

 private:
  void Step(char32_t folded, int& state);
  void Feed(char32_t c, int& state);
  void Report(int node);

  std::shared_ptr<const TAutomaton> automaton_;
  std::vector<unsigned char> found_;
  std::vector<unsigned char> reported_;  // per node: its terms and its dict chain are found
  std::vector<std::size_t> foundTerms_;  // the terms set in found_
  std::vector<int> reportedNodes_;       // the nodes set in reported_
  bool foundSorted_ = true;
};

}  // namespace run

#pragma once
// Excel's find language over the text of one cell: "*" any run of characters, "?" one character,
// "~" before "*", "?" or "~" makes it literal. Without match case, characters compare by full
// Unicode case folding ("ß" matches "SS"); a match always starts and ends on whole characters.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace xlsx {

struct TMatch {
  std::size_t begin = 0;  // character index in the cell text
  std::size_t end = 0;    // one past the last matched character
};

class TFindPattern {
 public:
  TFindPattern(std::u32string_view findText, bool matchCase, bool wholeCell);
  ~TFindPattern();
  TFindPattern(const TFindPattern&) = delete;
  TFindPattern& operator=(const TFindPattern&) = delete;

  bool Empty() const { return tokens_.empty(); }
  // True when every literal character of the pattern (folded unless case is matched) is one of
  // `allowed`: a text made only of other characters can then match only through wildcards.
  bool LiteralsWithin(std::u32string_view allowed) const;
  // A cheap test before the search: false only when `text` cannot hold a match, because it lacks
  // a run of the pattern's literal characters (up to ASCII case when case is ignored; only
  // characters no other character folds into are used, so folding never hides a match).
  bool MayMatch(std::u32string_view text) const;
  // A cheaper test first, on a text's CharsOf: false when the text lacks a character MayMatch
  // looks for (most texts are then passed over without being read).
  bool MayMatchChars(std::uint64_t chars) const { return (needleChars_ & ~chars) == 0; }
  // The characters of `text` as MayMatch compares them (ASCII letters in lower case), as a set
  // (run/CharBits.h).
  static std::uint64_t CharsOf(std::u32string_view text);

  // Every occurrence in `text`, left to right and never overlapping; with whole cell at most one,
  // covering the whole text. `accept` (optional) may refuse a candidate (formats): the search then
  // tries a shorter match at the same start, then the next start. Matches are never empty.
  std::vector<TMatch> FindAll(
      std::u32string_view text,
      const std::function<bool(std::size_t, std::size_t)>& accept = nullptr) const;

 private:
  enum class Kind { Literal, One, Any };
  struct Token {
    Kind kind;
    std::u32string text;  // folded when case is ignored
  };

  struct Folded;  // the text as the pattern sees it
  void Fold(std::u32string_view text, Folded& out) const;
  // Per position of the folded text, whether some match begins there.
  void StartsOfMatches(const Folded& f, std::vector<unsigned char>& startable) const;
  // Ends (character indices) of every match starting at `start`, longest first.
  void MatchEnds(const Folded& f, std::size_t start, std::vector<std::size_t>& ends) const;
  bool LiteralAt(const Folded& f, std::size_t pos, const std::u32string& lit,
                 std::size_t* next) const;

  std::vector<Token> tokens_;
  bool matchCase_;
  bool wholeCell_;
  bool literalOnly_ = false;
  std::u32string needle_;                    // empty: no prefilter
  std::uint64_t needleChars_ = 0;            // CharsOf(needle_)
  mutable std::unique_ptr<Folded> scratch_;  // reused for every cell: no allocation per search
};

}  // namespace xlsx

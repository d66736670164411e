#pragma once
// Rules that one pass over a text can apply together, with exactly the result of applying them
// one after another. Rule j, run after rule i, sees the text rule i left. It finds there what it
// finds in the text before rule i ran when (1) it cannot find a text rule i put in: its find text
// overlaps none of rule i's replacement in any text (neither holds the other and no end of one is
// a beginning of the other, compared case-folded, with the replacement also in capitals and
// capitalised, as a search that ignores case may put it in), and rule i does not delete (which
// joins the text around it); and (2) none of its occurrences touches one of rule i's, which only
// the text at hand can tell: the engine checks it on the occurrences it found, and runs the rules
// one after another where it fails. This file decides (1).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "run/Rule.h"

namespace run {

// The runs of two or more consecutive rules that no member can see what an earlier one puts in,
// as [begin, end) ranges in order. `candidate`: the rule can take part at all (a plain find and
// replacement, no format, no picture: the engine decides); `together`: two candidates search the
// same places.
std::vector<std::pair<std::size_t, std::size_t>> IndependentRuns(
    const TRules& rules, const std::function<bool(const TRule&)>& candidate,
    const std::function<bool(const TRule&, const TRule&)>& together);

// The runs of IndependentRuns for one engine, worked out once per rule list: a batch applies the
// same list to every file. `same` tells rules that give the same runs apart from the others (what
// `candidate` and `together` read); keep one cache per engine and thread.
class TRunCache {
 public:
  using TRuns = std::vector<std::pair<std::size_t, std::size_t>>;
  const TRuns& Of(const TRules& rules, const std::function<bool(const TRule&)>& candidate,
                  const std::function<bool(const TRule&, const TRule&)>& together,
                  const std::function<bool(const TRule&, const TRule&)>& same) {
    if (!std::equal(rules.begin(), rules.end(), last_.begin(), last_.end(), same)) {
      runs_ = IndependentRuns(rules, candidate, together);
      last_ = rules;
    }
    return runs_;
  }

 private:
  TRules last_;
  TRuns runs_;
};

// What a rule puts in: its replacement as written, in capitals and capitalised (as a search that
// ignores case may put it in), folded.
class TInsertion {
 public:
  explicit TInsertion(const QString& replacement);
  // Whether a find text (folded, see run/CaseFold.h) can find, in some text, something that
  // overlaps what was put in.
  bool MayMeet(const std::u32string& foldedFind) const;

  struct TFolded {
    std::u32string text;
    std::uint64_t chars = 0;  // one bit per character (hashed): no shared bit, no overlap
  };
  const std::vector<TFolded>& Forms() const { return forms_; }

 private:
  std::vector<TFolded> forms_;
};

// Whether two texts can overlap in some text (compared case-folded): one holds the other, or an
// end of one is a beginning of the other.
bool CanOverlap(const QString& a, const QString& b);

// Folded texts indexed by character, to find those that can overlap a given one (as
// TInsertion::MayMeet tells) without comparing it with every text: any overlap puts the first
// character of one text inside the other, so only the texts that hold the given text's first
// character or start with one of its characters are compared. A glossary of unrelated terms then
// costs a look-up per character.
class TOverlapIndex {
 public:
  // The text's number is the count of texts added before it.
  void Add(std::u32string folded);
  // Calls `found` with the number of each text that can overlap `folded` until it returns true;
  // true when it did.
  bool Find(const std::u32string& folded, const std::function<bool(std::size_t)>& found);
  void Clear();

 private:
  std::vector<TInsertion::TFolded> texts_;
  std::unordered_map<char32_t, std::vector<std::uint32_t>> holding_;       // texts with the char
  std::unordered_map<char32_t, std::vector<std::uint32_t>> startingWith_;  // texts starting so
  std::vector<std::uint64_t> checked_;  // stamp of the last look-up a text was compared in
  std::uint64_t stamp_ = 0;
};

}  // namespace run

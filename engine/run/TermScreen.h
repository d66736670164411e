#pragma once
// Which of many terms occur in a document's texts, found in one pass over each text
// (Aho-Corasick over case-folded characters). Folding makes it a screen for the engines' searches:
// a term an engine can find in a text, with or without matching case, is always reported; a
// reported term may still find nothing there (its case differs, or a whole word or a format is
// asked for).
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace run {

class TTermScreen {
 public:
  // Empty terms are never reported.
  explicit TTermScreen(const std::vector<QString>& terms);

  // Scans one text; no term is found across two texts.
  void Scan(QStringView text);
  void Scan(std::u32string_view text);
  bool Found(std::size_t term) const { return found_[term] != 0; }
  // Forgets what was found.
  void Clear();
  // True when some term is made only of characters of `allowed` (folded).
  bool AnyTermWithin(std::u32string_view allowed) const;

 private:
  struct TNode {
    int parent = 0;
    char32_t via = 0;  // the character of the edge from the parent
    int depth = 0;
    int fail = 0;
    int dict = -1;  // the nearest node on the fail chain (itself excluded) where a term ends
    std::vector<int> terms;  // the terms ending here
  };

  int Child(int node, char32_t c) const;
  void AddChild(int node, char32_t c, int child);
  void Insert(const std::u32string& folded, int term);
  void Link();
  void Step(char32_t folded, int& state);
  void Feed(char32_t c, int& state);
  void Report(int node);

  std::vector<TNode> nodes_;
  std::vector<int> rootChild_;  // dense for the root: most steps of a scan start there
  // Every other edge, in one open-addressing table keyed by (node, character).
  std::vector<std::uint64_t> edgeKeys_;
  std::vector<int> edgeChild_;
  std::size_t edgeCount_ = 0;
  std::vector<std::u32string> folded_;
  std::vector<unsigned char> found_;
  std::vector<unsigned char> reported_;  // per node: its terms and its dict chain are found
};

}  // namespace run

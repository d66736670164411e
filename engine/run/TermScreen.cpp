#include "run/TermScreen.h"

#include <QChar>
#include <algorithm>
#include <cstdint>

#include "run/CaseFold.h"

namespace run {
namespace {

constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
constexpr char32_t kDenseRoot = 0x3000;  // below the CJK blocks: Latin, Greek, Cyrillic, ...

std::uint64_t EdgeKey(int node, char32_t c) {
  return (static_cast<std::uint64_t>(node) << 21) | c;
}

std::size_t Slot(std::uint64_t key, std::size_t mask) {
  key *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(key >> 32) & mask;
}

// Calls `fn` with each character of a UTF-16 text (a lone surrogate stands for itself).
template <typename Fn>
void ForEachCodePoint(QStringView text, Fn&& fn) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      fn(QChar::surrogateToUcs4(c, text[i + 1]));
      ++i;
    } else {
      fn(static_cast<char32_t>(c.unicode()));
    }
  }
}

std::u32string Folded(const QString& term) {
  std::u32string out;
  char32_t buf[kMaxFold];
  ForEachCodePoint(term, [&](char32_t c) {
    const int n = FoldChar(c, buf);
    out.append(buf, static_cast<std::size_t>(n));
  });
  return out;
}

}  // namespace

// The trie of the folded terms with its fail links; read-only once built, shared by the screens
// of one thread.
struct TTermScreen::TAutomaton {
  struct TNode {
    int parent = 0;
    char32_t via = 0;  // the character of the edge from the parent
    int depth = 0;
    int fail = 0;
    int dict = -1;  // the nearest node on the fail chain (itself excluded) where a term ends
    int term = -1;  // a term ending here; further ones with the same text follow in sameText
  };

  explicit TAutomaton(const std::vector<QString>& list) : terms(list), sameText(list.size(), -1) {
    std::size_t chars = 0;
    folded.reserve(terms.size());
    for (const QString& t : terms) {
      folded.push_back(Folded(t));
      chars += folded.back().size();
    }
    nodes.reserve(chars + 1);
    nodes.emplace_back();
    rootChild.assign(kDenseRoot, -1);
    rootFirst.assign(0x10000 / 64, 0);
    std::size_t capacity = 64;
    while (capacity < chars * 2) capacity *= 2;
    edgeKeys.assign(capacity, kNoKey);
    edgeChild.assign(capacity, 0);
    for (std::size_t i = 0; i < folded.size(); ++i)
      if (!folded[i].empty()) Insert(folded[i], static_cast<int>(i));
    Link();
  }

  int Child(int node, char32_t c) const {
    if (node == 0 && c < kDenseRoot) return rootChild[c];
    const std::uint64_t key = EdgeKey(node, c);
    const std::size_t mask = edgeKeys.size() - 1;
    for (std::size_t s = Slot(key, mask);; s = (s + 1) & mask) {
      if (edgeKeys[s] == key) return edgeChild[s];
      if (edgeKeys[s] == kNoKey) return -1;
    }
  }

  // False for a character (folded) that begins no term; beyond the BMP always true.
  bool MayBegin(char32_t folded) const {
    return folded >= 0x10000 || ((rootFirst[folded >> 6] >> (folded & 63)) & 1);
  }

  // The table is sized for every character of every term (at most half full), so it never grows.
  void AddChild(int node, char32_t c, int child) {
    if (node == 0 && c < 0x10000) rootFirst[c >> 6] |= std::uint64_t{1} << (c & 63);
    if (node == 0 && c < kDenseRoot) {
      rootChild[c] = child;
      return;
    }
    const std::uint64_t key = EdgeKey(node, c);
    const std::size_t mask = edgeKeys.size() - 1;
    std::size_t s = Slot(key, mask);
    while (edgeKeys[s] != kNoKey) s = (s + 1) & mask;
    edgeKeys[s] = key;
    edgeChild[s] = child;
  }

  void Insert(const std::u32string& text, int term) {
    int node = 0;
    for (char32_t c : text) {
      int next = Child(node, c);
      if (next < 0) {
        next = static_cast<int>(nodes.size());
        TNode child;
        child.parent = node;
        child.via = c;
        child.depth = nodes[static_cast<std::size_t>(node)].depth + 1;
        nodes.push_back(child);
        AddChild(node, c, next);
      }
      node = next;
    }
    TNode& end = nodes[static_cast<std::size_t>(node)];
    sameText[static_cast<std::size_t>(term)] = end.term;
    end.term = term;
  }

  void Link() {
    // By depth, so that the fail target of a node's parent is known before the node's own.
    std::vector<int> order(nodes.size() - 1);
    for (std::size_t i = 1; i < nodes.size(); ++i) order[i - 1] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
      return nodes[static_cast<std::size_t>(a)].depth < nodes[static_cast<std::size_t>(b)].depth;
    });
    for (int w : order) {
      TNode& node = nodes[static_cast<std::size_t>(w)];
      int f = 0;
      if (node.parent != 0) {
        f = nodes[static_cast<std::size_t>(node.parent)].fail;
        while (f != 0 && Child(f, node.via) < 0) f = nodes[static_cast<std::size_t>(f)].fail;
        const int next = Child(f, node.via);
        f = next >= 0 ? next : 0;
      }
      node.fail = f;
      const TNode& target = nodes[static_cast<std::size_t>(f)];
      node.dict = target.term >= 0 ? f : target.dict;
    }
  }

  std::vector<QString> terms;
  std::vector<std::u32string> folded;
  std::vector<int> sameText;  // per term: the next term with the same folded text, -1 at the end
  std::vector<TNode> nodes;
  std::vector<int> rootChild;  // dense for the root: most steps of a scan start there
  // The BMP characters that begin a term, one bit each: most characters of a text begin none.
  std::vector<std::uint64_t> rootFirst;
  // Every other edge, in one open-addressing table keyed by (node, character).
  std::vector<std::uint64_t> edgeKeys;
  std::vector<int> edgeChild;
};

TTermScreen::TTermScreen(const std::vector<QString>& terms) : found_(terms.size(), 0) {
  // A file is screened with the whole list and with runs of it: keep a few, the newest first.
  thread_local std::vector<std::shared_ptr<const TAutomaton>> recent;
  auto it =
      std::find_if(recent.begin(), recent.end(), [&](const auto& a) { return a->terms == terms; });
  if (it != recent.end()) {
    automaton_ = *it;
    recent.erase(it);
  } else {
    automaton_ = std::make_shared<const TAutomaton>(terms);
    if (recent.size() >= 4) recent.pop_back();
  }
  recent.insert(recent.begin(), automaton_);
  reported_.assign(automaton_->nodes.size(), 0);
}

TTermScreen::~TTermScreen() = default;

const std::u32string& TTermScreen::FoldedTerm(std::size_t term) const {
  return automaton_->folded[term];
}

void TTermScreen::Step(char32_t folded, int& state) {
  const TAutomaton& a = *automaton_;
  if (state == 0 && !a.MayBegin(folded)) return;
  int next;
  while ((next = a.Child(state, folded)) < 0 && state != 0)
    state = a.nodes[static_cast<std::size_t>(state)].fail;
  state = next >= 0 ? next : 0;
  if (state != 0) Report(state);
}

void TTermScreen::Feed(char32_t c, int& state) {
  if (FoldsWithoutTable(c)) {
    Step(FoldWithoutTable(c), state);
    return;
  }
  char32_t buf[kMaxFold];
  const int n = FoldChar(c, buf);
  for (int k = 0; k < n; ++k) Step(buf[k], state);
}

void TTermScreen::Report(int node) {
  const auto& nodes = automaton_->nodes;
  int n = nodes[static_cast<std::size_t>(node)].term >= 0
              ? node
              : nodes[static_cast<std::size_t>(node)].dict;
  for (; n > 0 && !reported_[static_cast<std::size_t>(n)];
       n = nodes[static_cast<std::size_t>(n)].dict) {
    reported_[static_cast<std::size_t>(n)] = 1;
    reportedNodes_.push_back(n);
    for (int t = nodes[static_cast<std::size_t>(n)].term; t >= 0;
         t = automaton_->sameText[static_cast<std::size_t>(t)]) {
      if (found_[static_cast<std::size_t>(t)]) continue;
      found_[static_cast<std::size_t>(t)] = 1;
      foundTerms_.push_back(static_cast<std::size_t>(t));
      foundSorted_ = false;
    }
  }
}

void TTermScreen::Scan(QStringView text) {
  const TAutomaton& a = *automaton_;
  const qsizetype n = text.size();
  int state = 0;
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text[i].unicode();
    // Between terms, most characters of a text begin none, and ASCII and the CJK range fold
    // without a table: passed over here as Feed would pass them, without a call per character.
    if (state == 0 && FoldsWithoutTable(c)) {
      const char32_t folded = FoldWithoutTable(c);
      if (!a.MayBegin(folded)) continue;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[i + 1].unicode());
      ++i;
    }
    Feed(c, state);
  }
}

bool TTermScreen::ScanHits(QStringView text, std::vector<THit>& hits) {
  const TAutomaton& a = *automaton_;
  const qsizetype n = text.size();
  int state = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (!FoldsWithoutTable(c)) return false;
    const char32_t folded = FoldWithoutTable(c);
    if (state == 0 && !a.MayBegin(folded)) continue;
    Step(folded, state);
    if (state == 0) continue;
    // Every term that ends here: the state's own, then those down its dict chain.
    const auto& nodes = a.nodes;
    for (int node = nodes[static_cast<std::size_t>(state)].term >= 0
                        ? state
                        : nodes[static_cast<std::size_t>(state)].dict;
         node > 0; node = nodes[static_cast<std::size_t>(node)].dict)
      for (int t = nodes[static_cast<std::size_t>(node)].term; t >= 0;
           t = a.sameText[static_cast<std::size_t>(t)])
        hits.push_back({static_cast<std::size_t>(t), i + 1});
  }
  return true;
}

void TTermScreen::Scan(std::u32string_view text) {
  const TAutomaton& a = *automaton_;
  int state = 0;
  for (char32_t c : text) {
    // As in the scan of a UTF-16 text: characters that begin no term are passed over here.
    if (state == 0 && FoldsWithoutTable(c)) {
      const char32_t folded = FoldWithoutTable(c);
      if (!a.MayBegin(folded)) continue;
    }
    Feed(c, state);
  }
}

void TTermScreen::Clear() {
  for (std::size_t t : foundTerms_) found_[t] = 0;
  for (int n : reportedNodes_) reported_[static_cast<std::size_t>(n)] = 0;
  foundTerms_.clear();
  reportedNodes_.clear();
  foundSorted_ = true;
}

const std::vector<std::size_t>& TTermScreen::FoundTerms() {
  if (!foundSorted_) std::sort(foundTerms_.begin(), foundTerms_.end());
  foundSorted_ = true;
  return foundTerms_;
}

bool TTermScreen::AnyTermWithin(std::u32string_view allowed) const {
  for (const std::u32string& term : automaton_->folded) {
    if (term.empty()) continue;
    bool within = true;
    for (char32_t c : term) within = within && allowed.find(c) != std::u32string_view::npos;
    if (within) return true;
  }
  return false;
}

}  // namespace run

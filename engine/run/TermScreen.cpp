#include "run/TermScreen.h"

#include <QChar>
#include <algorithm>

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

TTermScreen::TTermScreen(const std::vector<QString>& terms)
    : nodes_(1), rootChild_(kDenseRoot, -1), found_(terms.size(), 0) {
  edgeKeys_.assign(64, kNoKey);
  edgeChild_.assign(64, 0);
  folded_.reserve(terms.size());
  for (std::size_t i = 0; i < terms.size(); ++i) {
    folded_.push_back(Folded(terms[i]));
    if (!folded_.back().empty()) Insert(folded_.back(), static_cast<int>(i));
  }
  Link();
  reported_.assign(nodes_.size(), 0);
}

int TTermScreen::Child(int node, char32_t c) const {
  if (node == 0 && c < kDenseRoot) return rootChild_[c];
  const std::uint64_t key = EdgeKey(node, c);
  const std::size_t mask = edgeKeys_.size() - 1;
  for (std::size_t s = Slot(key, mask);; s = (s + 1) & mask) {
    if (edgeKeys_[s] == key) return edgeChild_[s];
    if (edgeKeys_[s] == kNoKey) return -1;
  }
}

void TTermScreen::AddChild(int node, char32_t c, int child) {
  if (node == 0 && c < kDenseRoot) {
    rootChild_[c] = child;
    return;
  }
  if ((edgeCount_ + 1) * 2 > edgeKeys_.size()) {
    // Keep the table at most half full so that probes stay short.
    std::vector<std::uint64_t> keys(edgeKeys_.size() * 2, kNoKey);
    std::vector<int> children(keys.size(), 0);
    const std::size_t mask = keys.size() - 1;
    for (std::size_t i = 0; i < edgeKeys_.size(); ++i) {
      if (edgeKeys_[i] == kNoKey) continue;
      std::size_t s = Slot(edgeKeys_[i], mask);
      while (keys[s] != kNoKey) s = (s + 1) & mask;
      keys[s] = edgeKeys_[i];
      children[s] = edgeChild_[i];
    }
    edgeKeys_.swap(keys);
    edgeChild_.swap(children);
  }
  const std::uint64_t key = EdgeKey(node, c);
  const std::size_t mask = edgeKeys_.size() - 1;
  std::size_t s = Slot(key, mask);
  while (edgeKeys_[s] != kNoKey) s = (s + 1) & mask;
  edgeKeys_[s] = key;
  edgeChild_[s] = child;
  ++edgeCount_;
}

void TTermScreen::Insert(const std::u32string& folded, int term) {
  int node = 0;
  for (char32_t c : folded) {
    int next = Child(node, c);
    if (next < 0) {
      next = static_cast<int>(nodes_.size());
      TNode child;
      child.parent = node;
      child.via = c;
      child.depth = nodes_[static_cast<std::size_t>(node)].depth + 1;
      nodes_.push_back(std::move(child));
      AddChild(node, c, next);
    }
    node = next;
  }
  nodes_[static_cast<std::size_t>(node)].terms.push_back(term);
}

void TTermScreen::Link() {
  // By depth, so that the fail target of a node's parent is known before the node's own.
  std::vector<int> order(nodes_.size() - 1);
  for (std::size_t i = 1; i < nodes_.size(); ++i) order[i - 1] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    return nodes_[static_cast<std::size_t>(a)].depth < nodes_[static_cast<std::size_t>(b)].depth;
  });
  for (int w : order) {
    TNode& node = nodes_[static_cast<std::size_t>(w)];
    int f = 0;
    if (node.parent != 0) {
      f = nodes_[static_cast<std::size_t>(node.parent)].fail;
      while (f != 0 && Child(f, node.via) < 0) f = nodes_[static_cast<std::size_t>(f)].fail;
      const int next = Child(f, node.via);
      f = next >= 0 ? next : 0;
    }
    node.fail = f;
    const TNode& target = nodes_[static_cast<std::size_t>(f)];
    node.dict = !target.terms.empty() ? f : target.dict;
  }
}

void TTermScreen::Step(char32_t folded, int& state) {
  int next;
  while ((next = Child(state, folded)) < 0 && state != 0)
    state = nodes_[static_cast<std::size_t>(state)].fail;
  state = next >= 0 ? next : 0;
  if (state != 0) Report(state);
}

void TTermScreen::Feed(char32_t c, int& state) {
  if (c < 0x80) {
    Step((c >= 'A' && c <= 'Z') ? c + 32 : c, state);
    return;
  }
  char32_t buf[kMaxFold];
  const int n = FoldChar(c, buf);
  for (int k = 0; k < n; ++k) Step(buf[k], state);
}

void TTermScreen::Report(int node) {
  for (int n = nodes_[static_cast<std::size_t>(node)].terms.empty()
                   ? nodes_[static_cast<std::size_t>(node)].dict
                   : node;
       n > 0 && !reported_[static_cast<std::size_t>(n)];
       n = nodes_[static_cast<std::size_t>(n)].dict) {
    reported_[static_cast<std::size_t>(n)] = 1;
    for (int term : nodes_[static_cast<std::size_t>(n)].terms)
      found_[static_cast<std::size_t>(term)] = 1;
  }
}

void TTermScreen::Scan(QStringView text) {
  int state = 0;
  ForEachCodePoint(text, [&](char32_t c) { Feed(c, state); });
}

void TTermScreen::Scan(std::u32string_view text) {
  int state = 0;
  for (char32_t c : text) Feed(c, state);
}

void TTermScreen::Clear() {
  std::fill(found_.begin(), found_.end(), 0);
  std::fill(reported_.begin(), reported_.end(), 0);
}

bool TTermScreen::AnyTermWithin(std::u32string_view allowed) const {
  for (const std::u32string& term : folded_) {
    if (term.empty()) continue;
    bool within = true;
    for (char32_t c : term) within = within && allowed.find(c) != std::u32string_view::npos;
    if (within) return true;
  }
  return false;
}

}  // namespace run

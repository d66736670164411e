#include "word/WordNodeTexts.h"

#include <string>

#include "word/WordTextView.h"

namespace word {
namespace {

bool HasSurrogate(QStringView s) {
  for (QChar c : s)
    if (c.isSurrogate()) return true;
  return false;
}

// Writes `s`, which holds no surrogate, as UTF-8 from `out` on (at most three bytes a unit);
// returns the end.
char* EncodeBmp(char* out, QStringView s) {
  for (QChar qc : s) {
    const char16_t c = qc.unicode();
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | c >> 6);
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<char>(0xE0 | c >> 12);
      *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

TNodeTexts::TText& TNodeTexts::Get(pugi::xml_node t) {
  auto [it, added] = texts_.try_emplace(t.internal_object());
  if (added) it->second.head = NodeText(t);
  return it->second;
}

void TNodeTexts::Join(TText& x) {
  x.head.reserve(x.head.size() + x.restSize);
  for (auto it = x.rest.rbegin(); it != x.rest.rend(); ++it) x.head += *it;
  x.rest.clear();
  x.restSize = 0;
}

void TNodeTexts::NoteEdges(TText& x) {
  if (x.head.isEmpty() && x.restSize == 0) return;
  const QChar first = x.head.isEmpty() ? x.rest.back().front() : x.head.front();
  const QChar last = x.rest.empty() ? x.head.back() : x.rest.front().back();
  if (first.isSpace() || last.isSpace()) x.edgeSpace = true;
}

void TNodeTexts::Replace(pugi::xml_node t, int from, int to, const QString& with) {
  TText& x = Get(t);
  if (to > x.head.size()) Join(x);  // not in the usual order: edit the whole text
  if (to < x.head.size()) {
    x.rest.push_back(x.head.mid(to));
    x.restSize += x.rest.back().size();
  }
  if (!with.isEmpty()) {
    x.rest.push_back(with);
    x.restSize += with.size();
  }
  x.head.truncate(from);
  NoteEdges(x);
}

QString TNodeTexts::CutAt(pugi::xml_node t, int at) {
  TText& x = Get(t);
  if (at > x.head.size()) Join(x);
  QString tail = x.head.mid(at);
  tail.reserve(tail.size() + x.restSize);
  for (auto it = x.rest.rbegin(); it != x.rest.rend(); ++it) tail += *it;
  x.rest.clear();
  x.restSize = 0;
  x.head.truncate(at);
  NoteEdges(x);
  return tail;
}

void TNodeTexts::Adopt(pugi::xml_node t, QString text) {
  TText& x = texts_[t.internal_object()];
  x = TText{};
  x.head = std::move(text);
  NoteEdges(x);
}

bool TNodeTexts::IsEmpty(pugi::xml_node t) {
  const TText& x = Get(t);
  return x.head.isEmpty() && x.restSize == 0;
}

void TNodeTexts::Forget(pugi::xml_node t) {
  texts_.erase(t.internal_object());
}

void TNodeTexts::Write(pugi::xml_node t, TText& x) {
  bool surrogates = HasSurrogate(x.head);
  for (const QString& piece : x.rest) surrogates = surrogates || HasSurrogate(piece);
  if (surrogates) {  // rare: QString's own encoder decides what a lone surrogate becomes
    Join(x);
    SetNodeText(t, x.head);
  } else {
    // Encoded piece by piece into one buffer kept across nodes: no joined copy of the text and
    // no new array for each of the thousands of texts a segment's edits rewrite.
    std::string& utf8 = utf8_;
    const std::size_t room = 3 * static_cast<std::size_t>(x.head.size() + x.restSize) + 1;
    if (utf8.size() < room) utf8.resize(room);
    char* end = EncodeBmp(utf8.data(), x.head);
    for (auto it = x.rest.rbegin(); it != x.rest.rend(); ++it) end = EncodeBmp(end, *it);
    *end = '\0';
    t.text().set(utf8.data());
    NoteEdges(x);
  }
  if (x.edgeSpace && !t.attribute("xml:space")) t.append_attribute("xml:space") = "preserve";
}

void TNodeTexts::Flush() {
  for (auto& [node, x] : texts_) Write(pugi::xml_node(node), x);
  texts_.clear();
}

void TNodeTexts::FlushExcept(pugi::xml_node keep) {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->first == keep.internal_object()) {
      ++it;
      continue;
    }
    Write(pugi::xml_node(it->first), it->second);
    it = texts_.erase(it);
  }
}

}  // namespace word

#include "word/WordNodeTexts.h"

#include <string>

#include "package/Utf8Append.h"
#include "word/WordTextView.h"

namespace word {

TNodeTexts::TText& TNodeTexts::Get(pugi::xml_node t, QStringView unedited) {
  auto [it, added] = texts_.try_emplace(t.internal_object());
  if (added) it->second.head = unedited.isNull() ? NodeText(t) : unedited.toString();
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

void TNodeTexts::Replace(pugi::xml_node t, int from, int to, const QString& with,
                         QStringView unedited) {
  TText& x = Get(t, unedited);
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

QString TNodeTexts::CutAt(pugi::xml_node t, int at, QStringView unedited) {
  TText& x = Get(t, unedited);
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
  const TText& x = Get(t, {});
  return x.head.isEmpty() && x.restSize == 0;
}

void TNodeTexts::Forget(pugi::xml_node t) {
  texts_.erase(t.internal_object());
}

bool TNodeTexts::CutsAPair(const TText& x) {
  QChar before = x.head.isEmpty() ? QChar() : x.head.back();
  for (auto it = x.rest.rbegin(); it != x.rest.rend(); ++it) {
    if (before.isHighSurrogate() && it->front().isLowSurrogate()) return true;
    before = it->back();
  }
  return false;
}

void TNodeTexts::Write(pugi::xml_node t, TText& x) {
  NoteEdges(x);  // as SetNodeText marks a text that begins or ends with a space
  if (CutsAPair(x)) {
    Join(x);
    SetNodeText(t, x.head);
  } else {
    // The pieces encoded one after another into a buffer kept for the next text: the joined
    // text's UTF-8, without the joined text and a byte array of its own. Each piece is let go
    // as soon as it is encoded, so that a long run's text is not held twice over.
    thread_local std::string utf8;
    constexpr std::size_t kKeptBytes = 64 * 1024;  // a long run's text is not held after it
    utf8.clear();
    utf8.reserve(static_cast<std::size_t>(x.head.size() + x.restSize));  // a byte a unit or more
    pkg::AppendAsUtf8(utf8, x.head);
    x.head = QString();
    for (; !x.rest.empty(); x.rest.pop_back()) pkg::AppendAsUtf8(utf8, x.rest.back());
    x.restSize = 0;
    t.text().set(utf8.c_str());
    if (utf8.capacity() > kKeptBytes) std::string().swap(utf8);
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

#include "word/WordNodeTexts.h"

#include <string>
#include <string_view>

#include "package/Utf8Append.h"
#include "word/WordTextView.h"

namespace word {
namespace {

// A node whose text as its segment read it is at most this long is edited by Splice while its
// UTF-8 stays within kSpliceBytes (each edit copies it whole); a longer one is held decoded.
constexpr qsizetype kSpliceUnits = 256;
constexpr std::size_t kSpliceBytes = 4096;

bool HasSurrogates(const QString& text) {
  for (QChar c : text)
    if (c.isSurrogate()) return true;
  return false;
}

// Whether the first or the last character of well-formed UTF-8 is one QChar::isSpace takes (as
// NoteEdges asks of the text's first and last unit: a character beyond the BMP is none).
bool EdgeIsSpace(std::string_view utf8) {
  if (utf8.empty()) return false;
  const auto isSpace = [](std::string_view c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(c[i]) & 0x3Fu; };
    char16_t unit = 0;
    switch (c.size()) {
      case 1:
        unit = static_cast<unsigned char>(c[0]);
        break;
      case 2:
        unit = static_cast<char16_t>((static_cast<unsigned char>(c[0]) & 0x1Fu) << 6 | byte(1));
        break;
      case 3:
        unit = static_cast<char16_t>((static_cast<unsigned char>(c[0]) & 0x0Fu) << 12 |
                                     byte(1) << 6 | byte(2));
        break;
      default:
        return false;
    }
    return QChar(unit).isSpace();
  };
  const auto lead = static_cast<unsigned char>(utf8.front());
  const std::size_t firstLength = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  std::size_t lastStart = utf8.size() - 1;
  while (lastStart > 0 && (static_cast<unsigned char>(utf8[lastStart]) & 0xC0) == 0x80) --lastStart;
  return isSpace(utf8.substr(0, firstLength)) || isSpace(utf8.substr(lastStart));
}

}  // namespace

TNodeTexts::TText& TNodeTexts::Get(pugi::xml_node t, QStringView unedited) {
  WriteSplicedIf(t);
  auto [it, added] = texts_.try_emplace(t.internal_object());
  // A short node may have been spliced since its segment read it: it is decoded from the node.
  if (added) it->second.head = unedited.size() <= kSpliceUnits ? NodeText(t) : unedited.toString();
  return it->second;
}

bool TNodeTexts::Splice(pugi::xml_node t, int from, int to, const QString& with) {
  // A replacement with surrogates may pair with its neighbours, which only the decoded pieces
  // can tell (see CutsAPair).
  if (HasSurrogates(with)) return false;
  if (splicedNode_ != t.internal_object()) {
    if (splicedNode_) WriteSpliced();
    const std::string_view text = t.text().get();
    if (text.size() > kSpliceBytes || !pkg::DecodesInPlace(text)) return false;
    spliced_.assign(text);
    splicedNode_ = t.internal_object();
    splicedEdge_ = false;
  }
  std::size_t a = 0, b = 0;
  if (spliced_.size() > kSpliceBytes || !pkg::Utf8Offsets(spliced_, from, to, a, b)) {
    WriteSpliced();  // the decoded text takes over from what the node then holds
    return false;
  }
  thread_local std::string tail;
  tail.assign(spliced_, b);
  spliced_.resize(a);
  pkg::AppendAsUtf8(spliced_, with);
  spliced_ += tail;
  // As Write marks a text of which some state began or ended with a space.
  if (EdgeIsSpace(spliced_)) splicedEdge_ = true;
  return true;
}

void TNodeTexts::WriteSpliced() {
  pugi::xml_node t(splicedNode_);
  splicedNode_ = nullptr;
  t.text().set(spliced_.c_str());
  if (splicedEdge_ && !t.attribute("xml:space")) t.append_attribute("xml:space") = "preserve";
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
  if (unedited.size() <= kSpliceUnits && !texts_.count(t.internal_object()) &&
      Splice(t, from, to, with))
    return;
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
  // An edited text is empty when it has no characters (a byte-order mark an edit put first is
  // one, as in a decoded text).
  if (splicedNode_ == t.internal_object()) return spliced_.empty();
  auto it = texts_.find(t.internal_object());
  if (it == texts_.end()) {
    // A node's own text; one that opens with a byte-order mark may decode to nothing.
    const char* utf8 = t.text().get();
    return utf8[0] == '\0' || (utf8[0] == '\xEF' && NodeText(t).isEmpty());
  }
  return it->second.head.isEmpty() && it->second.restSize == 0;
}

void TNodeTexts::Forget(pugi::xml_node t) {
  if (splicedNode_ == t.internal_object()) splicedNode_ = nullptr;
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
  if (splicedNode_) WriteSpliced();
  for (auto& [node, x] : texts_) Write(pugi::xml_node(node), x);
  texts_.clear();
}

void TNodeTexts::FlushExcept(pugi::xml_node keep) {
  if (splicedNode_ && splicedNode_ != keep.internal_object()) WriteSpliced();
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

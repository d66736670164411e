#include "ppt/TextBody.h"

#include <algorithm>
#include <string>

#include "package/Utf16Length.h"
#include "ppt/TextStyle.h"
#include "ppt/XmlNames.h"

namespace ppt {
namespace {

using xml::Child;
using xml::Is;

QString TextOf(pugi::xml_node item) {
  return QString::fromUtf8(Child(item, "t").child_value());
}

bool Droppable(const QString& text, qsizetype i) {
  const char16_t u = text[i].unicode();
  if (u == 0xFFFE || u == 0xFFFF) return true;
  if (QChar::isHighSurrogate(u))
    return i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode());
  if (QChar::isLowSurrogate(u)) return i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode());
  return false;
}

// XML 1.0 cannot carry most control characters, nor UTF-8 lone surrogates; they are dropped
// from inserted run text.
std::string XmlSafeUtf8(const QString& text) {
  QString clean;
  clean.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if ((u < 0x20 && u != '\t') || Droppable(text, i)) continue;
    clean.append(text[i]);
  }
  return clean.toStdString();
}

// What inserted text looks like in the text view: line breaks and paragraph marks as SetText
// writes them, dropped characters gone.
QString ViewOf(const QString& text) {
  QString view;
  view.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u == '\v') {
      view.append(QChar('\v'));
    } else if (u == '\r' || u == '\n') {
      if (u == '\r' && i + 1 < text.size() && text[i + 1] == QChar('\n')) ++i;
      view.append(QChar('\r'));
    } else if ((u >= 0x20 || u == '\t') && !Droppable(text, i)) {
      view.append(text[i]);
    }
  }
  return view;
}

void SetTextOf(pugi::xml_node item, const QString& text) {
  pugi::xml_node t = Child(item, "t");
  if (!t) t = item.append_child(xml::NameLike(item, "t").c_str());
  t.text().set(XmlSafeUtf8(text).c_str());
}

// A field whose text is cut becomes a plain run with the field's formatting and text.
void FieldToRun(pugi::xml_node field) {
  field.set_name(xml::NameLike(field, "r").c_str());
  while (field.first_attribute()) field.remove_attribute(field.first_attribute());
  if (pugi::xml_node pPr = Child(field, "pPr")) field.remove_child(pPr);
}

// A paragraph's properties come first among its children and its end properties last (the order
// DrawingML prescribes): looking only there keeps an edit in a long paragraph from walking it.
pugi::xml_node ParaProps(pugi::xml_node para) {
  const pugi::xml_node first = xml::FirstElement(para);
  return first && Is(first, "pPr") ? first : pugi::xml_node();
}

pugi::xml_node EndParaProps(pugi::xml_node para) {
  for (pugi::xml_node c = para.last_child(); c; c = c.previous_sibling())
    if (c.type() == pugi::node_element) return Is(c, "endParaRPr") ? c : pugi::xml_node();
  return {};
}

bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() && !IsEastAsian(c);
}

// A new element after `item` like it (attributes, properties) whose a:t is still empty: copying
// the whole run would copy its text too.
pugi::xml_node EmptyCopyAfter(pugi::xml_node item) {
  pugi::xml_node copy = item.parent().insert_child_after(item.name(), item);
  for (pugi::xml_attribute a = item.first_attribute(); a; a = a.next_attribute())
    copy.append_attribute(a.name()) = a.value();
  const pugi::xml_node t = Child(item, "t");
  for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
    if (c != t) {
      copy.append_copy(c);
      continue;
    }
    pugi::xml_node empty = copy.append_child(c.name());
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
      empty.append_attribute(a.name()) = a.value();
  }
  return copy;
}

}  // namespace

TextBody::TextBody(pugi::xml_node txBody, std::function<void()> changed)
    : body_(txBody), changed_(std::move(changed)) {}

void TextBody::EnsureBuilt() {
  if (built_) return;
  built_ = true;
  items_.clear();
  paras_.clear();
  isOpen_ = false;
  nextPara_ = body_.first_child();
  scanPos_ = 0;
  scanDone_ = false;
  QString text;
  while (!scanDone_) ScanStep(&text);
  text_.Assign(std::move(text));
}

void TextBody::ScanStep(QString* text) {
  if (!isOpen_) {
    while (nextPara_ && !Is(nextPara_, "p")) nextPara_ = nextPara_.next_sibling();
    if (!nextPara_) {
      scanDone_ = true;
      return;
    }
    if (!paras_.empty()) {
      if (text) text->append(QChar('\r'));
      ++scanPos_;
    }
    open_ = TextPara{};
    open_.node = nextPara_;
    open_.start = scanPos_;
    open_.level = std::clamp(xml::Attr(ParaProps(nextPara_), "lvl").as_int(), 0, 8);
    nextChild_ = nextPara_.first_child();
    isOpen_ = true;
    return;
  }
  if (!nextChild_) {
    open_.end = scanPos_;
    paras_.push_back(open_);
    isOpen_ = false;
    nextPara_ = open_.node.next_sibling();
    return;
  }
  const pugi::xml_node c = nextChild_;
  nextChild_ = c.next_sibling();
  const int index = static_cast<int>(paras_.size());
  if (Is(c, "r") || Is(c, "fld")) {
    int length;
    if (text) {
      const QString t = TextOf(c);
      text->append(t);
      length = static_cast<int>(t.size());
    } else if (auto it = unwritten_.find(c.internal_object()); it != unwritten_.end()) {
      length = it->second;
    } else {
      length = pkg::Utf16Length(Child(c, "t").child_value());
    }
    items_.push_back({c, Is(c, "r") ? ItemKind::Run : ItemKind::Field, index, scanPos_, length});
    scanPos_ += length;
  } else if (Is(c, "br")) {
    items_.push_back({c, ItemKind::Break, index, scanPos_, 1});
    if (text) text->append(QChar('\v'));
    ++scanPos_;
  }
}

void TextBody::ScanTo(int pos) {
  EnsureBuilt();
  while (!scanDone_ && scanPos_ <= pos) ScanStep(nullptr);
}

void TextBody::ScanAll() {
  EnsureBuilt();
  while (!scanDone_) ScanStep(nullptr);
}

void TextBody::RestartScanAt(int para, pugi::xml_node paraNode, pugi::xml_node after, int pos) {
  // Paragraph `para` up to `after` (its start without it) and everything before it are unchanged;
  // the items after that point were all scanned by this edit, so cutting them is cheap. The
  // paragraph's start may have moved into a new element (`paraNode`).
  TextPara kept = ParaRef(para);
  kept.node = paraNode;
  while (!items_.empty() && items_.back().para >= para && items_.back().node != after)
    items_.pop_back();
  paras_.resize(static_cast<std::size_t>(para));
  open_ = kept;
  open_.end = 0;
  isOpen_ = true;
  nextChild_ = after ? after.next_sibling() : kept.node.first_child();
  scanPos_ = after ? pos : kept.start;
  scanDone_ = false;
}

std::size_t TextBody::FirstItemEndingAfter(int pos) const {
  // Item ends never decrease along the text.
  auto it = std::upper_bound(items_.begin(), items_.end(), pos, [](int p, const TextItem& item) {
    return p < item.start + item.length;
  });
  return static_cast<std::size_t>(it - items_.begin());
}

const TextPara& TextBody::ParaRef(int index) const {
  return index < static_cast<int>(paras_.size()) ? paras_[static_cast<std::size_t>(index)] : open_;
}

pugi::xml_node TextBody::Node() {
  Flush();
  return body_;
}

const QString& TextBody::Text() {
  EnsureBuilt();
  return text_.Whole();
}

int TextBody::Size() {
  EnsureBuilt();
  return static_cast<int>(text_.Size());
}

QString TextBody::Mid(int start, int length) {
  EnsureBuilt();
  start = std::clamp(start, 0, Size());
  return text_.Mid(start, std::clamp(length, 0, Size() - start));
}

const std::vector<TextPara>& TextBody::Paras() {
  ScanAll();
  return paras_;
}

int TextBody::LevelOf(int para) {
  const int complete = static_cast<int>(paras_.size());
  if (para > complete || (para == complete && !isOpen_)) ScanAll();
  return ParaRef(para).level;
}

int TextBody::ParaAt(int pos) {
  ScanTo(pos);
  auto it = std::lower_bound(paras_.begin(), paras_.end(), pos,
                             [](const TextPara& para, int p) { return para.end < p; });
  if (it != paras_.end()) return static_cast<int>(it - paras_.begin());
  if (isOpen_) return static_cast<int>(paras_.size());
  return paras_.empty() ? -1 : static_cast<int>(paras_.size()) - 1;
}

bool TextBody::IsWholeWord(int start, int length) const {
  if (length <= 0) return true;
  if (start > 0 && IsWordChar(text_.At(start - 1)) && IsWordChar(text_.At(start))) return false;
  const int end = start + length;
  if (end < text_.Size() && IsWordChar(text_.At(end)) && IsWordChar(text_.At(end - 1)))
    return false;
  return true;
}

int TextBody::Find(const QString& what, int after, bool matchCase, bool wholeWords) {
  EnsureBuilt();
  if (what.isEmpty()) return -1;
  after = std::max(after, 0);
  if (after >= text_.Size()) return -1;
  const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  qsizetype i = text_.IndexOf(what, after, cs);
  while (i >= 0 && wholeWords && !IsWholeWord(static_cast<int>(i), static_cast<int>(what.size())))
    i = text_.IndexOf(what, i + 1, cs);
  return static_cast<int>(i);
}

std::vector<TextItem> TextBody::ItemsIn(int start, int length) {
  const int end = start + length;
  ScanTo(end);
  std::vector<TextItem> out;
  for (std::size_t i = FirstItemEndingAfter(start); i < items_.size() && items_[i].start < end; ++i)
    if (items_[i].length > 0) out.push_back(items_[i]);
  return out;
}

bool TextBody::SplitAt(int pos) {
  ScanTo(pos);
  const std::size_t i = FirstItemEndingAfter(pos);
  if (i >= items_.size() || items_[i].start >= pos) return false;
  TextItem& item = items_[i];
  pugi::xml_node node = item.node;
  if (item.kind == ItemKind::Field) FieldToRun(node);
  const int cut = pos - item.start;
  pugi::xml_node right = EmptyCopyAfter(node);
  SetTextOf(node, text_.Mid(item.start, cut));
  unwritten_.erase(node.internal_object());
  unwritten_[right.internal_object()] = item.length - cut;
  // The text is unchanged: the right half becomes an item of its own.
  const TextItem rest{right, ItemKind::Run, item.para, pos, item.length - cut};
  item.kind = ItemKind::Run;
  item.length = cut;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
  return true;
}

void TextBody::Flush() {
  if (unwritten_.empty()) return;
  ScanAll();
  for (const TextItem& item : items_)
    if (unwritten_.count(item.node.internal_object()))
      SetTextOf(item.node, text_.Mid(item.start, item.length));
  unwritten_.clear();
}

std::vector<pugi::xml_node> TextBody::EditableProps(int start, int length) {
  std::vector<pugi::xml_node> out;
  if (length <= 0) return out;
  bool edited = SplitAt(start);
  edited = SplitAt(start + length) || edited;
  for (TextItem item : ItemsIn(start, length)) {
    pugi::xml_node rPr = Child(item.node, "rPr");
    if (!rPr) {
      rPr = item.node.prepend_child(xml::NameLike(item.node, "rPr").c_str());
      edited = true;
    }
    out.push_back(rPr);
  }
  if (edited) changed_();
  return out;
}

bool TextBody::ReplaceInsideRun(int start, int end, const QString& view) {
  // Copying a run's text for each edit costs what splitting it saves only while the run is short.
  constexpr int kShortRun = 256;
  if (start >= end || view.contains(QChar('\v')) || view.contains(QChar('\r'))) return false;
  ScanTo(end);
  const std::size_t i = FirstItemEndingAfter(start);
  if (i >= items_.size()) return false;
  const TextItem item = items_[i];
  if (item.kind != ItemKind::Run || item.length > kShortRun || item.start > start ||
      item.start + item.length < end)
    return false;
  SetTextOf(item.node, text_.Mid(item.start, start - item.start) + view +
                           text_.Mid(end, item.start + item.length - end));
  unwritten_.erase(item.node.internal_object());
  text_.Replace(start, end - start, view);
  const pugi::xml_node before =
      i > 0 && items_[i - 1].para == item.para ? items_[i - 1].node : pugi::xml_node();
  RestartScanAt(item.para, ParaRef(item.para).node, before, item.start);
  changed_();
  return true;
}

void TextBody::SetText(int start, int length, const QString& text) {
  EnsureBuilt();
  const int size = static_cast<int>(text_.Size());
  start = std::clamp(start, 0, size);
  length = std::clamp(length, 0, size - start);
  const int end = start + length;
  const QString view = ViewOf(text);
  // The new text takes the run's formatting either way: a run holding the whole range keeps it.
  if (ReplaceInsideRun(start, end, view)) return;
  SplitAt(start);
  SplitAt(end);
  ScanTo(end);
  if (paras_.empty() && !isOpen_) return;

  const int firstPara = ParaAt(start);
  const int lastPara = ParaAt(end);
  pugi::xml_node paraNode = ParaRef(firstPara).node;
  const std::string prefix = xml::Prefix(paraNode);

  // The item before the range in its paragraph (the new text goes after it), the items inside it,
  // and the formatting the new text takes. No item straddles `start` after the split, so the one
  // before is the last item that begins before it.
  const std::size_t first = static_cast<std::size_t>(
      std::lower_bound(items_.begin(), items_.end(), start,
                       [](const TextItem& item, int p) { return item.start < p; }) -
      items_.begin());
  pugi::xml_node before;
  if (first > 0 && items_[first - 1].para == firstPara) before = items_[first - 1].node;
  pugi::xml_node templateNode;
  std::vector<pugi::xml_node> doomed;
  std::size_t i = first;
  for (; i < items_.size() && items_[i].start <= end; ++i) {
    const TextItem& item = items_[i];
    const int itemEnd = item.start + item.length;
    const bool inside = item.length > 0 ? itemEnd <= end : item.start > start && item.start < end;
    if (inside) {
      if (!templateNode && item.length > 0) templateNode = Child(item.node, "rPr");
      doomed.push_back(item.node);
    }
  }
  if (!templateNode && before) templateNode = Child(before, "rPr");
  if (!templateNode) {
    // The first text after the range in the same paragraph.
    for (std::size_t k = first;; ++k) {
      while (k >= items_.size() && isOpen_ && firstPara == static_cast<int>(paras_.size()))
        ScanStep(nullptr);
      if (k >= items_.size() || items_[k].para != firstPara) break;
      if (items_[k].start >= end && items_[k].length > 0) {
        templateNode = Child(items_[k].node, "rPr");
        break;
      }
    }
  }
  if (!templateNode) templateNode = EndParaProps(paraNode);
  pugi::xml_document templateHolder;
  if (templateNode) {
    pugi::xml_node copy = templateHolder.append_copy(templateNode);
    copy.set_name((prefix + "rPr").c_str());
  }

  // Remove the range: its items, then the paragraph marks inside it (later paragraphs merged into
  // the first, last one first).
  for (pugi::xml_node n : doomed) {
    unwritten_.erase(n.internal_object());
    n.parent().remove_child(n);
  }
  for (int k = lastPara - 1; k >= firstPara; --k) {
    if (ParaRef(k).end < start || ParaRef(k).end >= end) continue;
    pugi::xml_node p = ParaRef(k).node, q = ParaRef(k + 1).node;
    pugi::xml_node endProps = EndParaProps(p);
    for (pugi::xml_node c = q.first_child(); c;) {
      pugi::xml_node next = c.next_sibling();
      if (!Is(c, "pPr") && !Is(c, "endParaRPr")) {
        if (endProps)
          p.insert_move_before(c, endProps);
        else
          p.append_move(c);
      }
      c = next;
    }
    q.parent().remove_child(q);
  }

  // Insert the new text after `before` (or at the start of the paragraph's content).
  pugi::xml_node para = paraNode;
  pugi::xml_node after = before;
  auto insert = [&](const char* local) {
    const std::string name = prefix + local;
    pugi::xml_node n;
    if (after) {
      n = para.insert_child_after(name.c_str(), after);
    } else if (pugi::xml_node pPr = ParaProps(para)) {
      n = para.insert_child_after(name.c_str(), pPr);
    } else {
      n = para.prepend_child(name.c_str());
    }
    if (pugi::xml_node rPr = templateHolder.first_child()) n.append_copy(rPr);
    after = n;
    return n;
  };
  pugi::xml_node firstHead;  // where the first paragraph's start went when the text splits it
  QString piece;
  auto flush = [&]() {
    if (piece.isEmpty()) return;
    pugi::xml_node run = insert("r");
    SetTextOf(run, piece);
    piece.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QChar('\v')) {
      flush();
      insert("br");
    } else if (c == QChar('\r') || c == QChar('\n')) {
      flush();
      if (c == QChar('\r') && i + 1 < text.size() && text[i + 1] == QChar('\n')) ++i;
      // A new paragraph with the same paragraph properties, put before this one, takes what
      // precedes the insertion point; what follows stays where it is. Replacing occurrence after
      // occurrence along one long paragraph so moves only the text between them, never the rest
      // of the paragraph again and again.
      pugi::xml_node head = para.parent().insert_child_before((prefix + "p").c_str(), para);
      pugi::xml_node pPr = ParaProps(para);
      if (pPr) head.append_copy(pPr);
      if (after) {
        for (pugi::xml_node from = pPr ? pPr.next_sibling() : para.first_child(); from;) {
          const pugi::xml_node following = from.next_sibling();
          head.append_move(from);
          if (from == after) break;
          from = following;
        }
      }
      if (templateHolder.first_child()) {
        pugi::xml_node endProps = head.append_copy(templateHolder.first_child());
        endProps.set_name((prefix + "endParaRPr").c_str());
      }
      if (!firstHead) firstHead = head;
      after = pugi::xml_node();
    } else {
      piece.append(c);
    }
  }
  flush();
  text_.Replace(start, length, view);
  RestartScanAt(firstPara, firstHead ? firstHead : paraNode, before, start);
  changed_();
}

}  // namespace ppt

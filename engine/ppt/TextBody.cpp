#include "ppt/TextBody.h"

#include <algorithm>
#include <string>

#include "ppt/TextStyle.h"
#include "ppt/XmlNames.h"

namespace ppt {
namespace {

using xml::Child;
using xml::Is;

QString TextOf(pugi::xml_node item) {
  return QString::fromUtf8(Child(item, "t").child_value());
}

// UTF-16 length of UTF-8 text, without converting it.
int Utf16Length(const char* utf8) {
  int n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
    if ((*p & 0xC0) == 0x80) continue;  // continuation byte
    n += *p >= 0xF0 ? 2 : 1;            // four-byte sequences are surrogate pairs
  }
  return n;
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

bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() && !IsEastAsian(c);
}

}  // namespace

TextBody::TextBody(pugi::xml_node txBody, std::function<void()> changed)
    : body_(txBody), changed_(std::move(changed)) {}

void TextBody::Ensure() {
  if (stale_) Rebuild();
}

void TextBody::Rebuild() {
  // After an edit the text is already known (it is patched in place); only positions are counted.
  const bool withText = !textValid_;
  if (withText) text_.clear();
  items_.clear();
  paras_.clear();
  int pos = 0;
  for (pugi::xml_node p = body_.first_child(); p; p = p.next_sibling()) {
    if (!Is(p, "p")) continue;
    if (!paras_.empty()) {
      if (withText) text_.append(QChar('\r'));
      ++pos;
    }
    TextPara para;
    para.node = p;
    para.start = pos;
    para.level = std::clamp(xml::Attr(Child(p, "pPr"), "lvl").as_int(), 0, 8);
    const int index = static_cast<int>(paras_.size());
    for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling()) {
      if (Is(c, "r") || Is(c, "fld")) {
        int length;
        if (withText) {
          const QString t = TextOf(c);
          text_.append(t);
          length = static_cast<int>(t.size());
        } else {
          length = Utf16Length(Child(c, "t").child_value());
        }
        items_.push_back({c, Is(c, "r") ? ItemKind::Run : ItemKind::Field, index, pos, length});
        pos += length;
      } else if (Is(c, "br")) {
        items_.push_back({c, ItemKind::Break, index, pos, 1});
        if (withText) text_.append(QChar('\v'));
        ++pos;
      }
    }
    para.end = pos;
    paras_.push_back(para);
  }
  stale_ = false;
  textValid_ = true;
}

const QString& TextBody::Text() {
  if (!textValid_) Rebuild();
  return text_;
}

const std::vector<TextPara>& TextBody::Paras() {
  Ensure();
  return paras_;
}

int TextBody::ParaAt(int pos) const {
  for (std::size_t i = 0; i < paras_.size(); ++i)
    if (pos <= paras_[i].end) return static_cast<int>(i);
  return paras_.empty() ? -1 : static_cast<int>(paras_.size()) - 1;
}

bool TextBody::IsWholeWord(int start, int length) const {
  if (length <= 0) return true;
  if (start > 0 && IsWordChar(text_[start - 1]) && IsWordChar(text_[start])) return false;
  const int end = start + length;
  if (end < text_.size() && IsWordChar(text_[end]) && IsWordChar(text_[end - 1])) return false;
  return true;
}

int TextBody::Find(const QString& what, int after, bool matchCase, bool wholeWords) {
  Text();
  if (what.isEmpty()) return -1;
  after = std::max(after, 0);
  if (after >= text_.size()) return -1;
  const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  qsizetype i = text_.indexOf(what, after, cs);
  while (i >= 0 && wholeWords && !IsWholeWord(static_cast<int>(i), static_cast<int>(what.size())))
    i = text_.indexOf(what, i + 1, cs);
  return static_cast<int>(i);
}

std::vector<TextItem> TextBody::ItemsIn(int start, int length) {
  Ensure();
  std::vector<TextItem> out;
  const int end = start + length;
  for (const TextItem& item : items_)
    if (item.length > 0 && item.start < end && item.start + item.length > start)
      out.push_back(item);
  return out;
}

bool TextBody::SplitAt(int pos) {
  Ensure();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    TextItem& item = items_[i];
    if (item.start < pos && pos < item.start + item.length) {
      pugi::xml_node node = item.node;
      if (item.kind == ItemKind::Field) FieldToRun(node);
      const QString text = TextOf(node);
      const int cut = pos - item.start;
      pugi::xml_node right = node.parent().insert_copy_after(node, node);
      SetTextOf(node, text.left(cut));
      SetTextOf(right, text.mid(cut));
      // The text is unchanged: the right half becomes an item of its own.
      const TextItem rest{right, ItemKind::Run, item.para, pos, item.length - cut};
      item.kind = ItemKind::Run;
      item.length = cut;
      items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
      return true;
    }
  }
  return false;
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

void TextBody::SetText(int start, int length, const QString& text) {
  Ensure();
  if (paras_.empty()) return;
  const int size = static_cast<int>(text_.size());
  start = std::clamp(start, 0, size);
  length = std::clamp(length, 0, size - start);
  const int end = start + length;
  SplitAt(start);
  SplitAt(end);

  const int firstPara = ParaAt(start);
  pugi::xml_node paraNode = paras_[firstPara].node;
  const std::string prefix = xml::Prefix(paraNode);

  // The item before the range in its paragraph (the new text goes after it), the items inside it,
  // and the formatting the new text takes.
  pugi::xml_node before;
  pugi::xml_node templateNode;
  std::vector<pugi::xml_node> doomed;
  for (const TextItem& item : items_) {
    const int itemEnd = item.start + item.length;
    if (item.para == firstPara && itemEnd <= start && item.start < start) before = item.node;
    const bool inside = item.length > 0 ? item.start >= start && itemEnd <= end
                                        : item.start > start && item.start < end;
    if (inside) {
      if (!templateNode && item.length > 0) templateNode = Child(item.node, "rPr");
      doomed.push_back(item.node);
    }
  }
  if (!templateNode && before) templateNode = Child(before, "rPr");
  if (!templateNode) {
    for (const TextItem& item : items_)
      if (item.para == firstPara && item.start >= end && item.length > 0) {
        templateNode = Child(item.node, "rPr");
        break;
      }
  }
  if (!templateNode) templateNode = Child(paraNode, "endParaRPr");
  pugi::xml_document templateHolder;
  if (templateNode) {
    pugi::xml_node copy = templateHolder.append_copy(templateNode);
    copy.set_name((prefix + "rPr").c_str());
  }

  // Remove the range: its items, then the paragraph marks inside it (later paragraphs merged into
  // the first, last one first).
  for (pugi::xml_node n : doomed) n.parent().remove_child(n);
  for (int k = static_cast<int>(paras_.size()) - 2; k >= firstPara; --k) {
    if (paras_[k].end < start || paras_[k].end >= end) continue;
    pugi::xml_node p = paras_[k].node, q = paras_[k + 1].node;
    pugi::xml_node endProps = Child(p, "endParaRPr");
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
    } else if (pugi::xml_node pPr = Child(para, "pPr")) {
      n = para.insert_child_after(name.c_str(), pPr);
    } else {
      n = para.prepend_child(name.c_str());
    }
    if (pugi::xml_node rPr = templateHolder.first_child()) n.append_copy(rPr);
    after = n;
    return n;
  };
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
      // A new paragraph with the same paragraph properties takes what followed the insertion.
      pugi::xml_node next = para.parent().insert_child_after((prefix + "p").c_str(), para);
      if (pugi::xml_node pPr = Child(para, "pPr")) next.append_copy(pPr);
      pugi::xml_node from = after ? after.next_sibling() : pugi::xml_node();
      if (!after) {
        pugi::xml_node pPr = Child(para, "pPr");
        from = pPr ? pPr.next_sibling() : para.first_child();
      }
      while (from) {
        pugi::xml_node following = from.next_sibling();
        next.append_move(from);
        from = following;
      }
      if (templateHolder.first_child() && !Child(para, "endParaRPr")) {
        pugi::xml_node endProps = para.append_copy(templateHolder.first_child());
        endProps.set_name((prefix + "endParaRPr").c_str());
      }
      para = next;
      after = pugi::xml_node();
    } else {
      piece.append(c);
    }
  }
  flush();
  text_.replace(start, length, ViewOf(text));
  stale_ = true;
  changed_();
}

}  // namespace ppt

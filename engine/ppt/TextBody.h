#pragma once
// The text of one text body (p:txBody) as PowerPoint's text range shows it: paragraphs separated
// by a carriage return, a line break as a vertical tab, field results included. Positions are
// 0-based UTF-16 offsets into that text; edits go straight into the XML.
#include <QString>
#include <functional>
#include <pugixml.hpp>
#include <vector>

namespace ppt {

enum class ItemKind { Run, Break, Field };

struct TextItem {
  pugi::xml_node node;  // a:r, a:br or a:fld
  ItemKind kind = ItemKind::Run;
  int para = 0;
  int start = 0;
  int length = 0;
};

struct TextPara {
  pugi::xml_node node;  // a:p
  int start = 0;
  int end = 0;  // offset of its paragraph mark (the text's end for the last paragraph)
  int level = 0;
};

class TextBody {
 public:
  // `changed` is called after every edit (the owner marks its part changed).
  TextBody(pugi::xml_node txBody, std::function<void()> changed);

  pugi::xml_node Node() const { return body_; }
  const QString& Text();
  bool HasText() { return !Text().isEmpty(); }
  const std::vector<TextPara>& Paras();

  // Offset of the first occurrence starting at or after `after`, or -1. Whole words: no letter or
  // digit of the same word right before or after the occurrence (CJK ideographs stand alone).
  int Find(const QString& what, int after, bool matchCase, bool wholeWords);

  // The items holding characters of [start, start + length) (paragraph marks hold none).
  std::vector<TextItem> ItemsIn(int start, int length);

  // The run properties (a:rPr, created where missing) of every item of the range, after splitting
  // the items at the range's ends so that no character outside the range is affected.
  std::vector<pugi::xml_node> EditableProps(int start, int length);

  // Replaces the range by `text`. The new text takes the formatting of the range's first character
  // (of the character before it for an empty range); a vertical tab becomes a line break, a
  // carriage return or line feed a new paragraph.
  void SetText(int start, int length, const QString& text);

 private:
  void Ensure();
  void Rebuild();
  bool SplitAt(int pos);  // true when an item was split
  int ParaAt(int pos) const;
  bool IsWholeWord(int start, int length) const;

  pugi::xml_node body_;
  std::function<void()> changed_;
  bool stale_ = true;       // items and paragraphs need counting
  bool textValid_ = false;  // text_ holds the current text
  QString text_;
  std::vector<TextItem> items_;
  std::vector<TextPara> paras_;
};

}  // namespace ppt

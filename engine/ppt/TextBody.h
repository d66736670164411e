#pragma once
// The text of one text body (p:txBody) as PowerPoint's text range shows it: paragraphs separated
// by a carriage return, a line break as a vertical tab, field results included. Positions are
// 0-based UTF-16 offsets into that text; edits go straight into the XML.
#include <QString>
#include <functional>
#include <pugixml.hpp>
#include <unordered_map>
#include <vector>

#include "ppt/GapText.h"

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

  // The XML of the body, with every pending run text written.
  pugi::xml_node Node();
  const QString& Text();
  int Size();
  QString Mid(int start, int length);
  bool HasText() { return Size() > 0; }
  const std::vector<TextPara>& Paras();
  int LevelOf(int para);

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

  // Writes the text of runs split off by edits into the XML (done before anyone reads it).
  void Flush();

 private:
  // The index (items and paragraphs) is exact up to a scan point and extended on demand: an edit
  // cuts it back to the edit point instead of counting the whole body again, so replacing
  // occurrence after occurrence costs what the edits touch.
  void EnsureBuilt();
  void ScanStep(QString* text);
  void ScanTo(int pos);  // until every item starting at or before `pos` is known
  void ScanAll();
  void RestartScanAt(int para, pugi::xml_node paraNode, pugi::xml_node after, int pos);
  std::size_t FirstItemEndingAfter(int pos) const;
  const TextPara& ParaRef(int index) const;
  bool SplitAt(int pos);  // true when an item was split
  // SetText's short way: [start, end), not empty, lies inside one short run and `view` (the text
  // as the view shows it) holds no break: the run's text is rewritten in place. False otherwise.
  bool ReplaceInsideRun(int start, int end, const QString& view);
  int ParaAt(int pos);
  bool IsWholeWord(int start, int length) const;

  pugi::xml_node body_;
  std::function<void()> changed_;
  bool built_ = false;
  GapText text_;
  std::vector<TextItem> items_;
  std::vector<TextPara> paras_;  // complete paragraphs before the scan point
  TextPara open_;                // the paragraph being scanned, when isOpen_
  bool isOpen_ = false;
  pugi::xml_node nextPara_;   // where the next paragraph is looked for (not isOpen_)
  pugi::xml_node nextChild_;  // the next child of the open paragraph to scan
  int scanPos_ = 0;
  bool scanDone_ = false;
  // Runs split off by an edit whose a:t is still empty: their text is the text view's at their
  // position (UTF-16 length here). Writing it at every split would copy the rest of a long run
  // once per occurrence.
  std::unordered_map<pugi::xml_node_struct*, int> unwritten_;
};

}  // namespace ppt

#pragma once
// The text of a story as Word's find sees it, split into segments a match cannot cross (a table
// cell, the text around a table, a story), with every character mapped back to the XML node it
// comes from.
#include <QString>
#include <functional>
#include <pugixml.hpp>
#include <vector>

namespace word {

struct TPiece {
  enum Kind : unsigned char { Text, Special, Mark };
  Kind kind;
  int start;  // position in the segment text
  int len;
  int para;             // index into TSegment::paras
  pugi::xml_node node;  // w:t, the special element (w:tab, w:br, w:drawing...) or the w:p
};

struct TSegment {
  QString text;
  std::vector<TPiece> pieces;
  std::vector<pugi::xml_node> paras;
  // Index of the piece holding character `pos`.
  std::size_t PieceAt(int pos) const;
};

// The segments of a block container (w:body, w:hdr, w:ftr, w:txbxContent), in document order.
// Text boxes inside the container are not part of its text.
std::vector<TSegment> BuildSegments(pugi::xml_node container);

// The same segments one at a time, each built when the one before it has been visited, so that
// only one is held however many tables and cells the container has. `visit` may change its
// segment's paragraphs (never the tables and cells around them); returning false stops the walk.
void ForEachSegment(pugi::xml_node container, const std::function<bool(TSegment&)>& visit);

// The UTF-16 text of a w:t element, and setting it back (keeping edge spaces).
QString NodeText(pugi::xml_node t);
void SetNodeText(pugi::xml_node t, const QString& text);

}  // namespace word

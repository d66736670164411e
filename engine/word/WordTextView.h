#pragma once
// The text of a story as Word's find sees it, split into segments a match cannot cross (a table
// cell, the text around a table, a story), with every character mapped back to the XML node it
// comes from.
#include <QString>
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

// The UTF-16 text of a w:t element, and setting it back (keeping edge spaces).
QString NodeText(pugi::xml_node t);
void SetNodeText(pugi::xml_node t, const QString& text);

}  // namespace word

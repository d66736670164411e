#pragma once
// The texts of the w:t elements one segment's replacements edit, decoded once and written back
// once. A long run with many occurrences would otherwise be converted in full for every one.
//
// Occurrences are applied from the last to the first, so each edit of a node lies before the
// earlier edits of that node: a node keeps its unedited head as one string and the edited rest as
// pieces in reverse order, and no edit moves the text after it. A short node (most runs) is
// edited in its UTF-8 instead, written at once: copying a few hundred bytes costs less than
// decoding, holding and encoding it again.
#include <QString>
#include <QStringView>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace word {

class TNodeTexts {
 public:
  // The edits below are given `unedited`, the node's text as its segment read it: a long node is
  // then taken from there rather than decoded from the node again. A long node is written back
  // only once, after which it is never edited again (see FlushExcept), so every long node of a
  // segment without a pending text is unedited. A short node is spliced, and read from itself.

  // Replaces [from, to) of the node's current text by `with`.
  void Replace(pugi::xml_node t, int from, int to, const QString& with, QStringView unedited = {});
  // Cuts the node's text at `at`: the node keeps what comes before; the rest is returned.
  QString CutAt(pugi::xml_node t, int at, QStringView unedited = {});
  // A new node holding `text` (its later edits go through here too).
  void Adopt(pugi::xml_node t, QString text);
  bool IsEmpty(pugi::xml_node t);
  // The node is about to be removed from the document.
  void Forget(pugi::xml_node t);
  // Writes every pending text into its node.
  void Flush();
  // Writes every pending text but that of `keep` (may be empty): the applier calls it after each
  // occurrence, as no earlier occurrence touches the nodes it has passed, so only one text at a
  // time is held decoded however many a segment edits.
  void FlushExcept(pugi::xml_node keep);

 private:
  struct TText {
    QString head;
    std::vector<QString> rest;  // last piece first in the text
    qsizetype restSize = 0;
    // Some state of the text began or ended with a space: writing each state would have marked
    // the node xml:space="preserve", and the mark stays.
    bool edgeSpace = false;
  };
  TText& Get(pugi::xml_node t, QStringView unedited);
  // Replaces [from, to) of a node without a decoded text in its UTF-8, held in `spliced_` until
  // the applier moves on from the node; false when it cannot.
  bool Splice(pugi::xml_node t, int from, int to, const QString& with);
  // Writes the spliced node's text into it.
  void WriteSpliced();
  void WriteSplicedIf(pugi::xml_node t) {
    if (splicedNode_ && splicedNode_ == t.internal_object()) WriteSpliced();
  }
  static void Join(TText& x);
  static void NoteEdges(TText& x);
  // Whether a surrogate pair is cut between two pieces: they are then joined before encoding.
  static bool CutsAPair(const TText& x);
  static void Write(pugi::xml_node t, TText& x);

  std::unordered_map<pugi::xml_node_struct*, TText> texts_;
  pugi::xml_node_struct* splicedNode_ = nullptr;  // the short node being edited, if any
  std::string spliced_;                           // its current text
  bool splicedEdge_ = false;                      // some state of it began or ended with a space
};

}  // namespace word

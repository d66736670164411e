#include "word/WordTextView.h"

#include <algorithm>
#include <cstring>

#include "package/Utf16Length.h"
#include "package/Utf8Append.h"
#include "word/WordFind.h"
#include "word/WordXml.h"

namespace word {
namespace {

// What one segment holds, counted before it is built so that its text and pieces are allocated
// once at their size (a whole story may be one segment; growing by doubling would leave up to half
// of each unused, and copying it smaller would hold both at once).
struct TSegmentSize {
  qsizetype chars = 0;
  std::size_t pieces = 0, paras = 0;
};

// Walks the container and hands each segment to `visit` as soon as it is complete. The walk is
// then at the table or cell that ends the segment (or at the end), which edits of the segment's
// paragraphs leave in place, so it goes on from there. A builder made with `count` only counts.
class TBuilder {
 public:
  TBuilder(const std::function<bool(TSegment&)>& visit, const std::vector<TSegmentSize>& sizes)
      : visit_(&visit), sizes_(&sizes) {
    Reserve();
  }
  explicit TBuilder(std::vector<TSegmentSize>& count) : count_(&count) {}

  void Blocks(pugi::xml_node container) {
    for (pugi::xml_node n = container.first_child(); n && !stopped_; n = n.next_sibling()) {
      if (n.type() != pugi::node_element) continue;
      const char* name = n.name();
      if (NameIs(name, "w:p")) {
        Paragraph(n);
      } else if (NameIs(name, "w:tbl")) {
        Close();
        Cells(n);
        Close();
      } else if (NameIs(name, "w:sdt")) {
        Blocks(n.child("w:sdtContent"));
      } else if (NameIs(name, "w:customXml") || NameIs(name, "w:ins") || NameIs(name, "w:moveTo")) {
        Blocks(n);
      }
    }
  }

  void Close() {
    fields_.clear();
    if (count_) {
      if (counted_.paras > 0) count_->push_back(counted_);
      counted_ = TSegmentSize();
      return;
    }
    // An empty segment keeps what was reserved for the next one.
    if (cur_.paras.empty() || stopped_) return;
    // The last mark of a segment ends a cell or story: Word never matches it.
    cur_.text[cur_.text.size() - 1] = kStoryEnd;
    if (!(*visit_)(cur_)) stopped_ = true;
    cur_ = TSegment();
    Reserve();
  }

 private:
  void Cells(pugi::xml_node n) {
    for (pugi::xml_node c = n.first_child(); c && !stopped_; c = c.next_sibling()) {
      const char* name = c.name();
      if (NameIs(name, "w:tc")) {
        Close();
        Blocks(c);
        Close();
      } else if (NameIs(name, "w:tr") || NameIs(name, "w:sdt") || NameIs(name, "w:sdtContent") ||
                 NameIs(name, "w:customXml")) {
        Cells(c);
      }
    }
  }

  void Reserve() {
    if (next_ >= sizes_->size()) return;
    const TSegmentSize& size = (*sizes_)[next_++];
    cur_.text.reserve(size.chars);
    cur_.pieces.reserve(size.pieces);
    cur_.paras.reserve(size.paras);
  }

  void Paragraph(pugi::xml_node p) {
    if (count_) {
      ++counted_.paras;
    } else {
      para_ = static_cast<int>(cur_.paras.size());
      cur_.paras.push_back(p);
    }
    pugi::xml_node pPr;
    Inline(p, &pPr);
    // A paragraph that carries a section break ends a section: its mark is not a plain ^p.
    bool sectionEnd = pPr.child("w:sectPr");
    Add(TPiece::Mark, p, sectionEnd ? kStoryEnd : kParaMark);
  }

  bool InFieldCode() const {
    return std::find(fields_.begin(), fields_.end(), true) != fields_.end();
  }

  // The content of a paragraph or of an element inside one; for the paragraph itself `pPr` gets
  // its first w:pPr, met on the way.
  void Inline(pugi::xml_node parent, pugi::xml_node* pPr = nullptr) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
      const char* name = n.name();
      if (name[0] != 'w' || name[1] != ':') {
        if (NameIs(name, "mc:AlternateContent")) Add(TPiece::Special, n, kObjectChar);
        continue;
      }
      name += 2;
      if (NameIs(name, "r")) {
        Run(n);
      } else if (NameIs(name, "hyperlink") || NameIs(name, "smartTag") || NameIs(name, "ins") ||
                 NameIs(name, "moveTo") || NameIs(name, "customXml") || NameIs(name, "fldSimple") ||
                 NameIs(name, "dir") || NameIs(name, "bdo")) {
        Inline(n);
      } else if (NameIs(name, "sdt")) {
        Inline(n.child("w:sdtContent"));
      } else if (NameIs(name, "ruby")) {
        Inline(n.child("w:rubyBase"));
      } else if (pPr && !*pPr && NameIs(name, "pPr")) {
        *pPr = n;
      }
    }
  }

  void Run(pugi::xml_node r) {
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      const char* name = c.name();
      // Most runs have properties: passed over before the names that carry text or fields.
      if (NameIs(name, "w:rPr")) continue;
      if (NameIs(name, "w:fldChar")) {
        const char* type = c.attribute("w:fldCharType").value();
        if (std::strcmp(type, "begin") == 0)
          fields_.push_back(true);
        else if (std::strcmp(type, "separate") == 0 && !fields_.empty())
          fields_.back() = false;
        else if (std::strcmp(type, "end") == 0 && !fields_.empty())
          fields_.pop_back();
        continue;
      }
      if (InFieldCode()) continue;
      if (NameIs(name, "w:t")) {
        if (count_) {
          if (const int n = pkg::Utf16Length(c.text().get()); n > 0) {
            ++counted_.pieces;
            counted_.chars += n;
          }
          continue;
        }
        // Decoded straight into the segment's text (as NodeText would decode it).
        const qsizetype start = cur_.text.size();
        pkg::AppendUtf8(cur_.text, c.text().get());
        const qsizetype length = cur_.text.size() - start;
        if (length == 0) continue;
        cur_.pieces.push_back(
            {TPiece::Text, static_cast<int>(start), static_cast<int>(length), para_, c});
      } else if (NameIs(name, "w:tab") || NameIs(name, "w:ptab")) {
        Add(TPiece::Special, c, u'\t');
      } else if (NameIs(name, "w:br")) {
        const char* type = c.attribute("w:type").value();
        QChar ch = std::strcmp(type, "page") == 0     ? QChar(u'\f')
                   : std::strcmp(type, "column") == 0 ? QChar(0x0E)
                                                      : QChar(u'\v');
        Add(TPiece::Special, c, ch);
      } else if (NameIs(name, "w:cr")) {
        Add(TPiece::Special, c, u'\v');
      } else if (NameIs(name, "w:noBreakHyphen")) {
        Add(TPiece::Special, c, QChar(0x1E));
      } else if (NameIs(name, "w:softHyphen")) {
        Add(TPiece::Special, c, QChar(0x1F));
      } else if (NameIs(name, "w:drawing") || NameIs(name, "w:pict") || NameIs(name, "w:object") ||
                 NameIs(name, "w:sym") || NameIs(name, "mc:AlternateContent")) {
        Add(TPiece::Special, c, kObjectChar);
      }
    }
  }

  void Add(TPiece::Kind kind, pugi::xml_node node, QChar c) {
    if (count_) {
      ++counted_.pieces;
      ++counted_.chars;
      return;
    }
    cur_.pieces.push_back({kind, static_cast<int>(cur_.text.size()), 1, para_, node});
    cur_.text += c;
  }

  const std::function<bool(TSegment&)>* visit_ = nullptr;
  const std::vector<TSegmentSize>* sizes_ = nullptr;
  std::size_t next_ = 0;  // the entry of `sizes_` for the next segment
  std::vector<TSegmentSize>* count_ = nullptr;
  TSegmentSize counted_;
  bool stopped_ = false;
  TSegment cur_;
  int para_ = 0;
  std::vector<bool> fields_;  // per open field: still in its code part
};

}  // namespace

std::size_t TSegment::PieceAt(int pos) const {
  auto it = std::upper_bound(pieces.begin(), pieces.end(), pos,
                             [](int p, const TPiece& piece) { return p < piece.start; });
  return static_cast<std::size_t>(it - pieces.begin()) - 1;
}

void ForEachSegment(pugi::xml_node container, const std::function<bool(TSegment&)>& visit) {
  std::vector<TSegmentSize> sizes;
  TBuilder counter(sizes);
  counter.Blocks(container);
  counter.Close();
  TBuilder b(visit, sizes);
  b.Blocks(container);
  b.Close();
}

std::vector<TSegment> BuildSegments(pugi::xml_node container) {
  std::vector<TSegment> out;
  ForEachSegment(container, [&](TSegment& seg) {
    out.push_back(std::move(seg));
    return true;
  });
  return out;
}

QString NodeText(pugi::xml_node t) {
  const char* utf8 = t.text().get();
  QString text;
  text.reserve(static_cast<qsizetype>(std::strlen(utf8)));  // no more units than bytes
  pkg::AppendUtf8(text, utf8);
  return text;
}

void SetNodeText(pugi::xml_node t, const QString& text) {
  t.text().set(text.toUtf8().constData());
  bool edge = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
  if (edge && !t.attribute("xml:space")) t.append_attribute("xml:space") = "preserve";
}

}  // namespace word

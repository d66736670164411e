#include "word/WordTextView.h"

#include <algorithm>
#include <cstring>

#include "package/Utf16Length.h"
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
      if (Is(n, "w:p")) {
        Paragraph(n);
      } else if (Is(n, "w:tbl")) {
        Close();
        Cells(n);
        Close();
      } else if (Is(n, "w:sdt")) {
        Blocks(n.child("w:sdtContent"));
      } else if (Is(n, "w:customXml") || Is(n, "w:ins") || Is(n, "w:moveTo")) {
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
      if (Is(c, "w:tc")) {
        Close();
        Blocks(c);
        Close();
      } else if (Is(c, "w:tr") || Is(c, "w:sdt") || Is(c, "w:sdtContent") || Is(c, "w:customXml")) {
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
    Inline(p);
    // A paragraph that carries a section break ends a section: its mark is not a plain ^p.
    bool sectionEnd = p.child("w:pPr").child("w:sectPr");
    Add(TPiece::Mark, p, sectionEnd ? kStoryEnd : kParaMark);
  }

  bool InFieldCode() const {
    return std::find(fields_.begin(), fields_.end(), true) != fields_.end();
  }

  void Inline(pugi::xml_node parent) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
      const char* name = n.name();
      if (name[0] != 'w' || name[1] != ':') {
        if (Is(n, "mc:AlternateContent")) Add(TPiece::Special, n, kObjectChar);
        continue;
      }
      name += 2;
      if (std::strcmp(name, "r") == 0) {
        Run(n);
      } else if (std::strcmp(name, "hyperlink") == 0 || std::strcmp(name, "smartTag") == 0 ||
                 std::strcmp(name, "ins") == 0 || std::strcmp(name, "moveTo") == 0 ||
                 std::strcmp(name, "customXml") == 0 || std::strcmp(name, "fldSimple") == 0 ||
                 std::strcmp(name, "dir") == 0 || std::strcmp(name, "bdo") == 0) {
        Inline(n);
      } else if (std::strcmp(name, "sdt") == 0) {
        Inline(n.child("w:sdtContent"));
      } else if (std::strcmp(name, "ruby") == 0) {
        Inline(n.child("w:rubyBase"));
      }
    }
  }

  void Run(pugi::xml_node r) {
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      const char* name = c.name();
      if (Is(c, "w:fldChar")) {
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
      if (Is(c, "w:t")) {
        if (count_) {
          if (const int n = pkg::Utf16Length(c.text().get()); n > 0) {
            ++counted_.pieces;
            counted_.chars += n;
          }
          continue;
        }
        QString t = NodeText(c);
        if (t.isEmpty()) continue;
        cur_.pieces.push_back({TPiece::Text, static_cast<int>(cur_.text.size()),
                               static_cast<int>(t.size()), para_, c});
        cur_.text += t;
      } else if (Is(c, "w:tab") || Is(c, "w:ptab")) {
        Add(TPiece::Special, c, u'\t');
      } else if (Is(c, "w:br")) {
        const char* type = c.attribute("w:type").value();
        QChar ch = std::strcmp(type, "page") == 0     ? QChar(u'\f')
                   : std::strcmp(type, "column") == 0 ? QChar(0x0E)
                                                      : QChar(u'\v');
        Add(TPiece::Special, c, ch);
      } else if (Is(c, "w:cr")) {
        Add(TPiece::Special, c, u'\v');
      } else if (Is(c, "w:noBreakHyphen")) {
        Add(TPiece::Special, c, QChar(0x1E));
      } else if (Is(c, "w:softHyphen")) {
        Add(TPiece::Special, c, QChar(0x1F));
      } else if (Is(c, "w:drawing") || Is(c, "w:pict") || Is(c, "w:object") || Is(c, "w:sym") ||
                 Is(c, "mc:AlternateContent")) {
        Add(TPiece::Special, c, kObjectChar);
      }
      (void)name;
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
  return QString::fromUtf8(t.text().get());
}

void SetNodeText(pugi::xml_node t, const QString& text) {
  t.text().set(text.toUtf8().constData());
  bool edge = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
  if (edge && !t.attribute("xml:space")) t.append_attribute("xml:space") = "preserve";
}

}  // namespace word

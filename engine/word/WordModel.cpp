/*
 * Turns the parts of a .docx package into stories and runs find and replace over them. Opening
 * resolves the part names once; an operation then asks Containers for the XML nodes that make up
 * its story, walks their segments and edits the package's parsed XML in place. A container that
 * had replacements goes through Edited, which marks its part for saving and may drop the cached
 * text box lists. Those lists, the style sheet, media parts, relationship ids and drawing ids are
 * made on first need and shared by later calls, so one model serves a whole series of operations
 * before Save.
 */
#include "word/WordModel.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include "run/TermScreen.h"
#include "word/WordEdit.h"
#include "word/WordTextView.h"
#include "word/WordXml.h"

namespace word {
namespace {

const char* const kImageRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// The local name of a text box's content (w:txbxContent).
constexpr std::string_view kTextBoxName = "txbxContent";

// Lists a box before the boxes nested in it, because it is pushed before the recursion.
// AddAlternateBoxes pairs two such lists by position and so depends on this order.
void CollectBoxNodes(pugi::xml_node n, std::vector<pugi::xml_node>& out) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (Is(c, "w:txbxContent")) out.push_back(c);
    CollectBoxNodes(c, out);
  }
}

// The text boxes of an alternate content: both copies of one box are one box.
template <class Box>
void AddAlternateBoxes(pugi::xml_node alternate, const std::string& part, std::vector<Box>& out) {
  std::vector<pugi::xml_node> choice, fallback;
  CollectBoxNodes(alternate.child("mc:Choice"), choice);
  CollectBoxNodes(alternate.child("mc:Fallback"), fallback);
  // Choice supplies the primary boxes unless it has none; then Fallback does, and the boxes get no
  // copies.
  std::vector<pugi::xml_node>& main = choice.empty() ? fallback : choice;
  std::vector<pugi::xml_node>& other = choice.empty() ? choice : fallback;
  // Boxes are paired by index: with two in Choice and one in Fallback, the first box gets a copy
  // and the second none.
  for (std::size_t i = 0; i < main.size(); ++i) {
    Box box{part, main[i], {}};
    if (i < other.size()) box.copies.push_back(other[i]);
    out.push_back(std::move(box));
  }
}

// Text boxes under `n` in document order. The whole part is walked, with pugixml's own walk: one
// call per node where following the tree's links from here took several.
template <class Box>
void CollectBoxes(pugi::xml_node n, const std::string& part, std::vector<Box>& out) {
  struct TWalker : pugi::xml_tree_walker {
    TWalker(const std::string& part, std::vector<Box>& out) : part(part), out(out) {}
    bool for_each(pugi::xml_node& c) override {
      // A pugixml walker cannot skip a subtree, so the depth of the alternate content is
      // remembered instead. If it stood at depth 3, nodes at depth 4 and below are passed over;
      // the next node at depth 3 or higher up ends the skipping and is itself examined. Without
      // this, both copies of a box would be listed as separate boxes.
      if (alternateDepth >= 0) {
        if (depth() > alternateDepth) return true;  // inside an alternate content already taken
        alternateDepth = -1;
      }
      const char* name = c.name();
      if (NameIs(name, "mc:AlternateContent") && c.type() == pugi::node_element) {
        AddAlternateBoxes(c, part, out);
        alternateDepth = depth();
      } else if (NameIs(name, "w:txbxContent") && c.type() == pugi::node_element) {
        out.push_back(Box{part, c, {}});  // and on into the boxes it holds
      }
      return true;
    }
    const std::string& part;
    std::vector<Box>& out;
    int alternateDepth = -1;  // of the alternate content being passed over
  } walker(part, out);
  n.traverse(walker);
}

// Writes a target relative to the folder of the source part where it can: from word/document.xml,
// word/media/image1.png becomes media/image1.png. A part outside that folder, or a source without
// a folder, gives a name from the package root with a leading slash.
std::string RelativeTarget(const std::string& source, const std::string& part) {
  std::size_t slash = source.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
  if (!dir.empty() && part.compare(0, dir.size(), dir) == 0) return part.substr(dir.size());
  return "/" + part;
}

// A declaration already present is left as it is, so inserting several pictures into one part does
// not repeat the attribute.
void EnsureNamespace(pugi::xml_node root, const char* attr, const char* uri) {
  if (!root.attribute(attr)) root.append_attribute(attr) = uri;
}

}  // namespace

TWordModel::~TWordModel() = default;

// Each check returns nullptr before a model exists, so a model that is returned has a main part
// that parsed and holds a w:body. Header, footer and note parts are merely looked up by name here;
// they are parsed when a story first needs them.
std::unique_ptr<TWordModel> TWordModel::Open(const QString& path, QString* error) {
  std::unique_ptr<pkg::Package> package = pkg::Package::Open(path, error);
  if (!package) return nullptr;
  std::string main = package->RelatedPart("", "/officeDocument");
  if (main.empty() || !package->Has(main)) {
    if (error) *error = QStringLiteral("不是 Word 文档：缺少正文部件");
    return nullptr;
  }
  pugi::xml_document* doc = package->Xml(main, error);
  if (!doc) return nullptr;
  if (!doc->document_element().child("w:body")) {
    if (error) *error = QStringLiteral("不是 Word 文档");
    return nullptr;
  }
  // The constructor is private, which std::make_unique could not reach.
  std::unique_ptr<TWordModel> m(new TWordModel);
  m->mainPart_ = main;
  for (const pkg::Relationship& rel : package->Relationships(main)) {
    // An external target lies outside the package and names no part.
    if (rel.external) continue;
    // Compares the end of the relationship type, so the URI in front of it does not matter. The
    // slash in the suffix keeps a longer last word that merely ends in "header" from matching.
    auto endsWith = [&](const char* s) {
      std::size_t n = std::strlen(s);
      return rel.type.size() >= n && rel.type.compare(rel.type.size() - n, n, s) == 0;
    };
    std::string part = pkg::Package::ResolveTarget(main, rel.target);
    // One part each; a second relationship to another part of the same kind is not Word's.
    std::string* single = endsWith("/footnotes")  ? &m->footnotes_
                          : endsWith("/endnotes") ? &m->endnotes_
                          : endsWith("/comments") ? &m->comments_
                                                  : nullptr;
    if (single) {
      if (single->empty() && package->Has(part)) *single = part;
      continue;
    }
    std::vector<std::string>* list = endsWith("/header")   ? &m->headers_
                                     : endsWith("/footer") ? &m->footers_
                                                           : nullptr;
    if (!list) continue;
    // Several sections may refer to one header part. Listing it twice would search it twice and
    // count its text twice.
    if (package->Has(part) && std::find(list->begin(), list->end(), part) == list->end())
      list->push_back(part);
  }
  m->package_ = std::move(package);
  return m;
}

// Gives a null node when the part cannot be parsed. pugixml answers child() and first_child() on a
// null node with another null node, so callers chain them without a check.
pugi::xml_node TWordModel::PartRoot(const std::string& part) {
  pugi::xml_document* doc = package_->Xml(part);
  return doc ? doc->document_element() : pugi::xml_node();
}

// The list is rebuilt after Edited has cleared the flag, and the reference returned is to the
// member itself: an index or element taken before a reshaping edit may not fit the list
// afterwards.
const std::vector<TWordModel::TTextBox>& TWordModel::BodyBoxes() {
  if (!bodyBoxesValid_) {
    bodyBoxes_.clear();
    // Most documents have no text box: their part is not walked.
    const pugi::xml_node body = PartRoot(mainPart_).child("w:body");
    if (package_->XmlMayName(mainPart_, kTextBoxName)) CollectBoxes(body, mainPart_, bodyBoxes_);
    bodyBoxesValid_ = true;
  }
  return bodyBoxes_;
}

// One index runs through the boxes of all headers and then of all footers. With two boxes in the
// headers and one in the footers, index 2 is the footer's box.
const std::vector<TWordModel::TTextBox>& TWordModel::HeaderBoxes() {
  if (!headerBoxesValid_) {
    headerBoxes_.clear();
    for (const auto* list : {&headers_, &footers_})
      for (const std::string& part : *list) {
        const pugi::xml_node root = PartRoot(part);  // parsed first: only then can it be asked
        if (package_->XmlMayName(part, kTextBoxName)) CollectBoxes(root, part, headerBoxes_);
      }
    headerBoxesValid_ = true;
  }
  return headerBoxes_;
}

int TWordModel::BodyShapeCount() {
  return static_cast<int>(BodyBoxes().size());
}
int TWordModel::HeaderShapeCount() {
  return static_cast<int>(HeaderBoxes().size());
}

// Reads the number stored in the extended properties and does no layout, so it is as current as
// the program that last wrote it. A missing part, a missing element, zero or a negative number
// gives 1.
int TWordModel::PageCount() {
  std::string app = package_->RelatedPart("", "/extended-properties");
  if (app.empty()) return 1;
  pugi::xml_document* doc = package_->Xml(app);
  int pages = doc ? doc->document_element().child("Pages").text().as_int(0) : 0;
  return pages > 0 ? pages : 1;
}

// The result is a separate list of node handles, so a loop over it goes on undisturbed when Edited
// invalidates the box lists. An empty result is an error only if `error` was set; a document
// without headers or notes gives one too.
std::vector<TWordModel::TContainer> TWordModel::Containers(const TStoryRef& story, QString* error) {
  std::vector<TContainer> out;
  auto box = [&](const std::vector<TTextBox>& boxes) {
    if (story.index < 0 || story.index >= static_cast<int>(boxes.size())) {
      if (error) *error = QStringLiteral("the selected shape no longer exists");
      return;
    }
    const TTextBox& b = boxes[story.index];
    out.push_back({b.part, b.primary, true});
    // Copies are edited like the primary box so that both show the same text, but are not counted:
    // one replacement in a box with a fallback adds 1 to the total, not 2.
    for (pugi::xml_node c : b.copies) out.push_back({b.part, c, false});
  };
  switch (story.kind) {
    case TStory::Main:
      out.push_back({mainPart_, PartRoot(mainPart_).child("w:body"), true});
      break;
    case TStory::Headers:
    case TStory::Footers:
      for (const std::string& part : story.kind == TStory::Headers ? headers_ : footers_)
        if (pugi::xml_node root = PartRoot(part)) out.push_back({part, root, true});
      break;
    case TStory::BodyShape:
      box(BodyBoxes());
      break;
    case TStory::HeaderShape:
      box(HeaderBoxes());
      break;
    case TStory::Footnotes:
    case TStory::Endnotes:
    case TStory::Comments: {
      const std::string& part = story.kind == TStory::Footnotes  ? footnotes_
                                : story.kind == TStory::Endnotes ? endnotes_
                                                                 : comments_;
      if (part.empty()) break;
      for (pugi::xml_node note = PartRoot(part).first_child(); note; note = note.next_sibling()) {
        if (!Is(note, "w:footnote") && !Is(note, "w:endnote") && !Is(note, "w:comment")) continue;
        // The separators Word puts above the notes are not notes.
        const std::string_view type = note.attribute("w:type").value();
        // A missing w:type reads as an empty string and counts as an ordinary note; a value such
        // as "separator" is passed over.
        if (!type.empty() && type != "normal") continue;
        out.push_back({part, note, true});
      }
      break;
    }
  }
  return out;
}

int TWordModel::Replace(const TStoryRef& story, const TFindPattern& pattern, const QString& newText,
                        const TFontFormat* findFormat, const TFontFormat* replaceFormat,
                        const TPicture* picture, TStepBudget& budget, QString* error) {
  if (!pattern.IsValid()) {
    if (error) *error = pattern.Error();
    return 0;
  }
  // The style sheet is needed just for formats, so it is built at the first call that has one and
  // kept for later calls.
  if ((findFormat || replaceFormat) && !styles_)
    styles_ = std::make_unique<TStyleSheet>(*package_, mainPart_);
  int total = 0;
  bool failed = false;
  for (const TContainer& c : Containers(story, error)) {
    // A job belongs to one container: its paragraph count starts at 0 and grows from segment to
    // segment, and the picture callback is bound to the container's part, since relationship ids
    // are local to a part.
    TReplaceJob job;
    job.pattern = &pattern;
    job.newText = newText;
    job.findFormat = findFormat;
    job.replaceFormat = replaceFormat;
    job.styles = styles_.get();
    job.budget = &budget;
    if (picture) {
      const std::string part = c.part;
      job.insertObject = [this, part, picture](pugi::xml_node run, QString* err) {
        return InsertPicture(part, run, *picture, err);
      };
    }
    if (c.counted) job.notePart = QString::fromStdString(c.part);
    int n = 0;
    bool reshaped = false;
    ForEachSegment(c.node, [&](TSegment& seg) {
      // Failure is read from a local string, so it is noticed even when the caller passes no
      // `error`.
      QString segError;
      // Added before the error is looked at, so replacements made ahead of a failure are still
      // counted.
      n += ReplaceInSegment(seg, job, &segError, reshaped);
      job.paragraphsBefore += static_cast<int>(seg.paras.size());
      if (segError.isEmpty()) return true;
      if (error) *error = segError;
      failed = true;
      return false;
    });
    // Runs after a failure as well: what was replaced before it stays in the tree, and its part
    // must be marked changed to be saved.
    if (n > 0) Edited(c, reshaped);
    if (c.counted) total += n;
    if (failed) break;
  }
  return total;
}

namespace {

// Adds to `chosen` (in text order, none overlapping) the occurrences the rule of `candidates`
// takes when it runs after the rules already chosen: its search goes left to right over the text
// they left, where a candidate that shares a character with one of theirs is gone.
void ChooseAfter(const std::vector<TOccurrence>& candidates, std::vector<TOccurrence>& chosen) {
  std::vector<TOccurrence> taken;
  // Spans are half-open and `pos` is the end of the last candidate taken. A candidate lost to an
  // earlier rule does not move it, so one overlapping that candidate can still win: with [0,3)
  // chosen, [2,4) is dropped and [3,5) is taken.
  int pos = 0;
  for (const TOccurrence& c : candidates) {
    if (c.s < pos) continue;
    // The first chosen occurrence ending after c begins: c is gone when it begins before c ends.
    auto it = std::upper_bound(chosen.begin(), chosen.end(), c.s,
                               [](int s, const TOccurrence& o) { return s < o.e; });
    // The binary search by end works because `chosen` is sorted by start without overlaps, which
    // puts the ends in ascending order too.
    if (it != chosen.end() && it->s < c.e) continue;
    taken.push_back(c);
    pos = c.e;
  }
  // Kept as an index and taken before the insertion, which changes the size and may move the
  // elements. Both halves are sorted by start, so a merge is enough.
  const auto middle = static_cast<std::ptrdiff_t>(chosen.size());
  chosen.insert(chosen.end(), taken.begin(), taken.end());
  std::inplace_merge(chosen.begin(), chosen.begin() + middle, chosen.end(),
                     [](const TOccurrence& a, const TOccurrence& b) { return a.s < b.s; });
}

}  // namespace

// `counts` must already hold an entry for each rule, as it is indexed by rule number and not
// resized here. Segments are handled in three steps: the screen finds which terms occur,
// ChooseAfter settles which occurrences each rule gets, and ApplyInSegment makes all the edits at
// once.
int TWordModel::ReplaceTogether(const TStoryRef& story, const std::vector<TPlainRule>& rules,
                                TStepBudget& budget, std::vector<int>& counts, QString* error) {
  // Filled in rule order, so that a term number of the screen is also the index of its rule and
  // job.
  std::vector<QString> finds;
  std::vector<TReplaceJob> jobs(rules.size());
  for (std::size_t r = 0; r < rules.size(); ++r) {
    finds.push_back(rules[r].pattern->FindText());
    jobs[r].pattern = rules[r].pattern;
    jobs[r].newText = rules[r].newText;
    jobs[r].budget = &budget;
  }
  run::TTermScreen screen(finds);
  std::vector<char> byScreen(rules.size());
  for (std::size_t r = 0; r < rules.size(); ++r) byScreen[r] = FoundByScreen(jobs[r]);
  int total = 0;
  std::vector<TOccurrence> candidates, chosen;
  std::vector<run::TTermScreen::THit> hits;
  std::vector<qsizetype> endsByTerm;
  std::vector<std::size_t> termEnd(screen.Size());  // per found term: past its ends in endsByTerm
  for (const TContainer& c : Containers(story, error)) {
    TReplaceJob job;  // what the edits need: no formats, no objects
    job.budget = &budget;
    if (c.counted) job.notePart = QString::fromStdString(c.part);
    int n = 0;
    bool stopped = false, reshaped = false;
    ForEachSegment(c.node, [&](TSegment& seg) {
      screen.Clear();
      // In a text of ASCII and Chinese the screen tells where each term is, and a rule whose
      // find text is of the same needs no search of its own.
      hits.clear();
      const bool located = screen.ScanHits(seg.text, hits);
      // The abandoned scan may have left terms and hits behind; both are cleared before the plain
      // scan, which tells which terms occur but not where.
      if (!located) {
        screen.Clear();
        hits.clear();
        screen.Scan(seg.text);
      }
      const std::vector<std::size_t>& found = screen.FoundTerms();
      if (located) {
        // The ends grouped by term in the order of the found terms, each group in text order: a
        // counting sort over the terms found.
        for (const std::size_t t : found) termEnd[t] = 0;
        for (const auto& h : hits) ++termEnd[h.term];
        std::size_t start = 0;
        // Turns counts into start positions. With terms 2 and 0 found in that order, 3 and 2
        // times, termEnd[2] becomes 0 and termEnd[0] becomes 3. Filling then moves each start to
        // the end of its group, 3 and 5.
        for (const std::size_t t : found) start += std::exchange(termEnd[t], start);
        endsByTerm.resize(hits.size());
        for (const auto& h : hits) endsByTerm[termEnd[h.term]++] = h.end;
      }
      chosen.clear();
      std::size_t termStart = 0;
      // Order is precedence here, as ChooseAfter favours what is already chosen. It must also be
      // the order the groups were laid out in, because a group's start is taken from the end of
      // the one before.
      for (const std::size_t r : found) {
        candidates.clear();
        const std::size_t termBegin = termStart;
        if (located) termStart = termEnd[r];
        if (located && byScreen[r]) {
          OccurrencesAt(seg, jobs[r], static_cast<int>(r),
                        std::span(endsByTerm).subspan(termBegin, termStart - termBegin),
                        candidates);
        } else if (!FindInSegment(seg, jobs[r], static_cast<int>(r), candidates, error, true)) {
          // Nothing has been applied to this segment yet, so it stays as it was; edits in earlier
          // segments remain and are counted.
          stopped = true;
          return false;
        }
        ChooseAfter(candidates, chosen);
      }
      if (!chosen.empty()) {
        const int applied = ApplyInSegment(seg, job, chosen, error, reshaped);
        // The occurrences applied are taken to be the last ones of `chosen`: with 5 chosen and 3
        // applied, indexes 2 to 4 are credited to their rules.
        for (std::size_t m = chosen.size() - static_cast<std::size_t>(applied); m < chosen.size();
             ++m)
          if (c.counted) ++counts[static_cast<std::size_t>(chosen[m].rule)];
        n += applied;
      }
      job.paragraphsBefore += static_cast<int>(seg.paras.size());
      return true;
    });
    if (n > 0) Edited(c, reshaped);
    if (c.counted) total += n;
    if (stopped) break;
  }
  return total;
}

void TWordModel::Edited(const TContainer& c, bool reshaped) {
  package_->MarkChanged(c.part);
  // Edits that only rewrote texts leave every text box where it was, and the boxes are not
  // looked for again (a walk over the whole part, after every pass that replaced something).
  // Any other edit may have moved, split or joined the paragraphs text boxes stand in.
  if (reshaped) bodyBoxesValid_ = headerBoxesValid_ = false;
}

// Copies are visited too, so the text of a box with a fallback reaches `fn` twice. `fn` gets a
// view that owns nothing and must copy what it wants to keep.
bool TWordModel::ForEachText(const std::vector<TStory>& stories,
                             const std::function<void(QStringView)>& fn) {
  for (TStory kind : stories) {
    // A document without boxes gives a count of 0, so a shape story is skipped without an error.
    const int count = kind == TStory::BodyShape     ? BodyShapeCount()
                      : kind == TStory::HeaderShape ? HeaderShapeCount()
                                                    : 1;
    for (int i = 0; i < count; ++i) {
      QString error;
      for (const TContainer& c : Containers({kind, i}, &error))
        ForEachSegment(c.node, [&](TSegment& seg) {
          fn(seg.text);
          return true;
        });
      if (!error.isEmpty()) return false;
    }
  }
  return true;
}

// Page width less both margins, in twentieths of a point, read from the section properties
// directly under the body. The defaults give 12240 - 1800 - 1800 = 8640, which is six inches.
std::int64_t TWordModel::TextWidthEmu() {
  pugi::xml_node sect = PartRoot(mainPart_).child("w:body").child("w:sectPr");
  long long w = sect.child("w:pgSz").attribute("w:w").as_llong(12240);
  pugi::xml_node mar = sect.child("w:pgMar");
  long long width =
      w - mar.attribute("w:left").as_llong(1800) - mar.attribute("w:right").as_llong(1800);
  // Margins that use up the page, such as 3600 on a width of 3000, would give a width no picture
  // can be scaled to.
  if (width <= 0) width = 8640;
  // An inch is 1440 twentieths of a point and 914400 EMU, hence 635 EMU each; 8640 gives 5486400.
  return static_cast<std::int64_t>(width) * 635;
}

// Zero means the document has not been scanned yet. The first call takes the highest id in the
// body, header, footer and note parts, and later calls count on from there: after a highest id of
// 7 come 8, 9 and so on, whichever part the picture goes into.
unsigned TWordModel::NextDocPrId() {
  if (nextDocPrId_ == 0) {
    unsigned max = 0;
    std::vector<std::string> parts{mainPart_};
    parts.insert(parts.end(), headers_.begin(), headers_.end());
    parts.insert(parts.end(), footers_.begin(), footers_.end());
    for (const std::string* p : {&footnotes_, &endnotes_, &comments_})
      if (!p->empty()) parts.push_back(*p);
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node n) {
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (Is(c, "wp:docPr")) max = std::max(max, c.attribute("id").as_uint());
        walk(c);
      }
    };
    for (const std::string& p : parts) walk(PartRoot(p));
    nextDocPrId_ = max + 1;
  }
  return nextDocPrId_++;
}

// A picture used many times is stored once, with one relationship for each part that shows it. The
// drawing is appended last, after everything it refers to exists.
bool TWordModel::InsertPicture(const std::string& part, pugi::xml_node run, const TPicture& picture,
                               QString* error) {
  std::string key = std::to_string(std::hash<std::string>{}(picture.bytes)) + ":" +
                    std::to_string(picture.bytes.size()) + "." + picture.extension;
  // operator[] makes an empty entry for a new key, and empty means not stored yet.
  std::string& media = mediaByContent_[key];
  if (media.empty()) {
    media = package_->UniquePartName("word/media/image", "." + picture.extension);
    package_->SetBytes(media, picture.bytes);
    if (package_->ContentType(media).empty())
      package_->AddDefaultContentType(picture.extension, picture.contentType);
  }
  std::string& rId = rels_[{part, media}];
  // A failed attempt leaves the entry empty, so the next insertion tries again.
  if (rId.empty()) rId = package_->AddRelationship(part, kImageRel, RelativeTarget(part, media));
  if (rId.empty()) {
    if (error) *error = QStringLiteral("the picture could not be related to the document");
    return false;
  }
  // The prefixes are declared on the root before the drawing goes in; a prefix without a
  // declaration makes the part unreadable to namespace-aware XML parsers.
  pugi::xml_node root = PartRoot(part);
  EnsureNamespace(root, "xmlns:wp",
                  "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
  EnsureNamespace(root, "xmlns:r",
                  "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  std::int64_t cx = picture.cx, cy = picture.cy, width = TextWidthEmu();
  // Shrinks a picture wider than the text and keeps its proportions: 8000000 by 4000000 in a width
  // of 5486400 becomes 5486400 by 2743200. The height must be computed while cx still holds the
  // old width, and in double, so that the product cannot overflow 64 bits.
  if (cx > width) {
    cy = static_cast<std::int64_t>(static_cast<double>(cy) * width / cx);
    cx = width;
  }
  std::size_t slash = media.rfind('/');
  AppendInlinePicture(run, rId, cx, cy, NextDocPrId(), media.substr(slash + 1));
  return true;
}

bool TWordModel::Save(const QString& target, QString* error) {
  return package_->Save(target, error);
}

}  // namespace word

/*
 * Opens, saves and closes presentations, and runs search and replace with format conditions over
 * their text. A TPPTApp lists its open TPPTPresent objects; a present owns the model and one
 * TPPTSlide per slide, and a slide owns its TPPTShape wrappers. Shapes, frames, ranges and fonts
 * hold no text themselves: they keep indexes and offsets and go back to the model for each read or
 * write. ReplaceAll goes slide by slide, ReplaceOnSlide body by body, and ReplaceInShape hit by
 * hit. Closing drops the model, after which counts are 0 and text frames are null.
 */
#include "ppt/PPTOP.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

#include "ppt/Presentation.h"
#include "ppt/RunProps.h"
#include "ppt/XmlNames.h"
#include "run/FontSpec.h"
#include "run/MatchLog.h"

#ifdef WB_HAVE_LEGACY
#include "legacy/LegacyConvert.h"
#else
namespace legacy {
class TLegacyDocument {
 public:
  QString Notice() const { return {}; }
};
}  // namespace legacy
#endif

namespace {

// Goes by the file name alone: "a.PPT" is legacy, "a.pptx" is not, since it does not end in
// ".ppt".
bool IsLegacyTarget(const QString& path) {
  return path.endsWith(QStringLiteral(".ppt"), Qt::CaseInsensitive);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPPTApp

TPPTApp::TPPTApp(bool, bool saveOnQuit) : saveOnQuit_(saveOnQuit) {}

// The loop ends because ClosePresentation, run by the destructor, erases the object from
// presents_. A presentation closed earlier has already left the list, so it is not deleted here.
TPPTApp::~TPPTApp() {
  while (!presents_.empty()) delete presents_.back();  // each removes itself from the list
}

// Returns nullptr with ErrMsg set on failure. On success the app deletes the presentation at its
// own end, unless it has been closed or deleted before then.
TPPTPresent* TPPTApp::OpenPresentation(const QString& path, bool readOnly) {
  ErrMsg.clear();
  QString error;
  QString modelPath = path;
  std::unique_ptr<legacy::TLegacyDocument> legacyDocument;
  if (IsLegacyTarget(path)) {
#ifdef WB_HAVE_LEGACY
    legacyDocument = legacy::TLegacyDocument::Open(path, &error);
    if (!legacyDocument) {
      ErrMsg = error.isEmpty() ? QStringLiteral("无法转换旧格式文件：%1").arg(path) : error;
      return nullptr;
    }
    // The model is read from the converted copy, while the presentation keeps the absolute form of
    // the original path as its name, so Save writes back to the .ppt and not to the working file.
    modelPath = legacyDocument->WorkingPath();
#else
    ErrMsg = QStringLiteral("此版本未包含旧格式 .ppt 的转换模块");
    return nullptr;
#endif
  }
  // Read before legacyDocument is moved into the presentation, as the pointer is empty after that.
  const QString notice = legacyDocument ? legacyDocument->Notice() : QString();
  std::unique_ptr<ppt::Presentation> model = ppt::Presentation::Open(modelPath, &error);
  if (!model) {
    ErrMsg = error.isEmpty() ? QStringLiteral("无法打开：%1").arg(path) : error;
    return nullptr;
  }
  auto* present = new TPPTPresent(this, std::move(model), std::move(legacyDocument),
                                  QFileInfo(path).absoluteFilePath(), readOnly);
  if (!notice.isEmpty()) present->notices_ << notice;
  presents_.push_back(present);
  return present;
}

// ---------------------------------------------------------------------------------------------
// TPPTPresent

TPPTPresent::TPPTPresent(TPPTApp* app, std::unique_ptr<ppt::Presentation> model,
                         std::unique_ptr<legacy::TLegacyDocument> legacyDocument,
                         const QString& fullName, bool readOnly)
    : app_(app),
      model_(std::move(model)),
      legacy_(std::move(legacyDocument)),
      fullName_(fullName),
      readOnly_(readOnly) {
  // TPPTSlide's constructor reads the slide through Model(), so model_ has to be in place before
  // this loop runs.
  for (int i = 0; i < model_->SlideCount(); ++i)
    slides_.push_back(std::make_unique<TPPTSlide>(this, i));
}

// Passing false drops unsaved changes. If the presentation was closed before, the call returns
// early and touches nothing but ErrMsg.
TPPTPresent::~TPPTPresent() {
  ClosePresentation(false);
}

// The slide stays owned by slides_, so the pointer is valid until ClosePresentation clears that
// list.
TPPTSlide* TPPTPresent::GetSlides(int index) const {
  if (index < 0 || index >= static_cast<int>(slides_.size())) return nullptr;
  return slides_[static_cast<std::size_t>(index)].get();
}

int TPPTPresent::SlideCount() const {
  return model_ ? model_->SlideCount() : 0;
}

// Can succeed once: a second call finds no model and returns false. A failed save does not keep
// the presentation open; the result and ErrMsg report it, but the changes are gone with the model.
bool TPPTPresent::ClosePresentation(bool saveFirst) {
  ErrMsg.clear();
  if (!model_) {
    ErrMsg = QStringLiteral("already closed!");
    return false;
  }
  if (app_ != nullptr) {
    auto& list = app_->presents_;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (*it == this) {
        // A reverse iterator's base() lies one element further on, so the step with next() is
        // needed to erase the element found. With three entries and a match on the last, it.base()
        // is end() and next(it).base() is the third entry.
        list.erase(std::next(it).base());
        break;
      }
  }
  bool ok = true;
  if (saveFirst) ok = Save();
  const QString saveError = ErrMsg;
  slides_.clear();
  model_.reset();
  legacy_.reset();
  ErrMsg = saveError;
  return ok;
}

bool TPPTPresent::Save() {
  ErrMsg.clear();
  if (!model_) {
    ErrMsg = QStringLiteral("already closed!");
    return false;
  }
  if (readOnly_) {
    ErrMsg = QStringLiteral("the presentation is read-only");
    return false;
  }
  return Write(fullName_);
}

// Does not look at readOnly_, which blocks Save alone. The new name is taken over after a
// successful write, so a failed SaveAs leaves later saves aimed at the old file.
bool TPPTPresent::SaveAs(const QString& path) {
  ErrMsg.clear();
  if (!model_) {
    ErrMsg = QStringLiteral("already closed!");
    return false;
  }
  if (!Write(path)) return false;
  fullName_ = QFileInfo(path).absoluteFilePath();
  return true;
}

// Shared by Save and SaveAs, which have already checked that model_ exists. The extension of the
// target picks the format, whatever format the presentation was opened from.
bool TPPTPresent::Write(const QString& path) {
  QString error;
  if (!IsLegacyTarget(path)) {
    if (model_->Save(path, &error)) return true;
    ErrMsg = error;
    return false;
  }
#ifdef WB_HAVE_LEGACY
  // The package goes to a private folder first; the converter replaces the target atomically.
  QTemporaryDir work;
  if (!work.isValid()) {
    ErrMsg = QStringLiteral("no temporary folder");
    return false;
  }
  const QString twin = QDir(work.path()).filePath(QStringLiteral("presentation.pptx"));
  QString notice;
  // The converter reads the twin, so it runs only once that file has been saved. A notice it gives
  // is kept even when the conversion itself fails.
  const bool saved = model_->Save(twin, &error) &&
                     legacy::SaveLegacy(twin, path, &error, nullptr, legacy_.get(), &notice);
  if (!notice.isEmpty()) notices_ << notice;
  if (!saved) {
    ErrMsg = error;
    return false;
  }
  return true;
#else
  ErrMsg = QStringLiteral("此版本未包含旧格式 .ppt 的转换模块");
  return false;
#endif
}

int TPPTPresent::ReplaceAll(const QString& find, const QString& replacement, bool matchCase,
                            bool wholeWords, bool firstOnly, const run::Json* findFormat,
                            const run::Json* replaceFormat) {
  return ReplaceAll(find, replacement, matchCase, wholeWords, firstOnly, findFormat, replaceFormat,
                    ppt::SearchScope());
}

// SlideCount() is 0 once the presentation is closed, so the result is then 0 and GetSlides is not
// called. With firstOnly the walk ends after the first slide that reports a replacement.
int TPPTPresent::ReplaceAll(const QString& find, const QString& replacement, bool matchCase,
                            bool wholeWords, bool firstOnly, const run::Json* findFormat,
                            const run::Json* replaceFormat, const ppt::SearchScope& scope) {
  int sum = 0;
  for (int i = 0; i < SlideCount(); ++i) {
    sum += GetSlides(i)->ReplaceOnSlide(find, replacement, matchCase, wholeWords, firstOnly,
                                        findFormat, replaceFormat, scope);
    if (firstOnly && sum > 0) break;
  }
  return sum;
}

// ---------------------------------------------------------------------------------------------
// TPPTSlide

TPPTSlide::TPPTSlide(TPPTPresent* present, int index) : present_(present), index_(index) {
  // Builds two lists: shapes_ follows the model's shapes, and texts_ runs parallel to model.texts,
  // which ReplaceOnSlide relies on when it uses one index for both. shapeOfText inverts the
  // shape-to-text links: with three texts and shapes whose text is -1, 0 and 2 it becomes {1, -1,
  // 2}, so text 1 gets a wrapper that belongs to no shape.
  const ppt::SlideModel& model = present->Model()->Slide(index);
  const int count = static_cast<int>(model.shapes.size());
  std::vector<int> shapeOfText(model.texts.size(), -1);
  for (int i = 0; i < count; ++i) {
    shapes_.push_back(std::make_unique<TPPTShape>(this, i));
    if (model.shapes[static_cast<std::size_t>(i)].text >= 0)
      shapeOfText[static_cast<std::size_t>(model.shapes[static_cast<std::size_t>(i)].text)] = i;
  }
  for (std::size_t t = 0; t < model.texts.size(); ++t)
    texts_.push_back(std::make_unique<TPPTShape>(this, shapeOfText[t], static_cast<int>(t)));
}

TPPTShape* TPPTSlide::GetTextShape(int index) const {
  if (index < 0 || index >= static_cast<int>(texts_.size())) return nullptr;
  return texts_[static_cast<std::size_t>(index)].get();
}

TPPTSlide::~TPPTSlide() = default;

TPPTShape* TPPTSlide::GetShapes(int index) const {
  if (index < 0 || index >= static_cast<int>(shapes_.size())) return nullptr;
  return shapes_[static_cast<std::size_t>(index)].get();
}

namespace {

// The strike-through of the occurrence as the second text frame finds it from `position`;
// nullopt when that frame is missing or finds nothing (the member then counts as matching).
std::optional<int> StrikeOfOccurrence(const TPPTShape& shape, const QString& find, bool matchCase,
                                      bool wholeWords, int position) {
  // Must be given the same position as the search that found the occurrence. Both range types
  // search through FindOffset, so equal arguments lead to the same hit while the text is
  // unchanged.
  const std::unique_ptr<TPPTTextFrame2> frame = shape.GetTextFrame2();
  if (!frame) return std::nullopt;
  const std::unique_ptr<TPPTTextRange2> range = frame->GetTextRange();
  if (!range) return std::nullopt;
  const std::unique_ptr<TPPTTextRange2> found = range->Find(find, matchCase, wholeWords, position);
  if (!found) return std::nullopt;
  return found->Font().StrikeThrough();
}

// Tests just the properties present in the format; a null format matches everything. Switches read
// -1 for on, 0 for off and -2 for mixed, so a partly bold occurrence matches neither bold nor not
// bold.
bool MatchesFormat(const TPPTShape& shape, const TPPTTextRange& occurrence, const QString& find,
                   bool matchCase, bool wholeWords, int position, const run::Json* format) {
  if (format == nullptr) return true;
  const run::TFontSpec f = run::ReadFontSpec(*format);
  const TPPTFont font = occurrence.Font();
  if (f.size && std::fabs(font.Size() - *f.size) > 1e-6) return false;
  if (f.bold && font.Bold() != (*f.bold ? -1 : 0)) return false;
  if (f.italic && font.Italic() != (*f.italic ? -1 : 0)) return false;
  if (f.underline) {
    // A mixed underline matches no pattern.
    const int underline = font.Underline();
    // The explicit test for -2 is needed because any nonzero value counts as underlined in the
    // second half, and a mixed reading would pass as 1.
    if (underline == -2 || (underline != 0 ? 1 : 0) != *f.underline) return false;
  }
  if (f.color && font.Color() != *f.color) return false;
  if (f.name && font.Name().compare(*f.name, Qt::CaseInsensitive) != 0) return false;
  if (f.strike) {
    const std::optional<int> strike =
        StrikeOfOccurrence(shape, find, matchCase, wholeWords, position);
    if (strike && *strike != (*f.strike ? -1 : 0)) return false;
  }
  return true;
}

// Has to run before the occurrence's text is replaced, because the strike-through is set on a
// range that is found again by searching for the old text from the same position.
void ApplyFormat(const TPPTShape& shape, const TPPTTextRange& occurrence, const QString& find,
                 bool matchCase, bool wholeWords, int position, const run::Json* format) {
  if (format == nullptr) return;
  const run::TFontSpec f = run::ReadFontSpec(*format);
  TPPTFont font = occurrence.Font();
  if (f.size) font.SetSize(*f.size);
  if (f.bold) font.SetBold(*f.bold ? -1 : 0);
  if (f.italic) font.SetItalic(*f.italic ? -1 : 0);
  if (f.underline) font.SetUnderline(*f.underline);
  if (f.color) font.SetColor(*f.color);
  if (f.strike) {
    if (const std::unique_ptr<TPPTTextFrame2> frame = shape.GetTextFrame2())
      if (const std::unique_ptr<TPPTTextRange2> range = frame->GetTextRange())
        if (const auto found = range->Find(find, matchCase, wholeWords, position))
          found->Font().SetStrikeThrough(*f.strike ? -1 : 0);
  }
  if (f.shadow) font.SetShadow(*f.shadow ? -1 : 0);
  if (f.name) font.SetName(*f.name);
}

}  // namespace

int TPPTSlide::ReplaceOnSlide(const QString& find, const QString& replacement, bool matchCase,
                              bool wholeWords, bool firstOnly, const run::Json* findFormat,
                              const run::Json* replaceFormat) {
  return ReplaceOnSlide(find, replacement, matchCase, wholeWords, firstOnly, findFormat,
                        replaceFormat, ppt::SearchScope());
}

namespace {

// Where a preview's match lines place a shape's replacements: the part, and the paragraphs of the
// part's earlier text bodies (so paragraphs are numbered through the part).
struct TNotePlace {
  // Name of the part, passed on unchanged to the match line.
  QString part;
  int paragraphsBefore = 0;
};

// One replacement in its context, taken before the occurrence is replaced.
void NoteOccurrence(const TNotePlace& at, const QString& text, int start, int length,
                    const QString& replacement) {
  // Start is a 0-based offset here, unlike the 1-based Start() of a range. Paragraphs are
  // separated by '\r': with paragraphsBefore 2, text "ab\rcd" and start 3, one separator lies
  // before the match, which gives paragraph 2 + 1 + 1 = 4.
  constexpr int kContext = run::kMatchLineChars;  // more than a line can show
  const int paragraph = at.paragraphsBefore + static_cast<int>(text.left(start).count(u'\r')) + 1;
  // The context is the occurrence's own paragraph.
  const qsizetype end = start + length;
  // The two bounds grow outwards from the occurrence until they meet a separator, an end of the
  // text or the limit of kContext characters on that side.
  qsizetype from = start, to = end;
  while (from > 0 && start - from < kContext && text[from - 1] != u'\r') --from;
  while (to < text.size() && to - end < kContext && text[to] != u'\r') ++to;
  run::NoteMatch({at.part, QString::number(paragraph), text.mid(from, start - from),
                  text.mid(start, length), replacement, text.mid(end, to - end)});
}

// Returns the number of replacements in one text body, 0 if it has no text. The range named text
// is open-ended, so it keeps covering the whole body as replacements change its length.
int ReplaceInShape(const TPPTShape& shape, const QString& find, const QString& replacement,
                   bool matchCase, bool wholeWords, bool firstOnly, const run::Json* findFormat,
                   const run::Json* replaceFormat, const TNotePlace* noteAt) {
  int count = 0;
  if (!shape.HasTextFrame()) return 0;
  const std::unique_ptr<TPPTTextFrame> frame = shape.GetTextFrame();
  if (!frame || !frame->HasText()) return 0;
  const std::unique_ptr<TPPTTextRange> text = frame->GetTextRange();
  int position = 0;  // the after position of the search that found the current occurrence
  std::unique_ptr<TPPTTextRange> occurrence = text->Find(find, matchCase, wholeWords, 0);
  while (occurrence) {
    const int start = occurrence->Start();
    if (findFormat != nullptr &&
        !MatchesFormat(shape, *occurrence, find, matchCase, wholeWords, position, findFormat)) {
      // Moves past the whole rejected occurrence. Start() is 1-based and position 0-based: a hit
      // at offset 4 with length 3 has start 5, and 5 + 3 - 1 = 7 is the first character after it.
      position = start + occurrence->Length() - 1;
      occurrence = text->Find(find, matchCase, wholeWords, position);
      continue;
    }
    if (replaceFormat != nullptr)
      ApplyFormat(shape, *occurrence, find, matchCase, wholeWords, position, replaceFormat);
    // Taken while the old text is still in place, since the note quotes the occurrence and its
    // surroundings. The - 1 turns the 1-based start into an offset.
    if (noteAt) NoteOccurrence(*noteAt, text->Text(), start - 1, occurrence->Length(), replacement);
    occurrence->SetText(replacement);
    ++count;
    if (firstOnly) break;
    // Continues behind the inserted text so that it is not searched again. Replacing "a" by "aa"
    // in "ba" gives start 2 and position 2 + 2 - 1 = 3, the end of "baa"; searching from the old
    // offset would find the new "a" without end.
    position = start + static_cast<int>(replacement.size()) - 1;
    occurrence = text->Find(find, matchCase, wholeWords, position);
  }
  return count;
}

}  // namespace

// Bodies that are not counted are still searched and changed if the scope takes them, but they add
// nothing to the result and leave no match notes.
int TPPTSlide::ReplaceOnSlide(const QString& find, const QString& replacement, bool matchCase,
                              bool wholeWords, bool firstOnly, const run::Json* findFormat,
                              const run::Json* replaceFormat, const ppt::SearchScope& scope) {
  const ppt::SlideModel& model = present_->Model()->Slide(index_);
  const bool noting = run::CapturingMatches();
  std::map<std::string, int> paragraphsOfPart;  // a preview numbers paragraphs through each part
  int count = 0;
  for (std::size_t t = 0; t < texts_.size(); ++t) {
    const ppt::TextModel& text = model.texts[t];
    std::optional<TNotePlace> noteAt;
    if (noting && text.counted) {
      // A reference into the map, so raising it below moves the numbering on for the next body of
      // the same part. noteAt copies the value first: after a body "a\rb" the next one starts with
      // 2 paragraphs before it, and its first paragraph is number 3.
      int& before = paragraphsOfPart[text.part];
      noteAt = TNotePlace{QString::fromStdString(text.part), before};
      const TPPTShape& shape = *texts_[t];
      // A body without text (an empty text box) has no range, and one paragraph.
      if (const std::unique_ptr<TPPTTextFrame> frame = shape.GetTextFrame()) {
        const std::unique_ptr<TPPTTextRange> range = frame->GetTextRange();
        before += (range ? static_cast<int>(range->Text().count(u'\r')) : 0) + 1;
      }
    }
    // Comes after the paragraph count, so a body outside the scope still takes up its numbers in
    // the part.
    if (!scope.Takes(text.reach)) continue;
    const int n = ReplaceInShape(*texts_[t], find, replacement, matchCase, wholeWords, firstOnly,
                                 findFormat, replaceFormat, noteAt ? &*noteAt : nullptr);
    if (text.counted) count += n;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------
// TPPTShape and text frames

TPPTShape::TPPTShape(TPPTSlide* slide, int index) : slide_(slide), index_(index) {
  // Without a model, text_ keeps its initial value; a negative index means that the shape has no
  // text.
  if (ppt::Presentation* model = slide_->Present()->Model())
    text_ = model->Slide(slide_->Index()).shapes[static_cast<std::size_t>(index_)].text;
}

// Looks the body up in the model on each call instead of keeping a pointer. Null means a closed
// presentation or a shape without text, and the frame getters below turn that into a null frame.
ppt::TextBody* TPPTShape::Body() const {
  ppt::Presentation* model = slide_->Present()->Model();
  if (model == nullptr || text_ < 0) return nullptr;
  return model->Slide(slide_->Index()).texts[static_cast<std::size_t>(text_)].body.get();
}

bool TPPTShape::HasTextFrame() const {
  return Body() != nullptr;
}

std::unique_ptr<TPPTTextFrame> TPPTShape::GetTextFrame() const {
  if (!HasTextFrame()) return nullptr;
  return std::make_unique<TPPTTextFrame>(this);
}

std::unique_ptr<TPPTTextFrame2> TPPTShape::GetTextFrame2() const {
  if (!HasTextFrame()) return nullptr;
  return std::make_unique<TPPTTextFrame2>(this);
}

bool TPPTTextFrame::HasText() const {
  ppt::TextBody* body = shape_->Body();
  return body != nullptr && body->HasText();
}

// Null for an empty body, so callers have to test the range as well as the frame. The length -1
// marks a range that reaches to the end of the body.
std::unique_ptr<TPPTTextRange> TPPTTextFrame::GetTextRange() const {
  if (!HasText()) return nullptr;
  return std::make_unique<TPPTTextRange>(shape_, 0, -1);
}

bool TPPTTextFrame2::HasText() const {
  ppt::TextBody* body = shape_->Body();
  return body != nullptr && body->HasText();
}

std::unique_ptr<TPPTTextRange2> TPPTTextFrame2::GetTextRange() const {
  if (!HasText()) return nullptr;
  return std::make_unique<TPPTTextRange2>(shape_, 0, -1);
}

// ---------------------------------------------------------------------------------------------
// Text ranges

namespace {
// Declared here because the range methods come before the definition in the font section; both
// unnamed namespaces are the same one within a source file.
ppt::TextBody& BodyOf(const TPPTShape* shape);
}

// An open-ended range is measured afresh on each call: with start 0 and a body of 10 characters it
// gives 10, and 12 after 3 characters were replaced by 5.
int TPPTTextRangeBase::Length() const {
  if (length_ >= 0) return length_;
  return BodyOf(shape_).Size() - start_;
}

QString TPPTTextRangeBase::Text() const {
  return BodyOf(shape_).Mid(start_, Length());
}

// A range of fixed length takes the size of the new text, so it covers the replacement afterwards.
// An open-ended one stays open-ended.
void TPPTTextRangeBase::SetText(const QString& text) {
  BodyOf(shape_).SetText(start_, Length(), text);
  if (length_ >= 0) length_ = static_cast<int>(text.size());
}

// The argument after counts from the start of this range, with negative values taken as 0, but the
// result is an offset in the whole body, or -1.
int TPPTTextRangeBase::FindOffset(const QString& find, bool matchCase, bool wholeWords,
                                  int after) const {
  ppt::TextBody& body = BodyOf(shape_);
  const int end = start_ + Length();
  const int offset = body.Find(find, start_ + std::max(after, 0), matchCase, wholeWords);
  // The body's search knows nothing of the range's end, so a hit that reaches beyond it is refused
  // here. For a range from 5 to 9, a three-character hit at 7 would end at 10 and gives -1.
  if (offset < 0 || offset + find.size() > end) return -1;
  return offset;
}

// The new range uses the body offset as it is, and its fixed length keeps it on the hit alone.
std::unique_ptr<TPPTTextRange> TPPTTextRange::Find(const QString& find, bool matchCase,
                                                   bool wholeWords, int after) const {
  const int offset = FindOffset(find, matchCase, wholeWords, after);
  if (offset < 0) return nullptr;
  return std::make_unique<TPPTTextRange>(shape_, offset, static_cast<int>(find.size()));
}

std::unique_ptr<TPPTTextRange2> TPPTTextRange2::Find(const QString& find, bool matchCase,
                                                     bool wholeWords, int after) const {
  const int offset = FindOffset(find, matchCase, wholeWords, after);
  if (offset < 0) return nullptr;
  return std::make_unique<TPPTTextRange2>(shape_, offset, static_cast<int>(find.size()));
}

// ---------------------------------------------------------------------------------------------
// Fonts

namespace {

// Missing text body: the wrapper outlived its presentation. Searching it is a failure of the
// caller that the engine reports as an unknown error.
ppt::TextBody& BodyOf(const TPPTShape* shape) {
  ppt::Presentation* model = shape->Slide()->Present()->Model();
  if (model == nullptr) throw std::runtime_error("presentation closed");
  if (shape->TextIndex() < 0) throw std::runtime_error("shape has no text frame");
  return *model->Slide(shape->Slide()->Index())
              .texts[static_cast<std::size_t>(shape->TextIndex())]
              .body;
}

// A stretch of text with one resolved font. The characters are kept because Name picks the font by
// script.
struct Piece {
  ppt::EffectiveFont font;
  QString chars;
};

// Cuts the body's text items to the requested range and resolves the font of each from its own
// rPr, the style context and the level of its paragraph. With start 4 and length 5, items covering
// 0 to 6 and 6 to 10 give pieces 4 to 6 and 6 to 9.
std::vector<Piece> PiecesOf(const TPPTShape* shape, int start, int length) {
  std::vector<Piece> out;
  ppt::TextBody& body = BodyOf(shape);
  ppt::Presentation* model = shape->Slide()->Present()->Model();
  const ppt::StyleContext& context = model->Context(shape->Slide()->Index(), shape->TextIndex());
  for (const ppt::TextItem& item : body.ItemsIn(start, length)) {
    const int from = std::max(item.start, start);
    const int to = std::min(item.start + item.length, start + length);
    const int level = body.LevelOf(item.para);
    out.push_back({ppt::ResolveFont(context, ppt::xml::Child(item.node, "rPr"), level),
                   body.Mid(from, to - from)});
  }
  return out;
}

}  // namespace

TPPTFont::TPPTFont(const TPPTShape* shape, int start, int length)
    : shape_(shape), start_(start), length_(length) {}

// Gives the value shared by all pieces, or -2 as soon as two differ: -1 followed by 0 returns -2.
// A range without pieces gives -2 too, so that result does not prove mixed formatting.
template <typename Get>
int TPPTFont::Tristate(Get get) const {
  std::optional<int> value;
  for (const Piece& p : PiecesOf(shape_, start_, length_)) {
    const int v = get(p.font);
    if (value && *value != v) return -2;
    value = v;
  }
  return value.value_or(-2);
}

// Cannot use Tristate, which works on int, as sizes may be fractional. The small tolerance keeps
// rounding noise from being reported as a mixed size; -2 has the same two meanings as there.
double TPPTFont::Size() const {
  std::optional<double> value;
  for (const Piece& p : PiecesOf(shape_, start_, length_)) {
    if (value && std::fabs(*value - p.font.size) > 1e-9) return -2;
    value = p.font.size;
  }
  return value.value_or(-2);
}

int TPPTFont::Bold() const {
  return Tristate([](const ppt::EffectiveFont& f) { return f.bold; });
}
int TPPTFont::Italic() const {
  return Tristate([](const ppt::EffectiveFont& f) { return f.italic; });
}
int TPPTFont::Underline() const {
  return Tristate([](const ppt::EffectiveFont& f) { return f.underline; });
}
int TPPTFont::StrikeThrough() const {
  return Tristate([](const ppt::EffectiveFont& f) { return f.strike; });
}
int TPPTFont::Shadow() const {
  return Tristate([](const ppt::EffectiveFont& f) { return f.shadow; });
}

// Read in 64 bits and compared exactly, with -2 for mixed colours or no pieces.
std::int64_t TPPTFont::Color() const {
  std::optional<std::int64_t> value;
  for (const Piece& p : PiecesOf(shape_, start_, length_)) {
    if (value && *value != p.font.color) return -2;
    value = p.font.color;
  }
  return value.value_or(-2);
}

// An empty string stands for mixed names or no characters. A single run can be mixed: Latin
// letters next to Chinese ones compare the latin name with the eastAsian one. Case is ignored, and
// the spelling met first is returned.
QString TPPTFont::Name() const {
  // Each character is written with the font of its script.
  std::optional<QString> value;
  for (const Piece& p : PiecesOf(shape_, start_, length_)) {
    for (QChar c : p.chars) {
      const QString& name = ppt::IsEastAsian(c) ? p.font.eastAsian : p.font.latin;
      if (value && value->compare(name, Qt::CaseInsensitive) != 0) return QString();
      if (!value) value = name;
    }
  }
  return value.value_or(QString());
}

// Setters change the document itself: set is called on the rPr nodes that EditableProps hands out
// for this range, and nothing is cached in the font object. BodyOf throws if the presentation has
// been closed.
template <typename Set>
void TPPTFont::Apply(Set set) {
  for (pugi::xml_node rPr : BodyOf(shape_).EditableProps(start_, length_)) set(rPr);
}

void TPPTFont::SetSize(double points) {
  Apply([&](pugi::xml_node r) { ppt::runprops::SetSize(r, points); });
}
// Any nonzero value switches the property on, so -1 and 1 act alike, and so would a -2 passed on
// from a mixed reading. The italic, underline, strike-through and shadow setters follow the same
// rule.
void TPPTFont::SetBold(int value) {
  Apply([&](pugi::xml_node r) { ppt::runprops::SetBold(r, value != 0); });
}
void TPPTFont::SetItalic(int value) {
  Apply([&](pugi::xml_node r) { ppt::runprops::SetItalic(r, value != 0); });
}
void TPPTFont::SetUnderline(int value) {
  Apply([&](pugi::xml_node r) { ppt::runprops::SetUnderline(r, value != 0); });
}
void TPPTFont::SetColor(std::int64_t value) {
  Apply([&](pugi::xml_node r) { ppt::runprops::SetColor(r, value); });
}
void TPPTFont::SetStrikeThrough(int value) {
  Apply([&](pugi::xml_node r) { ppt::runprops::SetStrike(r, value != 0); });
}
void TPPTFont::SetShadow(int value) {
  Apply([&](pugi::xml_node r) { ppt::runprops::SetShadow(r, value != 0); });
}
void TPPTFont::SetName(const QString& name) {
  Apply([&](pugi::xml_node r) { ppt::runprops::SetFontName(r, name); });
}

/*
 * Wraps the .docx engine as an application that opens documents, and as documents that search,
 * replace, save and close. TWordApp keeps plain pointers to its open documents while the caller
 * owns them, so a document takes itself off that list as it closes. Replacements act on one shared
 * selection: SetView, SelectStory or a shape's Select chooses the story, and the next replace call
 * works there. A document counts as open while it holds its model, and Model() is the gate that
 * throws once it is gone. Many calls turn exceptions into ErrMsg, but counts, selection calls and
 * Changes let them through.
 */
#include "word/WordOP.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "package/NativeName.h"

#ifdef WB_HAVE_LEGACY
#include "legacy/LegacyConvert.h"
#endif

namespace {

// A name ending in ".docx" does not match, since the suffix must be exactly ".doc" in any letter
// case.
bool HasLegacyExtension(const QString& path) {
  return path.endsWith(QStringLiteral(".doc"), Qt::CaseInsensitive);
}

// A legacy-named file that is really a zip package (a renamed .docx) opens directly, as in Word.
bool LooksLikeZip(const QString& path) {
  // A file that cannot be opened or holds fewer than two bytes counts as no zip, so Open then
  // sends it to the legacy branch, which reports the failure.
  QFile f;
  return pkg::OpenForReading(&f, path) && f.read(2) == "PK";
}

// TWordError stores its message as UTF-8, so decoding it as UTF-8 here brings non-Latin messages
// back intact.
QString ErrorText(const std::exception& e) {
  return QString::fromUtf8(e.what());
}

// A null format stays empty, and the callers turn that into a null pointer for Replace. They keep
// the optional in a local variable because Replace is given the address of its content.
std::optional<word::TFontFormat> FormatOf(const run::Json* json) {
  if (!json) return std::nullopt;
  return word::TFontFormat::FromJson(*json);
}

}  // namespace

// ---- TWordApp ----

TWordApp::TWordApp(bool IsVisible, bool IsSaveOnQuit)
    : isVisible_(IsVisible), isSaveOnQuit_(IsSaveOnQuit) {
  sink_.Connect(this);
}

// The quit event goes out first, while the documents are still listed and open. Closing them then
// sends one document-change event each, and the sink is disconnected last so that those still
// arrive. Unsaved changes are dropped.
TWordApp::~TWordApp() {
  sink_.Invoke(TWordEventSink::kEventQuit);
  // Close calls Forget, which erases from docs_, so the loop has to run over a copy.
  std::vector<TWordDoc*> open = docs_;
  for (TWordDoc* doc : open) {
    doc->Close(false);
    // The caller may keep the wrapper longer than the application; without this its owner pointer
    // would dangle.
    doc->owner_ = nullptr;
  }
  docs_.clear();
  sink_.Disconnect();
}

TWordDoc* TWordApp::Docs(int i) const {
  if (i < 0 || i >= Count())
    throw TWordError(QStringLiteral("List index out of bounds (%1)").arg(i));
  return docs_[static_cast<std::size_t>(i)];
}

void TWordApp::Forget(TWordDoc* doc) {
  docs_.erase(std::remove(docs_.begin(), docs_.end(), doc), docs_.end());
}

// Returns null on any standard exception, with ErrCode -1 and the text in ErrMsg; both are cleared
// at the start, so they describe the latest call only.
std::unique_ptr<TWordDoc> TWordApp::Open(const QString& FileName, bool ReadOnly) {
  errMsg_.clear();
  errCode_ = 0;
  try {
    QString path = FileName;
    std::shared_ptr<void> legacyCopy;
    if (HasLegacyExtension(FileName) && !LooksLikeZip(FileName)) {
#include "package/NativeName.h"

#ifdef WB_HAVE_LEGACY
      QString error;
      std::shared_ptr<legacy::TLegacyDocument> converted =
          legacy::TLegacyDocument::Open(FileName, &error);
      if (!converted) throw TWordError(error);
      path = converted->WorkingPath();
      legacyCopy = converted;
#else
      throw TWordError(QStringLiteral("此版本未包含旧格式 .doc 的转换模块"));
#endif
    }
    QString error;
    std::unique_ptr<word::TWordModel> model = word::TWordModel::Open(path, &error);
    if (!model) throw TWordError(error.isEmpty() ? QStringLiteral("无法打开文件") : error);
    auto doc = std::make_unique<TWordDoc>(this, std::move(model));
    // The constructor took the path from the package, which for a converted file is the working
    // copy. Saving and the read-only test need the path the caller asked for.
    doc->fullName_ = QFileInfo(FileName).absoluteFilePath();
#ifdef WB_HAVE_LEGACY
    if (legacyCopy) {
      const QString& notice = static_cast<legacy::TLegacyDocument*>(legacyCopy.get())->Notice();
      if (!notice.isEmpty()) doc->notices_ << notice;
    }
#endif
    // Keeps the converted copy alive as long as the document, as the model was opened from its
    // working path.
    doc->legacy_ = std::move(legacyCopy);
    doc->readOnly_ = ReadOnly;
    docs_.push_back(doc.get());
    DocumentChanged();
    return doc;
  } catch (const std::exception& e) {
    errCode_ = -1;
    errMsg_ = ErrorText(e);
    return nullptr;
  }
}

// ---- TWordDoc ----

TWordDoc::TWordDoc(TWordApp* owner, std::unique_ptr<word::TWordModel> model)
    : owner_(owner), model_(std::move(model)) {
  if (model_) fullName_ = model_->Package().Path();
}

// Destroying an open document discards its changes; one that was closed before has no model left
// and is not closed twice.
TWordDoc::~TWordDoc() {
  if (model_) Close(false);
  owner_ = nullptr;
}

word::TWordModel& TWordDoc::Model() {
  if (!model_) throw TWordError(QStringLiteral("already closed!"));
  return *model_;
}

// Only a document that came from a legacy file and goes to a legacy path is converted back. Its
// working copy must be saved first because the conversion reads from it. Every other target gets
// the package directly, so a legacy document can also be saved as .docx.
bool TWordDoc::WritePackage(word::TWordModel& model, const QString& target, QString* error) {
#include "package/NativeName.h"

#ifdef WB_HAVE_LEGACY
  if (legacy_ && legacy::IsLegacyPath(target)) {
    auto* copy = static_cast<legacy::TLegacyDocument*>(legacy_.get());
    if (!model.Save(copy->WorkingPath(), error)) return false;
    QString notice;
    const bool saved =
        legacy::SaveLegacy(copy->WorkingPath(), target, error, nullptr, copy, &notice);
    // The notice is kept even when the conversion failed, so the log can still tell how it ran.
    if (!notice.isEmpty()) notices_ << notice;
    return saved;
  }
#endif
  return model.Save(target, error);
}

// The document ends up closed even when saving fails: false and ErrMsg are then the only sign that
// the changes did not reach the file. Closing a second time also returns false.
bool TWordDoc::Close(bool SaveChanges) {
  if (!model_) {
    errMsg_ = QStringLiteral("already closed!");
    return false;
  }
  errMsg_.clear();
  // Taking the model out first makes the document count as closed at once, whatever happens while
  // saving.
  std::unique_ptr<word::TWordModel> model = std::move(model_);
  TWordApp* owner = owner_;
  if (owner) owner->Forget(this);
  bool ok = true;
  try {
    // An unchanged package is not written, so closing a read-only document with SaveChanges is an
    // error only after an edit.
    if (SaveChanges && model->Package().IsChanged()) {
      QString error;
      if (readOnly_)
        error = QStringLiteral("the document was opened read-only");
      else
        WritePackage(*model, fullName_, &error);
      if (!error.isEmpty()) {
        errMsg_ = error;
        ok = false;
      }
    }
  } catch (const std::exception& e) {
    errMsg_ = ErrorText(e);
    ok = false;
  }
  // The model goes before the working copy it was opened from, and the change event comes last,
  // when the list and the document are both settled.
  model.reset();
  legacy_.reset();
  if (owner) owner->DocumentChanged();
  return ok;
}

int TWordDoc::PageCount() {
  errMsg_.clear();
  try {
    return Model().PageCount();
  } catch (const std::exception& e) {
    errMsg_ = ErrorText(e);
    return 0;
  }
}

int TWordDoc::ShapeCount() {
  return Model().BodyShapeCount();
}

std::unique_ptr<TWordShape> TWordDoc::GetWordShape(int Index) {
  // Index is 0-based and an index out of range gives null, unlike HeaderShapeItem, which is
  // 1-based and throws. On a closed document ShapeCount throws.
  if (Index < 0 || Index >= ShapeCount()) return nullptr;
  return std::make_unique<TWordShape>(this, word::TStoryRef{word::TStory::BodyShape, Index});
}

// Works on the selected story only. A search can return a count and set ErrMsg as well, so a
// caller has to look at both; an exception leaves the count at 0.
int TWordDoc::ReplaceText(const QString& FindText, const QString& NewText,
                          const run::Json* ReplaceFormat, const run::Json* FindFormat,
                          bool Wildcards, bool MatchCase) {
  errMsg_.clear();
  int count = 0;
  try {
    const auto pattern = word::CachedPattern(FindText, Wildcards, MatchCase);
    std::optional<word::TFontFormat> find = FormatOf(FindFormat), repl = FormatOf(ReplaceFormat);
    QString error;
    count = Model().Replace(selection_, *pattern, NewText, find ? &*find : nullptr,
                            repl ? &*repl : nullptr, nullptr, findBudget_, &error);
    if (!error.isEmpty()) errMsg_ = error;
  } catch (const std::exception& e) {
    errMsg_ = ErrorText(e);
  }
  return count;
}

int TWordDoc::ReplaceTexts(const std::vector<const run::TRule*>& rules, std::vector<int>& counts) {
  errMsg_.clear();
  int count = 0;
  try {
    // The plain rules hold raw pointers to the patterns, so this vector must live until
    // ReplaceTogether returns. Growing it moves the shared pointers, not the patterns.
    std::vector<std::shared_ptr<const word::TFindPattern>> patterns;
    std::vector<word::TWordModel::TPlainRule> plain;
    for (const run::TRule* rule : rules) {
      patterns.push_back(word::CachedPattern(rule->find, false, rule->matchCase));
      // All patterns are checked before the first replacement, so one invalid rule leaves the
      // document and `counts` untouched.
      if (!patterns.back()->IsValid()) throw TWordError(patterns.back()->Error());
      plain.push_back({patterns.back().get(), rule->replacement});
    }
    QString error;
    count = Model().ReplaceTogether(selection_, plain, findBudget_, counts, &error);
    if (!error.isEmpty()) errMsg_ = error;
  } catch (const std::exception& e) {
    errMsg_ = ErrorText(e);
  }
  return count;
}

int TWordDoc::ReplaceWithPicture(const QString& FindText, const QString& PicturePath,
                                 const run::Json* FindFormat, bool Wildcards, bool MatchCase) {
  errMsg_.clear();
  // A path that names no existing file gives 0 with an empty ErrMsg, just like a search without a
  // match. A file that exists but cannot be loaded does set ErrMsg.
  if (!QFileInfo(PicturePath).isFile()) return 0;
  int count = 0;
  try {
    QString error;
    std::optional<word::TPicture> picture = word::LoadPicture(PicturePath, &error);
    if (!picture) throw TWordError(error);
    const auto pattern = word::CachedPattern(FindText, Wildcards, MatchCase);
    std::optional<word::TFontFormat> find = FormatOf(FindFormat);
    count = Model().Replace(selection_, *pattern, QString(), find ? &*find : nullptr, nullptr,
                            &*picture, findBudget_, &error);
    if (!error.isEmpty()) errMsg_ = error;
  } catch (const std::exception& e) {
    errMsg_ = ErrorText(e);
  }
  return count;
}

// Text boxes are scanned only along with the story group they sit in: textBoxes without body or
// headersFooters adds nothing. Failure, a closed document included, is told by the result alone;
// ErrMsg is left as it was.
bool TWordDoc::ScanTexts(const run::TWordScope& scope, run::TTermScreen& screen) {
  using word::TStory;
  std::vector<TStory> stories;
  if (scope.body) stories.push_back(TStory::Main);
  if (scope.body && scope.textBoxes) stories.push_back(TStory::BodyShape);
  if (scope.headersFooters) stories.insert(stories.end(), {TStory::Headers, TStory::Footers});
  if (scope.headersFooters && scope.textBoxes) stories.push_back(TStory::HeaderShape);
  if (scope.notes) stories.insert(stories.end(), {TStory::Footnotes, TStory::Endnotes});
  if (scope.comments) stories.push_back(TStory::Comments);
  try {
    return Model().ForEachText(stories, [&](QStringView text) { screen.Scan(text); });
  } catch (const std::exception&) {
    return false;
  }
}

std::uint64_t TWordDoc::Changes() {
  return Model().Package().Changes();
}

bool TWordDoc::SaveAs(const QString& FileName) {
  errMsg_.clear();
  try {
    word::TWordModel& model = Model();
    QString target = QFileInfo(FileName).absoluteFilePath();
    // Read-only protects just the file the document came from; saving under another path is
    // allowed.
    if (readOnly_ && run::SamePath(target, fullName_))
      throw TWordError(QStringLiteral("the document was opened read-only"));
    QString error;
    if (!WritePackage(model, target, &error)) throw TWordError(error);
    // From here on the document belongs to the new file: a read-only a.docx saved as b.docx
    // becomes writable, and a later Close(true) writes to b.docx. A failed save has thrown before
    // this point and changes neither field.
    if (!run::SamePath(target, fullName_)) {
      fullName_ = target;
      readOnly_ = false;
    }
    return true;
  } catch (const std::exception& e) {
    errMsg_ = ErrorText(e);
    return false;
  }
}

void TWordDoc::SetView(int Kind) {
  // Called for its exception alone, so that a closed document is refused even when Kind selects
  // nothing.
  Model();
  switch (Kind) {
    case 0:
      selection_ = {word::TStory::Main, 0};
      break;
    case 1:
      selection_ = {word::TStory::Headers, 0};
      break;
    case 2:
      selection_ = {word::TStory::Footers, 0};
      break;
    default:
      break;
  }
}

void TWordDoc::SelectStory(int StoryType) {
  Model();
  switch (StoryType) {
    case 2:
      selection_ = {word::TStory::Footnotes, 0};
      break;
    case 3:
      selection_ = {word::TStory::Endnotes, 0};
      break;
    case 4:
      selection_ = {word::TStory::Comments, 0};
      break;
    default:
      break;
  }
}

void TWordDoc::SetSelectionRange(int, int) {
  // The search of every pass covers its whole story, so the start only needs an open document.
  Model();
}

// A selected text box gives way to the main text or to the headers; any other selection stays.
void TWordDoc::EscapeKey() {
  Model();
  if (selection_.kind == word::TStory::BodyShape) selection_ = {word::TStory::Main, 0};
  if (selection_.kind == word::TStory::HeaderShape) selection_ = {word::TStory::Headers, 0};
}

int TWordDoc::HeaderShapeCount() {
  return Model().HeaderShapeCount();
}

std::unique_ptr<TWordShape> TWordDoc::HeaderShapeItem(int k) {
  if (k < 1 || k > HeaderShapeCount())
    throw TWordError(QStringLiteral("The requested member of the collection does not exist."));
  // The collection counts from 1 and the story reference from 0, so k = 1 selects shape 0.
  return std::make_unique<TWordShape>(this, word::TStoryRef{word::TStory::HeaderShape, k - 1});
}

// The shape keeps a plain pointer, so its document must outlive it. Replacements then run inside
// this shape until another selection or EscapeKey.
void TWordShape::Select() {
  doc_->Model();
  doc_->Select(shape_);
}

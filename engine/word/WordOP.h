#pragma once
// The Word application, document and shape wrappers, over the project's own .docx engine.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "run/Rule.h"
#include "run/RunSupport.h"
#include "run/TermScreen.h"
#include "word/WordEventSink.h"
#include "word/WordModel.h"

class TWordDoc;
class TWordShape;

// An error raised by the wrappers (the platform's error object).
class TWordError : public std::runtime_error {
 public:
  explicit TWordError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

class TWordApp {
 public:
  explicit TWordApp(bool IsVisible = false, bool IsSaveOnQuit = false);
  ~TWordApp();
  TWordApp(const TWordApp&) = delete;
  TWordApp& operator=(const TWordApp&) = delete;

  bool IsVisible() const { return isVisible_; }
  void SetIsVisible(bool on) { isVisible_ = on; }
  bool IsSaveOnQuit() const { return isSaveOnQuit_; }
  void SetIsSaveOnQuit(bool on) { isSaveOnQuit_ = on; }
  void SetOnQuit(TWordEventHandler handler) { sink_.OnQuit = std::move(handler); }
  void SetOnDocumentChange(TWordEventHandler handler) {
    sink_.OnDocumentChange = std::move(handler);
  }

  // Opens a document; nullptr with ErrMsg/ErrCode set when it cannot be opened. The caller owns
  // the wrapper; it stays listed in Docs until it is closed.
  std::unique_ptr<TWordDoc> Open(const QString& FileName, bool ReadOnly);

  const QString& ErrMsg() const { return errMsg_; }
  int ErrCode() const { return errCode_; }
  int Count() const { return static_cast<int>(docs_.size()); }
  TWordDoc* Docs(int i) const;  // throws TWordError for an index outside the list

  TWordEventSink& EventSink() { return sink_; }

 private:
  friend class TWordDoc;
  void Forget(TWordDoc* doc);
  void DocumentChanged() { sink_.Invoke(TWordEventSink::kEventDocumentChange); }

  bool isVisible_ = false;
  bool isSaveOnQuit_ = false;
  QString errMsg_;
  int errCode_ = 0;
  std::vector<TWordDoc*> docs_;
  TWordEventSink sink_;
};

class TWordDoc {
 public:
  TWordDoc(TWordApp* owner, std::unique_ptr<word::TWordModel> model);
  ~TWordDoc();
  TWordDoc(const TWordDoc&) = delete;
  TWordDoc& operator=(const TWordDoc&) = delete;

  bool Close(bool SaveChanges);
  QString FullName() const { return fullName_; }
  int PageCount();
  int ShapeCount();
  std::unique_ptr<TWordShape> GetWordShape(int Index);
  std::unique_ptr<TWordShape> Shapes(int Index) { return GetWordShape(Index); }
  int ReplaceText(const QString& FindText, const QString& NewText, const run::Json* ReplaceFormat,
                  const run::Json* FindFormat, bool Wildcards, bool MatchCase);
  int ReplaceWithPicture(const QString& FindText, const QString& PicturePath,
                         const run::Json* FindFormat, bool Wildcards, bool MatchCase);
  // Replaces the occurrences of several plain text rules (none finding what an earlier one puts
  // in, see run/IndependentRules.h) in one pass over the selected story, with what they give one
  // after another; adds each rule's number to `counts`, returns their sum.
  int ReplaceTexts(const std::vector<const run::TRule*>& rules, std::vector<int>& counts);
  bool SaveAs(const QString& FileName);
  // 0 main document, 1 headers, 2 footers; anything else does nothing.
  void SetView(int Kind);
  // Selects a whole story by Word's story type (StoryRanges): 2 footnotes, 3 endnotes,
  // 4 comments; anything else does nothing.
  void SelectStory(int StoryType);

  // The selection calls of the engine: collapsing it to the start of its story, the escape key
  // (leaves a selected shape), and the text boxes of the headers and footers (1-based).
  void SetSelectionRange(int Start, int End);
  void EscapeKey();
  int HeaderShapeCount();
  std::unique_ptr<TWordShape> HeaderShapeItem(int k);

  // Starts a find operation: the ReplaceText and ReplaceWithPicture calls until the next start
  // (or, without one, since the document opened) share one step budget.
  void StartFindOperation(word::TStepLimits limits = word::kFindStepLimits) {
    findBudget_ = word::TStepBudget(limits);
  }
  // Whether the find operation ran out of steps; ErrMsg says which search did.
  bool FindStepsExhausted() const { return findBudget_.Exhausted(); }

  // Feeds the text of every story `scope` searches to `screen`; false when the document could
  // not be read that way.
  bool ScanTexts(const run::TWordScope& scope, run::TTermScreen& screen);
  // How many times the document was changed since it opened.
  std::uint64_t Changes();

  const QString& ErrMsg() const { return errMsg_; }
  // How the legacy converter ran for this document when that deserves a log line (a fallback).
  const QStringList& Notices() const { return notices_; }
  bool IsClosed() const { return !model_; }
  TWordApp* Owner() const { return owner_; }

 private:
  friend class TWordApp;
  friend class TWordShape;
  void Select(const word::TStoryRef& story) { selection_ = story; }
  word::TWordModel& Model();
  bool WritePackage(word::TWordModel& model, const QString& target, QString* error);

  TWordApp* owner_;
  std::unique_ptr<word::TWordModel> model_;
  std::shared_ptr<void> legacy_;  // the converted working copy of a legacy file
  QStringList notices_;
  QString fullName_;
  bool readOnly_ = false;
  QString errMsg_;
  word::TStoryRef selection_;
  word::TStepBudget findBudget_;
};

class TWordShape {
 public:
  TWordShape(TWordDoc* doc, word::TStoryRef shape) : doc_(doc), shape_(shape) {}
  void Select();

 private:
  TWordDoc* doc_;
  word::TStoryRef shape_;
};

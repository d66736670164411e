#pragma once
// The PowerPoint automation classes over the project's own presentation model: an application
// that opens presentations, their slides and top-level shapes, text frames and text ranges, and
// the search-and-replace with font patterns that the replacement engine calls.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "run/RunSupport.h"

namespace legacy {
class TLegacyDocument;
}

namespace ppt {
class Presentation;
class TextBody;
struct SearchScope;
}  // namespace ppt

class TPPTPresent;
class TPPTSlide;
class TPPTShape;

class TPPTApp {
 public:
  // The first argument is not used; `saveOnQuit` is stored only.
  explicit TPPTApp(bool unused = false, bool saveOnQuit = false);
  // Closes (without saving) and frees every presentation still wrapped.
  ~TPPTApp();
  TPPTApp(const TPPTApp&) = delete;
  TPPTApp& operator=(const TPPTApp&) = delete;

  // The wrapper of the opened presentation, owned by the caller (freeing it closes the
  // presentation); nullptr with ErrMsg set when the file cannot be opened.
  TPPTPresent* OpenPresentation(const QString& path, bool readOnly);

  bool IsVisible() const { return isVisible_; }
  void SetIsVisible(bool visible) { isVisible_ = visible; }
  bool SaveOnQuit() const { return saveOnQuit_; }
  int Count() const { return static_cast<int>(presents_.size()); }

  QString ErrMsg;

 private:
  friend class TPPTPresent;
  bool isVisible_ = false;
  bool saveOnQuit_ = false;
  std::vector<TPPTPresent*> presents_;
};

class TPPTPresent {
 public:
  ~TPPTPresent();
  TPPTPresent(const TPPTPresent&) = delete;
  TPPTPresent& operator=(const TPPTPresent&) = delete;

  TPPTSlide* GetSlides(int index) const;  // nullptr outside 0 .. SlideCount() - 1
  int SlideCount() const;
  QString FullName() const { return fullName_; }

  bool ClosePresentation(bool saveFirst);
  bool Save();
  // Saves to `path` atomically; a file in the way is replaced, or the save fails with
  // delete "<path>" failed! and nothing changes. A .ppt path is written in the legacy format.
  bool SaveAs(const QString& path);

  // Replaces the occurrences of `find` on every slide; see TPPTSlide::ReplaceOnSlide.
  int ReplaceAll(const QString& find, const QString& replacement, bool matchCase, bool wholeWords,
                 bool firstOnly, const run::Json* findFormat, const run::Json* replaceFormat);
  int ReplaceAll(const QString& find, const QString& replacement, bool matchCase, bool wholeWords,
                 bool firstOnly, const run::Json* findFormat, const run::Json* replaceFormat,
                 const ppt::SearchScope& scope);

  TPPTApp* App() const { return app_; }
  ppt::Presentation* Model() const { return model_.get(); }
  // How the legacy converter ran for this presentation when that deserves a log line (a fallback).
  const QStringList& Notices() const { return notices_; }

  QString ErrMsg;

 private:
  friend class TPPTApp;
  TPPTPresent(TPPTApp* app, std::unique_ptr<ppt::Presentation> model,
              std::unique_ptr<legacy::TLegacyDocument> legacyDocument, const QString& fullName,
              bool readOnly);
  bool Write(const QString& path);

  TPPTApp* app_;
  std::unique_ptr<ppt::Presentation> model_;
  std::unique_ptr<legacy::TLegacyDocument> legacy_;
  QString fullName_;
  bool readOnly_;
  std::vector<std::unique_ptr<TPPTSlide>> slides_;
  QStringList notices_;
};

class TPPTSlide {
 public:
  TPPTSlide(TPPTPresent* present, int index);
  ~TPPTSlide();

  TPPTShape* GetShapes(int index) const;  // nullptr outside the range
  int ShapeCount() const { return static_cast<int>(shapes_.size()); }
  TPPTPresent* Present() const { return present_; }
  int Index() const { return index_; }

  // Walks the top-level shapes with text in order and replaces each occurrence whose font
  // matches `findFormat` (nullptr: any); `replaceFormat` is applied before the text is written.
  // Returns the number of occurrences replaced. Inserted text is never searched again.
  int ReplaceOnSlide(const QString& find, const QString& replacement, bool matchCase,
                     bool wholeWords, bool firstOnly, const run::Json* findFormat,
                     const run::Json* replaceFormat);
  // The same over every text body `scope` takes in besides: shapes in groups and alternate
  // content (the fallback copy of a choice is edited alike but not counted), table cells and
  // the notes page, in document order.
  int ReplaceOnSlide(const QString& find, const QString& replacement, bool matchCase,
                     bool wholeWords, bool firstOnly, const run::Json* findFormat,
                     const run::Json* replaceFormat, const ppt::SearchScope& scope);

  // Every text body of the slide and its notes page as a shape with a text frame (the group
  // items, table cells and notes page shapes of the automation model), in document order.
  int TextShapeCount() const { return static_cast<int>(texts_.size()); }
  TPPTShape* GetTextShape(int index) const;  // nullptr outside the range

 private:
  TPPTPresent* present_;
  int index_;
  std::vector<std::unique_ptr<TPPTShape>> shapes_;
  std::vector<std::unique_ptr<TPPTShape>> texts_;
};

class TPPTTextFrame;
class TPPTTextFrame2;

class TPPTShape {
 public:
  // Shape `index` of the slide's top-level shapes.
  TPPTShape(TPPTSlide* slide, int index);
  // The holder of text body `text` of the slide (index -1: not a top-level shape).
  TPPTShape(TPPTSlide* slide, int index, int text) : slide_(slide), index_(index), text_(text) {}

  bool HasTextFrame() const;
  std::unique_ptr<TPPTTextFrame> GetTextFrame() const;    // nullptr without a text frame
  std::unique_ptr<TPPTTextFrame2> GetTextFrame2() const;  // nullptr without a text frame
  TPPTSlide* Slide() const { return slide_; }
  int Index() const { return index_; }
  int TextIndex() const { return text_; }  // -1 without a text body

 private:
  friend class TPPTTextFrame;
  friend class TPPTTextFrame2;
  ppt::TextBody* Body() const;
  TPPTSlide* slide_;
  int index_;
  int text_ = -1;
};

class TPPTTextRange;
class TPPTTextRange2;

// The font of a text range. Tri-state values: -1 true, 0 false, -2 mixed inside the range; a
// mixed size or colour is -2, a mixed name empty.
class TPPTFont {
 public:
  TPPTFont(const TPPTShape* shape, int start, int length);

  double Size() const;
  int Bold() const;
  int Italic() const;
  int Underline() const;
  std::int64_t Color() const;
  QString Name() const;
  int StrikeThrough() const;
  int Shadow() const;

  void SetSize(double points);
  void SetBold(int value);
  void SetItalic(int value);
  void SetUnderline(int value);
  void SetColor(std::int64_t value);
  void SetStrikeThrough(int value);
  void SetShadow(int value);
  void SetName(const QString& name);

 private:
  // The toggle of every character: -1/0, or -2 when they differ.
  template <typename Get>
  int Tristate(Get get) const;
  template <typename Set>
  void Apply(Set set);
  const TPPTShape* shape_;
  int start_;
  int length_;
};

// A text range: a 1-based start and a length in the text of its frame. The range of a whole
// frame (length -1 when made) follows the frame's text as it changes.
class TPPTTextRangeBase {
 public:
  int Start() const { return start_ + 1; }
  int Length() const;
  QString Text() const;
  // Replaces the range's characters; the range then covers the new text.
  void SetText(const QString& text);
  TPPTFont Font() const { return TPPTFont(shape_, start_, Length()); }

 protected:
  TPPTTextRangeBase(const TPPTShape* shape, int start, int length)
      : shape_(shape), start_(start), length_(length) {}
  // 0-based offset of the next occurrence inside the range after `after` characters, or -1.
  int FindOffset(const QString& find, bool matchCase, bool wholeWords, int after) const;
  const TPPTShape* shape_;
  int start_;
  int length_;  // -1: the whole frame
};

class TPPTTextRange : public TPPTTextRangeBase {
 public:
  TPPTTextRange(const TPPTShape* shape, int start, int length)
      : TPPTTextRangeBase(shape, start, length) {}
  // The next occurrence after the first `after` characters, or nullptr when there is none.
  std::unique_ptr<TPPTTextRange> Find(const QString& find, bool matchCase, bool wholeWords,
                                      int after) const;
};

class TPPTTextRange2 : public TPPTTextRangeBase {
 public:
  TPPTTextRange2(const TPPTShape* shape, int start, int length)
      : TPPTTextRangeBase(shape, start, length) {}
  std::unique_ptr<TPPTTextRange2> Find(const QString& find, bool matchCase, bool wholeWords,
                                       int after) const;
};

class TPPTTextFrame {
 public:
  explicit TPPTTextFrame(const TPPTShape* shape) : shape_(shape) {}
  bool HasText() const;
  std::unique_ptr<TPPTTextRange> GetTextRange() const;  // nullptr when the frame has no text

 private:
  const TPPTShape* shape_;
};

class TPPTTextFrame2 {
 public:
  explicit TPPTTextFrame2(const TPPTShape* shape) : shape_(shape) {}
  bool HasText() const;
  std::unique_ptr<TPPTTextRange2> GetTextRange() const;

 private:
  const TPPTShape* shape_;
};

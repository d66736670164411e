#pragma once
// A .docx document: its package, its stories (body, headers, footers, text boxes, footnotes,
// endnotes, comments) and find and replace over one story at a time.
#include <QString>
#include <QStringView>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "package/Package.h"
#include "word/WordFind.h"
#include "word/WordFormat.h"
#include "word/WordPicture.h"

namespace word {

enum class TStory {
  Main,         // the body with its tables, without text boxes
  Headers,      // every header part
  Footers,      // every footer part
  BodyShape,    // one text box of the body (both copies of an alternate content)
  HeaderShape,  // one text box of the headers and footers
  Footnotes,    // every footnote (each note a story of its own: no match spans two)
  Endnotes,     // every endnote
  Comments,     // every comment
};

struct TStoryRef {
  TStory kind = TStory::Main;
  int index = 0;  // for the shape stories
};

class TWordModel {
 public:
  // Opens a .docx package; nullptr with `error` when it is not a readable Word document.
  static std::unique_ptr<TWordModel> Open(const QString& path, QString* error);
  ~TWordModel();

  pkg::Package& Package() { return *package_; }
  const std::string& MainPart() const { return mainPart_; }

  int BodyShapeCount();
  int HeaderShapeCount();
  // Pages recorded in the document properties, 1 when none.
  int PageCount();

  // Replaces every occurrence in `story`; `picture` set means a picture replaces each occurrence.
  // Returns the count; `error` is set when the operation failed part-way. Wildcard searches
  // charge their steps to `budget`, which may span several calls of one find operation.
  int Replace(const TStoryRef& story, const TFindPattern& pattern, const QString& newText,
              const TFontFormat* findFormat, const TFontFormat* replaceFormat,
              const TPicture* picture, TStepBudget& budget, QString* error);

  // Replaces the occurrences of several plain rules in one pass over `story`, with what they give
  // one after another. None may find what an earlier one puts in (run/IndependentRules.h); where
  // their find texts compete for characters, each rule takes what is left after the rules before
  // it, as it would one after another. `counts` gets each rule's number (added to what it
  // holds). Segments in which a multi-term scan finds none of the find texts are not searched.
  struct TPlainRule {
    const TFindPattern* pattern;
    QString newText;
  };
  int ReplaceTogether(const TStoryRef& story, const std::vector<TPlainRule>& rules,
                      TStepBudget& budget, std::vector<int>& counts, QString* error);

  // Calls `fn` with the text of every segment of these stories (every text box of a shape
  // story); false when a story could not be read.
  bool ForEachText(const std::vector<TStory>& stories, const std::function<void(QStringView)>& fn);

  bool Save(const QString& target, QString* error);

 private:
  struct TTextBox {
    std::string part;
    pugi::xml_node primary;
    std::vector<pugi::xml_node> copies;  // the fallback copies of the same text box
  };
  struct TContainer {
    std::string part;
    pugi::xml_node node;
    bool counted;
  };

  TWordModel() = default;
  std::vector<TContainer> Containers(const TStoryRef& story, QString* error);
  // Replacements changed `c`: its part is written on save; the text boxes are found again when
  // the edits were `reshaped` (WordEdit.h).
  void Edited(const TContainer& c, bool reshaped);
  const std::vector<TTextBox>& BodyBoxes();
  const std::vector<TTextBox>& HeaderBoxes();
  pugi::xml_node PartRoot(const std::string& part);
  bool InsertPicture(const std::string& part, pugi::xml_node run, const TPicture& picture,
                     QString* error);
  std::int64_t TextWidthEmu();
  unsigned NextDocPrId();

  std::unique_ptr<pkg::Package> package_;
  std::string mainPart_;
  std::vector<std::string> headers_, footers_;
  std::string footnotes_, endnotes_, comments_;
  std::unique_ptr<TStyleSheet> styles_;
  std::vector<TTextBox> bodyBoxes_, headerBoxes_;
  bool bodyBoxesValid_ = false, headerBoxesValid_ = false;
  std::map<std::string, std::string> mediaByContent_;                // picture bytes -> media part
  std::map<std::pair<std::string, std::string>, std::string> rels_;  // (part, media) -> rId
  unsigned nextDocPrId_ = 0;
};

}  // namespace word

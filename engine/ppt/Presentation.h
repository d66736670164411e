#pragma once
// The presentation model under the automation classes: the package, its slides in presentation
// order with their top-level shapes, every text body a search can reach (top-level shapes,
// shapes inside groups and alternate content, table cells, the notes page) and what that text
// inherits.
#include <QString>
#include <QStringView>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "package/Package.h"
#include "ppt/TextBody.h"
#include "ppt/TextStyle.h"

namespace ppt {

// Places beyond the top-level shapes of a slide. A text body is searched only when the scope
// takes in every place it lies in (a table inside a group needs both).
enum TextReach : unsigned {
  kReachTopLevel = 0,
  kReachGroup = 1,  // inside p:grpSp at any depth, or the chosen branch of mc:AlternateContent
  kReachTable = 2,  // a cell of an a:tbl in a graphic frame
  kReachNotes = 4,  // the speaker notes page of the slide
};

struct SearchScope {
  bool tables = false;
  bool groups = false;
  bool notes = false;
  unsigned Reach() const {
    return (groups ? kReachGroup : 0u) | (tables ? kReachTable : 0u) | (notes ? kReachNotes : 0u);
  }
  bool Takes(unsigned reach) const { return (reach & ~Reach()) == 0; }
};

// One text body a search can reach.
struct TextModel {
  std::string part;                       // the slide or notes slide holding it
  pugi::xml_node holder;                  // p:sp, or a:tc for a table cell
  unsigned reach = kReachTopLevel;        // TextReach bits
  bool counted = true;                    // false: the fallback copy of an alternate content
  std::unique_ptr<TextBody> body;         //
  std::unique_ptr<StyleContext> context;  // built on first use
};

struct ShapeModel {
  pugi::xml_node node;  // p:sp, p:grpSp, p:graphicFrame, p:pic, ...
  int text = -1;        // index into SlideModel::texts; only a p:sp with a p:txBody has one
};

struct SlideModel {
  std::string part;
  std::string notesPart;  // empty without notes, or when an earlier slide owns the same part
  std::vector<ShapeModel> shapes;
  // In document order: the slide's text bodies, each copy right after its primary, then the
  // notes page's.
  std::vector<TextModel> texts;
};

class Presentation {
 public:
  // nullptr with `error` saying why: not a package, no presentation part, a slide missing or a
  // part that does not parse. A slide part listed more than once is one slide.
  static std::unique_ptr<Presentation> Open(const QString& path, QString* error);

  int SlideCount() const { return static_cast<int>(slides_.size()); }
  SlideModel& Slide(int index) { return slides_[static_cast<std::size_t>(index)]; }

  // What a text body inherits (list styles, placeholders, table style, master styles, theme).
  const StyleContext& Context(int slide, int text);

  bool Save(const QString& target, QString* error) {
    for (SlideModel& slide : slides_)
      for (TextModel& text : slide.texts)
        if (text.body) text.body->Flush();
    return package_->Save(target, error);
  }
  pkg::Package& Package() { return *package_; }
  // Calls `fn` with the text of every text body a search can reach, on every slide.
  void ForEachText(const std::function<void(QStringView)>& fn) {
    for (SlideModel& slide : slides_)
      for (TextModel& text : slide.texts)
        if (text.body) fn(text.body->Text());
  }

 private:
  Presentation() = default;
  void AddTexts(SlideModel& slide, const std::string& part, pugi::xml_node shape, unsigned reach);
  StyleContext BuildContext(const std::string& part, pugi::xml_node holder);
  void AddTableStyle(std::vector<StyleSource>& chain, pugi::xml_node cell);
  const ThemeInfo* Theme(const std::string& masterPart);
  pugi::xml_node Root(const std::string& part);

  std::unique_ptr<pkg::Package> package_;
  std::string presentationPart_;
  std::vector<SlideModel> slides_;
  std::map<std::string, std::unique_ptr<ThemeInfo>> themes_;
};

}  // namespace ppt

#pragma once
// The presentation model under the automation classes: the package, its slides in presentation
// order and their top-level shapes, the text bodies of those shapes and what their text inherits.
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "package/Package.h"
#include "ppt/TextBody.h"
#include "ppt/TextStyle.h"

namespace ppt {

struct ShapeModel {
  pugi::xml_node node;                    // p:sp, p:grpSp, p:graphicFrame, p:pic, ...
  std::unique_ptr<TextBody> body;         // only a p:sp with a p:txBody has one
  std::unique_ptr<StyleContext> context;  // built on first use
};

struct SlideModel {
  std::string part;
  std::vector<ShapeModel> shapes;
};

class Presentation {
 public:
  // nullptr with `error` saying why: not a package, no presentation part, a slide missing or a
  // part that does not parse. A slide part listed more than once is one slide.
  static std::unique_ptr<Presentation> Open(const QString& path, QString* error);

  int SlideCount() const { return static_cast<int>(slides_.size()); }
  SlideModel& Slide(int index) { return slides_[static_cast<std::size_t>(index)]; }

  // What the text of a shape inherits (list styles, placeholders, master styles, theme).
  const StyleContext& Context(int slide, int shape);

  bool Save(const QString& target, QString* error) {
    for (SlideModel& slide : slides_)
      for (ShapeModel& shape : slide.shapes)
        if (shape.body) shape.body->Flush();
    return package_->Save(target, error);
  }
  pkg::Package& Package() { return *package_; }

 private:
  Presentation() = default;
  StyleContext BuildContext(const std::string& slidePart, pugi::xml_node shape);
  const ThemeInfo* Theme(const std::string& masterPart);
  pugi::xml_node Root(const std::string& part);

  std::unique_ptr<pkg::Package> package_;
  std::string presentationPart_;
  std::vector<SlideModel> slides_;
  std::map<std::string, std::unique_ptr<ThemeInfo>> themes_;
};

}  // namespace ppt

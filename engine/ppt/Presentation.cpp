/*
 * Turns a PowerPoint package into slides in presentation order, each with its top-level shapes,
 * and works out where a shape's text inherits its formatting. Open runs first and builds
 * everything eagerly except inheritance: shape nodes and text bodies refer to XML held by the
 * package, and an edit reports back to the package through a callback. Context resolves
 * inheritance on first request by following slide to layout to master, pairing placeholders on the
 * way, and keeps the result with the shape. Themes are shared between shapes through a cache keyed
 * by master part.
 */
#include "ppt/Presentation.h"

#include <set>

#include "ppt/XmlNames.h"

namespace ppt {
namespace {

using xml::Attr;
using xml::Child;
using xml::Is;

// A shape tree also holds its own group properties (nvGrpSpPr, grpSpPr) among its children; this
// list keeps them from being taken for shapes.
bool IsShapeElement(pugi::xml_node n) {
  static const char* kShapes[] = {"sp",  "grpSp",       "graphicFrame",    "cxnSp",
                                  "pic", "contentPart", "AlternateContent"};
  for (const char* s : kShapes)
    if (Is(n, s)) return true;
  return false;
}

pugi::xml_node SpTree(pugi::xml_node root) {
  return Child(Child(root, "cSld"), "spTree");
}

// The ph element sits under a wrapper whose name depends on the kind of shape, so each wrapper is
// tried. The first one present decides: without a ph inside it the result is a null node, which
// callers read as "not a placeholder".
pugi::xml_node PlaceholderOf(pugi::xml_node shape) {
  for (const char* nv : {"nvSpPr", "nvPicPr", "nvGraphicFramePr", "nvGrpSpPr", "nvCxnSpPr"})
    if (pugi::xml_node n = Child(shape, nv)) return Child(Child(n, "nvPr"), "ph");
  return {};
}

// A ph without a type attribute means "obj", the schema default, so an omitted type and a written
// "obj" compare equal.
std::string PhType(pugi::xml_node ph) {
  const pugi::xml_attribute t = Attr(ph, "type");
  return t ? t.as_string() : "obj";
}

// The master has one placeholder per kind: title, body, date, footer, slide number.
std::string MasterKind(const std::string& type) {
  if (type == "title" || type == "ctrTitle") return "title";
  if (type == "dt" || type == "ftr" || type == "sldNum" || type == "hdr") return type;
  // Whatever is left, such as subTitle, obj or pic, inherits from the master's body placeholder.
  return "body";
}

// Tries the strongest match first: the same idx, then the same type, then any title for a title.
// Each pass takes the first hit in document order, and a null node means the layout offers nothing
// to inherit.
pugi::xml_node FindLayoutPlaceholder(pugi::xml_node spTree, pugi::xml_node ph) {
  const std::string type = PhType(ph);
  if (const pugi::xml_attribute idx = Attr(ph, "idx")) {
    for (pugi::xml_node sp = spTree.first_child(); sp; sp = sp.next_sibling()) {
      const pugi::xml_node other = PlaceholderOf(sp);
      // A missing idx also reads as 0, so index 0 proves nothing by itself and the type must agree
      // too. A nonzero index is enough: idx 10 pairs with the layout's idx 10 even when the types
      // differ.
      if (other && Attr(other, "idx").as_uint() == idx.as_uint() &&
          (idx.as_uint() != 0 || PhType(other) == type))
        return sp;
    }
  }
  for (pugi::xml_node sp = spTree.first_child(); sp; sp = sp.next_sibling()) {
    const pugi::xml_node other = PlaceholderOf(sp);
    if (other && PhType(other) == type) return sp;
  }
  for (pugi::xml_node sp = spTree.first_child(); sp; sp = sp.next_sibling()) {
    const pugi::xml_node other = PlaceholderOf(sp);
    // title and ctrTitle are different types but one kind, so a slide's title still finds a
    // layout's centred title.
    if (other && MasterKind(PhType(other)) == "title" && MasterKind(type) == "title") return sp;
  }
  return {};
}

pugi::xml_node FindMasterPlaceholder(pugi::xml_node spTree, const std::string& type) {
  const std::string kind = MasterKind(type);
  for (pugi::xml_node sp = spTree.first_child(); sp; sp = sp.next_sibling()) {
    const pugi::xml_node other = PlaceholderOf(sp);
    if (other && MasterKind(PhType(other)) == kind) return sp;
  }
  return {};
}

// Adds level `level`'s defRPr of a list style (and, with `withDefault`, its defPPr's).
void AddListStyle(std::vector<StyleSource>& out, pugi::xml_node listStyle, int level,
                  bool withDefault = false) {
  if (!listStyle) return;
  // Levels count from 0 here and from 1 in the XML: level 0 reads lvl1pPr, level 8 reads lvl9pPr.
  const std::string name = "lvl" + std::to_string(level + 1) + "pPr";
  if (pugi::xml_node props = Child(Child(listStyle, name), "defRPr")) out.push_back({props, false});
  // The default properties go in after the level's own, which places them further from the text in
  // the chain.
  if (withDefault)
    if (pugi::xml_node props = Child(Child(listStyle, "defPPr"), "defRPr"))
      out.push_back({props, false});
}

// Entries overwrite those already in `out`, so calling this from master to slide lets the nearer
// map win. A null node changes nothing.
void ReadColorMap(pugi::xml_node map, std::map<std::string, std::string>& out) {
  for (pugi::xml_attribute a = map.first_attribute(); a; a = a.next_attribute())
    out[std::string(xml::LocalName(a.name()))] = a.as_string();
}

// Null unless the part really overrides the mapping; the inherited map then stays as it is.
pugi::xml_node ColorMapOverride(pugi::xml_node root) {
  return Child(Child(root, "clrMapOvr"), "overrideClrMapping");
}

}  // namespace

std::unique_ptr<Presentation> Presentation::Open(const QString& path, QString* error) {
  auto fail = [&](const QString& why) -> std::unique_ptr<Presentation> {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  std::unique_ptr<Presentation> self(new Presentation());
  // A failed package open has put its reason in `error`, so it must not be overwritten through
  // `fail`.
  self->package_ = pkg::Package::Open(path, error);
  if (!self->package_) return nullptr;
  pkg::Package& package = *self->package_;
  self->presentationPart_ = package.RelatedPart("", "/officeDocument");
  if (self->presentationPart_.empty() || !package.Has(self->presentationPart_))
    return fail(QStringLiteral("不是 PowerPoint 文档：缺少演示文稿部件"));
  pugi::xml_document* presentation = package.Xml(self->presentationPart_, error);
  if (presentation == nullptr) return nullptr;
  const pugi::xml_node root = presentation->document_element();
  if (!Is(root, "presentation")) return fail(QStringLiteral("不是 PowerPoint 文档"));

  const std::vector<pkg::Relationship>& rels = package.Relationships(self->presentationPart_);
  std::set<std::string> seenSlides;
  for (pugi::xml_node id = Child(Child(root, "sldIdLst"), "sldId"); id; id = id.next_sibling()) {
    if (!Is(id, "sldId")) continue;
    const std::string rid = xml::RelAttr(id, "id").as_string();
    const pkg::Relationship* rel = nullptr;
    // An external target has no part in the package to load, so such a relationship counts as
    // missing.
    for (const pkg::Relationship& r : rels)
      if (r.id == rid && !r.external) rel = &r;
    if (rel == nullptr) return fail(QStringLiteral("幻灯片关系缺失：%1").arg(rid.c_str()));
    // One part is one slide wherever it is listed: two slide objects over the same XML would
    // each keep their own copy of the text and edit it through stale positions.
    SlideModel slide;
    slide.part = pkg::Package::ResolveTarget(self->presentationPart_, rel->target);
    if (!seenSlides.insert(slide.part).second) continue;
    pugi::xml_document* doc = package.Xml(slide.part, error);
    if (doc == nullptr) return nullptr;
    pkg::Package* owner = self->package_.get();
    // The callback needs its own copy of the name, because `slide` is moved into slides_ after the
    // loop. The raw package pointer stays good since package_ is declared before slides_ and is
    // therefore destroyed after it.
    const std::string part = slide.part;
    for (pugi::xml_node n = SpTree(doc->document_element()).first_child(); n;
         n = n.next_sibling()) {
      if (!IsShapeElement(n)) continue;
      ShapeModel shape;
      shape.node = n;
      // Other kinds of shape are still listed, without a body, so shape indexes count them as
      // well.
      if (Is(n, "sp"))
        if (pugi::xml_node body = Child(n, "txBody"))
          shape.body =
              std::make_unique<TextBody>(body, [owner, part]() { owner->MarkChanged(part); });
      slide.shapes.push_back(std::move(shape));
    }
    self->slides_.push_back(std::move(slide));
  }
  return self;
}

// An empty name, an absent part and a part that fails to parse all give a null node, so
// BuildContext can go on without a layout or master.
pugi::xml_node Presentation::Root(const std::string& part) {
  if (part.empty() || !package_->Has(part)) return {};
  pugi::xml_document* doc = package_->Xml(part);
  return doc != nullptr ? doc->document_element() : pugi::xml_node();
}

// Slides without a master share the entry under the empty key. The map owns the theme and entries
// are not removed here, so contexts can hold the plain pointer as long as the presentation lives.
const ThemeInfo* Presentation::Theme(const std::string& masterPart) {
  auto it = themes_.find(masterPart);
  if (it == themes_.end()) {
    const std::string themePart =
        masterPart.empty() ? std::string() : package_->RelatedPart(masterPart, "/theme");
    auto theme = std::make_unique<ThemeInfo>(ReadTheme(Root(themePart)));
    it = themes_.emplace(masterPart, std::move(theme)).first;
  }
  return it->second.get();
}

// Neither index is checked, so both must be in range. A context is built once per shape and not
// refreshed if the styles in the XML change later.
const StyleContext& Presentation::Context(int slideIndex, int shapeIndex) {
  SlideModel& slide = Slide(slideIndex);
  ShapeModel& shape = slide.shapes[static_cast<std::size_t>(shapeIndex)];
  if (!shape.context)
    shape.context = std::make_unique<StyleContext>(BuildContext(slide.part, shape.node));
  return *shape.context;
}

StyleContext Presentation::BuildContext(const std::string& slidePart, pugi::xml_node shape) {
  const std::string layoutPart = package_->RelatedPart(slidePart, "/slideLayout");
  const std::string masterPart =
      layoutPart.empty() ? std::string() : package_->RelatedPart(layoutPart, "/slideMaster");
  const pugi::xml_node slideRoot = Root(slidePart);
  const pugi::xml_node layoutRoot = Root(layoutPart);
  const pugi::xml_node masterRoot = Root(masterPart);
  const pugi::xml_node presentationRoot = Root(presentationPart_);

  StyleContext context;
  context.theme = Theme(masterPart);
  // The order matters: if the master maps tx1 to dk1 and the slide overrides it with lt1, the last
  // read leaves lt1.
  ReadColorMap(Child(masterRoot, "clrMap"), context.colorMap);
  ReadColorMap(ColorMapOverride(layoutRoot), context.colorMap);
  ReadColorMap(ColorMapOverride(slideRoot), context.colorMap);

  const pugi::xml_node ph = PlaceholderOf(shape);
  pugi::xml_node layoutShape, masterShape;
  std::string type = ph ? PhType(ph) : std::string();
  if (ph) {
    layoutShape = FindLayoutPlaceholder(SpTree(layoutRoot), ph);
    // The layout's type replaces the slide's, which is often omitted. A slide ph with only idx 10
    // reads as "obj"; if the layout's idx 10 is a "dt", the master's date placeholder and
    // otherStyle are used instead of the body's.
    if (layoutShape) type = PhType(PlaceholderOf(layoutShape));
    masterShape = FindMasterPlaceholder(SpTree(masterRoot), type);
  }
  const pugi::xml_node fontRef = Child(Child(shape, "style"), "fontRef");
  const pugi::xml_node txStyles = Child(masterRoot, "txStyles");
  pugi::xml_node masterStyle;
  // Text outside placeholders and in date, footer, number and header placeholders takes the
  // master's otherStyle; only titles and body-like placeholders have styles of their own.
  if (!ph || MasterKind(type) == "dt" || MasterKind(type) == "ftr" ||
      MasterKind(type) == "sldNum" || MasterKind(type) == "hdr")
    masterStyle = Child(txStyles, "otherStyle");
  else if (MasterKind(type) == "title")
    masterStyle = Child(txStyles, "titleStyle");
  else
    masterStyle = Child(txStyles, "bodyStyle");
  const pugi::xml_node defaultStyle = Child(presentationRoot, "defaultTextStyle");

  // Each of the nine levels gets its sources from the nearest to the furthest: shape, layout,
  // master placeholder, font reference, master text style, presentation defaults. Null nodes add
  // nothing, so an ordinary shape simply skips the layout and master placeholder steps.
  for (int level = 0; level < 9; ++level) {
    std::vector<StyleSource>& chain = context.levels[static_cast<std::size_t>(level)];
    AddListStyle(chain, Child(Child(shape, "txBody"), "lstStyle"), level);
    AddListStyle(chain, Child(Child(layoutShape, "txBody"), "lstStyle"), level);
    AddListStyle(chain, Child(Child(masterShape, "txBody"), "lstStyle"), level);
    if (fontRef) chain.push_back({fontRef, true});
    AddListStyle(chain, masterStyle, level);
    AddListStyle(chain, defaultStyle, level, true);
  }
  return context;
}

}  // namespace ppt

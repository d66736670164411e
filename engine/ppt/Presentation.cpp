#include "ppt/Presentation.h"

#include <set>

#include "ppt/XmlNames.h"

namespace ppt {
namespace {

using xml::Attr;
using xml::Child;
using xml::Is;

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

pugi::xml_node PlaceholderOf(pugi::xml_node shape) {
  for (const char* nv : {"nvSpPr", "nvPicPr", "nvGraphicFramePr", "nvGrpSpPr", "nvCxnSpPr"})
    if (pugi::xml_node n = Child(shape, nv)) return Child(Child(n, "nvPr"), "ph");
  return {};
}

std::string PhType(pugi::xml_node ph) {
  const pugi::xml_attribute t = Attr(ph, "type");
  return t ? t.as_string() : "obj";
}

// The master has one placeholder per kind: title, body, date, footer, slide number.
std::string MasterKind(const std::string& type) {
  if (type == "title" || type == "ctrTitle") return "title";
  if (type == "dt" || type == "ftr" || type == "sldNum" || type == "hdr") return type;
  return "body";
}

pugi::xml_node FindLayoutPlaceholder(pugi::xml_node spTree, pugi::xml_node ph) {
  const std::string type = PhType(ph);
  if (const pugi::xml_attribute idx = Attr(ph, "idx")) {
    for (pugi::xml_node sp = spTree.first_child(); sp; sp = sp.next_sibling()) {
      const pugi::xml_node other = PlaceholderOf(sp);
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
  const std::string name = "lvl" + std::to_string(level + 1) + "pPr";
  if (pugi::xml_node props = Child(Child(listStyle, name), "defRPr")) out.push_back({props, false});
  if (withDefault)
    if (pugi::xml_node props = Child(Child(listStyle, "defPPr"), "defRPr"))
      out.push_back({props, false});
}

void ReadColorMap(pugi::xml_node map, std::map<std::string, std::string>& out) {
  for (pugi::xml_attribute a = map.first_attribute(); a; a = a.next_attribute())
    out[std::string(xml::LocalName(a.name()))] = a.as_string();
}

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
  std::set<std::string> seenSlides, seenNotes;
  for (pugi::xml_node id = Child(Child(root, "sldIdLst"), "sldId"); id; id = id.next_sibling()) {
    if (!Is(id, "sldId")) continue;
    const std::string rid = xml::RelAttr(id, "id").as_string();
    const pkg::Relationship* rel = nullptr;
    for (const pkg::Relationship& r : rels)
      if (r.id == rid && !r.external) rel = &r;
    if (rel == nullptr) return fail(QStringLiteral("幻灯片关系缺失：%1").arg(rid.c_str()));
    // One part is one slide wherever it is listed: two slide objects over the same XML would
    // each keep their own copy of the text and edit it through stale positions.
    const std::string part = pkg::Package::ResolveTarget(self->presentationPart_, rel->target);
    if (!seenSlides.insert(part).second) continue;
    SlideModel slide;
    slide.part = part;
    pugi::xml_document* doc = package.Xml(slide.part, error);
    if (doc == nullptr) return nullptr;
    const pugi::xml_node spTree = SpTree(doc->document_element());
    for (pugi::xml_node n = spTree.first_child(); n; n = n.next_sibling()) {
      if (!IsShapeElement(n)) continue;
      ShapeModel shape;
      shape.node = n;
      if (Is(n, "sp") && Child(n, "txBody")) shape.text = static_cast<int>(slide.texts.size());
      slide.shapes.push_back(shape);
      self->AddTexts(slide, part, n, kReachTopLevel);
    }
    const std::string notes = package.RelatedPart(part, "/notesSlide");
    if (!notes.empty() && package.Has(notes) && seenNotes.insert(notes).second) {
      pugi::xml_document* notesDoc = package.Xml(notes, error);
      if (notesDoc == nullptr) return nullptr;
      slide.notesPart = notes;
      const pugi::xml_node notesTree = SpTree(notesDoc->document_element());
      for (pugi::xml_node n = notesTree.first_child(); n; n = n.next_sibling())
        if (IsShapeElement(n)) self->AddTexts(slide, notes, n, kReachNotes);
    }
    self->slides_.push_back(std::move(slide));
  }
  return self;
}

// Adds the text bodies of `shape` and of everything inside it, in document order.
void Presentation::AddTexts(SlideModel& slide, const std::string& part, pugi::xml_node shape,
                            unsigned reach) {
  pkg::Package* owner = package_.get();
  auto add = [&](pugi::xml_node holder, pugi::xml_node body, unsigned where) {
    TextModel text;
    text.part = part;
    text.holder = holder;
    text.reach = where;
    text.body = std::make_unique<TextBody>(body, [owner, part]() { owner->MarkChanged(part); });
    slide.texts.push_back(std::move(text));
  };
  if (Is(shape, "sp")) {
    if (pugi::xml_node body = Child(shape, "txBody")) add(shape, body, reach);
  } else if (Is(shape, "grpSp")) {
    for (pugi::xml_node n = shape.first_child(); n; n = n.next_sibling())
      if (IsShapeElement(n)) AddTexts(slide, part, n, reach | kReachGroup);
  } else if (Is(shape, "graphicFrame")) {
    const pugi::xml_node table = Child(Child(Child(shape, "graphic"), "graphicData"), "tbl");
    for (pugi::xml_node row = Child(table, "tr"); row; row = row.next_sibling())
      if (Is(row, "tr"))
        for (pugi::xml_node cell = Child(row, "tc"); cell; cell = cell.next_sibling())
          if (Is(cell, "tc"))
            if (pugi::xml_node body = Child(cell, "txBody")) add(cell, body, reach | kReachTable);
  } else if (Is(shape, "AlternateContent")) {
    // The choice is what PowerPoint shows and what is counted; the texts of the fallback are
    // copies of the choice's, edited alike so that older readers show the same text.
    const std::size_t first = slide.texts.size();
    const pugi::xml_node choice = Child(shape, "Choice");
    for (pugi::xml_node n = choice.first_child(); n; n = n.next_sibling())
      if (IsShapeElement(n)) AddTexts(slide, part, n, reach | kReachGroup);
    const std::size_t chosen = slide.texts.size() - first;
    const std::size_t copies = slide.texts.size();
    for (pugi::xml_node n = Child(shape, "Fallback").first_child(); n; n = n.next_sibling())
      if (IsShapeElement(n)) AddTexts(slide, part, n, reach | kReachGroup);
    // The i-th text of the fallback is a copy when it reads as the i-th of the choice; any
    // other fallback text is no copy and is left alone.
    std::size_t kept = copies;
    for (std::size_t i = copies; i < slide.texts.size() && i - copies < chosen; ++i) {
      if (slide.texts[i].body->Text() != slide.texts[first + i - copies].body->Text()) continue;
      slide.texts[i].counted = false;
      if (i != kept) slide.texts[kept] = std::move(slide.texts[i]);
      ++kept;
    }
    slide.texts.erase(slide.texts.begin() + static_cast<std::ptrdiff_t>(kept), slide.texts.end());
  }
}

pugi::xml_node Presentation::Root(const std::string& part) {
  if (part.empty() || !package_->Has(part)) return {};
  pugi::xml_document* doc = package_->Xml(part);
  return doc != nullptr ? doc->document_element() : pugi::xml_node();
}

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

const StyleContext& Presentation::Context(int slideIndex, int textIndex) {
  TextModel& text = Slide(slideIndex).texts[static_cast<std::size_t>(textIndex)];
  if (!text.context)
    text.context = std::make_unique<StyleContext>(BuildContext(text.part, text.holder));
  return *text.context;
}

StyleContext Presentation::BuildContext(const std::string& part, pugi::xml_node holder) {
  // A notes page inherits from the notes master, a slide from its layout and slide master.
  const pugi::xml_node partRoot = Root(part);
  const bool notes = Is(partRoot, "notes");
  const std::string layoutPart =
      notes ? std::string() : package_->RelatedPart(part, "/slideLayout");
  const std::string masterPart =
      notes ? package_->RelatedPart(part, "/notesMaster")
            : (layoutPart.empty() ? std::string()
                                  : package_->RelatedPart(layoutPart, "/slideMaster"));
  const pugi::xml_node layoutRoot = Root(layoutPart);
  const pugi::xml_node masterRoot = Root(masterPart);
  const pugi::xml_node presentationRoot = Root(presentationPart_);

  StyleContext context;
  context.theme = Theme(masterPart);
  ReadColorMap(Child(masterRoot, "clrMap"), context.colorMap);
  ReadColorMap(ColorMapOverride(layoutRoot), context.colorMap);
  ReadColorMap(ColorMapOverride(partRoot), context.colorMap);

  const bool cell = Is(holder, "tc");
  const pugi::xml_node ph = PlaceholderOf(holder);
  pugi::xml_node layoutShape, masterShape;
  std::string type = ph ? PhType(ph) : std::string();
  if (ph) {
    layoutShape = FindLayoutPlaceholder(SpTree(layoutRoot), ph);
    if (layoutShape) type = PhType(PlaceholderOf(layoutShape));
    masterShape = FindMasterPlaceholder(SpTree(masterRoot), type);
  }
  const pugi::xml_node fontRef = Child(Child(holder, "style"), "fontRef");
  const pugi::xml_node txStyles = Child(masterRoot, "txStyles");
  pugi::xml_node masterStyle;
  if (notes)
    masterStyle =
        ph && MasterKind(type) == "body" ? Child(masterRoot, "notesStyle") : pugi::xml_node();
  else if (!ph || MasterKind(type) == "dt" || MasterKind(type) == "ftr" ||
           MasterKind(type) == "sldNum" || MasterKind(type) == "hdr")
    masterStyle = Child(txStyles, "otherStyle");
  else if (MasterKind(type) == "title")
    masterStyle = Child(txStyles, "titleStyle");
  else
    masterStyle = Child(txStyles, "bodyStyle");
  const pugi::xml_node defaultStyle = Child(presentationRoot, "defaultTextStyle");

  for (int level = 0; level < 9; ++level) {
    std::vector<StyleSource>& chain = context.levels[static_cast<std::size_t>(level)];
    AddListStyle(chain, Child(Child(holder, "txBody"), "lstStyle"), level);
    AddListStyle(chain, Child(Child(layoutShape, "txBody"), "lstStyle"), level);
    AddListStyle(chain, Child(Child(masterShape, "txBody"), "lstStyle"), level);
    if (fontRef) chain.push_back({fontRef, true});
    if (cell) AddTableStyle(chain, holder);
    AddListStyle(chain, masterStyle, level);
    AddListStyle(chain, defaultStyle, level, true);
  }
  return context;
}

// The text styles of the table style parts that apply to `cell`, the strongest first: the
// corner cells, first and last row, first and last column, the row and column bands, then the
// whole table (the order in which PowerPoint lays them over each other, reversed).
void Presentation::AddTableStyle(std::vector<StyleSource>& chain, pugi::xml_node cell) {
  const pugi::xml_node row = cell.parent();
  const pugi::xml_node table = row.parent();
  const pugi::xml_node props = Child(table, "tblPr");
  const std::string id = Child(props, "tableStyleId").child_value();
  if (id.empty()) return;
  const std::string stylesPart = package_->RelatedPart(presentationPart_, "/tableStyles");
  pugi::xml_node style;
  for (pugi::xml_node s = Root(stylesPart).first_child(); s; s = s.next_sibling())
    if (Is(s, "tblStyle") && id == Attr(s, "styleId").as_string()) style = s;
  if (!style) return;

  auto indexOf = [](pugi::xml_node n, const char* name) {
    int index = 0, count = 0;
    for (pugi::xml_node s = n.parent().first_child(); s; s = s.next_sibling()) {
      if (!Is(s, name)) continue;
      if (s == n) index = count;
      ++count;
    }
    return std::pair<int, int>(index, count);
  };
  const auto [r, rows] = indexOf(row, "tr");
  const auto [c, columns] = indexOf(cell, "tc");
  auto flag = [&](const char* name) { return Attr(props, name).as_bool(); };
  const bool firstRow = flag("firstRow") && r == 0;
  const bool lastRow = flag("lastRow") && r == rows - 1;
  const bool firstCol = flag("firstCol") && c == 0;
  const bool lastCol = flag("lastCol") && c == columns - 1;
  std::vector<const char*> parts;
  if (lastRow && lastCol) parts.push_back("seCell");
  if (lastRow && firstCol) parts.push_back("swCell");
  if (firstRow && lastCol) parts.push_back("neCell");
  if (firstRow && firstCol) parts.push_back("nwCell");
  if (firstRow) parts.push_back("firstRow");
  if (lastRow) parts.push_back("lastRow");
  if (firstCol) parts.push_back("firstCol");
  if (lastCol) parts.push_back("lastCol");
  if (flag("bandRow") && !firstRow && !lastRow)
    parts.push_back((r - (flag("firstRow") ? 1 : 0)) % 2 == 0 ? "band1H" : "band2H");
  if (flag("bandCol") && !firstCol && !lastCol)
    parts.push_back((c - (flag("firstCol") ? 1 : 0)) % 2 == 0 ? "band1V" : "band2V");
  parts.push_back("wholeTbl");
  for (const char* name : parts)
    if (pugi::xml_node text = Child(Child(style, name), "tcTxStyle"))
      chain.push_back({text, false, true});
}

}  // namespace ppt

/*
 * Turns the fonts of a style sheet into plain attributes that can be compared with a requested
 * format, and appends fonts and cell formats that carry such a format. Reading goes from a cell
 * format's font id to a list of properties and from there to resolved attributes; writing edits
 * that same kind of list and stores it as a new element. The vectors of font and format nodes are
 * shared by both directions, and a node's position in them is its id, so they must grow in step
 * with the XML. The index has to be loaded before ids or palette colours are looked up. Colours
 * are 0xRRGGBB inside the palette and theme tables and have red in the low byte in the results.
 */
#include "excel/ExcelStyles.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "excel/XmlText.h"
#include "package/Package.h"
#include "run/FontSpec.h"

namespace xlsx {

namespace {

// The position is the number an "indexed" attribute refers to, and the values are 0xRRGGBB.
// LoadIndex copies the table and may overwrite it from the start with the workbook's own colours.
constexpr std::array<std::uint32_t, 66> kDefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000,
    0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC,
    0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF,
    0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF,
    0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600,
    0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399,
    0x333333, 0x000000, 0xFFFFFF};

// Element order of a cell font and of run properties.
const std::vector<std::string> kFontOrder = {"b",       "i",      "strike", "condense",  "extend",
                                             "outline", "shadow", "u",      "vertAlign", "sz",
                                             "color",   "name",   "family", "charset",   "scheme"};
// "name" stands here for the element written as "rFont", because the lists are searched before the
// name is translated back.
const std::vector<std::string> kRunOrder = {"name",   "charset", "family", "b",         "i",
                                            "strike", "outline", "shadow", "condense",  "extend",
                                            "color",  "sz",      "u",      "vertAlign", "scheme"};
// Children of the style sheet, in schema order.
const std::vector<std::string> kSheetOrder = {"numFmts",      "fonts",   "fills",      "borders",
                                              "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                              "tableStyles",  "colors",  "extLst"};

// The content of a style sheet without its root element, which XfWithFormat adds with the right
// namespace. The ids must agree: the single cell format points at font, fill, border and style
// format 0, so those entries have to exist.
const char* kMinimalStyles =
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
    "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/>"
    "<right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count=\"1\"><xf "
    "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs "
    "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
    "</cellStyles>";

// The pointer leads into the vector and is lost once a property is added or removed. With
// duplicates the first one counts, the same one SetProp replaces.
const TFontProp* FindProp(const TFontProps& props, const std::string& name) {
  for (const auto& p : props)
    if (p.name == name) return &p;
  return nullptr;
}

// A missing attribute and an empty one both give an empty string; use HasAttr where the difference
// matters.
std::string AttrOf(const TFontProp& p, const char* name) {
  for (const auto& [k, v] : p.attrs)
    if (k == name) return v;
  return {};
}

bool HasAttr(const TFontProp& p, const char* name) {
  for (const auto& a : p.attrs)
    if (a.first == name) return true;
  return false;
}

// An absent element means off, but an element without "val" means on: a bare b element is bold,
// one with val 0 is not.
bool ToggleOn(const TFontProps& props, const char* name) {
  const TFontProp* p = FindProp(props, name);
  if (!p) return false;
  if (!HasAttr(*p, "val")) return true;
  std::string v = AttrOf(*p, "val");
  return !(v == "0" || v == "false" || v == "off");
}

// The old attributes are dropped as a whole. A colour that had "theme" and "tint" therefore keeps
// neither when "rgb" is set, and the tint cannot distort the new value.
void SetProp(TFontProps& props, const std::string& name,
             std::vector<std::pair<std::string, std::string>> attrs) {
  for (auto& p : props) {
    if (p.name == name) {
      p.attrs = std::move(attrs);
      return;
    }
  }
  props.push_back({name, std::move(attrs)});
}

void RemoveProp(TFontProps& props, const std::string& name) {
  props.erase(std::remove_if(props.begin(), props.end(),
                             [&](const TFontProp& p) { return p.name == name; }),
              props.end());
}

// Fifteen significant digits keep whole sizes free of a decimal part: 11.0 gives "11", 10.5 gives
// "10.5".
std::string FormatNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Swaps the outer bytes and leaves green in place: 0xFF8000 becomes 0x0080FF. Applied twice it
// gives the input back.
std::uint32_t RgbToBgr(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// Keeps the last six digits, so the alpha of an eight-digit value is ignored: "FFFF0000" gives
// 0xFF0000. Empty text gives black.
std::uint32_t ParseHexRgb(const std::string& s) {
  std::string h = s.size() > 6 ? s.substr(s.size() - 6) : s;
  return static_cast<std::uint32_t>(std::strtoul(h.c_str(), nullptr, 16)) & 0xFFFFFF;
}

// Excel's tint: the colour's luminance moved towards black (negative) or white (positive).
std::uint32_t ApplyTint(std::uint32_t rgb, double tint) {
  // An untinted colour skips the conversion, and a tint that is not finite must not reach the
  // arithmetic below.
  if (tint == 0 || !std::isfinite(tint)) return rgb;
  double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0,
         b = (rgb & 0xFF) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double l = (mx + mn) / 2, h = 0, s = 0;
  // A grey has no spread between its channels; hue and saturation stay 0 and the divisions by that
  // spread are avoided.
  if (mx != mn) {
    double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // Hue is counted in sixths of the circle from the largest channel. When red leads and blue
    // exceeds green the result would be negative, hence the 6.
    if (mx == r)
      h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
  }
  // A lightness of 0.8 with tint -0.25 becomes 0.6, and 0.5 with tint 0.4 becomes 0.5 * 0.6 + 0.4
  // = 0.7. Tints beyond -1 or 1 are caught by the clamp.
  l = tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint;
  l = std::clamp(l, 0.0, 1.0);
  // Gives one channel from its place on the hue circle. The callers shift the hue by a third
  // either way, which can leave the range 0 to 1, so it is wrapped first.
  auto hue = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  if (s == 0) {
    r = g = b = l;
  } else {
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    r = hue(p, q, h + 1.0 / 3);
    g = hue(p, q, h);
    b = hue(p, q, h - 1.0 / 3);
  }
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)) & 0xFF; };
  return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

}  // namespace

// Members missing from the JSON stay unset, which later means "do not compare" and "do not
// change".
TFontFormat TFontFormat::FromJson(const run::Json& j) {
  const run::TFontSpec spec = run::ReadFontSpec(j);
  TFontFormat f;
  f.size = spec.size;
  f.bold = spec.bold;
  f.italic = spec.italic;
  f.underline = spec.underline;
  if (spec.color) f.color = static_cast<std::int64_t>(*spec.color);
  f.strike = spec.strike;
  if (spec.name) f.name = spec.name->toStdString();
  return f;
}

// Tests presence, not value: bold set to false or colour 0 is still a format.
bool TFontFormat::Empty() const {
  return !size && !bold && !italic && !underline && !color && !strike && !name;
}

// Only members that are present add a tag and value, so "bold off" and "bold not given" get
// different keys. The separator ends a value: size 12 with bold on yields s12 and b1, each closed
// by it. The name comes last because it is free text.
std::string TFontFormat::Key() const {
  std::string k;
  auto add = [&](const char* tag, const std::string& v) {
    k += tag;
    k += v;
    k += '\x1f';
  };
  if (size) add("s", FormatNumber(*size));
  if (bold) add("b", *bold ? "1" : "0");
  if (italic) add("i", *italic ? "1" : "0");
  if (underline) add("u", std::to_string(*underline));
  if (color) add("c", std::to_string(*color));
  if (strike) add("k", *strike ? "1" : "0");
  if (name) add("n", *name);
  return k;
}

// Only the members present in the format are tested, so an empty format matches any font.
bool FontMatches(const TFontAttrs& font, const TFontFormat& f) {
  if (f.size && std::fabs(*f.size - font.size) > 1e-6) return false;
  if (f.bold && *f.bold != font.bold) return false;
  if (f.italic && *f.italic != font.italic) return false;
  // The two directions are not opposites. A nonzero request needs a single underline, while 0
  // needs no underline of any style; a double underline satisfies neither.
  if (f.underline && (*f.underline != 0 ? !font.underline : font.anyUnderline)) return false;
  // Both sides have red in the low byte; the mask drops anything above the 24 colour bits.
  if (f.color && (static_cast<std::uint32_t>(*f.color) & 0xFFFFFF) != font.color) return false;
  if (f.strike && *f.strike != font.strike) return false;
  if (f.name && QString::compare(QString::fromStdString(*f.name), QString::fromStdString(font.name),
                                 Qt::CaseInsensitive) != 0)
    return false;
  return true;
}

// A null node gives an empty list, which Resolve turns into the defaults or the fallback values.
TFontProps ReadFontProps(const pugi::xml_node& node) {
  TFontProps props;
  if (!node) return props;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    // Text and comments between the elements are not properties.
    if (c.type() != pugi::node_element) continue;
    TFontProp p;
    p.name = std::string(LocalName(c));
    if (p.name == "rFont") p.name = "name";
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
      p.attrs.emplace_back(a.name(), a.value());
    props.push_back(std::move(p));
  }
  return props;
}

// Members not set in the format leave their properties alone. Switching off removes the element
// instead of writing a 0, which ToggleOn reads as off too.
void ApplyFontFormat(TFontProps& props, const TFontFormat& f) {
  auto toggle = [&](const char* name, const std::optional<bool>& on) {
    if (!on) return;
    if (*on)
      SetProp(props, name, {});
    else
      RemoveProp(props, name);
  };
  if (f.size) SetProp(props, "sz", {{"val", FormatNumber(*f.size)}});
  toggle("b", f.bold);
  toggle("i", f.italic);
  // Any nonzero value becomes an element without "val", which means single; an existing double
  // underline is replaced by it.
  if (f.underline) {
    if (*f.underline != 0)
      SetProp(props, "u", {});
    else
      RemoveProp(props, "u");
  }
  if (f.color) {
    // The format has red in the low byte, the file wants alpha, red, green, blue. Colour 255 is
    // therefore written as "FFFF0000".
    std::uint32_t bgr = static_cast<std::uint32_t>(*f.color) & 0xFFFFFF;
    char buf[16];
    std::snprintf(buf, sizeof buf, "FF%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF,
                  (bgr >> 16) & 0xFF);
    SetProp(props, "color", {{"rgb", buf}});
  }
  toggle("strike", f.strike);
  if (f.name) {
    SetProp(props, "name", {{"val", *f.name}});
    RemoveProp(props, "scheme");  // a theme font would override the name
    // Family and charset describe the former font and would not fit the new name.
    RemoveProp(props, "family");
    RemoveProp(props, "charset");
  }
}

void WriteFontProps(pugi::xml_node target, const TFontProps& props, bool asRun) {
  const auto& order = asRun ? kRunOrder : kFontOrder;
  // A name missing from the list ranks after all known ones; the stable sort keeps such elements
  // in the order they were read.
  auto rank = [&](const std::string& n) {
    auto it = std::find(order.begin(), order.end(), n);
    return it == order.end() ? order.size() : static_cast<std::size_t>(it - order.begin());
  };
  // Pointers are sorted so that the caller's list keeps its own order.
  std::vector<const TFontProp*> sorted;
  for (const auto& p : props) sorted.push_back(&p);
  std::stable_sort(sorted.begin(), sorted.end(), [&](const TFontProp* a, const TFontProp* b) {
    return rank(a->name) < rank(b->name);
  });
  for (const TFontProp* p : sorted) {
    std::string name = (asRun && p->name == "name") ? "rFont" : p->name;
    pugi::xml_node e = AppendElement(target, name);
    for (const auto& [k, v] : p->attrs) e.append_attribute(k.c_str()) = v.c_str();
  }
}

TStyles::TStyles(pkg::Package& package, std::string workbookPart, std::string stylesPart,
                 std::string themePart)
    : package_(package),
      workbookPart_(std::move(workbookPart)),
      stylesPart_(std::move(stylesPart)),
      themePart_(std::move(themePart)) {}

// Null when the workbook has no styles part or its XML is not available; callers treat both alike.
pugi::xml_node TStyles::Root() {
  if (stylesPart_.empty()) return {};
  pugi::xml_document* doc = package_.Xml(stylesPart_);
  return doc ? doc->document_element() : pugi::xml_node();
}

// Runs once, even when there is no style sheet: the flag is set before the root is looked up.
// XfWithFormat clears it after creating a part, otherwise the new nodes would not be indexed.
void TStyles::LoadIndex() {
  if (indexed_) return;
  indexed_ = true;
  palette_.assign(kDefaultPalette.begin(), kDefaultPalette.end());
  pugi::xml_node root = Root();
  if (!root) return;
  // Nodes are taken in document order, so a vector position equals the fontId or cell format
  // number used in the file.
  for (pugi::xml_node f = Child(Child(root, "fonts"), "font"); f; f = NextNamed(f, "font"))
    fonts_.push_back(f);
  for (pugi::xml_node x = Child(Child(root, "cellXfs"), "xf"); x; x = NextNamed(x, "xf"))
    xfs_.push_back(x);
  // A custom palette replaces entries from the start. A shorter list leaves the remaining
  // defaults, a longer one is cut at the table's size.
  if (pugi::xml_node idx = Child(Child(root, "colors"), "indexedColors")) {
    std::size_t i = 0;
    for (pugi::xml_node c = Child(idx, "rgbColor"); c && i < palette_.size();
         c = NextNamed(c, "rgbColor"), ++i)
      palette_[i] = ParseHexRgb(c.attribute("rgb").value());
  }
}

// The first of rgb, theme and indexed that is present decides. With none of them, or with a number
// outside its table, the base colour is black.
std::uint32_t TStyles::ColorOf(const TFontProp& c) {
  std::uint32_t rgb = 0;
  if (HasAttr(c, "rgb")) {
    rgb = ParseHexRgb(AttrOf(c, "rgb"));
  } else if (HasAttr(c, "theme")) {
    // The theme is read on first need and only once, even if it is missing or has no colour
    // scheme.
    if (!themeLoaded_) {
      themeLoaded_ = true;
      pugi::xml_document* doc = themePart_.empty() ? nullptr : package_.Xml(themePart_);
      pugi::xml_node scheme =
          doc ? Child(Child(doc->document_element(), "themeElements"), "clrScheme")
              : pugi::xml_node();
      for (pugi::xml_node e = scheme.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        pugi::xml_node v = Child(e, "srgbClr");
        // System colours carry their last known value in "lastClr". An entry of another kind still
        // adds a black placeholder, so that later colours keep their positions.
        if (v)
          theme_.push_back(ParseHexRgb(v.attribute("val").value()));
        else if ((v = Child(e, "sysClr")))
          theme_.push_back(ParseHexRgb(v.attribute("lastClr").value()));
        else
          theme_.push_back(0);
      }
    }
    long idx = std::strtol(AttrOf(c, "theme").c_str(), nullptr, 10);
    // Cells count lt1 dk1 lt2 dk2 where the scheme lists dk1 lt1 dk2 lt2.
    if (idx >= 0 && idx < 4) idx ^= 1;
    if (idx >= 0 && static_cast<std::size_t>(idx) < theme_.size()) rgb = theme_[idx];
  } else if (HasAttr(c, "indexed")) {
    long idx = std::strtol(AttrOf(c, "indexed").c_str(), nullptr, 10);
    if (idx >= 0 && static_cast<std::size_t>(idx) < palette_.size()) rgb = palette_[idx];
  }
  // The tint works on RGB, so it must come before the bytes are swapped.
  if (HasAttr(c, "tint")) rgb = ApplyTint(rgb, std::strtod(AttrOf(c, "tint").c_str(), nullptr));
  return RgbToBgr(rgb);
}

// Only size, colour and name come from the fallback. Bold, italic, strike and underline are taken
// from the properties alone, so a run without a b element is not bold even in a bold cell.
TFontAttrs TStyles::Resolve(const TFontProps& props, const TFontAttrs* fallback) {
  TFontAttrs a;
  if (fallback) {
    a.size = fallback->size;
    a.color = fallback->color;
    a.name = fallback->name;
  }
  a.bold = ToggleOn(props, "b");
  a.italic = ToggleOn(props, "i");
  a.strike = ToggleOn(props, "strike");
  if (const TFontProp* u = FindProp(props, "u")) {
    // An underline element without "val" means single. "double" sets only anyUnderline, "none"
    // sets neither flag.
    std::string v = HasAttr(*u, "val") ? AttrOf(*u, "val") : "single";
    a.anyUnderline = v != "none";
    a.underline = v == "single";
  }
  if (const TFontProp* sz = FindProp(props, "sz")) {
    double v = std::strtod(AttrOf(*sz, "val").c_str(), nullptr);
    // A missing, unreadable or non-positive size keeps the fallback or the default of 11.
    if (v > 0 && std::isfinite(v)) a.size = v;
  }
  if (const TFontProp* c = FindProp(props, "color")) a.color = ColorOf(*c);
  if (const TFontProp* n = FindProp(props, "name")) a.name = AttrOf(*n, "val");
  return a;
}

// CellFont fills the slot first; the number is then mapped to 0 when out of range, exactly as
// there, so both look at the same entry.
const TFontProps& TStyles::CellFontProps(unsigned xf) {
  CellFont(xf);
  LoadIndex();
  unsigned slot = xf < xfs_.size() ? xf : 0;
  return cellStyles_[slot].props;
}

// Resolves a format on first use and keeps the result. There is at least one slot, so format 0 can
// be answered without a style sheet, with default attributes. The returned reference survives
// later growth because the slots are in a deque.
const TFontAttrs& TStyles::CellFont(unsigned xf) {
  LoadIndex();
  if (xf >= xfs_.size()) xf = 0;
  while (cellStyles_.size() < std::max<std::size_t>(xfs_.size(), 1)) cellStyles_.emplace_back();
  CellStyle& cs = cellStyles_[xf];
  if (!cs.loaded) {
    cs.loaded = true;
    pugi::xml_node font;
    if (xf < xfs_.size()) {
      unsigned id = xfs_[xf].attribute("fontId").as_uint(0);
      if (id < fonts_.size()) font = fonts_[id];
    }
    cs.props = ReadFontProps(font);
    cs.attrs = Resolve(cs.props, nullptr);
  }
  return cs.attrs;
}

TFontAttrs TStyles::RunFont(const TFontProps& runProps, const TFontAttrs& cellFont) {
  // The palette must be filled before a run's indexed colour is resolved.
  LoadIndex();
  return Resolve(runProps, &cellFont);
}

// Expects a loaded index and an existing "fonts" element, both arranged by XfWithFormat. The cache
// goes by font, so cell formats sharing a font also share the new one.
unsigned TStyles::FontWithFormat(unsigned fontId, const TFontFormat& format) {
  auto key = std::make_pair(fontId, format.Key());
  if (auto it = newFonts_.find(key); it != newFonts_.end()) return it->second;
  pugi::xml_node root = Root();
  pugi::xml_node fonts = Child(root, "fonts");
  // A font id outside the list starts from no properties, and the new font then holds only what
  // the format sets.
  TFontProps props = ReadFontProps(fontId < fonts_.size() ? fonts_[fontId] : pugi::xml_node());
  ApplyFontFormat(props, format);
  pugi::xml_node font = AppendElement(fonts, "font");
  WriteFontProps(font, props, false);
  // Appending to the XML and to the vector together makes the last position the new id: after 5
  // fonts the id is 5 and the count 6.
  fonts_.push_back(font);
  unsigned id = static_cast<unsigned>(fonts_.size() - 1);
  fonts.attribute("count") ? fonts.attribute("count").set_value(fonts_.size())
                           : fonts.append_attribute("count").set_value(fonts_.size());
  newFonts_[key] = id;
  return id;
}

// Copies the cell format, gives the copy a new font and returns its number. Other cells using the
// original keep their look, since only the copy is altered.
unsigned TStyles::XfWithFormat(unsigned xf, const TFontFormat& format) {
  LoadIndex();
  auto key = std::make_pair(xf, format.Key());
  if (auto it = newXfs_.find(key); it != newXfs_.end()) return it->second;
  pugi::xml_node root = Root();
  if (!root) {
    // A workbook without a styles part gets a minimal one.
    std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    if (pugi::xml_document* wb = package_.Xml(workbookPart_)) {
      // The new part takes over the workbook's own namespace, so a strict workbook does not get a
      // transitional style sheet.
      std::string own = wb->document_element().attribute("xmlns").value();
      if (!own.empty()) ns = own;
    }
    // Keeps the folder with its slash: "xl/workbook.xml" gives "xl/". Without a slash, rfind's
    // npos plus 1 wraps to 0 and the folder is empty.
    std::string dir = workbookPart_.substr(0, workbookPart_.rfind('/') + 1);
    stylesPart_ = package_.UniquePartName(dir + "styles", ".xml");
    package_.SetBytes(stylesPart_,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<styleSheet xmlns=\"" +
                          ns + "\">" + kMinimalStyles + "</styleSheet>");
    package_.AddOverrideContentType(
        stylesPart_, "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    std::string relType =
        ns.find("purl.oclc.org") != std::string::npos
            ? "http://purl.oclc.org/ooxml/officeDocument/relationships/styles"
            : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
    // The target is relative to the workbook's folder, so the folder prefix is cut off.
    package_.AddRelationship(workbookPart_, relType, stylesPart_.substr(dir.size()));
    // The earlier load found no root and still set the flag; the index is rebuilt to pick up the
    // new font and cell format.
    indexed_ = false;
    fonts_.clear();
    xfs_.clear();
    LoadIndex();
    root = Root();
    // Without a usable root the caller gets its own format number back, unchanged, and nothing is
    // cached.
    if (!root) return xf;
  }
  // Missing collections are created in schema order.
  for (const char* needed : {"fonts", "cellXfs"}) {
    if (Child(root, needed)) continue;
    auto pos = std::find(kSheetOrder.begin(), kSheetOrder.end(), needed);
    pugi::xml_node before;
    // Looks for the first element that belongs after the needed one: with numFmts and borders
    // present, fonts goes before borders. An element not in the list counts as later too.
    for (pugi::xml_node c = root.first_child(); c && !before; c = c.next_sibling()) {
      auto r = std::find(kSheetOrder.begin(), kSheetOrder.end(), std::string(LocalName(c)));
      if (c.type() == pugi::node_element && r > pos) before = c;
    }
    InsertElementBefore(root, needed, before);
  }
  pugi::xml_node cellXfs = Child(root, "cellXfs");
  // There must be one format to copy from; all its ids are 0.
  if (xfs_.empty()) {
    pugi::xml_node x = AppendElement(cellXfs, "xf");
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId", "xfId"})
      x.append_attribute(a) = "0";
    xfs_.push_back(x);
  }
  unsigned base = xf < xfs_.size() ? xf : 0;
  unsigned fontId = xfs_[base].attribute("fontId").as_uint(0);
  unsigned newFont = FontWithFormat(fontId, format);
  // The copy takes along attributes and child elements such as alignment, so only the font
  // differs.
  pugi::xml_node copy = cellXfs.append_copy(xfs_[base]);
  copy.attribute("fontId") ? copy.attribute("fontId").set_value(newFont)
                           : copy.append_attribute("fontId").set_value(newFont);
  // Marks the format's own font as the one to apply.
  copy.attribute("applyFont") ? copy.attribute("applyFont").set_value("1")
                              : copy.append_attribute("applyFont").set_value("1");
  // Same rule as for fonts: the vector grows with the XML, so with 3 formats the new one is number
  // 3 and the count becomes 4.
  xfs_.push_back(copy);
  unsigned id = static_cast<unsigned>(xfs_.size() - 1);
  cellXfs.attribute("count") ? cellXfs.attribute("count").set_value(xfs_.size())
                             : cellXfs.append_attribute("count").set_value(xfs_.size());
  // The nodes were edited directly in the XML tree, so the package is told that this part changed.
  // A cache hit returns earlier because it adds nothing.
  package_.MarkChanged(stylesPart_);
  newXfs_[key] = id;
  return id;
}

}  // namespace xlsx

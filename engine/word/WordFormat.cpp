/*
 * Works out how a run or paragraph mark looks once defaults, styles and direct properties are
 * layered, compares that with a font format, and writes a font format back as direct run
 * properties. The constructor indexes styles and theme fonts. Effective then collects each layer
 * in a TRaw, where an empty optional means the layer is silent, and folds them into the TRunProps
 * that FormatMatches reads. Results are cached by node address and ApplyFormat does not touch the
 * cache, so an entry keeps describing the formatting at its first lookup. The style handles point
 * into the package's XML documents, which must outlive the sheet.
 */
#include "word/WordFormat.h"

#include "run/FontSpec.h"

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "package/Package.h"

namespace word {
namespace {

// Child order of w:rPr (CT_RPr); Word rejects run properties out of this order.
const char* const kRPrOrder[] = {"w:rStyle",
                                 "w:rFonts",
                                 "w:b",
                                 "w:bCs",
                                 "w:i",
                                 "w:iCs",
                                 "w:caps",
                                 "w:smallCaps",
                                 "w:strike",
                                 "w:dstrike",
                                 "w:outline",
                                 "w:shadow",
                                 "w:emboss",
                                 "w:imprint",
                                 "w:noProof",
                                 "w:snapToGrid",
                                 "w:vanish",
                                 "w:webHidden",
                                 "w:color",
                                 "w:spacing",
                                 "w:w",
                                 "w:kern",
                                 "w:position",
                                 "w:sz",
                                 "w:szCs",
                                 "w:highlight",
                                 "w:u",
                                 "w:effect",
                                 "w:bdr",
                                 "w:shd",
                                 "w:fitText",
                                 "w:vertAlign",
                                 "w:rtl",
                                 "w:cs",
                                 "w:em",
                                 "w:lang",
                                 "w:eastAsianLayout",
                                 "w:specVanish",
                                 "w:oMath"};

// Only the comparison of two ranks matters: w:b gives 2 and w:sz gives 23, so w:b must stand
// first.
int OrderOf(const char* name) {
  int n = 0;
  for (const char* k : kRPrOrder) {
    if (std::strcmp(k, name) == 0) return n;
    ++n;
  }
  return n;  // unknown (rPrChange and extensions) go last
}

// Three answers: a missing element is nullopt, so a lower layer shows through; an element without
// w:val is true; otherwise only "0", "false" and "off" are false.
std::optional<bool> OnOff(pugi::xml_node n) {
  if (!n) return std::nullopt;
  pugi::xml_attribute v = n.attribute("w:val");
  if (!v) return true;
  const char* s = v.value();
  return !(std::strcmp(s, "0") == 0 || std::strcmp(s, "false") == 0 || std::strcmp(s, "off") == 0);
}

// The file writes RRGGBB, while the int keeps red in the low byte: "FF8000" gives r=255, g=128,
// b=0 and so 0x0080FF.
int ColorFromHex(const char* hex) {
  if (std::strlen(hex) != 6) return 0;  // "auto" and anything odd: black
  unsigned v = std::strtoul(hex, nullptr, 16);
  unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  return static_cast<int>(r | (g << 8) | (b << 16));
}

// Inverse of ColorFromHex: 0x0080FF becomes "FF8000". Bits above the low 24 are dropped, so six
// digits and the terminator fit the buffer.
std::string HexFromColor(int color) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF,
                (color >> 16) & 0xFF);
  return buf;
}

// On is the bare element, which OnOff reads as true. Off needs an explicit "0", because merely
// removing the element would let a bold style show through again.
void SetOnOff(pugi::xml_node rPr, const char* name, bool on) {
  pugi::xml_node n = RunPropChild(rPr, name);
  n.remove_attribute("w:val");
  if (!on) n.append_attribute("w:val") = "0";
}

// Reuses an existing attribute, since append_attribute would add a second one of the same name.
void SetVal(pugi::xml_node n, const char* value) {
  pugi::xml_attribute a = n.attribute("w:val");
  if (!a) a = n.append_attribute("w:val");
  a.set_value(value);
}

}  // namespace

TFontFormat TFontFormat::FromJson(const nlohmann::ordered_json& j) {
  const run::TFontSpec spec = run::ReadFontSpec(j);
  TFontFormat f;
  f.size = spec.size;
  f.bold = spec.bold;
  f.italic = spec.italic;
  f.strike = spec.strike;
  f.underline = spec.underline;
  if (spec.color) f.color = static_cast<int>(*spec.color);
  f.name = spec.name;
  return f;
}

// Works on single UTF-16 units. Surrogates count as East Asian, so ideographs outside the basic
// plane use the East Asian font, as does anything else encoded as a pair.
bool IsEastAsian(QChar c) {
  ushort u = c.unicode();
  return (u >= 0x1100 && u <= 0x11FF) || (u >= 0x2E80 && u <= 0x9FFF) ||
         (u >= 0xA960 && u <= 0xA97F) || (u >= 0xAC00 && u <= 0xD7AF) ||
         (u >= 0xD800 && u <= 0xDFFF) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFFEF);
}

// Absent members are skipped, so an empty format matches every character. Sizes are doubles and
// get a small tolerance, far below the half-point step of the file.
bool FormatMatches(const TFontFormat& f, const TRunProps& p, QChar c) {
  if (f.size && std::fabs(*f.size - p.size) > 0.01) return false;
  if (f.bold && *f.bold != p.bold) return false;
  if (f.italic && *f.italic != p.italic) return false;
  // A request of 1 accepts only a single underline and any other value only none, so a run with
  // another kind (2) satisfies neither.
  if (f.underline && (*f.underline == 1 ? p.underline != 1 : p.underline != 0)) return false;
  if (f.color && *f.color != p.color) return false;
  if (f.strike && *f.strike != p.strike) return false;
  if (f.name) {
    // Only the font that applies to this character is compared; the run's other font may differ.
    const QString& font = IsEastAsian(c) ? p.eastAsia : p.latin;
    if (font.compare(*f.name, Qt::CaseInsensitive) != 0) return false;
  }
  return true;
}

// What one layer states: sz in half-points, u coded as in TRunProps, color with red in the low
// byte.
struct TStyleSheet::TRaw {
  std::optional<int> sz, u, color;
  std::optional<bool> b, i, strike;
  std::optional<QString> latin, eastAsia;
};

TStyleSheet::TStyleSheet(pkg::Package& package, const std::string& mainPart) {
  std::string stylesPart = package.RelatedPart(mainPart, "/styles");
  // Without a styles part the map and defaults stay empty, and Effective falls back to its
  // built-in values.
  if (pugi::xml_document* doc = stylesPart.empty() ? nullptr : package.Xml(stylesPart)) {
    pugi::xml_node root = doc->document_element();
    defaults_ = root.child("w:docDefaults").child("w:rPrDefault").child("w:rPr");
    for (pugi::xml_node s = root.child("w:style"); s; s = s.next_sibling("w:style")) {
      std::string id = s.attribute("w:styleId").value();
      // emplace keeps the first style when an id occurs twice.
      styles_.emplace(id, s);
      const char* isDefault = s.attribute("w:default").value();
      if (std::strcmp(s.attribute("w:type").value(), "paragraph") == 0 &&
          (std::strcmp(isDefault, "1") == 0 || std::strcmp(isDefault, "true") == 0))
        defaultParaStyle_ = id;
    }
  }
  std::string themePart = package.RelatedPart(mainPart, "/theme");
  if (pugi::xml_document* doc = themePart.empty() ? nullptr : package.Xml(themePart)) {
    pugi::xml_node fonts = doc->document_element().child("a:themeElements").child("a:fontScheme");
    std::string script;
    std::string settingsPart = package.RelatedPart(mainPart, "/settings");
    if (pugi::xml_document* st = settingsPart.empty() ? nullptr : package.Xml(settingsPart)) {
      std::string lang =
          st->document_element().child("w:themeFontLang").attribute("w:eastAsia").value();
      // The Traditional Chinese regions must be tested before the plain "zh" prefix, which would
      // otherwise claim them as "Hans".
      if (lang.rfind("zh-TW", 0) == 0 || lang.rfind("zh-HK", 0) == 0 || lang.rfind("zh-MO", 0) == 0)
        script = "Hant";
      else if (lang.rfind("zh", 0) == 0)
        script = "Hans";
      else if (lang.rfind("ja", 0) == 0)
        script = "Jpan";
      else if (lang.rfind("ko", 0) == 0)
        script = "Hang";
    }
    auto read = [&](const char* which, QString& latin, QString& ea) {
      pugi::xml_node f = fonts.child(which);
      latin = QString::fromUtf8(f.child("a:latin").attribute("typeface").value());
      ea = QString::fromUtf8(f.child("a:ea").attribute("typeface").value());
      // A theme may leave a:ea blank and list fonts per script instead: with zh-CN as the theme
      // language, the a:font entry for "Hans" supplies the name.
      if (ea.isEmpty() && !script.empty())
        ea = QString::fromUtf8(f.find_child_by_attribute("a:font", "script", script.c_str())
                                   .attribute("typeface")
                                   .value());
    };
    read("a:minorFont", minorLatin_, minorEa_);
    read("a:majorFont", majorLatin_, majorEa_);
  }
}

// Decides by the shape of the name: "majorEastAsia" gives the major East Asian font, "minorHAnsi"
// the minor Latin one. Names without "EastAsia" get a Latin font.
QString TStyleSheet::ThemeFont(const char* theme) const {
  bool major = std::strncmp(theme, "major", 5) == 0;
  bool ea = std::strstr(theme, "EastAsia") != nullptr;
  if (ea) return major ? majorEa_ : minorEa_;
  return major ? majorLatin_ : minorLatin_;
}

// Overwrites only what `rPr` states, so callers must merge from the most general layer to the most
// specific.
void TStyleSheet::Merge(TRaw& r, pugi::xml_node rPr, bool toggleXor) const {
  if (!rPr) return;
  auto toggle = [&](std::optional<bool>& into, const char* name) {
    std::optional<bool> v = OnOff(rPr.child(name));
    if (!v) return;
    into = (toggleXor && into) ? (*into != *v) : *v;
  };
  toggle(r.b, "w:b");
  toggle(r.i, "w:i");
  toggle(r.strike, "w:strike");
  if (pugi::xml_node sz = rPr.child("w:sz")) r.sz = sz.attribute("w:val").as_int(20);
  if (pugi::xml_node u = rPr.child("w:u")) {
    const char* v = u.attribute("w:val").value();
    // A missing or empty w:val counts as no underline; a kind such as "double" becomes 2.
    r.u = std::strcmp(v, "single") == 0 ? 1 : (std::strcmp(v, "none") == 0 || !*v) ? 0 : 2;
  }
  if (pugi::xml_node c = rPr.child("w:color")) r.color = ColorFromHex(c.attribute("w:val").value());
  if (pugi::xml_node f = rPr.child("w:rFonts")) {
    // A theme reference wins over a literal font name on the same element, here and for East Asian
    // text below.
    if (pugi::xml_attribute t = f.attribute("w:asciiTheme"))
      r.latin = ThemeFont(t.value());
    else if (pugi::xml_attribute a = f.attribute("w:ascii"))
      r.latin = QString::fromUtf8(a.value());
    if (pugi::xml_attribute t = f.attribute("w:eastAsiaTheme"))
      r.eastAsia = ThemeFont(t.value());
    else if (pugi::xml_attribute a = f.attribute("w:eastAsia"))
      r.eastAsia = QString::fromUtf8(a.value());
  }
}

// Recurses to the base style first, so the derived style's own properties are merged last and win.
// An unknown id adds nothing.
void TStyleSheet::StyleChain(const std::string& id, TRaw& into, int depth) const {
  auto it = styles_.find(id);
  // The depth limit ends cycles such as A based on B based on A, which the self-reference test
  // below does not catch.
  if (it == styles_.end() || depth > 32) return;
  std::string base = it->second.child("w:basedOn").attribute("w:val").value();
  if (!base.empty() && base != id) StyleChain(base, into, depth + 1);
  Merge(into, it->second.child("w:rPr"), false);
}

// The returned reference survives later calls, because an unordered_map does not move its elements
// when it grows.
const TRunProps& TStyleSheet::Effective(pugi::xml_node run, pugi::xml_node para) {
  const void* key = run ? static_cast<const void*>(run.internal_object())
                        : static_cast<const void*>(para.internal_object());
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;

  TRaw base;
  Merge(base, defaults_, false);
  pugi::xml_node pPr = para.child("w:pPr");
  std::string pStyle = pPr.child("w:pStyle").attribute("w:val").value();
  if (pStyle.empty()) pStyle = defaultParaStyle_;
  TRaw pChain, cChain, direct;
  StyleChain(pStyle, pChain, 0);
  // A paragraph mark has no run; its properties sit in the rPr inside pPr.
  pugi::xml_node rPr = run ? run.child("w:rPr") : pPr.child("w:rPr");
  std::string cStyle = rPr.child("w:rStyle").attribute("w:val").value();
  if (!cStyle.empty()) StyleChain(cStyle, cChain, 0);
  Merge(direct, rPr, false);

  TRaw r = base;
  // Later layers win: paragraph style, then character style, then direct. The toggles are left out
  // because a plain override would be wrong for them.
  for (const TRaw* layer : {&pChain, &cChain, &direct}) {
    if (layer->sz) r.sz = layer->sz;
    if (layer->u) r.u = layer->u;
    if (layer->color) r.color = layer->color;
    if (layer->latin) r.latin = layer->latin;
    if (layer->eastAsia) r.eastAsia = layer->eastAsia;
  }
  // Toggle properties: styles toggle against each other, direct formatting is absolute.
  auto toggle = [&](std::optional<bool> TRaw::*m) {
    std::optional<bool> style;
    // Bold in both the paragraph and character style cancels out (true != true is false); bold in
    // just one stays. If neither states it, the document default stands.
    if ((pChain.*m) || (cChain.*m))
      style = (pChain.*m).value_or(false) != (cChain.*m).value_or(false);
    if (direct.*m)
      r.*m = direct.*m;
    else if (style)
      r.*m = style;
  };
  toggle(&TRaw::b);
  toggle(&TRaw::i);
  toggle(&TRaw::strike);

  TRunProps p;
  // w:sz counts half-points: 24 is 12 pt, and with no size anywhere 20 gives 10 pt.
  p.size = r.sz.value_or(20) / 2.0;
  p.bold = r.b.value_or(false);
  p.italic = r.i.value_or(false);
  p.strike = r.strike.value_or(false);
  p.underline = r.u.value_or(0);
  p.color = r.color.value_or(0);
  p.latin = r.latin.value_or(QString());
  // With no East Asian font stated, the Latin one stands in, so name comparisons still have a
  // value.
  p.eastAsia = r.eastAsia.value_or(p.latin);
  return cache_.emplace(key, std::move(p)).first->second;
}

// An existing child is returned with its attributes intact. A new one goes before the first child
// of higher rank: w:i (4) added to w:b (2) and w:sz (23) lands between them.
pugi::xml_node RunPropChild(pugi::xml_node rPr, const char* name) {
  if (pugi::xml_node n = rPr.child(name)) return n;
  int order = OrderOf(name);
  for (pugi::xml_node c = rPr.first_child(); c; c = c.next_sibling())
    if (OrderOf(c.name()) > order) return rPr.insert_child_before(name, c);
  return rPr.append_child(name);
}

void ApplyFormat(pugi::xml_node run, const TFontFormat& f) {
  pugi::xml_node rPr = run.child("w:rPr");
  // The schema wants w:rPr as the run's first child, ahead of its text, hence prepend.
  if (!rPr) rPr = run.prepend_child("w:rPr");
  if (f.size) {
    // Rounds to whole half-points: 10.5 pt becomes "21", and 10.3 pt also becomes "21".
    std::string hp = std::to_string(static_cast<int>(std::lround(*f.size * 2)));
    SetVal(RunPropChild(rPr, "w:sz"), hp.c_str());
    // The Cs twins, here and for bold and italic, carry the same setting for complex script text.
    SetVal(RunPropChild(rPr, "w:szCs"), hp.c_str());
  }
  if (f.bold) {
    SetOnOff(rPr, "w:b", *f.bold);
    SetOnOff(rPr, "w:bCs", *f.bold);
  }
  if (f.italic) {
    SetOnOff(rPr, "w:i", *f.italic);
    SetOnOff(rPr, "w:iCs", *f.italic);
  }
  // "none" is written out rather than the element removed, so that an underline from a style is
  // overridden.
  if (f.underline) SetVal(RunPropChild(rPr, "w:u"), *f.underline == 1 ? "single" : "none");
  if (f.color) {
    pugi::xml_node c = RunPropChild(rPr, "w:color");
    // Theme attributes take precedence over w:val, so leaving them would hide the new colour.
    for (const char* a : {"w:themeColor", "w:themeTint", "w:themeShade"}) c.remove_attribute(a);
    SetVal(c, HexFromColor(*f.color).c_str());
  }
  if (f.strike) SetOnOff(rPr, "w:strike", *f.strike);
  if (f.name) {
    pugi::xml_node fonts = RunPropChild(rPr, "w:rFonts");
    // Theme fonts would likewise override the names written below.
    for (const char* a : {"w:asciiTheme", "w:hAnsiTheme", "w:eastAsiaTheme", "w:cstheme", "w:hint"})
      fonts.remove_attribute(a);
    std::string name = f.name->toStdString();
    // Filling all four slots gives the run the same font whatever script its characters belong to.
    for (const char* a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"}) {
      pugi::xml_attribute at = fonts.attribute(a);
      if (!at) at = fonts.append_attribute(a);
      at.set_value(name.c_str());
    }
  }
}

}  // namespace word

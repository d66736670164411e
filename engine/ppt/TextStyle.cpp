/*
 * Works out how a run of text finally looks by merging its own properties with the inherited
 * sources held in a StyleContext. ResolveFont walks that chain from the run outwards and takes
 * each attribute from the first source that settles it. Colours go through ResolveColor, which
 * finds a base value and then applies the colour element's child modifiers; font names go through
 * ThemeFont, which follows theme references. ReadTheme has to run first and fill the ThemeInfo
 * that the context points to, because scheme colours and theme fonts are looked up there. Without
 * a theme, scheme colours stay unresolved and font references are kept as literal names.
 */
#include "ppt/TextStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ppt/XmlNames.h"

namespace ppt {
namespace {

using xml::Attr;
using xml::Child;
using xml::Is;

// Exactly six hex digits are accepted. The end check catches text where strtoul stops early, such
// as "12345G", and the length check rejects the empty string that a missing attribute yields.
std::optional<std::uint32_t> ParseHex(const char* text) {
  if (std::strlen(text) != 6) return std::nullopt;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 16);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// The match is exact and case-sensitive; a name outside the table gives nullopt, so the caller
// treats the colour as unresolved.
std::optional<std::uint32_t> PresetColor(std::string_view name) {
  static const std::map<std::string_view, std::uint32_t> kPresets = {
      {"black", 0x000000},   {"white", 0xFFFFFF}, {"red", 0xFF0000},    {"green", 0x008000},
      {"lime", 0x00FF00},    {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF},
      {"magenta", 0xFF00FF}, {"gray", 0x808080},  {"grey", 0x808080},   {"silver", 0xC0C0C0},
      {"maroon", 0x800000},  {"navy", 0x000080},  {"olive", 0x808000},  {"purple", 0x800080},
      {"teal", 0x008080},    {"orange", 0xFFA500}};
  const auto it = kPresets.find(name);
  if (it == kPresets.end()) return std::nullopt;
  return it->second;
}

struct Hsl {
  double h, s, l;
};

// All components, hue included, are scaled to 0..1. Greys keep hue and saturation 0, which also
// avoids dividing by a zero spread. Blue (0, 0, 1) gives l = 0.5, s = 1 and h = (0 + 4) / 6 =
// 0.667.
Hsl ToHsl(double r, double g, double b) {
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hsl out{0, 0, (mx + mn) / 2};
  const double d = mx - mn;
  if (d > 1e-12) {
    out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r)
      out.h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
      out.h = (b - r) / d + 2;
    else
      out.h = (r - g) / d + 4;
    out.h /= 6;
  }
  return out;
}

// One wrap in each direction is enough, since FromHsl passes a hue in 0..1 shifted by at most a
// third.
double HueToRgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

void FromHsl(const Hsl& c, double& r, double& g, double& b) {
  if (c.s <= 1e-12) {
    r = g = b = c.l;
    return;
  }
  const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
  const double p = 2 * c.l - q;
  r = HueToRgb(p, q, c.h + 1.0 / 3);
  g = HueToRgb(p, q, c.h);
  b = HueToRgb(p, q, c.h - 1.0 / 3);
}

double Percent(pugi::xml_node modifier) {
  return Attr(modifier, "val").as_double() / 100000.0;
}

// Modifiers apply in document order, each to the result of the one before, so their order matters.
// Blue with lumMod 50000 goes from l = 0.5 to 0.25 and comes back as 0x000080; black with lumOff
// 50000 becomes 0x808080. Tint moves towards white: 40000 turns black into 0.6 per channel,
// 0x999999.
std::uint32_t ApplyModifiers(std::uint32_t rgb, pugi::xml_node colorElement) {
  double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0,
         b = (rgb & 0xFF) / 255.0;
  for (pugi::xml_node m = colorElement.first_child(); m; m = m.next_sibling()) {
    if (m.type() != pugi::node_element) continue;
    const std::string_view name = xml::LocalName(m);
    if (name == "lumMod" || name == "lumOff") {
      Hsl hsl = ToHsl(r, g, b);
      hsl.l = name == "lumMod" ? hsl.l * Percent(m) : hsl.l + Percent(m);
      hsl.l = std::clamp(hsl.l, 0.0, 1.0);
      FromHsl(hsl, r, g, b);
    } else if (name == "shade") {
      const double f = Percent(m);
      r *= f, g *= f, b *= f;
    } else if (name == "tint") {
      const double f = Percent(m);
      r = r * f + (1 - f), g = g * f + (1 - f), b = b * f + (1 - f);
    }
  }
  // Shade and tint do not limit their results, so the channels are clamped here before they are
  // packed into bytes.
  auto byte = [](double v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// The colour of a fill element of run properties; nullopt when the element is no fill.
std::optional<std::uint32_t> FillColor(pugi::xml_node fill, const StyleContext& context) {
  const std::string_view name = xml::LocalName(fill);
  if (name == "solidFill") return ResolveColor(xml::FirstElement(fill), context);
  // A gradient is represented by its first listed stop. The remaining kinds of fill fall through
  // to nullopt.
  if (name == "gradFill") {
    if (auto gsLst = Child(fill, "gsLst"))
      if (auto gs = Child(gsLst, "gs")) return ResolveColor(xml::FirstElement(gs), context);
  }
  return std::nullopt;
}

bool IsFill(pugi::xml_node n) {
  static const char* kFills[] = {"noFill",   "solidFill", "gradFill",
                                 "blipFill", "pattFill",  "grpFill"};
  for (const char* f : kFills)
    if (Is(n, f)) return true;
  return false;
}

int Toggle(pugi::xml_attribute a) {
  return a.as_bool() ? -1 : 0;
}

// Names beginning with "+" refer to the theme's major or minor font. An empty East Asian slot
// falls back to the Latin font of the same pair. A plain name, or any reference when there is no
// theme, is returned unchanged.
QString ThemeFont(const std::string& typeface, const StyleContext& context) {
  if (typeface.size() > 1 && typeface[0] == '+' && context.theme != nullptr) {
    const ThemeInfo& t = *context.theme;
    if (typeface == "+mj-lt") return QString::fromStdString(t.majorLatin);
    if (typeface == "+mn-lt") return QString::fromStdString(t.minorLatin);
    if (typeface == "+mj-ea")
      return QString::fromStdString(t.majorEa.empty() ? t.majorLatin : t.majorEa);
    if (typeface == "+mn-ea")
      return QString::fromStdString(t.minorEa.empty() ? t.minorLatin : t.minorEa);
  }
  return QString::fromStdString(typeface);
}

}  // namespace

ThemeInfo ReadTheme(pugi::xml_node themeRoot) {
  ThemeInfo info;
  const pugi::xml_node elements = Child(themeRoot, "themeElements");
  if (const pugi::xml_node scheme = Child(elements, "clrScheme")) {
    // The scheme is resolved with an empty context because it is what later lookups rest on: a
    // schemeClr inside it would find no theme and is left out of the map.
    StyleContext bare;
    for (pugi::xml_node c = scheme.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      if (auto rgb = ResolveColor(xml::FirstElement(c), bare))
        info.scheme[std::string(xml::LocalName(c))] = *rgb;
    }
  }
  if (const pugi::xml_node fonts = Child(elements, "fontScheme")) {
    auto read = [](pugi::xml_node font, std::string& latin, std::string& ea) {
      latin = Attr(Child(font, "latin"), "typeface").as_string();
      ea = Attr(Child(font, "ea"), "typeface").as_string();
    };
    read(Child(fonts, "majorFont"), info.majorLatin, info.majorEa);
    read(Child(fonts, "minorFont"), info.minorLatin, info.minorEa);
  }
  return info;
}

std::optional<std::uint32_t> ResolveColor(pugi::xml_node color, const StyleContext& context) {
  if (!color) return std::nullopt;
  const std::string_view name = xml::LocalName(color);
  std::optional<std::uint32_t> base;
  if (name == "srgbClr") {
    base = ParseHex(Attr(color, "val").as_string());
  } else if (name == "sysClr") {
    base = ParseHex(Attr(color, "lastClr").as_string());
    // Without a usable lastClr, only "window" is taken as white; other system colours become
    // black.
    if (!base) base = std::string_view(Attr(color, "val").as_string()) == "window" ? 0xFFFFFF : 0;
  } else if (name == "prstClr") {
    base = PresetColor(Attr(color, "val").as_string());
  } else if (name == "scrgbClr") {
    auto channel = [&](const char* n) {
      return static_cast<std::uint32_t>(
          std::lround(std::clamp(Attr(color, n).as_double() / 100000.0, 0.0, 1.0) * 255));
    };
    base = (channel("r") << 16) | (channel("g") << 8) | channel("b");
  } else if (name == "schemeClr") {
    std::string key = Attr(color, "val").as_string();
    // The context's colour map has priority, and the fixed pairs only cover names it lacks. With
    // neither, a key such as "accent1" is looked up in the theme as it stands. A key the theme
    // does not hold leaves the colour unresolved.
    if (const auto mapped = context.colorMap.find(key); mapped != context.colorMap.end())
      key = mapped->second;
    else if (key == "tx1")
      key = "dk1";
    else if (key == "bg1")
      key = "lt1";
    else if (key == "tx2")
      key = "dk2";
    else if (key == "bg2")
      key = "lt2";
    if (context.theme != nullptr) {
      if (const auto it = context.theme->scheme.find(key); it != context.theme->scheme.end())
        base = it->second;
    }
  }
  if (!base) return std::nullopt;
  return ApplyModifiers(*base, color);
}

EffectiveFont ResolveFont(const StyleContext& context, pugi::xml_node runProps, int level) {
  EffectiveFont out;
  // Levels are 0-based and out-of-range values are clamped, so level 12 reads the ninth list.
  const std::vector<StyleSource>& inherited = context.levels[std::clamp(level, 0, 8)];
  // The run first, then the inherited sources in order; each attribute from the first that has it.
  std::vector<StyleSource> chain;
  chain.reserve(inherited.size() + 1);
  if (runProps) chain.push_back({runProps, false});
  chain.insert(chain.end(), inherited.begin(), inherited.end());

  // Separate flags are needed because the defaults in `out` are valid values: a bold of 0 could
  // mean "off" or "not found yet".
  bool size = false, bold = false, italic = false, underline = false, strike = false, color = false,
       shadow = false, latin = false, ea = false;
  // The theme fonts and the colour a font reference gives.
  auto fromFontRef = [&](pugi::xml_node ref) {
    // An unresolved colour leaves the search open for later sources, and an idx other than "major"
    // or "minor" does the same for the fonts.
    if (!color)
      if (auto rgb = ResolveColor(xml::FirstElement(ref), context)) {
        out.color = RgbToColorValue(*rgb);
        color = true;
      }
    if (!latin || !ea) {
      const std::string idx = Attr(ref, "idx").as_string();
      if (idx == "major" || idx == "minor") {
        const std::string major = idx == "major" ? "+mj" : "+mn";
        if (!latin) out.latin = ThemeFont(major + "-lt", context), latin = true;
        if (!ea) out.eastAsian = ThemeFont(major + "-ea", context), ea = true;
      }
    }
  };
  for (const StyleSource& source : chain) {
    const pugi::xml_node p = source.props;
    if (source.cellText) {
      // "def" leaves the attribute to the sources below.
      auto onOff = [&](const char* name, bool& done, int& value) {
        const std::string_view v = Attr(p, name).as_string();
        if (done || (v != "on" && v != "off")) return;
        value = v == "on" ? -1 : 0;
        done = true;
      };
      onOff("b", bold, out.bold);
      onOff("i", italic, out.italic);
      for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (Is(c, "fontRef")) {
          fromFontRef(c);
        } else if (Is(c, "font")) {
          if (!latin)
            if (auto f = Child(c, "latin"))
              out.latin = ThemeFont(Attr(f, "typeface").as_string(), context), latin = true;
          if (!ea)
            if (auto f = Child(c, "ea"))
              out.eastAsian = ThemeFont(Attr(f, "typeface").as_string(), context), ea = true;
        } else if (!color) {
          if (auto rgb = ResolveColor(c, context)) out.color = RgbToColorValue(*rgb), color = true;
        }
      }
      continue;
    }
    if (source.fontRef) {
      fromFontRef(p);
      continue;
    }
    // Sizes are stored in hundredths of a point, so sz="2000" gives 20.0.
    if (!size)
      if (auto a = Attr(p, "sz")) out.size = a.as_int() / 100.0, size = true;
    if (!bold)
      if (auto a = Attr(p, "b")) out.bold = Toggle(a), bold = true;
    if (!italic)
      if (auto a = Attr(p, "i")) out.italic = Toggle(a), italic = true;
    if (!underline)
      if (auto a = Attr(p, "u"))
        out.underline = std::string_view(a.as_string()) == "none" ? 0 : 1, underline = true;
    if (!strike)
      if (auto a = Attr(p, "strike"))
        out.strike = std::string_view(a.as_string()) == "noStrike" ? 0 : -1, strike = true;
    for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      // A fill ends the colour search even if it yields no colour: noFill on the run keeps the
      // default 0 and hides inherited fills.
      if (!color && IsFill(c)) {
        color = true;
        if (auto rgb = FillColor(c, context)) out.color = RgbToColorValue(*rgb);
      } else if (!shadow && (Is(c, "effectLst") || Is(c, "effectDag"))) {
        // An empty effect list also settles the matter, so a run can switch off an inherited
        // shadow.
        shadow = true;
        out.shadow = Child(c, "outerShdw") ? -1 : 0;
      } else if (!latin && Is(c, "latin")) {
        latin = true;
        out.latin = ThemeFont(Attr(c, "typeface").as_string(), context);
      } else if (!ea && Is(c, "ea")) {
        ea = true;
        out.eastAsian = ThemeFont(Attr(c, "typeface").as_string(), context);
      }
    }
  }
  // The Latin fallback must come first, as the East Asian one may copy it. An East Asian font that
  // was named but is empty takes the Latin font; one that was never named takes the theme's minor
  // East Asian font if there is a theme.
  if (!latin && context.theme != nullptr) out.latin = ThemeFont("+mn-lt", context);
  if (!ea || out.eastAsian.isEmpty())
    out.eastAsian = ea || context.theme == nullptr ? out.latin : ThemeFont("+mn-ea", context);
  return out;
}

// Looks at a single UTF-16 unit, so either half of a surrogate pair returns true. U+3042
// (hiragana) and U+FF21 (full-width A) match; U+00E9 does not.
bool IsEastAsian(QChar c) {
  const char16_t u = c.unicode();
  if (c.isSurrogate()) return true;  // supplementary ideographs
  return (u >= 0x1100 && u <= 0x11FF) || (u >= 0x2E80 && u <= 0x9FFF) ||
         (u >= 0xA960 && u <= 0xA97F) || (u >= 0xAC00 && u <= 0xD7FF) ||
         (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
         (u >= 0xFF00 && u <= 0xFFEF);
}

}  // namespace ppt

#pragma once
// Effective character formatting of presentation text: a run's own properties, then the list
// styles inherited from the shape, its placeholders on the layout and master, the shape style's
// font reference, the master's text styles and the presentation's default text style, with theme
// fonts and scheme colours resolved.
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace ppt {

// Theme of a slide master: scheme colours ("dk1" -> 0xRRGGBB) and the major/minor fonts.
struct ThemeInfo {
  std::map<std::string, std::uint32_t> scheme;
  std::string majorLatin, minorLatin, majorEa, minorEa;
};
ThemeInfo ReadTheme(pugi::xml_node themeRoot);

// One place in the inheritance chain: a defRPr-like properties element, the shape style's
// fontRef (which supplies only colour and font), or a table style's cell text style (a:tcTxStyle:
// bold and italic as on/off/def, a font or font reference, a colour).
struct StyleSource {
  pugi::xml_node props;
  bool fontRef = false;
  bool cellText = false;
};

// What a run of one shape inherits, per paragraph level (0..8).
struct StyleContext {
  std::array<std::vector<StyleSource>, 9> levels;
  const ThemeInfo* theme = nullptr;
  std::map<std::string, std::string> colorMap;  // "tx1" -> "dk1"
};

// Tri-state values follow the automation model: -1 true, 0 false.
struct EffectiveFont {
  double size = 18.0;
  int bold = 0;
  int italic = 0;
  int underline = 0;  // 1 single (any underline), 0 none
  int strike = 0;
  int shadow = 0;
  std::int64_t color = 0;  // red in the low byte
  QString latin;
  QString eastAsian;
};

EffectiveFont ResolveFont(const StyleContext& context, pugi::xml_node runProps, int level);

// A DrawingML colour element (srgbClr, schemeClr, ...) with its modifiers, as 0xRRGGBB.
std::optional<std::uint32_t> ResolveColor(pugi::xml_node colorElement, const StyleContext& context);

// 0xRRGGBB <-> the automation colour value (red in the low byte).
inline std::int64_t RgbToColorValue(std::uint32_t rgb) {
  return static_cast<std::int64_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}
inline std::uint32_t ColorValueToRgb(std::int64_t value) {
  const auto v = static_cast<std::uint32_t>(value & 0xFFFFFF);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Characters written with the East Asian font (CJK ideographs, kana, hangul, full-width forms).
bool IsEastAsian(QChar c);

}  // namespace ppt

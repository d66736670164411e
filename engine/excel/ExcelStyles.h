#pragma once
// Fonts of cells and of rich-text runs, read through the styles part (with theme and indexed
// colours), compared with a font format object, and new fonts and cell formats appended when a
// replacement format is applied. Existing fonts and cell formats are never changed.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "run/RunSupport.h"

namespace pkg {
class Package;
}

namespace xlsx {

// The members of a font format object ("font_size", "font_bold", ...) that are present.
struct TFontFormat {
  std::optional<double> size;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<int> underline;       // 0 none, other single
  std::optional<std::int64_t> color;  // red in the low byte
  std::optional<bool> strike;
  std::optional<std::string> name;

  static TFontFormat FromJson(const run::Json& format);
  bool Empty() const;
  std::string Key() const;  // identifies the format in caches
};

// The effective attributes of a character.
struct TFontAttrs {
  double size = 11;
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool underline = false;     // single underline
  bool anyUnderline = false;  // any underline style
  std::uint32_t color = 0;    // red in the low byte; automatic counts as black
  std::string name;
};

bool FontMatches(const TFontAttrs& font, const TFontFormat& format);

// The child elements of a <font> or a run's <rPr>, each with its attributes; "rFont" is read as
// "name" so that both kinds share one form.
struct TFontProp {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
};
using TFontProps = std::vector<TFontProp>;

TFontProps ReadFontProps(const pugi::xml_node& fontOrRPr);
void ApplyFontFormat(TFontProps& props, const TFontFormat& format);
// Writes the properties as children of `target` in the schema's order: run properties name the
// font "rFont", cell fonts "name".
void WriteFontProps(pugi::xml_node target, const TFontProps& props, bool asRun);

class TStyles {
 public:
  // `stylesPart` and `themePart` may be empty when the workbook has none.
  TStyles(pkg::Package& package, std::string workbookPart, std::string stylesPart,
          std::string themePart);

  // The font properties and attributes of cell format `xf` (0 when out of range).
  const TFontProps& CellFontProps(unsigned xf);
  const TFontAttrs& CellFont(unsigned xf);
  // A run's attributes: its own properties, name, size and colour falling back to the cell's.
  TFontAttrs RunFont(const TFontProps& runProps, const TFontAttrs& cellFont);

  // A cell format equal to `xf` except that its font carries `format` (appended once per pair).
  unsigned XfWithFormat(unsigned xf, const TFontFormat& format);

 private:
  struct CellStyle {
    bool loaded = false;
    TFontProps props;
    TFontAttrs attrs;
  };
  pugi::xml_node Root();
  void LoadIndex();
  TFontAttrs Resolve(const TFontProps& props, const TFontAttrs* fallback);
  std::uint32_t ColorOf(const TFontProp& color);
  unsigned FontWithFormat(unsigned fontId, const TFontFormat& format);

  pkg::Package& package_;
  std::string workbookPart_;
  std::string stylesPart_;
  std::string themePart_;
  bool indexed_ = false;
  bool themeLoaded_ = false;
  std::vector<std::uint32_t> theme_;    // RGB (0xRRGGBB), scheme order dk1 lt1 dk2 lt2 ...
  std::vector<std::uint32_t> palette_;  // indexed colours, RGB
  std::vector<pugi::xml_node> fonts_;
  std::vector<pugi::xml_node> xfs_;
  std::deque<CellStyle> cellStyles_;  // references stay valid while it grows
  std::map<std::pair<unsigned, std::string>, unsigned> newFonts_;
  std::map<std::pair<unsigned, std::string>, unsigned> newXfs_;
};

}  // namespace xlsx

#pragma once
// Character formatting: the font format object of a rule, the effective formatting of a run
// (document defaults, paragraph and character style chains, toggles, direct formatting, theme
// fonts) and writing a format as direct run properties.
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>

namespace pkg {
class Package;
}

namespace word {

// The members of a font format object; an absent member is not part of the search or replacement.
struct TFontFormat {
  std::optional<double> size;  // points
  std::optional<bool> bold, italic, strike;
  std::optional<int> underline;  // 1 single, 0 none
  std::optional<int> color;      // red in the low byte
  std::optional<QString> name;

  static TFontFormat FromJson(const nlohmann::ordered_json& json);
};

// What a character looks like after every formatting layer.
struct TRunProps {
  double size = 10;
  bool bold = false, italic = false, strike = false;
  int underline = 0;  // 1 single, 0 none, 2 any other kind
  int color = 0;      // automatic counts as black
  QString latin, eastAsia;
};

bool IsEastAsian(QChar c);
// Whether `c` with formatting `props` has every attribute `format` gives.
bool FormatMatches(const TFontFormat& format, const TRunProps& props, QChar c);

// Effective formatting of runs in one document, computed lazily and cached per run.
class TStyleSheet {
 public:
  TStyleSheet(pkg::Package& package, const std::string& mainPart);
  // `run` is a w:r (or nullptr for a paragraph mark), `para` its w:p.
  const TRunProps& Effective(pugi::xml_node run, pugi::xml_node para);

 private:
  struct TRaw;
  void Merge(TRaw& into, pugi::xml_node rPr, bool toggleXor) const;
  void StyleChain(const std::string& id, TRaw& into, int depth) const;
  QString ThemeFont(const char* theme) const;

  std::unordered_map<std::string, pugi::xml_node> styles_;
  std::string defaultParaStyle_;
  pugi::xml_node defaults_;
  QString minorLatin_, majorLatin_, minorEa_, majorEa_;
  std::unordered_map<const void*, TRunProps> cache_;
};

// Writes `format` into the run properties of `run` as direct formatting, in schema order.
void ApplyFormat(pugi::xml_node run, const TFontFormat& format);

// Inserts (or returns) child `name` of a w:rPr at its schema position.
pugi::xml_node RunPropChild(pugi::xml_node rPr, const char* name);

}  // namespace word

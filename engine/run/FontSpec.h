#pragma once
// The font format object ("font_color", "font_size", "font_name", "font_bold", "font_italic",
// "font_underline", "font_strike", "font_shadow") read once into typed members. Every engine reads
// it through here, so a value means the same to Word, Excel and PowerPoint: a switch may be a JSON
// Boolean, a number (0 off) or the text "true"/"false"/"1"/"0".
#include <QString>
#include <optional>

#include "run/RunSupport.h"

namespace run {

struct TFontSpec {
  std::optional<double> size;  // points
  std::optional<bool> bold, italic, strike, shadow;
  std::optional<int> underline;    // 1 single, 0 none
  std::optional<long long> color;  // red in the low byte
  std::optional<QString> name;

  bool Empty() const {
    return !size && !bold && !italic && !strike && !shadow && !underline && !color && !name;
  }
};

// An absent member, or one of no usable form, stays unset.
TFontSpec ReadFontSpec(const Json& format);

}  // namespace run

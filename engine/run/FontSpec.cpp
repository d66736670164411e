/*
 * Reads a JSON format object into typed optionals. Each member is looked up by key and goes
 * through one of two lenient converters, both of which answer nullopt for a form they cannot use,
 * so one bad member stays unset and the others are still read.
 */
#include "run/FontSpec.h"

#include <cmath>

namespace run {
namespace {

// Only the two words ignore letter case, after trimming. Text accepts fewer forms than a number
// does: the number 2 gives true, the text "2" gives nullopt.
std::optional<bool> Switch(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) {
    const QString s = QString::fromStdString(v.get<std::string>()).trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
      return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
      return false;
  }
  return std::nullopt;
}

std::optional<double> Number(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_string()) {
    bool ok = false;
    const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
    if (ok) return d;
  }
  return std::nullopt;
}

}  // namespace

TFontSpec ReadFontSpec(const Json& format) {
  TFontSpec f;
  if (!format.is_object()) return f;
  const auto member = [&](const char* key) -> const Json* {
    const auto it = format.find(key);
    return it == format.end() ? nullptr : &*it;
  };
  if (const Json* v = member("font_size")) f.size = Number(*v);
  if (const Json* v = member("font_color"))
    if (auto n = Number(*v)) f.color = std::llround(*n);
  // Number goes first, so the text "2" turns underline on although Switch would reject it; "true"
  // is no number and falls through to Switch.
  if (const Json* v = member("font_underline")) {
    if (auto n = Number(*v))
      f.underline = *n != 0 ? 1 : 0;
    else if (auto on = Switch(*v))
      f.underline = *on ? 1 : 0;
  }
  if (const Json* v = member("font_bold")) f.bold = Switch(*v);
  if (const Json* v = member("font_italic")) f.italic = Switch(*v);
  if (const Json* v = member("font_strike")) f.strike = Switch(*v);
  if (const Json* v = member("font_shadow")) f.shadow = Switch(*v);
  if (const Json* v = member("font_name"); v && v->is_string())
    f.name = QString::fromStdString(v->get<std::string>());
  return f;
}

}  // namespace run

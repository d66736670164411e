/*
 * Turns the format fields of a rule into a JSON object for either the text to find or its
 * replacement. Color, size and font name are left out when they are blank or, for the size, not
 * usable, so a missing key means that the property is not specified.
 */
#include "rules/InspModel.h"

namespace rules {

std::optional<Json> BuildFontFormat(const TInspModel& rule, TFormatSide side, bool withShadow) {
  const QString group =
      side == TFormatSide::Find ? QStringLiteral("原文本带格式") : QStringLiteral("新文本带格式");
  if (!IsChecked(FindItem(rule, QString(), group))) return std::nullopt;

  Json format = Json::object();
  const QString color = ValueOf(FindItem(rule, group, QStringLiteral("文本色"))).trimmed();
  if (!color.isEmpty()) format["font_color"] = ColorValue(color);
  if (auto size = ResolveFontSize(ValueOf(FindItem(rule, group, QStringLiteral("大小")))))
    format["font_size"] = *size;
  const QString name = ValueOf(FindItem(rule, group, QStringLiteral("字体"))).trimmed();
  if (!name.isEmpty()) format["font_name"] = name.toStdString();

  const TInspItem* style = nullptr;
  if (side == TFormatSide::Find) {
    // The find side has a second checkbox for styles. Unticked, it leaves `style` null and the
    // style keys are not written, so styles do not take part.
    if (IsChecked(FindItem(rule, group, QStringLiteral("启用风格"))))
      style = FindItem(rule, QStringLiteral("启用风格"), QStringLiteral("风格"));
  } else {
    style = FindItem(rule, group, QStringLiteral("风格"));
  }
  if (side == TFormatSide::Replace || style) {
    // The replacement always carries every style member: unpressed buttons switch styles off.
    format["font_bold"] = style && style->ButtonDown(0);
    format["font_italic"] = style && style->ButtonDown(1);
    // Underline is written as the number 1 or 0, unlike the other styles, which are booleans.
    format["font_underline"] = style && style->ButtonDown(2) ? 1 : 0;
    format["font_strike"] = style && style->ButtonDown(3);
    if (withShadow) format["font_shadow"] = style && style->ButtonDown(4);
  }
  return format;
}

}  // namespace rules

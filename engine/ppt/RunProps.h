#pragma once
// Direct character properties written onto a:rPr, with child elements kept in schema order.
#include <QString>
#include <cstdint>
#include <pugixml.hpp>

namespace ppt::runprops {

void SetSize(pugi::xml_node rPr, double points);
void SetBold(pugi::xml_node rPr, bool on);
void SetItalic(pugi::xml_node rPr, bool on);
void SetUnderline(pugi::xml_node rPr, bool on);
void SetStrike(pugi::xml_node rPr, bool on);
void SetColor(pugi::xml_node rPr, std::int64_t colorValue);  // red in the low byte
void SetShadow(pugi::xml_node rPr, bool on);
void SetFontName(pugi::xml_node rPr, const QString& name);  // Latin and East Asian typeface

}  // namespace ppt::runprops

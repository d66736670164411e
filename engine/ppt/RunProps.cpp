/*
 * Writes single character properties straight onto a run's rPr element, replacing what was there.
 * Simple properties become attributes, while colour, shadow and typeface become child elements,
 * which have to stand in schema order and so go through InsertOrdered. Switching a property off
 * writes an explicit value instead of deleting it, because a missing one would be inherited again.
 */
#include "ppt/RunProps.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "ppt/TextStyle.h"
#include "ppt/XmlNames.h"

namespace ppt::runprops {
namespace {

// Children of CT_TextCharacterProperties in schema order.
constexpr std::string_view kOrder[] = {
    "ln",         "noFill",         "solidFill", "gradFill",  "blipFill", "pattFill",
    "grpFill",    "effectLst",      "effectDag", "highlight", "uLnTx",    "uLn",
    "uFillTx",    "uFill",          "latin",     "ea",        "cs",       "sym",
    "hlinkClick", "hlinkMouseOver", "rtl",       "extLst"};

int OrderOf(std::string_view local) {
  for (int i = 0; i < static_cast<int>(std::size(kOrder)); ++i)
    if (kOrder[i] == local) return i;
  // An unknown name ranks after all known ones, so known elements are inserted ahead of it.
  return static_cast<int>(std::size(kOrder));
}

// A new child `local` placed before the first child that comes later in schema order.
pugi::xml_node InsertOrdered(pugi::xml_node rPr, std::string_view local) {
  // With solidFill (2) and hlinkClick (18) present, a new latin (14) goes before hlinkClick.
  // Existing children are not checked for the same name; callers remove or reuse those first.
  const int order = OrderOf(local);
  const std::string name = xml::NameLike(rPr, local);
  for (pugi::xml_node c = rPr.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && OrderOf(xml::LocalName(c)) > order)
      return rPr.insert_child_before(name.c_str(), c);
  }
  return rPr.append_child(name.c_str());
}

void RemoveChildren(pugi::xml_node rPr, std::initializer_list<std::string_view> locals) {
  for (pugi::xml_node c = rPr.first_child(); c;) {
    // The next sibling is fetched first because a removed node can no longer lead to it.
    pugi::xml_node next = c.next_sibling();
    for (std::string_view l : locals)
      if (xml::Is(c, l)) {
        rPr.remove_child(c);
        break;
      }
    c = next;
  }
}

void SetAttr(pugi::xml_node node, const char* name, const char* value) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a.set_value(value);
}

void SetTypeface(pugi::xml_node rPr, std::string_view local, const std::string& face) {
  // An existing element is reused where it stands, which keeps both its place and the uniqueness
  // of the name.
  pugi::xml_node n = xml::Child(rPr, local);
  if (!n) n = InsertOrdered(rPr, local);
  // The panose and charset of the old face do not describe the new one.
  while (n.first_attribute()) n.remove_attribute(n.first_attribute());
  n.append_attribute("typeface").set_value(face.c_str());
}

}  // namespace

void SetSize(pugi::xml_node rPr, double points) {
  // The sz attribute counts hundredths of a point, so 10.5 points become 1050. Rounding keeps a
  // product just below a whole number from losing one.
  const long hundredths = std::lround(points * 100);
  SetAttr(rPr, "sz", std::to_string(hundredths).c_str());
}

void SetBold(pugi::xml_node rPr, bool on) {
  SetAttr(rPr, "b", on ? "1" : "0");
}
void SetItalic(pugi::xml_node rPr, bool on) {
  SetAttr(rPr, "i", on ? "1" : "0");
}
void SetUnderline(pugi::xml_node rPr, bool on) {
  // Any other underline style, such as a double or wavy one, becomes a single line.
  SetAttr(rPr, "u", on ? "sng" : "none");
}
void SetStrike(pugi::xml_node rPr, bool on) {
  SetAttr(rPr, "strike", on ? "sngStrike" : "noStrike");
}

void SetColor(pugi::xml_node rPr, std::int64_t colorValue) {
  // The fill kinds exclude one another in the schema, so whichever is present has to go before a
  // solid one is added.
  RemoveChildren(rPr, {"noFill", "solidFill", "gradFill", "blipFill", "pattFill", "grpFill"});
  pugi::xml_node fill = InsertOrdered(rPr, "solidFill");
  char hex[8];
  // The val attribute needs exactly six digits, RRGGBB, hence the zero padding; the buffer holds
  // them and the terminator.
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(ColorValueToRgb(colorValue)));
  fill.append_child(xml::NameLike(rPr, "srgbClr").c_str()).append_attribute("val").set_value(hex);
}

void SetShadow(pugi::xml_node rPr, bool on) {
  // This drops the run's other direct effects too, such as a glow, whether the shadow is switched
  // on or off.
  RemoveChildren(rPr, {"effectLst", "effectDag"});
  // An empty effect list switches off a shadow the text would otherwise inherit.
  pugi::xml_node list = InsertOrdered(rPr, "effectLst");
  if (!on) return;
  // The outer shadow PowerPoint's Font.Shadow writes.
  pugi::xml_node shadow = list.append_child(xml::NameLike(rPr, "outerShdw").c_str());
  // Lengths are in EMU, 12700 to the point, so blur and distance are 3 points; the direction is in
  // 60000ths of a degree, which makes 45 degrees. The alpha below is in thousandths of a percent,
  // about 43% opaque.
  shadow.append_attribute("blurRad").set_value("38100");
  shadow.append_attribute("dist").set_value("38100");
  shadow.append_attribute("dir").set_value("2700000");
  shadow.append_attribute("algn").set_value("tl");
  pugi::xml_node color = shadow.append_child(xml::NameLike(rPr, "srgbClr").c_str());
  color.append_attribute("val").set_value("000000");
  color.append_child(xml::NameLike(rPr, "alpha").c_str())
      .append_attribute("val")
      .set_value("43137");
}

void SetFontName(pugi::xml_node rPr, const QString& name) {
  const std::string face = name.toStdString();
  // Latin and East Asian characters pick their typeface from separate elements, so mixed text
  // needs both set; cs and sym keep what they have.
  SetTypeface(rPr, "latin", face);
  SetTypeface(rPr, "ea", face);
}

}  // namespace ppt::runprops

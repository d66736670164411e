#pragma once
// Namespace-agnostic access to PresentationML and DrawingML elements. Transitional and strict
// packages use different namespace URIs and producers choose their own prefixes, so elements are
// matched by local name and new elements take the prefix of the element they are added to.
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace ppt::xml {

inline std::string_view LocalName(const char* qualified) {
  std::string_view name(qualified);
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

inline std::string_view LocalName(pugi::xml_node node) {
  return LocalName(node.name());
}

// "a:" for "a:r", "" for an unprefixed element.
inline std::string Prefix(pugi::xml_node node) {
  std::string_view name(node.name());
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

inline bool Is(pugi::xml_node node, std::string_view local) {
  return node.type() == pugi::node_element && LocalName(node) == local;
}

inline pugi::xml_node Child(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (Is(c, local)) return c;
  return {};
}

// The first element child (any name).
inline pugi::xml_node FirstElement(pugi::xml_node node) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return c;
  return {};
}

// An attribute by local name; unprefixed attributes are found before prefixed ones.
inline pugi::xml_attribute Attr(pugi::xml_node node, std::string_view local) {
  pugi::xml_attribute prefixed;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name(a.name());
    if (name == local) return a;
    if (!prefixed && name.find(':') != std::string_view::npos && LocalName(a.name()) == local)
      prefixed = a;
  }
  return prefixed;
}

// A relationship reference attribute ("r:id", "r:embed"): prefixed, with the given local name.
inline pugi::xml_attribute RelAttr(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name(a.name());
    if (name.find(':') != std::string_view::npos && LocalName(a.name()) == local) return a;
  }
  return {};
}

// A new element named `local` with the prefix of `sibling_or_parent`.
inline std::string NameLike(pugi::xml_node model, std::string_view local) {
  return Prefix(model) + std::string(local);
}

}  // namespace ppt::xml

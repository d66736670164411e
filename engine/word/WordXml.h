#pragma once
// Small questions the Word engine asks of WordprocessingML nodes, in one place.
#include <pugixml.hpp>

#include <cstddef>

namespace word {

// Whether `name` is this qualified name (as written in the part, "w:r"). Compared in line, a
// character at a time up to the first difference: the walks over a story ask it several times for
// every element, and most names differ in their first few characters.
template <std::size_t N>
bool NameIs(const char* name, const char (&expected)[N]) {
  for (std::size_t i = 0; i < N; ++i)  // the terminators too: "w:t" is not "w:tab"
    if (name[i] != expected[i]) return false;
  return true;
}

// Whether the node is the element with this qualified name.
template <std::size_t N>
bool Is(pugi::xml_node n, const char (&name)[N]) {
  return NameIs(n.name(), name);
}

}  // namespace word

#pragma once
// Small questions the Word engine asks of WordprocessingML nodes, in one place.
#include <pugixml.hpp>

#include <cstring>

namespace word {

// Whether the node is the element with this qualified name (as written in the part, "w:r").
inline bool Is(pugi::xml_node n, const char* name) {
  return std::strcmp(n.name(), name) == 0;
}

}  // namespace word

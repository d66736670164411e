#pragma once
// XML namespaces are bound by URI, not by prefix, yet the engines find elements by qualified
// names ("w:body", "a:t", unprefixed SpreadsheetML). A part written by another producer may bind
// the same namespaces to other prefixes ("ns0:body") or as the default namespace. Such a part is
// brought to the prefixes the engines use when it is parsed, and written back with the part's own
// prefixes when it is serialised. A part that already uses those prefixes is left exactly as it
// is (the common case costs one scan of its bytes for declarations).
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace pkg {

// What writing a part back needs: per namespace, the prefix the engines use and the prefix the
// part used. Empty when the part needed no renaming.
struct NamespaceRestore {
  struct Binding {
    std::string uri;
    std::string enginePrefix;      // element prefix in the parsed tree ("" = unprefixed)
    std::string engineAttrPrefix;  // attribute prefix in the parsed tree (never "")
    std::string partPrefix;        // element prefix of the part ("" = default namespace)
    std::string partAttrPrefix;    // attribute prefix of the part (never "")
  };
  std::vector<Binding> bindings;
  // Every declaration of the part (prefix, URI; prefix "" = default), first one per prefix, so
  // that prefixes named inside attribute values (mc:Ignorable) stay declared.
  std::vector<std::pair<std::string, std::string>> declarations;
  bool Empty() const { return bindings.empty(); }
};

// Renames the elements and attributes of a parsed part to the engines' prefixes. `source` is the
// part's text, scanned first so that a part with the usual prefixes is not walked at all.
NamespaceRestore CanonicalizeNamespaces(pugi::xml_document& doc, std::string_view source);
// The two steps apart, for a part parsed in place (its text is no longer as it was): whether the
// text declares only the engines' prefixes, read before parsing, and the walk that renames.
bool UsesEnginePrefixes(std::string_view source);
NamespaceRestore CanonicalizeNamespaces(pugi::xml_document& doc);

// Serialises a parsed part with the prefixes it was read with (new elements take the prefix the
// part binds for their namespace).
std::string SerializeWithPartPrefixes(const pugi::xml_document& doc,
                                      const NamespaceRestore& restore);

// A parsed part together with what writing it back needs.
struct PartXml : pugi::xml_document {
  NamespaceRestore namespaces;
  // The inflated text the tree was parsed in place from: its names and texts point into it, so
  // the text is held once rather than once as read and once as the parser's copy.
  std::string source;
};

// Serialises a parsed part as the package writes it.
std::string SerializePart(const PartXml& part);
// The same text handed to `out` piece by piece: a part read with the engines' prefixes, the usual
// case, is never held whole.
void WritePart(const PartXml& part, pugi::xml_writer& out);

}  // namespace pkg

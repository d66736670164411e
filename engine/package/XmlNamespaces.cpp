// Bringing a part's namespace prefixes to the engines' ones and back (see XmlNamespaces.h).
#include "package/XmlNamespaces.h"

#include <set>
#include <unordered_map>

#include "package/Package.h"

namespace pkg {

namespace {

// The prefixes the engines look elements up by. Strict documents use other URIs for the same
// vocabularies; the engines read both alike.
struct KnownNamespace {
  // Compared whole and byte for byte, so a URI differing in case or by a trailing slash counts as
  // unknown.
  std::string_view uri;
  // An empty prefix means the engines look the elements up by unprefixed names.
  std::string_view prefix;
};
// Several URIs may share a prefix, but no URI appears twice, so the order of the entries does not
// matter to Known. A part using two URIs that share a prefix cannot give it to both:
// AssignEnginePrefixes gives it to the first one met and makes one up for the other.
constexpr KnownNamespace kKnown[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", "w"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", "r"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", "r"},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", "a"},
    {"http://purl.oclc.org/ooxml/drawingml/main", "a"},
    {"http://schemas.openxmlformats.org/presentationml/2006/main", "p"},
    {"http://purl.oclc.org/ooxml/presentationml/main", "p"},
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", ""},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", ""},
    {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", "wp"},
    {"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", "wp"},
    {"http://schemas.openxmlformats.org/drawingml/2006/picture", "pic"},
    {"http://purl.oclc.org/ooxml/drawingml/picture", "pic"},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", "mc"},
    {"http://schemas.microsoft.com/office/word/2010/wordprocessingShape", "wps"},
    {"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup", "wpg"},
    {"urn:schemas-microsoft-com:vml", "v"},
    {"urn:schemas-microsoft-com:office:office", "o"},
    {"http://schemas.openxmlformats.org/package/2006/content-types", ""},
    {"http://schemas.openxmlformats.org/package/2006/relationships", ""},
    {"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties", ""},
    {"http://purl.oclc.org/ooxml/officeDocument/extendedProperties", ""},
};

// The result points into the static table, so it stays valid and may be kept; nullptr means the
// engines have no prefix for this URI.
const KnownNamespace* Known(std::string_view uri) {
  for (const KnownNamespace& k : kKnown)
    if (k.uri == uri) return &k;
  return nullptr;
}

// A prefix the engines give a namespace of their own; another namespace never gets it.
bool Reserved(std::string_view prefix) {
  // The table does hold empty prefixes, but the default namespace is not reserved: an unknown
  // vocabulary may be a part's default, and its elements then stay unprefixed.
  if (prefix.empty()) return false;
  for (const KnownNamespace& k : kKnown)
    if (k.prefix == prefix) return true;
  return false;
}

// Finds where a prefix ends in raw text; it does not check that the characters are legal in an XML
// name.
bool IsNameChar(char c) {
  return c != '=' && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>';
}

}  // namespace

// True when every declaration in the text binds a known namespace to the engines' prefix and no
// other namespace to one of those prefixes, consistently. Text that merely looks like a
// declaration (inside character data) can only send the part down the careful path.
bool UsesEnginePrefixes(std::string_view text) {
  // One map serves the whole text, without regard to element scope. A prefix bound to two URIs in
  // separate subtrees is therefore refused here and left to Canonicalizer, which does track scope.
  // The views point into the text, so nothing is copied.
  std::unordered_map<std::string_view, std::string_view> seen;
  auto space = [&](std::size_t i) {
    return i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n');
  };
  for (std::size_t pos = text.find("xmlns"); pos != std::string_view::npos;
       pos = text.find("xmlns", pos + 5)) {
    // An attribute name follows white space, which rules out matches inside longer names or values
    // such as "a:xmlns".
    if (pos == 0 || !space(pos - 1)) continue;  // not the start of an attribute name
    std::size_t i = pos + 5;
    std::string_view prefix;
    if (i < text.size() && text[i] == ':') {
      const std::size_t start = ++i;
      while (i < text.size() && IsNameChar(text[i])) ++i;
      prefix = text.substr(start, i - start);
    } else if (i < text.size() && text[i] != '=' && !space(i)) {
      continue;  // an attribute such as "xmlnsX", not a declaration
    }
    while (space(i)) ++i;
    // False is the cautious answer for anything this scan cannot read: it costs a walk of the
    // tree, whereas a wrong true would leave elements under names the engines do not look up.
    if (i >= text.size() || text[i] != '=') return false;
    ++i;
    while (space(i)) ++i;
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
    const char quote = text[i++];
    const std::size_t end = text.find(quote, i);
    if (end == std::string_view::npos) return false;
    const std::string_view uri = text.substr(i, end - i);
    // The parser expands character and entity references, so the raw bytes could differ from the
    // URI the tree will hold.
    if (uri.find('&') != std::string_view::npos) return false;
    const KnownNamespace* known = Known(uri);
    // For example, the main WordprocessingML URI bound to "ns0" or to the default fails because
    // "w" is expected, and an unlisted URI bound to "w" fails because that prefix is reserved. An
    // unlisted URI on an unlisted prefix passes.
    if (known ? known->prefix != prefix : Reserved(prefix)) return false;
    if (auto [it, fresh] = seen.emplace(prefix, uri); !fresh && it->second != uri) return false;
  }
  return true;
}

namespace {

// "w:body" gives "w" and "body"; "body" gives "" and "body". Both views point into the name passed
// in, so they must not be used once that node or attribute has been renamed or removed.
std::pair<std::string_view, std::string_view> Split(std::string_view name) {
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// A declaration attribute: its prefix ("" for the default namespace), or false.
bool Declaration(std::string_view name, std::string_view* prefix) {
  if (name == "xmlns") {
    *prefix = {};
    return true;
  }
  // The length test turns away a bare "xmlns:", which names no prefix.
  if (name.size() > 6 && name.starts_with("xmlns:")) {
    *prefix = name.substr(6);
    return true;
  }
  return false;
}

// Builds the name in a string of its own, because `local` usually points into the very name that
// set_name is about to replace.
std::string Qualified(std::string_view prefix, std::string_view local) {
  std::string out;
  out.reserve(prefix.size() + local.size() + 1);
  if (!prefix.empty()) {
    out += prefix;
    out += ':';
  }
  out += local;
  return out;
}

// In-scope bindings while walking a part; the innermost declaration wins.
class Scope {
 public:
  std::size_t Mark() const { return bindings_.size(); }
  void Reset(std::size_t mark) { bindings_.resize(mark); }
  // Copies both strings. Rename removes the declaration attributes before it visits the children,
  // whose names still have to be resolved through these bindings.
  void Bind(std::string_view prefix, std::string_view uri) { bindings_.emplace_back(prefix, uri); }
  // The URI of a prefix; nullptr when unbound. The unprefixed name of an element without a
  // default declaration is in no namespace: "".
  const std::string* Resolve(std::string_view prefix) const {
    // Searching from the back meets the innermost declaration first. The returned pointer lasts
    // until the next Bind or Reset, which may move or drop the strings.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
      if (it->first == prefix) return &it->second;
    static const std::string none;
    return prefix.empty() ? &none : nullptr;
  }

 private:
  std::vector<std::pair<std::string, std::string>> bindings_;
};

// How a part uses one namespace.
struct Usage {
  std::string uri;
  // Needed beside firstElementPrefix, since an empty prefix there is also a valid answer: the
  // elements were unprefixed.
  bool elementSeen = false;
  std::string firstElementPrefix;
  bool declaredDefault = false;
  std::string firstDeclaredPrefix;  // non-empty when any prefix was declared
  bool attributeSeen = false;
  // Filled in by AssignEnginePrefixes. engineAttrPrefix stays empty when the elements are
  // unprefixed and no attribute of the namespace was seen.
  std::string enginePrefix, engineAttrPrefix;
};

// Holds the state of one part and is run once. Survey collects how each namespace is used, the two
// assigning steps choose prefixes from that, and Rename then changes the tree. Choosing needs the
// whole part, since a late element in no namespace can rule out a default namespace on the root.
class Canonicalizer {
 public:
  NamespaceRestore Run(pugi::xml_document& doc) {
    pugi::xml_node root = doc.document_element();
    if (!root) return {};
    Scope scope;
    Survey(root, scope);
    if (usages_.empty()) return {};
    AssignEnginePrefixes();
    NamespaceRestore restore = PartPrefixes();
    // Survey has reset the scope to empty, so the second walk starts from the same bindings. The
    // prefixes must be settled by now, as this walk removes the declarations they were read from.
    Rename(root, scope);
    // Taken after Rename, when the part's own declarations are gone from the root, so the handle
    // refers to an attribute that stays.
    pugi::xml_attribute first = root.first_attribute();
    for (const Usage& u : usages_) {
      Declare(root, first, u.enginePrefix, u.uri);
      if (!u.engineAttrPrefix.empty() && u.engineAttrPrefix != u.enginePrefix)
        Declare(root, first, u.engineAttrPrefix, u.uri);
    }
    return restore;
  }

 private:
  // The reference is into a vector and is invalidated by the next call that adds a URI, so finish
  // with one Usage before asking for another.
  Usage& Use(const std::string& uri) {
    auto [it, fresh] = index_.emplace(uri, usages_.size());
    if (fresh) {
      usages_.emplace_back();
      usages_.back().uri = uri;
    }
    return usages_[it->second];
  }

  void Survey(pugi::xml_node node, Scope& scope) {
    const std::size_t mark = scope.Mark();
    std::string_view prefix;
    // Declarations are read before the element's own name and attributes, because they apply to
    // both, wherever they stand in the tag.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      if (!Declaration(a.name(), &prefix)) continue;
      scope.Bind(prefix, a.value());
      partPrefixes_.emplace(prefix);
      if (seenDeclarations_.emplace(prefix).second) declarations_.emplace_back(prefix, a.value());
      // An empty value, as in xmlns="", takes the default namespace away. It has to be bound so
      // that it hides an outer default, but it is no namespace to record.
      if (*a.value() == '\0') continue;
      Usage& u = Use(a.value());
      if (prefix.empty())
        u.declaredDefault = true;
      else if (u.firstDeclaredPrefix.empty())
        u.firstDeclaredPrefix = prefix;
    }
    const auto [elementPrefix, local] = Split(node.name());
    // A prefix with no declaration in scope resolves to nullptr; the name is then left alone here
    // and in Rename.
    if (const std::string* uri = scope.Resolve(elementPrefix)) {
      if (uri->empty()) {
        noNamespaceElements_ = true;
      } else {
        Usage& u = Use(*uri);
        if (!u.elementSeen) u.firstElementPrefix = elementPrefix;
        u.elementSeen = true;
      }
    }
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      const auto [p, l] = Split(a.name());
      // An unprefixed attribute is in no namespace, even where a default is declared, and "xml" is
      // bound by the XML standard itself.
      if (p.empty() || p == "xml" || p == "xmlns") continue;
      if (const std::string* uri = scope.Resolve(p)) Use(*uri).attributeSeen = true;
    }
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) Survey(c, scope);
    scope.Reset(mark);
  }

  // Gives the first free name of the form ns0, ns1 and so on. With ns0 and ns1 declared in the
  // part and nothing else in the way, the result is ns2. The name is not recorded here, so the
  // caller must add it to its set before asking again.
  std::string Fresh(const std::set<std::string>& taken) {
    for (unsigned n = 0;; ++n) {
      std::string candidate = "ns" + std::to_string(n);
      if (!taken.count(candidate) && !partPrefixes_.count(candidate) &&
          !enginePrefixes_.count(candidate) && !Reserved(candidate))
        return candidate;
    }
  }

  void AssignEnginePrefixes() {
    auto& taken = enginePrefixes_;
    // Known namespaces first, so that their prefixes go to them.
    for (Usage& u : usages_) {
      const KnownNamespace* known = Known(u.uri);
      if (!known) continue;
      std::string p(known->prefix);
      // All engine declarations go on the root, so an unprefixed namespace there would also
      // capture elements that are in no namespace. In that case even a SpreadsheetML namespace
      // gets a made-up prefix.
      if ((p.empty() && noNamespaceElements_) || taken.count(p)) p = Fresh(taken);
      taken.insert(p);
      u.enginePrefix = p;
      if (!p.empty()) {
        u.engineAttrPrefix = p;
      } else if (u.attributeSeen) {
        // A default namespace does not apply to attributes, so they need a prefix even where the
        // elements have none.
        u.engineAttrPrefix = Fresh(taken);
        taken.insert(u.engineAttrPrefix);
      }
    }
    for (Usage& u : usages_) {
      if (Known(u.uri)) continue;
      std::string p = u.elementSeen       ? u.firstElementPrefix
                      : u.declaredDefault ? std::string()
                                          : u.firstDeclaredPrefix;
      // An unknown namespace keeps the part's own prefix where it can. If the part bound "w" to
      // it, "w" is reserved and a made-up prefix takes its place.
      if (p.empty() ? (noNamespaceElements_ || taken.count(p)) : (Reserved(p) || taken.count(p)))
        p = Fresh(taken);
      taken.insert(p);
      u.enginePrefix = p;
      if (!p.empty()) {
        u.engineAttrPrefix = p;
      } else if (u.attributeSeen) {
        const std::string& q = u.firstDeclaredPrefix;
        // A part that binds an unknown namespace both as the default and to "q" gets unprefixed
        // elements and "q" for its attributes, provided "q" is still free.
        u.engineAttrPrefix = !q.empty() && !Reserved(q) && !taken.count(q) ? q : Fresh(taken);
        taken.insert(u.engineAttrPrefix);
      }
    }
  }

  // The prefixes to write back: the part's own, unless two namespaces would then share one.
  NamespaceRestore PartPrefixes() {
    NamespaceRestore restore;
    std::set<std::string> claimed;
    auto usable = [&](const std::string& p) {
      return p.empty() ? !noNamespaceElements_ && !claimed.count(p) : !claimed.count(p);
    };
    for (const Usage& u : usages_) {
      std::string p = u.elementSeen       ? u.firstElementPrefix
                      : u.declaredDefault ? std::string()
                                          : u.firstDeclaredPrefix;
      if (!usable(p)) p = u.firstDeclaredPrefix;
      // Reached with a prefix still unusable when, say, the part bound the same prefix to two URIs
      // in different subtrees. Both will be declared on the root, so the later one falls back to
      // its engine prefix or a made-up one.
      if (p.empty() ? !usable(p) : claimed.count(p) > 0)
        p = !u.enginePrefix.empty() && !claimed.count(u.enginePrefix) ? u.enginePrefix
                                                                      : Fresh(claimed);
      claimed.insert(p);
      std::string attr = p;
      if (attr.empty()) {
        attr = !u.firstDeclaredPrefix.empty() && !claimed.count(u.firstDeclaredPrefix)
                   ? u.firstDeclaredPrefix
                   : Fresh(claimed);
        claimed.insert(attr);
      }
      // Binding promises a non-empty attribute prefix, so where the engines were given none the
      // part's one stands in.
      restore.bindings.push_back(
          {u.uri, u.enginePrefix, u.engineAttrPrefix.empty() ? attr : u.engineAttrPrefix, p, attr});
    }
    restore.declarations = std::move(declarations_);
    return restore;
  }

  void Rename(pugi::xml_node node, Scope& scope) {
    const std::size_t mark = scope.Mark();
    std::string_view prefix;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
      if (Declaration(a.name(), &prefix)) scope.Bind(prefix, a.value());
    const auto [elementPrefix, local] = Split(node.name());
    if (const std::string* uri = scope.Resolve(elementPrefix); uri && !uri->empty()) {
      // The lookup cannot fail: Survey resolved the same names in the same scopes and entered each
      // URI found. For attributes it also set attributeSeen, which guarantees that
      // engineAttrPrefix is not empty below.
      const Usage& u = usages_[index_.at(*uri)];
      if (u.enginePrefix != elementPrefix) node.set_name(Qualified(u.enginePrefix, local).c_str());
    }
    for (pugi::xml_attribute a = node.first_attribute(); a;) {
      // Fetched first, because the current attribute may be removed.
      pugi::xml_attribute next = a.next_attribute();
      if (Declaration(a.name(), &prefix)) {
        node.remove_attribute(a);
      } else {
        const auto [p, l] = Split(a.name());
        if (!p.empty() && p != "xml") {
          if (const std::string* uri = scope.Resolve(p)) {
            const Usage& u = usages_[index_.at(*uri)];
            if (u.engineAttrPrefix != p) a.set_name(Qualified(u.engineAttrPrefix, l).c_str());
          }
        }
      }
      a = next;
    }
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) Rename(c, scope);
    scope.Reset(mark);
  }

  // Each call inserts before the same attribute, so the declarations end up in the order of the
  // calls, ahead of the root's remaining attributes.
  static void Declare(pugi::xml_node root, pugi::xml_attribute before, const std::string& prefix,
                      const std::string& uri) {
    const std::string name = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    pugi::xml_attribute a = before ? root.insert_attribute_before(name.c_str(), before)
                                   : root.append_attribute(name.c_str());
    a.set_value(uri.c_str());
  }

  // In the order the namespaces were first met, which settles who wins when two want one prefix.
  // index_ maps a URI to its position here, so entries must not be reordered or erased.
  std::vector<Usage> usages_;
  std::unordered_map<std::string, std::size_t> index_;
  bool noNamespaceElements_ = false;
  // enginePrefixes_ holds the prefixes given to elements and to attributes alike, including ""
  // once the default namespace is given away.
  std::set<std::string> partPrefixes_, seenDeclarations_, enginePrefixes_;
  std::vector<std::pair<std::string, std::string>> declarations_;
};

}  // namespace

NamespaceRestore CanonicalizeNamespaces(pugi::xml_document& doc, std::string_view source) {
  // An empty result tells the serialiser to write the tree as it stands.
  if (UsesEnginePrefixes(source)) return {};
  return CanonicalizeNamespaces(doc);
}

NamespaceRestore CanonicalizeNamespaces(pugi::xml_document& doc) {
  return Canonicalizer().Run(doc);
}

std::string SerializeWithPartPrefixes(const pugi::xml_document& doc,
                                      const NamespaceRestore& restore) {
  if (restore.Empty()) return SerializeXml(doc);
  // The renaming is done on a deep copy, so the caller's tree keeps the engines' prefixes and can
  // be edited and saved again.
  pugi::xml_document copy;
  copy.reset(doc);
  pugi::xml_node root = copy.document_element();
  // The keys and pointers refer into restore.bindings, which must not change while the maps are in
  // use.
  std::unordered_map<std::string_view, const NamespaceRestore::Binding*> byElement, byAttribute;
  for (const auto& b : restore.bindings) {
    byElement.emplace(b.enginePrefix, &b);
    byAttribute.emplace(b.engineAttrPrefix, &b);
  }
  std::set<const NamespaceRestore::Binding*> attributePrefixUsed;
  std::vector<pugi::xml_node> stack{root};
  while (!stack.empty()) {
    pugi::xml_node node = stack.back();
    stack.pop_back();
    const auto [elementPrefix, local] = Split(node.name());
    if (auto it = byElement.find(elementPrefix); it != byElement.end())
      if (it->second->partPrefix != elementPrefix)
        node.set_name(Qualified(it->second->partPrefix, local).c_str());
    for (pugi::xml_attribute a = node.first_attribute(); a;) {
      pugi::xml_attribute next = a.next_attribute();
      std::string_view prefix;
      if (Declaration(a.name(), &prefix)) {
        // The engines' declarations (on the root, or added with new elements) give way to the
        // part's own, written on the root below.
        auto e = byElement.find(prefix);
        auto t = byAttribute.find(prefix);
        // Both prefix and URI have to match. A declaration that binds one of these prefixes to
        // something else is not the engines' and stays where it is.
        const bool engineOwn = (e != byElement.end() && e->second->uri == a.value()) ||
                               (t != byAttribute.end() && t->second->uri == a.value());
        if (engineOwn) node.remove_attribute(a);
      } else {
        const auto [p, l] = Split(a.name());
        if (auto it = byAttribute.find(p); !p.empty() && it != byAttribute.end()) {
          // Noted so that an attribute prefix made up for the part is declared below only if an
          // attribute really carries it.
          attributePrefixUsed.insert(it->second);
          if (it->second->partAttrPrefix != p)
            a.set_name(Qualified(it->second->partAttrPrefix, l).c_str());
        }
      }
      a = next;
    }
    for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) stack.push_back(c);
  }

  // The part's declarations go back on the root, in their order; a prefix another namespace now
  // needs is left out.
  std::unordered_map<std::string, std::string> owner;
  for (const auto& b : restore.bindings) {
    owner.emplace(b.partPrefix, b.uri);
    owner.emplace(b.partAttrPrefix, b.uri);
  }
  std::vector<std::pair<std::string, std::string>> declare;
  std::set<std::string> declared;
  auto add = [&](const std::string& prefix, const std::string& uri) {
    auto it = owner.find(prefix);
    // If the part bound "x" to two URIs and the names written back use it for the first, the
    // declaration for the second is dropped here and that namespace is declared under its
    // replacement prefix.
    if (it != owner.end() && it->second != uri) return;
    // A default namespace only where the part's elements go back to unprefixed names: elements in
    // no namespace must stay there.
    if (prefix.empty() && it == owner.end()) return;
    if (uri.empty()) return;
    if (declared.insert(prefix).second) declare.emplace_back(prefix, uri);
  };
  // The part's declarations go first to keep their order; the bindings then add what those lack,
  // such as a made-up prefix.
  for (const auto& [prefix, uri] : restore.declarations) add(prefix, uri);
  for (const auto& b : restore.bindings) {
    add(b.partPrefix, b.uri);
    if (attributePrefixUsed.count(&b)) add(b.partAttrPrefix, b.uri);
  }
  pugi::xml_attribute first = root.first_attribute();
  for (const auto& [prefix, uri] : declare) {
    const std::string name = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    // A declaration that survived the walk may already have this name, and an element with the
    // same attribute twice is not well-formed XML.
    if (root.attribute(name.c_str())) continue;
    pugi::xml_attribute a = first ? root.insert_attribute_before(name.c_str(), first)
                                  : root.append_attribute(name.c_str());
    a.set_value(uri.c_str());
  }
  return SerializeXml(copy);
}

std::string SerializePart(const PartXml& part) {
  return SerializeWithPartPrefixes(part, part.namespaces);
}

void WritePart(const PartXml& part, pugi::xml_writer& out) {
  if (part.namespaces.Empty()) return WriteXml(part, out);
  // Renaming needs the copied tree, so this path builds the whole text and hands it over in one
  // piece.
  const std::string text = SerializeWithPartPrefixes(part, part.namespaces);
  out.write(text.data(), text.size());
}

}  // namespace pkg

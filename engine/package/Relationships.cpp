// Content types and relationships of a package (Open Packaging Conventions).
#include <QByteArray>
#include <algorithm>
#include <set>

#include "package/PackageImpl.h"

namespace pkg {

namespace {

constexpr const char* kContentTypes = "[Content_Types].xml";
constexpr const char* kRelsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// The size test comes first because std::equal is given no end for `b` and would read past a
// shorter one. The bytes go in as unsigned char since std::tolower is undefined for negative
// values. In the default locale only ASCII letters fold, so other letters must match byte for
// byte.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// An empty source stands for the package itself. Otherwise the folder goes between the source's
// path and its name: "word/document.xml" gives "word/_rels/document.xml.rels".
std::string RelsPartOf(const std::string& source) {
  if (source.empty()) return "_rels/.rels";
  const auto slash = source.rfind('/');
  if (slash == std::string::npos) return "_rels/" + source + ".rels";
  return source.substr(0, slash + 1) + "_rels/" + source.substr(slash + 1) + ".rels";
}

// A dot before the last slash belongs to a folder, so "a.b/c" has no extension, while
// "_rels/.rels" gives "rels".
std::string Extension(const std::string& part) {
  const auto dot = part.rfind('.');
  const auto slash = part.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return part.substr(dot + 1);
}

}  // namespace

// An Override for the exact part wins over a Default for its extension, wherever the two stand in
// the XML. Element names are compared by their ending so that a prefixed one such as "ct:Override"
// matches too. Empty when neither applies or the types cannot be had.
std::string Package::ContentType(const std::string& part) {
  pugi::xml_document* types = Xml(kContentTypes);
  if (types == nullptr) return {};
  const pugi::xml_node root = types->document_element();
  const std::string name = "/" + part;
  for (pugi::xml_node o : root.children())
    if (std::string_view(o.name()).ends_with("Override") &&
        EqualsIgnoreCase(o.attribute("PartName").value(), name))
      return o.attribute("ContentType").value();
  const std::string ext = Extension(part);
  for (pugi::xml_node o : root.children())
    if (std::string_view(o.name()).ends_with("Default") &&
        EqualsIgnoreCase(o.attribute("Extension").value(), ext))
      return o.attribute("ContentType").value();
  return {};
}

// The first Default for an extension stays: if one exists, even with another type, nothing is
// written or marked changed.
void Package::AddDefaultContentType(const std::string& extension, const std::string& type) {
  pugi::xml_document* types = Xml(kContentTypes);
  if (types == nullptr) return;
  pugi::xml_node root = types->document_element();
  pugi::xml_node lastDefault;
  for (pugi::xml_node o : root.children()) {
    if (!std::string_view(o.name()).ends_with("Default")) continue;
    if (EqualsIgnoreCase(o.attribute("Extension").value(), extension)) return;
    lastDefault = o;
  }
  // Keeps the Defaults together, ahead of the Overrides that AddOverrideContentType appends at the
  // end.
  pugi::xml_node added =
      lastDefault ? root.insert_child_after("Default", lastDefault) : root.prepend_child("Default");
  added.append_attribute("Extension") = extension.c_str();
  added.append_attribute("ContentType") = type.c_str();
  MarkChanged(kContentTypes);
}

void Package::AddOverrideContentType(const std::string& part, const std::string& type) {
  pugi::xml_document* types = Xml(kContentTypes);
  if (types == nullptr) return;
  pugi::xml_node root = types->document_element();
  // Part names carry no leading slash in this code, but PartName attributes do.
  const std::string name = "/" + part;
  for (pugi::xml_node o : root.children()) {
    if (std::string_view(o.name()).ends_with("Override") &&
        EqualsIgnoreCase(o.attribute("PartName").value(), name)) {
      o.attribute("ContentType") = type.c_str();
      MarkChanged(kContentTypes);
      return;
    }
  }
  pugi::xml_node added = root.append_child("Override");
  added.append_attribute("PartName") = name.c_str();
  added.append_attribute("ContentType") = type.c_str();
  MarkChanged(kContentTypes);
}

// A source without relationships is cached as an empty list, so its part is looked up once. The
// returned reference survives later insertions into the map, but AddRelationship on the same
// source may move the elements.
const std::vector<Relationship>& Package::Relationships(const std::string& source) {
  if (auto it = d_->rels.find(source); it != d_->rels.end()) return it->second;
  std::vector<Relationship> list;
  const std::string relsPart = RelsPartOf(source);
  if (Has(relsPart)) {
    if (pugi::xml_document* doc = Xml(relsPart)) {
      for (pugi::xml_node r : doc->document_element().children()) {
        if (!std::string_view(r.name()).ends_with("Relationship")) continue;
        list.push_back({r.attribute("Id").value(), r.attribute("Type").value(),
                        r.attribute("Target").value(),
                        EqualsIgnoreCase(r.attribute("TargetMode").value(), "External")});
      }
    }
  }
  return d_->rels.emplace(source, std::move(list)).first->second;
}

// Gives a part name without a leading slash. From "word/document.xml", "../media/a%20b.png" starts
// with the segment "word", drops it at ".." and ends as "media/a b.png". A target starting with
// "/" ignores the source's folder.
std::string Package::ResolveTarget(const std::string& source, const std::string& target) {
  const std::string decoded = QByteArray::fromPercentEncoding(target.c_str()).toStdString();
  std::vector<std::string> segments;
  if (decoded.empty() || decoded.front() != '/') {
    const auto slash = source.rfind('/');
    std::string base = slash == std::string::npos ? std::string() : source.substr(0, slash);
    size_t start = 0;
    while (!base.empty() && start <= base.size()) {
      const auto next = base.find('/', start);
      // At the last segment `next` is npos, and the huge count makes substr take the rest.
      segments.push_back(base.substr(start, next - start));
      if (next == std::string::npos) break;
      start = next + 1;
    }
  }
  size_t start = 0;
  while (start <= decoded.size()) {
    const auto next = decoded.find('/', start);
    const std::string seg = decoded.substr(start, next - start);
    if (seg == "..") {
      // A ".." above the root is ignored, as pop_back on an empty vector is undefined.
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    if (next == std::string::npos) break;
    start = next + 1;
  }
  std::string out;
  for (const auto& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

// The first match in file order wins. External targets are skipped because they name no part of
// the package.
std::string Package::RelatedPart(const std::string& source, const std::string& typeSuffix) {
  for (const Relationship& r : Relationships(source))
    if (!r.external && std::string_view(r.type).ends_with(typeSuffix))
      return ResolveTarget(source, r.target);
  return {};
}

std::string Package::AddRelationship(const std::string& source, const std::string& type,
                                     const std::string& target) {
  // Must come before `rels[source]` is used below: that would create an empty list, which later
  // calls would take for the loaded one, and existing ids could be given out again.
  Relationships(source);  // loads the cache
  const std::string relsPart = RelsPartOf(source);
  if (!Has(relsPart)) {
    SetBytes(relsPart,
             std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                         "<Relationships xmlns=\"") +
                 kRelsNamespace + "\"/>");
    AddDefaultContentType("rels", "application/vnd.openxmlformats-package.relationships+xml");
  }
  pugi::xml_document* doc = Xml(relsPart);
  if (doc == nullptr) return {};
  std::set<std::string> ids;
  for (const Relationship& r : d_->rels[source]) ids.insert(r.id);
  std::string id;
  // Takes the lowest free number: with rId1 and rId3 present, the new id is rId2.
  for (unsigned n = 1;; ++n) {
    id = "rId" + std::to_string(n);
    if (!ids.count(id)) break;
  }
  pugi::xml_node rel = doc->document_element().append_child("Relationship");
  rel.append_attribute("Id") = id.c_str();
  rel.append_attribute("Type") = type.c_str();
  rel.append_attribute("Target") = target.c_str();
  // SetBytes replaced the entry; from here on the parsed document is what gets written.
  auto& entry = d_->entries.at(relsPart);
  entry.replaced = false;
  entry.bytes.clear();
  MarkChanged(relsPart);
  // Keeps the cached list in step with the XML, so the next call sees this id as taken.
  d_->rels[source].push_back({id, type, target, false});
  return id;
}

}  // namespace pkg

// Safe XML parsing and Office-style serialisation for package parts.
#include <algorithm>
#include <sstream>
#include <vector>

#include "package/Package.h"

namespace pkg {

namespace {

// Keeps whitespace-only text (runs such as <w:t xml:space="preserve"> </w:t>) and the declaration;
// a document type declaration is parsed only so that it can be refused. The text of an element
// is kept in the element itself (read and written through text()), not in a node of its own: a
// node less for every w:t, a:t and shared string.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata |
                                   pugi::parse_embed_pcdata | pugi::parse_declaration |
                                   pugi::parse_doctype;

// Whether no element lies deeper than kMaxXmlDepth below the document: hostile nesting must not
// exhaust the stack of later recursive readers. Every part read is checked, so the walk is
// pugixml's own, one call per node (following the tree's links from here took several); it
// stops at the first element too deep.
bool WithinDepth(pugi::xml_document& doc) {
  struct TDepthCheck : pugi::xml_tree_walker {
    // depth() counts the node's ancestors below the document, which are all elements.
    bool for_each(pugi::xml_node& node) override {
      return static_cast<unsigned>(depth()) < kMaxXmlDepth || node.type() != pugi::node_element;
    }
  } check;
  return doc.traverse(check);
}

// The 1-based line of a byte offset, for messages.
long long LineOf(const std::string& text, std::ptrdiff_t offset) {
  const auto end = text.begin() +
                   std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size()));
  return 1 + std::count(text.begin(), end, '\n');
}

}  // namespace

namespace {

// What ParseXml and ParseXmlInPlace share once the parser has run.
bool CheckParsed(pugi::xml_document& doc, const pugi::xml_parse_result& parsed,
                 const std::string& text, QString* error) {
  if (!parsed) {
    if (error)
      *error = QStringLiteral("第 %1 行：XML 格式错误（%2）")
                   .arg(LineOf(text, parsed.offset))
                   .arg(QString::fromUtf8(parsed.description()));
    doc.reset();
    return false;
  }
  for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_doctype) {
      if (error) *error = QStringLiteral("XML 中含有文档类型声明（DTD），已拒绝");
      doc.reset();
      return false;
    }
  }
  if (!WithinDepth(doc)) {
    if (error) *error = QStringLiteral("XML 元素嵌套过深（超过 %1 层），已拒绝").arg(kMaxXmlDepth);
    doc.reset();
    return false;
  }
  return true;
}

}  // namespace

bool ParseXml(pugi::xml_document& doc, const std::string& text, QString* error) {
  return CheckParsed(doc,
                     doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto),
                     text, error);
}

bool ParseXmlInPlace(pugi::xml_document& doc, std::string& text) {
  const pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
  return CheckParsed(doc, parsed, text, nullptr);
}

namespace {
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};
}  // namespace

void WriteXml(const pugi::xml_document& doc, pugi::xml_writer& out) {
  // The declaration node is part of the document when the source had one; never add another.
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

std::string SerializeXml(const pugi::xml_document& doc) {
  StringWriter writer;
  writer.out.reserve(64 * 1024);
  WriteXml(doc, writer);
  return std::move(writer.out);
}

}  // namespace pkg

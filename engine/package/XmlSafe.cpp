// Safe XML parsing and Office-style serialisation for package parts.
#include <algorithm>
#include <sstream>
#include <vector>

#include "package/Package.h"

namespace pkg {

namespace {

// Keeps whitespace-only text (runs such as <w:t xml:space="preserve"> </w:t>) and the declaration;
// a document type declaration is parsed only so that it can be refused.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration | pugi::parse_doctype;

bool WithinDepth(const pugi::xml_node& root) {
  // Iterative walk: hostile nesting must not exhaust the stack of later recursive readers either.
  std::vector<std::pair<pugi::xml_node, unsigned>> stack{{root, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxXmlDepth) return false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element) stack.emplace_back(child, depth + 1);
  }
  return true;
}

// The 1-based line of a byte offset, for messages.
long long LineOf(const std::string& text, std::ptrdiff_t offset) {
  const auto end = text.begin() +
                   std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size()));
  return 1 + std::count(text.begin(), end, '\n');
}

}  // namespace

bool ParseXml(pugi::xml_document& doc, const std::string& text, QString* error) {
  const pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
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

namespace {
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};
}  // namespace

std::string SerializeXml(const pugi::xml_document& doc, std::size_t sizeHint) {
  StringWriter writer;
  writer.out.reserve(sizeHint + sizeHint / 16 + 64 * 1024);
  // The declaration node is part of the document when the source had one; never add another.
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(writer.out);
}

}  // namespace pkg

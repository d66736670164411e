// The rule list text: one "PropertyItem" element per rule, its items nested as in the rule.
#include <pugixml.hpp>

#include <cstring>
#include <optional>

#include "rules/RuleListModel.h"

namespace rules {
namespace {

// Characters XML 1.0 cannot carry at all; written, they would make the whole file unreadable.
bool XmlAllows(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

QString Escape(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += c;
      out += text.at(++i);
      continue;
    }
    if (c.isSurrogate() || !XmlAllows(c.unicode())) continue;
    if (c == QLatin1Char('&'))
      out += QStringLiteral("&amp;");
    else if (c == QLatin1Char('<'))
      out += QStringLiteral("&lt;");
    else if (c == QLatin1Char('"'))
      out += QStringLiteral("&quot;");
    else
      out += c;
  }
  return out;
}

QString HeaderAttributes(const Json& header) {
  QString out;
  if (!header.is_object()) return out;
  for (auto it = header.begin(); it != header.end(); ++it) {
    const QString value = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                          : QString::fromStdString(it->dump());
    out += QLatin1Char(' ') + QString::fromStdString(it.key()) + QStringLiteral("=\"") +
           Escape(value) + QLatin1Char('"');
  }
  return out;
}

QString ItemElements(const TInspModel& rule) {
  QString out;
  for (int i = 0; i < rule.Count(); ++i) {
    const TInspItem* item = rule.Item(i);
    if (i > 0) {
      for (int k = rule.Item(i - 1)->Level(); k > item->Level(); --k)
        out += QStringLiteral("</Item>");
    }
    out += QStringLiteral("<Item Caption=\"") + Escape(item->Caption) +
           QStringLiteral("\" Value=\"") + Escape(item->Value()) + QLatin1Char('"');
    out += item->HasChildren() ? QStringLiteral(">") : QStringLiteral(" />");
  }
  if (rule.Count() > 0)
    for (int k = rule.Item(rule.Count() - 1)->Level(); k > 0; --k) out += QStringLiteral("</Item>");
  return out;
}

QString Attr(const pugi::xml_node& node, const char* name) {
  return QString::fromUtf8(node.attribute(name).value());
}

std::optional<QString> HeaderString(const Json& header, const char* name) {
  if (!header.is_object() || !header.contains(name)) return std::nullopt;
  const Json& v = header[name];
  return v.is_string() ? QString::fromStdString(v.get<std::string>())
                       : QString::fromStdString(v.dump());
}

// An ordinal comparison ignoring the case of ASCII letters only.
int CompareText(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    auto fold = [](char16_t c) -> char16_t { return c >= u'a' && c <= u'z' ? c - 32 : c; };
    const char16_t x = fold(a.at(i).unicode()), y = fold(b.at(i).unicode());
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString StripLeading(QString text, const QString& op) {
  while (text.startsWith(op)) text.remove(0, op.size());
  return text;
}

bool IsItemNode(const pugi::xml_node& node) {
  return QString::fromUtf8(node.name()).compare(QLatin1String("Item"), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool VersionMatches(const QString& ownVersion, const QString& attribute) {
  QString op = QStringLiteral("=");
  for (const char* candidate : {"<=", ">=", "<", ">", "="})
    if (attribute.startsWith(QLatin1String(candidate))) {
      op = QLatin1String(candidate);
      break;
    }
  QString text = attribute;
  for (const char* strip : {"<=", ">=", "<", ">", "="}) text = StripLeading(text, strip);
  const int cmp = CompareText(ownVersion, text);
  if (op == QLatin1String("<=")) return cmp <= 0;
  if (op == QLatin1String(">=")) return cmp >= 0;
  if (op == QLatin1String("<")) return cmp < 0;
  if (op == QLatin1String(">")) return cmp > 0;
  return cmp == 0;
}

QString TRuleListModel::ExportRules() const {
  const Json header = OnGetExportInfo ? OnGetExportInfo() : Json();
  const QString attributes = HeaderAttributes(header);
  QString out;
  for (const auto& entry : entries_) {
    if (!entry.Rule || entry.Rule->Count() == 0) continue;
    out += QStringLiteral("<PropertyItem ") + attributes + QLatin1Char('>');
    out += ItemElements(*entry.Rule);
    out += QStringLiteral("</PropertyItem>");
  }
  out.remove(QLatin1Char('\t'));
  out.remove(QLatin1Char('\r'));
  out.remove(QLatin1Char('\n'));
  return out;
}

namespace {

// Reads one item element into `item` and its "Item" children into the items under it.
void ReadItem(TRuleListModel& list, TInspModel& rule, TInspItem& item, const pugi::xml_node& node) {
  item.SetValueAndIndex(Attr(node, "Value"));
  bool accept = true;
  if (list.OnInspEdit) list.OnInspEdit(rule, item, item.Value(), accept);
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (!IsItemNode(child)) continue;
    TInspItem* match = FindItem(rule, item.Caption, Attr(child, "Caption"), item.Index() + 1);
    if (match) ReadItem(list, rule, *match, child);
  }
}

// Whether `element` is a rule of this list: a PropertyItem of the list's kind and version.
bool IsRuleOfList(const pugi::xml_node& element, const Json& header) {
  if (element.type() != pugi::node_element ||
      QString::fromUtf8(element.name())
              .compare(QLatin1String("propertyitem"), Qt::CaseInsensitive) != 0)
    return false;
  if (!header.is_null()) {
    const auto id = HeaderString(header, "ID");
    const auto version = HeaderString(header, "Version");
    if (!id || id->compare(Attr(element, "ID"), Qt::CaseInsensitive) != 0) return false;
    if (!version || !VersionMatches(*version, Attr(element, "Version"))) return false;
  }
  return true;
}

// Reads a rule of this list (IsRuleOfList) into `rule`; false when it sets no item.
bool ReadRule(TRuleListModel& list, TInspModel& rule, const pugi::xml_node& element) {
  for (int i = 0; i < rule.Count(); ++i)
    if (rule.Item(i)->ValueWhenUnlisted) rule.Item(i)->SetValue(*rule.Item(i)->ValueWhenUnlisted);
  bool found = false;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    TInspItem* item = FindItem(rule, QStringLiteral("<nil>"), Attr(child, "Caption"), 0);
    if (!item) continue;
    found = true;
    ReadItem(list, rule, *item, child);
  }
  return found;
}

// Parses a rule list text as a conforming parser would accept it: one root element, nothing but
// markup around it, no attribute twice, and no document type declaration (nothing of a DTD is
// ever processed). Parsed as a fragment so that text around the root is seen. The text is
// already decoded, so a declared encoding does not apply.
bool ParseDocument(pugi::xml_document& doc, const QByteArray& utf8) {
  const pugi::xml_parse_result parsed = doc.load_buffer(
      utf8.constData(), static_cast<size_t>(utf8.size()),
      pugi::parse_default | pugi::parse_doctype | pugi::parse_fragment, pugi::encoding_utf8);
  if (!parsed) return false;
  int elements = 0;
  for (pugi::xml_node top = doc.first_child(); top; top = top.next_sibling()) {
    switch (top.type()) {
      case pugi::node_element:
        ++elements;
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
      case pugi::node_doctype:
        return false;
      default:
        break;
    }
  }
  if (elements != 1) return false;
  struct DuplicateFinder : pugi::xml_tree_walker {
    bool duplicate = false;
    bool for_each(pugi::xml_node& node) override {
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
          if (std::strcmp(a.name(), b.name()) == 0) {
            duplicate = true;
            return false;
          }
      return true;
    }
  } finder;
  doc.traverse(finder);
  return !finder.duplicate;
}

}  // namespace

namespace {

// The children of a rule list's root, or nothing when `text` is not XML or has another root. `doc`
// keeps the nodes.
}  // namespace

class TRuleListText {
 public:
  pugi::xml_document doc;
  std::vector<pugi::xml_node> children;  // of the root, in order
};

std::shared_ptr<const TRuleListText> ParseRuleList(const QString& text) {
  auto list = std::make_shared<TRuleListText>();
  if (!ParseDocument(list->doc, text.toUtf8())) return nullptr;
  const pugi::xml_node root = list->doc.document_element();
  if (!root ||
      QString::fromUtf8(root.name()).compare(QLatin1String("propertyitems"), Qt::CaseInsensitive) !=
          0)
    return nullptr;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
    list->children.push_back(child);
  return list;
}

bool TRuleListModel::ImportRules(const QString& text) {
  return Import(text, nullptr);
}

bool TRuleListModel::ImportEach(const QString& text,
                                const std::function<void(const TInspModel&)>& take) {
  return Import(text, &take);
}

void TRuleListModel::ImportEach(const TRuleListText& text,
                                const std::function<void(const TInspModel&)>& take) {
  Import(text, &take);
}

bool TRuleListModel::Import(const QString& text,
                            const std::function<void(const TInspModel&)>* take) {
  const std::shared_ptr<const TRuleListText> list = ParseRuleList(text);
  if (!list) return false;
  Import(*list, take);
  return true;
}

void TRuleListModel::Import(const TRuleListText& text,
                            const std::function<void(const TInspModel&)>* take) {
  const Json header = OnGetImportInfo ? OnGetImportInfo() : Json();
  quiet_ = true;
  for (const pugi::xml_node& child : text.children) {
    if (!IsRuleOfList(child, header)) {
      // Dropped as a rule that reads nothing is, so the selection ends the same way, but without
      // building the rule's items: a file of rules of all kinds is read once per kind.
      AddEntry(QString());
      DeleteSelected();
      continue;
    }
    // Read as the selected entry (the edit events look there).
    std::shared_ptr<TInspModel> rule = AddRule();
    const bool read = ReadRule(*this, *rule, child);
    if (read && take) (*take)(*rule);
    if (!read || take) DeleteSelected();
  }
  quiet_ = false;
  Changed();
}

}  // namespace rules

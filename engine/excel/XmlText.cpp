/*
 * Helpers between the pugixml tree and the UTF-32 texts the workbook works on. Elements are found
 * by local name whatever their namespace prefix, and new ones take their parent's prefix, so a
 * part written with prefixes stays consistent. Cell text is read through ToU32 and then
 * DecodeCellText's unescaping; EncodeCellText reverses both steps, and SetTextElement stores its
 * result.
 */
#include "excel/XmlText.h"

#include <cstdlib>
#include <cstring>

namespace xlsx {

// The view points into the node's own name, so it must not outlive a rename or removal of the
// node.
std::string_view LocalName(const pugi::xml_node& node) {
  std::string_view name = node.name();
  auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsElement(const pugi::xml_node& node, std::string_view local) {
  if (node.type() != pugi::node_element) return false;
  // Called for every cell: compare the end of the name, then check what precedes it.
  const char* name = node.name();
  const std::size_t n = std::strlen(name), k = local.size();
  // The length test comes first: it keeps name + n - k inside the name.
  if (n < k || std::memcmp(name + n - k, local.data(), k) != 0) return false;
  if (n == k) return true;
  // What precedes must be a prefix and its colon, the only one: "x:c" matches "c", but "xc" does
  // not, nor does "a:b:c", whose local name by LocalName is "b:c".
  return name[n - k - 1] == ':' && std::memchr(name, ':', n - k - 1) == nullptr;
}

// Empty or non-numeric text gives nullopt, and so does a number past 32 bits; "-1" wraps to a huge
// value and is refused too. The table size is not checked here, so callers compare the index with
// it.
std::optional<std::uint32_t> SharedStringNumber(const pugi::xml_node& v) {
  const char* text = v.text().get();
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (end == text || n > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// Looks at direct children only. A null parent or no match gives a null node, so calls can be
// chained without a test between them.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (IsElement(c, local)) return c;
  return {};
}

// Matches unprefixed one-letter names only. When absent, the null attribute reads as "" or as the
// caller's default.
pugi::xml_attribute LetterAttribute(const pugi::xml_node& node, char name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* n = a.name();
    if (n[0] == name && n[1] == '\0') return a;
  }
  return {};
}

pugi::xml_node NextNamed(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_node c = node.next_sibling(); c; c = c.next_sibling())
    if (IsElement(c, local)) return c;
  return {};
}

std::string PrefixOf(const pugi::xml_node& node) {
  std::string_view name = node.name();
  auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

pugi::xml_node AppendElement(pugi::xml_node parent, std::string_view local) {
  std::string name = PrefixOf(parent);
  name += local;
  return parent.append_child(name.c_str());
}

pugi::xml_node InsertElementBefore(pugi::xml_node parent, std::string_view local,
                                   const pugi::xml_node& before) {
  // Without a following sibling the element goes last; otherwise `before` must be a child of
  // `parent`, or pugixml inserts nothing.
  if (!before) return AppendElement(parent, local);
  std::string name = PrefixOf(parent);
  name += local;
  return parent.insert_child_before(name.c_str(), before);
}

pugi::xml_attribute PrefixedAttribute(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name = a.name();
    auto colon = name.find(':');
    // A declaration such as xmlns:id binds a prefix and is not an attribute named id; an
    // unprefixed id is passed over as well.
    if (colon != std::string_view::npos && name.substr(colon + 1) == local &&
        name.substr(0, colon) != "xmlns")
      return a;
  }
  return {};
}

// Never fails: a byte that starts no complete sequence becomes U+FFFD and decoding resumes at the
// next byte.
std::u32string ToU32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: for E2 82 AC, len is 3, the mask 0x0F leaves 2,
    // and the two following bytes make it 0x82, then 0x20AC.
    char32_t cp = c & (0x3F >> (len - 1));
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp > 0x10FFFF) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Length-7 escape "_xHHHH_" at `i`; its code unit or -1.
long EscapeAt(std::u32string_view s, std::size_t i) {
  // -1 means no escape, since 0 is a valid result ("_x0000_"); "_x000D_" gives 13.
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
  long v = 0;
  for (int k = 2; k < 6; ++k) {
    int h = HexValue(s[i + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// XML 1.0's characters except the carriage return, which a parser would turn into a line feed if
// it were written raw.
bool XmlAllowed(char32_t c) {
  return c == 0x9 || c == 0xA || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

std::u32string DecodeCellText(std::string_view xmlText) {
  std::u32string s = ToU32(xmlText);
  if (s.find(U"_x") == std::u32string::npos) return s;
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    long v = EscapeAt(s, i);
    if (v >= 0) {
      // A decoded character is not looked at again: "_x005F_x000D_" gives an underscore, then the
      // plain text "x000D_".
      out.push_back(static_cast<char32_t>(v));
      i += 7;
    } else {
      out.push_back(s[i]);
      ++i;
    }
  }
  return out;
}

std::string EncodeCellText(std::u32string_view text) {
  // Most texts need no escape: no copy through a second UTF-32 string.
  bool plain = true;
  // Any underscore leaves the fast path, even a harmless one; the loop below decides whether it
  // needs escaping.
  for (char32_t c : text)
    if (c == '_' || c == 0xD || !XmlAllowed(c)) {
      plain = false;
      break;
    }
  if (plain) return ToUtf8(text);
  std::u32string out;
  out.reserve(text.size());
  static const char kHex[] = "0123456789ABCDEF";
  auto escape = [&](char32_t c) {
    out += U"_x";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
    out.push_back('_');
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == '_' && EscapeAt(text, i) >= 0) {
      escape('_');  // a literal "_xHHHH_" keeps its meaning
    } else if (c == 0xD || (!XmlAllowed(c) && c <= 0xFFFF)) {
      // An escape has room for four hex digits, so a disallowed value above 0xFFFF cannot be
      // written as one and becomes U+FFFD below.
      escape(c);
    } else if (!XmlAllowed(c)) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(c);
    }
  }
  return ToUtf8(out);
}

void SetTextElement(pugi::xml_node t, std::u32string_view text) {
  auto isBlank = [](char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // Blanks at either end may be dropped by a reader unless xml:space says preserve; the attribute
  // is removed again once the new text does not need it.
  bool preserve = !text.empty() && (isBlank(text.front()) || isBlank(text.back()));
  pugi::xml_attribute space = t.attribute("xml:space");
  if (preserve && !space)
    t.append_attribute("xml:space") = "preserve";
  else if (!preserve && space)
    t.remove_attribute(space);
  while (t.first_child()) t.remove_child(t.first_child());
  // The text may be held in the element itself (see pkg::ParseXml): text() replaces it there, and
  // an empty text leaves the element empty.
  std::string enc = EncodeCellText(text);
  // With nothing to write and nothing held, set is skipped, because it would add an empty text
  // child.
  if (!enc.empty() || *t.value()) t.text().set(enc.c_str());
}

}  // namespace xlsx

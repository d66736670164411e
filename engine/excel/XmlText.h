#pragma once
// Small helpers for SpreadsheetML parts: element lookup by local name (parts may use a namespace
// prefix such as "x:"), UTF-8 <-> UTF-32 text, and the _xHHHH_ escapes of cell text.
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace xlsx {

// The element name without its namespace prefix.
std::string_view LocalName(const pugi::xml_node& node);
bool IsElement(const pugi::xml_node& node, std::string_view local);
// The first child element with the given local name (empty node when none).
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local);
// The unprefixed attribute named by one letter (a cell's r, s and t): asked of every cell at
// every search, it compares letters where pugixml's lookup calls strcmp per attribute.
pugi::xml_attribute LetterAttribute(const pugi::xml_node& node, char name);
// The next sibling element with the given local name.
pugi::xml_node NextNamed(const pugi::xml_node& node, std::string_view local);
// The prefix of `node` with its colon ("x:"), or "" for the default namespace.
std::string PrefixOf(const pugi::xml_node& node);
// A new element named `local` in the namespace (prefix) of `parent`, appended or inserted.
pugi::xml_node AppendElement(pugi::xml_node parent, std::string_view local);
pugi::xml_node InsertElementBefore(pugi::xml_node parent, std::string_view local,
                                   const pugi::xml_node& before);
// An attribute whose local name is `local` and that carries a prefix ("r:id").
pugi::xml_attribute PrefixedAttribute(const pugi::xml_node& node, std::string_view local);

std::u32string ToU32(std::string_view utf8);
std::string ToUtf8(std::u32string_view text);

// Cell text as Excel reads it: "_x000D_" is U+000D, "_x005F_" before "_x" protects a literal.
std::u32string DecodeCellText(std::string_view xmlText);
// The reverse: characters XML cannot carry and literal "_xHHHH_" sequences are escaped.
std::string EncodeCellText(std::u32string_view text);

// The shared-string number a string cell's <v> holds; none when its text is not a number (a
// damaged cell, which shows nothing). Whether the table has that string is the caller's to check.
std::optional<std::uint32_t> SharedStringNumber(const pugi::xml_node& v);

// Sets the text of a <t> element, with xml:space="preserve" when blanks at an end need it.
void SetTextElement(pugi::xml_node t, std::u32string_view text);

}  // namespace xlsx

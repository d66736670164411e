/*
 * Renames a table column inside formula text without parsing the whole formula.
 * RenameColumnInFormula copies the text through, skips quoted pieces, and at each opening bracket
 * finds the matching close, looks back for a table name and decides whether the group belongs to
 * the renamed table. RewriteGroup then compares column names in unescaped form and writes the new
 * one escaped. Text that does not match is copied as it was, so a caller can compare result and
 * input to learn whether anything changed.
 */
#include "excel/StructuredRef.h"

#include <QString>

namespace xlsx {

namespace {

bool IsTableNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '_' ||
         c == '.' || c == '\\' || u >= 0x80;
}

bool SameName(std::string_view a, std::string_view b) {
  // Names are decoded first because case folding works on characters, not on UTF-8 bytes.
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                      Qt::CaseInsensitive) == 0;
}

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

// A name that may stand alone in Table1[Name]; any other needs Table1[[Name]].
bool PlainName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!IsTableNameChar(c) || c == '.' || c == '\\') return false;
  return true;
}

// The closing bracket matching the one at `open`, or npos.
std::size_t MatchingBracket(std::string_view f, std::size_t open) {
  // For [[#Headers],[Col]] the depth goes 1, 2, 1, 2, 1, 0, so the last bracket is returned.
  int depth = 0;
  for (std::size_t k = open; k < f.size(); ++k) {
    if (f[k] == '\'') {
      ++k;  // an escaped character
    } else if (f[k] == '[') {
      ++depth;
    } else if (f[k] == ']' && --depth == 0) {
      return k;
    }
  }
  return std::string_view::npos;
}

// The text of a quoted piece ("text" or 'Sheet name') from `at` through its closing quote, where
// a doubled quote stands for one.
std::size_t QuotedEnd(std::string_view f, std::size_t at) {
  const char quote = f[at];
  for (std::size_t k = at + 1; k < f.size(); ++k) {
    if (f[k] != quote) continue;
    if (k + 1 < f.size() && f[k + 1] == quote) {
      ++k;
      continue;
    }
    return k;
  }
  // An unclosed quote runs to the last character, so the caller copies the rest and stops.
  return f.size() - 1;
}

// The inside of one reference's brackets, rewritten.
std::string RewriteGroup(std::string_view inner, const TColumnRename& r) {
  auto matches = [&](std::string_view escaped) {
    // An unescaped # opens an item such as #Headers; a column whose name starts with # is written
    // '# and passes this test.
    return !escaped.empty() && escaped[0] != '#' && SameName(Unescape(escaped), r.oldName);
  };
  // A bracket inside is not enough: Q1 '[est'] is one escaped name, so the first character
  // decides. It exists whenever the search for a bracket succeeds.
  const bool nested = inner.find('[') != std::string_view::npos &&
                      (inner[0] == '[' || inner[0] == '@' || inner[0] == ' ');
  if (!nested) {
    // Table1[Col] or Table1[@Col].
    const bool thisRow = !inner.empty() && inner[0] == '@';
    const std::string_view name = thisRow ? inner.substr(1) : inner;
    if (!matches(name)) return std::string(inner);
    const std::string escaped = EscapeColumnName(r.newName);
    // Renaming Col to Unit price turns [Col] into [[Unit price]] and [@Col] into [@[Unit price]],
    // because the space needs brackets of its own.
    const std::string column = PlainName(r.newName) ? escaped : "[" + escaped + "]";
    return thisRow ? "@" + column : column;
  }
  // Items in brackets separated by ",", ":", "@" and spaces.
  std::string out;
  for (std::size_t k = 0; k < inner.size();) {
    if (inner[k] != '[') {
      out += inner[k++];
      continue;
    }
    const std::size_t close = MatchingBracket(inner, k);
    if (close == std::string_view::npos) {
      out += inner.substr(k);
      break;
    }
    const std::string_view item = inner.substr(k + 1, close - k - 1);
    out += '[';
    out += matches(item) ? EscapeColumnName(r.newName) : std::string(item);
    out += ']';
    k = close + 1;
  }
  return out;
}

}  // namespace

std::string EscapeColumnName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '[' || c == ']' || c == '#' || c == '\'') out += '\'';
    out += c;
  }
  return out;
}

std::string RenameColumnInFormula(std::string_view f, const TColumnRename& r) {
  if (f.find('[') == std::string_view::npos) return std::string(f);
  std::string out;
  out.reserve(f.size() + 16);
  for (std::size_t i = 0; i < f.size();) {
    const char c = f[i];
    if (c == '"' || c == '\'') {
      const std::size_t end = QuotedEnd(f, i);
      out += f.substr(i, end - i + 1);
      i = end + 1;
      continue;
    }
    if (c != '[') {
      out += c;
      ++i;
      continue;
    }
    const std::size_t close = MatchingBracket(f, i);
    if (close == std::string_view::npos) {
      out += f.substr(i);
      break;
    }
    // The table name was already copied to out; start looks back just to read it.
    std::size_t start = i;
    while (start > 0 && IsTableNameChar(f[start - 1])) --start;
    const std::string_view table = f.substr(start, i - start);
    const bool qualified = !table.empty();
    // [1]Sheet1!A1 names another workbook, not a column.
    const bool external = !qualified && close + 1 < f.size() &&
                          (IsTableNameChar(f[close + 1]) || f[close + 1] == '!');
    // A written table name settles the owner; without one, the formula must sit in the renamed
    // table and the bracket must not name a workbook.
    const bool own = qualified ? SameName(table, r.table) : (r.ownTable && !external);
    const std::string_view inner = f.substr(i + 1, close - i - 1);
    out += '[';
    out += own ? RewriteGroup(inner, r) : std::string(inner);
    out += ']';
    i = close + 1;
  }
  return out;
}

}  // namespace xlsx

/*
 * Reads and writes cell references and rewrites a formula as if it were copied to another cell.
 * ParsePart turns one token into column and row numbers with their dollar marks, and Shift moves
 * those numbers and spells them again through ColName. ShiftFormula walks the text once from left
 * to right, copying quoted text, bracketed references, error literals and operators as they stand,
 * so that the remaining name-like tokens are the ones tested as references. The order of those
 * tests matters, since each one consumes text that the next would misread.
 */
#include "excel/Formula.h"

#include <cctype>

namespace xlsx {

namespace {

bool IsAlpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsNameChar(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' ||
         static_cast<unsigned char>(c) >= 0x80;
}

struct RefPart {
  bool absCol = false, absRow = false;
  bool hasCol = false, hasRow = false;
  unsigned col = 0, row = 0;
};

// Parses "$A$1", "A1", "$A" (column only) or "$3" (row only).
std::optional<RefPart> ParsePart(std::string_view s) {
  RefPart p;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '$') {
    p.absCol = true;
    ++i;
  }
  std::size_t letters = 0;
  unsigned long col = 0;
  // Four letters are enough to prove a column too long, so the loop stops there and col stays
  // small.
  while (i < s.size() && IsAlpha(s[i]) && letters < 4) {
    col =
        col * 26 + static_cast<unsigned>(std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 1);
    ++i;
    ++letters;
  }
  if (letters > 3) return std::nullopt;
  if (letters > 0) {
    // XFD gives 24*676 + 6*26 + 4 = 16384, the last column; XFE is one past it and is refused.
    if (col > kMaxCol) return std::nullopt;
    p.hasCol = true;
    p.col = static_cast<unsigned>(col);
    if (i < s.size() && s[i] == '$') {
      p.absRow = true;
      ++i;
    }
  } else if (p.absCol) {
    p.absRow = true;  // "$3": the dollar belongs to the row
    p.absCol = false;
  }
  std::size_t digits = 0;
  unsigned long row = 0;
  // A ninth digit is left unread and fails the end-of-text test below, so row cannot overflow.
  while (i < s.size() && IsDigit(s[i]) && digits < 8) {
    row = row * 10 + static_cast<unsigned>(s[i] - '0');
    ++i;
    ++digits;
  }
  if (i != s.size()) return std::nullopt;
  if (digits > 0) {
    if (row < 1 || row > kMaxRow) return std::nullopt;
    p.hasRow = true;
    p.row = static_cast<unsigned>(row);
  } else if (p.absRow && !p.hasCol) {
    return std::nullopt;
  }
  if (!p.hasCol && !p.hasRow) return std::nullopt;
  return p;
}

std::string ColName(unsigned col) {
  std::string s;
  while (col > 0) {
    // Column letters have no zero digit, hence the col - 1: 28 gives remainder 1, B, then 27 / 26
    // = 1 gives A, so AB.
    unsigned r = (col - 1) % 26;
    s.insert(s.begin(), static_cast<char>('A' + r));
    col = (col - 1) / 26;
  }
  return s;
}

// The part moved; nullopt when it leaves the sheet.
std::optional<std::string> Shift(const RefPart& p, long dRow, long dCol) {
  std::string out;
  if (p.hasCol) {
    // Signed arithmetic lets a shift past the edge give a value below 1, which the next test
    // catches, instead of wrapping round.
    long c = p.absCol ? p.col : static_cast<long>(p.col) + dCol;
    if (c < 1 || c > static_cast<long>(kMaxCol)) return std::nullopt;
    if (p.absCol) out += '$';
    out += ColName(static_cast<unsigned>(c));
  }
  if (p.hasRow) {
    long r = p.absRow ? p.row : static_cast<long>(p.row) + dRow;
    if (r < 1 || r > static_cast<long>(kMaxRow)) return std::nullopt;
    if (p.absRow) out += '$';
    out += std::to_string(r);
  }
  return out;
}

}  // namespace

std::optional<TCellPos> ParseCellRef(std::string_view ref) {
  auto p = ParsePart(ref);
  if (!p || !p->hasCol || !p->hasRow) return std::nullopt;
  return TCellPos{p->row, p->col};
}

std::string CellName(TCellPos pos) {
  return ColName(pos.col) + std::to_string(pos.row);
}

std::string ShiftFormula(std::string_view f, long dRow, long dCol) {
  std::string out;
  out.reserve(f.size() + 8);
  const std::size_t n = f.size();
  std::size_t i = 0;
  auto tokenEnd = [&](std::size_t from) {
    std::size_t j = from;
    while (j < n && IsNameChar(f[j])) ++j;
    return j;
  };
  while (i < n) {
    char c = f[i];
    if (c == '"' || c == '\'') {  // string literal or quoted sheet name, doubled quote escapes
      std::size_t j = i + 1;
      while (j < n) {
        if (f[j] == c) {
          if (j + 1 < n && f[j + 1] == c) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == '[') {  // structured or external reference: copied as it is
      std::size_t j = i, depth = 0;
      while (j < n) {
        if (f[j] == '[') ++depth;
        if (f[j] == ']' && --depth == 0) {
          ++j;
          break;
        }
        ++j;
      }
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == '#') {  // error literal (#REF!, #N/A, #DIV/0!)
      std::size_t j = i + 1;
      while (j < n && (IsAlpha(f[j]) || IsDigit(f[j]) || f[j] == '/' || f[j] == '!' ||
                       f[j] == '?' || f[j] == '_'))
        ++j;
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (!IsNameChar(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t j = tokenEnd(i);
    std::string_view tok = f.substr(i, j - i);
    // LOG10 also reads as column LOG, row 10, and a sheet may be called Q1; the character after
    // the token tells them from cells.
    char next = j < n ? f[j] : '\0';
    if (next == '(' || next == '!') {  // function or sheet name
      out.append(tok);
      i = j;
      continue;
    }
    auto part = ParsePart(tok);
    // A range of whole columns or rows ("A:C", "$2:$5") moves both ends together.
    if (part && next == ':' && !(part->hasCol && part->hasRow)) {
      std::size_t k = tokenEnd(j + 1);
      auto other = ParsePart(f.substr(j + 1, k - j - 1));
      // Both ends must be of one kind; otherwise the first token is copied below and the second is
      // read on its own.
      if (other && other->hasCol == part->hasCol && other->hasRow == part->hasRow) {
        auto a = Shift(*part, dRow, dCol), b = Shift(*other, dRow, dCol);
        if (a && b)
          out += *a + ":" + *b;
        else
          out += "#REF!";
        i = k;
        continue;
      }
    }
    // A lone column or row is a name or a plain number here: the 5 in A1+5 parses as row 5 but
    // must not move. The ends of A1:B2 come through here one at a time, with the colon copied
    // between them.
    if (part && part->hasCol && part->hasRow) {
      auto moved = Shift(*part, dRow, dCol);
      out += moved ? *moved : std::string("#REF!");
    } else {
      out.append(tok);
    }
    i = j;
  }
  return out;
}

}  // namespace xlsx

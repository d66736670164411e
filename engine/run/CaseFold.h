#pragma once
// Full Unicode case folding of single characters ("ß" -> "ss", "ﬁ" -> "fi"), the comparison every
// search that ignores case can be checked against: two texts some engine takes as equal up to
// case are equal once folded this way.
#include <QStringView>
#include <string>

namespace run {

// The longest folded form of one character.
inline constexpr int kMaxFold = 3;

// Whether `c` folds to one character without a table: ASCII (capitals to small letters) and, from
// CJK symbols to the end of the unified ideographs, characters without case. Most of an English or
// Chinese text; the scanning loops test it before calling FoldChar.
inline bool FoldsWithoutTable(char32_t c) {
  return c < 0x80 || (c >= 0x3000 && c < 0xA000);
}
// Whether every character of a text folds without a table.
inline bool FoldsWithoutTable(QStringView text) {
  for (const QChar c : text)
    if (!FoldsWithoutTable(c.unicode())) return false;
  return true;
}
// The folded form of a character for which FoldsWithoutTable holds: ASCII capitals to small
// letters, any other character as it is.
inline char32_t FoldWithoutTable(char32_t c) {
  return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Writes the folded form of `c` to `out` (room for kMaxFold characters); its length.
int FoldChar(char32_t c, char32_t* out);
// The folded form of `c` (may be longer than one character).
std::u32string FoldChar(char32_t c);

}  // namespace run

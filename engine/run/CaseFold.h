#pragma once
// Full Unicode case folding of single characters ("ß" -> "ss", "ﬁ" -> "fi"), the comparison every
// search that ignores case can be checked against: two texts some engine takes as equal up to
// case are equal once folded this way.
#include <string>

namespace run {

// The longest folded form of one character.
inline constexpr int kMaxFold = 3;

// Writes the folded form of `c` to `out` (room for kMaxFold characters); its length.
int FoldChar(char32_t c, char32_t* out);
// The folded form of `c` (may be longer than one character).
std::u32string FoldChar(char32_t c);

}  // namespace run

#pragma once
// A set of characters in one 64-bit word, one hashed bit per character: two texts whose sets
// share no bit have no character in common, and a text whose set lacks a bit of another's cannot
// hold it.
#include <cstdint>
#include <string_view>

namespace run {

inline std::uint64_t CharBit(char32_t c) {
  return std::uint64_t{1} << (c * 2654435761u >> 26);
}

inline std::uint64_t CharBits(std::u32string_view text) {
  std::uint64_t bits = 0;
  for (char32_t c : text) bits |= CharBit(c);
  return bits;
}

}  // namespace run

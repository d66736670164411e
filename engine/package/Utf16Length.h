#pragma once
// The length a part's UTF-8 text will have as a QString, counted without converting it: the
// engines size their text views with it before building them.
#include <cstdint>
#include <cstring>

namespace pkg {

inline int Utf16Length(const char* utf8) {
  // One unit per byte that is not a continuation byte (10xxxxxx), and one more for each lead
  // byte of a four-byte sequence (a surrogate pair); eight bytes at a time, as every text of a
  // story is counted before the story is built.
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  const std::size_t size = std::strlen(utf8);
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  // The number of bytes whose high bit is set in `mask` (only high bits set): summed into the top
  // byte by one multiplication, where a population count may be a library call.
  const auto count = [](std::uint64_t mask) {
    return static_cast<std::int64_t>(((mask >> 7) * 0x0101010101010101u) >> 56);
  };
  std::size_t i = 0;
  std::int64_t n = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    const std::uint64_t continuation = x & ~(x << 1) & kHigh;
    const std::uint64_t fourByteLead = x & (x << 1) & (x << 2) & (x << 3) & kHigh;
    n += 8 - count(continuation) + count(fourByteLead);
  }
  for (; i < size; ++i) {
    if ((p[i] & 0xC0) == 0x80) continue;
    n += p[i] >= 0xF0 ? 2 : 1;
  }
  return static_cast<int>(n);
}

}  // namespace pkg

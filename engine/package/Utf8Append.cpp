#include "package/Utf8Append.h"

#include <cstdint>
#include <cstring>

namespace pkg {
namespace {

// Decodes [s, end) into `out` when it is well-formed UTF-8 (the byte sequences of the Unicode
// standard's table 3-7: no overlong forms, no surrogates, nothing above U+10FFFF); without
// kWrite it only counts. The number of UTF-16 units, or -1 at the first malformed sequence.
template <bool kWrite>
qsizetype Decode(const unsigned char* s, const unsigned char* end, char16_t* out) {
  qsizetype n = 0;
  const auto put = [&](unsigned unit) {
    if constexpr (kWrite) out[n] = static_cast<char16_t>(unit);
    ++n;
  };
  while (s < end) {
    // Most text is runs of ASCII: eight bytes at a time.
    std::uint64_t word;
    if (end - s >= 8 && (std::memcpy(&word, s, 8), (word & 0x8080808080808080u) == 0)) {
      for (int k = 0; k < 8; ++k) put(s[k]);
      s += 8;
      continue;
    }
    const unsigned b = s[0];
    const std::ptrdiff_t left = end - s;
    if (b < 0x80) {
      put(b);
      s += 1;
    } else if (b >= 0xE0 && b <= 0xEF) {  // Chinese text is all three-byte sequences
      const unsigned low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
      if (left < 3 || s[1] < low || s[1] > high || (s[2] & 0xC0) != 0x80) return -1;
      put((b & 0x0F) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu));
      s += 3;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (left < 2 || (s[1] & 0xC0) != 0x80) return -1;
      put((b & 0x1F) << 6 | (s[1] & 0x3Fu));
      s += 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      const unsigned low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
      if (left < 4 || s[1] < low || s[1] > high || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80)
        return -1;
      const unsigned c =
          ((b & 0x07) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu)) -
          0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
      s += 4;
    } else {
      return -1;
    }
  }
  return n;
}

}  // namespace

void AppendUtf8(QString& out, const char* utf8) {
  const auto bytes = static_cast<qsizetype>(std::strlen(utf8));
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  const qsizetype size = out.size();
  const qsizetype room = out.isDetached() ? out.capacity() - size : 0;
  // fromUtf8 drops a byte-order mark at the start; such a rare text is left to it.
  const bool bom = bytes >= 3 && std::memcmp(utf8, "\xEF\xBB\xBF", 3) == 0;
  // The text decoded is never longer than its bytes; with less room than that, the exact length
  // of the well-formed text decides (a story's text is reserved at its exact length).
  const qsizetype need = bytes <= room ? bytes : Decode<false>(s, s + bytes, nullptr);
  if (!bom && need >= 0 && need <= room) {
    out.resize(size + need);  // within the capacity: no new allocation
    const qsizetype units =
        Decode<true>(s, s + bytes, reinterpret_cast<char16_t*>(out.data()) + size);
    if (units >= 0) {
      out.resize(size + units);
      return;
    }
    out.resize(size);
  }
  out += QString::fromUtf8(utf8, bytes);
}

void AppendAsUtf8(std::string& out, QStringView text) {
  const std::size_t size = out.size();
  out.resize(size + 3 * static_cast<std::size_t>(text.size()));  // at most three bytes a unit
  auto* d = reinterpret_cast<unsigned char*>(out.data() + size);
  const char16_t* s = text.utf16();
  const char16_t* const end = s + text.size();
  while (s < end) {
    const unsigned u = *s++;
    if (u < 0x80) {
      *d++ = static_cast<unsigned char>(u);
    } else if (u < 0x800) {
      *d++ = static_cast<unsigned char>(0xC0 | u >> 6);
      *d++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else if (u < 0xD800 || u > 0xDFFF) {
      *d++ = static_cast<unsigned char>(0xE0 | u >> 12);
      *d++ = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
      *d++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else if (u < 0xDC00 && s < end && *s >= 0xDC00 && *s <= 0xDFFF) {
      const unsigned c = 0x10000 + ((u - 0xD800) << 10) + (*s++ - 0xDC00u);
      *d++ = static_cast<unsigned char>(0xF0 | c >> 18);
      *d++ = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
      *d++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
      *d++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
      *d++ = '?';  // a lone surrogate: the one after an unpaired high one is read on its own
    }
  }
  out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(d) - out.data()));
}

bool DecodesInPlace(std::string_view utf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  return !(utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF") &&
         Decode<false>(s, s + utf8.size(), nullptr) >= 0;
}

bool Utf8Offsets(std::string_view utf8, int from, int to, std::size_t& fromByte,
                 std::size_t& toByte) {
  // Every byte but a continuation byte begins a character, of one unit, or two for a four-byte
  // sequence; the walk ends at `to`, as an applier's edits come from the end of a text.
  const auto* const s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  bool fromFound = false;
  int unit = 0;
  for (std::size_t i = 0;;) {
    if (unit == from) fromByte = i, fromFound = true;
    if (unit == to) {
      toByte = i;
      return fromFound;
    }
    if (i == n || unit > to) return false;
    const unsigned b = s[i];
    if (b < 0x80) {
      ++unit;
      ++i;
    } else {
      unit += b >= 0xF0 ? 2 : 1;
      i += b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    }
  }
}

}  // namespace pkg

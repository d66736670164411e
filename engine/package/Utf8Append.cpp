#include "package/Utf8Append.h"

#include <cstdint>
#include <cstring>

namespace pkg {
namespace {

// The length of the well-formed sequence that begins with `b` and the range its second byte must
// lie in (the Unicode standard's table 3-7: no overlong forms, no surrogates, nothing above
// U+10FFFF); 0 for a byte that begins none.
int SequenceLength(unsigned char b, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) {
    if (b == 0xE0) low = 0xA0;   // overlong below
    if (b == 0xED) high = 0x9F;  // surrogates above
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (b == 0xF0) low = 0x90;   // overlong below
    if (b == 0xF4) high = 0x8F;  // beyond U+10FFFF above
    return 4;
  }
  return 0;
}

bool WellFormedAt(const unsigned char* s, const unsigned char* end, int& length) {
  unsigned char low, high;
  length = SequenceLength(*s, low, high);
  if (length == 0 || end - s < length || s[1] < low || s[1] > high) return false;
  for (int k = 2; k < length; ++k)
    if ((s[k] & 0xC0) != 0x80) return false;
  return true;
}

// The UTF-16 length of [s, end) when it is well-formed UTF-8; -1 otherwise.
qsizetype Utf16LengthIfWellFormed(const unsigned char* s, const unsigned char* end) {
  qsizetype units = 0;
  while (s < end) {
    int length = 1;
    if (*s >= 0x80 && !WellFormedAt(s, end, length)) return -1;
    s += length;
    units += length == 4 ? 2 : 1;
  }
  return units;
}

// Decodes [s, end) into `out`; the end of what it wrote, or nullptr at a malformed sequence.
char16_t* Decode(const unsigned char* s, const unsigned char* end, char16_t* out) {
  while (s < end) {
    // Most text is runs of ASCII: eight bytes at a time.
    std::uint64_t word;
    if (end - s >= 8 && (std::memcpy(&word, s, 8), (word & 0x8080808080808080u) == 0)) {
      for (int k = 0; k < 8; ++k) out[k] = s[k];
      s += 8;
      out += 8;
      continue;
    }
    const unsigned char b = *s;
    int length = 1;
    if (b < 0x80) {
      *out++ = b;
    } else if (!WellFormedAt(s, end, length)) {
      return nullptr;
    } else if (length == 2) {
      *out++ = static_cast<char16_t>((b & 0x1F) << 6 | (s[1] & 0x3F));
    } else if (length == 3) {
      *out++ = static_cast<char16_t>((b & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F));
    } else {
      const char32_t c =
          (b & 0x07) << 18 | (s[1] & 0x3F) << 12 | (s[2] & 0x3F) << 6 | (s[3] & 0x3F);
      *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    s += length;
  }
  return out;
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
  const qsizetype need = bytes <= room ? bytes : Utf16LengthIfWellFormed(s, s + bytes);
  if (!bom && need >= 0 && need <= room) {
    out.resize(size + need);  // within the capacity: no new allocation
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    if (const char16_t* end = Decode(s, s + bytes, begin + size)) {
      out.resize(end - begin);
      return;
    }
    out.resize(size);
  }
  out += QString::fromUtf8(utf8, bytes);
}

}  // namespace pkg

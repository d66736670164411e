#pragma once
// The length a part's UTF-8 text will have as a QString, counted without converting it: the
// engines size their text views with it before building them.

namespace pkg {

inline int Utf16Length(const char* utf8) {
  int n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
    if ((*p & 0xC0) == 0x80) continue;  // continuation byte
    n += *p >= 0xF0 ? 2 : 1;            // four-byte sequences are surrogate pairs
  }
  return n;
}

}  // namespace pkg

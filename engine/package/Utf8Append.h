#pragma once
// A part's UTF-8 text appended to a QString in place: the engines build a story's text from tens
// of thousands of small elements, and a temporary string for each cost more than the decoding.
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace pkg {

// Appends `utf8` (NUL-terminated) to `out` exactly as `out += QString::fromUtf8(utf8)` would.
// Well-formed text that fits in the room `out` has reserved is decoded straight into it;
// anything else (a malformed sequence, too little room, a leading byte-order mark, which
// fromUtf8 drops) goes through QString::fromUtf8.
void AppendUtf8(QString& out, const char* utf8);

// Appends `text` to `out` as UTF-8, exactly the bytes `text.toUtf8()` gives (a surrogate without
// its other half as '?'), without a byte array of its own.
void AppendAsUtf8(std::string& out, QStringView text);

// Whether AppendUtf8 decodes `utf8` itself: well-formed, and without a byte-order mark first
// (which QString::fromUtf8 drops). Positions in such a text are counted from its bytes alone.
bool DecodesInPlace(std::string_view utf8);

// The byte offsets in `utf8`, a text DecodesInPlace accepts, of UTF-16 positions `from` and `to`
// (from <= to); false when a position lies between the halves of a surrogate pair or past the end.
bool Utf8Offsets(std::string_view utf8, int from, int to, std::size_t& fromByte,
                 std::size_t& toByte);

}  // namespace pkg

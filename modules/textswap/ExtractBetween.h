#pragma once
#include <QString>

namespace textswap {

// The text between `startMarker` and the first `endMarker` after it, in the text's own letter
// case. An empty start marker means "from the first character", an empty end marker "to the end".
// Empty when a marker is not found or both markers are empty.
QString ExtractBetween(const QString& text, const QString& startMarker, const QString& endMarker,
                       bool caseSensitive = false);

}  // namespace textswap

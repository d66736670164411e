#pragma once
// Compression of the parts a save writes anew: whole buffer at a time with libdeflate, handed to
// libzip as finished deflate data so that libzip only copies it into the package.
#include <zip.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pkg {

// The libdeflate level of a rewritten part: per kind of part, the fastest level that is at least as
// compact as zlib level 6 (docs/ARCHITECTURE.md gives the measurements). WordprocessingML repeats
// long run-property blocks that only a deeper match search (level 8) finds as well as zlib does;
// SpreadsheetML, DrawingML and the rest need level 6.
int DeflateLevelFor(std::string_view partName);

struct DeflatedPart {
  std::string data;         // raw deflate stream (no zlib or gzip wrapper)
  std::uint32_t crc32 = 0;  // of the inflated bytes
  std::uint64_t size = 0;   // inflated size
};

// Compresses `bytes` with the calling thread's compressor, made once per thread and reused for
// every later part and file (a fresh compressor per part would map and zero its tables anew).
DeflatedPart DeflatePart(std::string_view bytes, int level);

// A libzip source that gives `part` as already deflated data, so zip_close writes it unchanged;
// the entry's compression must be set to ZIP_CM_DEFLATE. nullptr when libzip cannot make it.
// The source owns the part.
zip_source_t* DeflatedSource(zip_t* archive, DeflatedPart part);

}  // namespace pkg

#pragma once
// Compression of the parts a save writes anew: whole buffer at a time, handed to libzip as finished
// deflate data so that libzip only copies it into the package.
#include <zip.h>

#include <cstdint>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace pkg {

// A compressor and its level.
struct DeflateMethod {
  enum class Library { Zlib, Libdeflate };
  Library library = Library::Libdeflate;
  int level = 6;
};

// How a rewritten part is compressed: per kind of part, the fastest method whose output is at most
// 1% above zlib level 6 (docs/ARCHITECTURE.md gives the measurements). On WordprocessingML,
// libdeflate matches zlib level 6 only with its near-optimal parser (level 8), which is slower
// than zlib itself; SpreadsheetML, DrawingML and the rest are smaller and faster with libdeflate
// (shared strings, long runs of prose with little markup, at level 7: level 6 is up to 1% above).
DeflateMethod DeflateMethodFor(std::string_view partName);

struct DeflatedPart {
  std::string data;         // raw deflate stream (no zlib or gzip wrapper)
  std::uint32_t crc32 = 0;  // of the inflated bytes
  std::uint64_t size = 0;   // inflated size
};

// Compresses `bytes` with the calling thread's compressor for `method`, made once per thread and
// reused for every later part and file (a fresh compressor per part would map and zero its tables
// anew).
DeflatedPart DeflatePart(std::string_view bytes, DeflateMethod method);

// Compresses what `write` writes to the writer it is given. zlib takes it as it is written, so the
// inflated bytes are never held whole: parts for zlib, and any part above 4 MB (`sizeHint`, e.g.
// its size when read, tells), whose whole text and compression buffer would each add its size to
// the peak. Smaller parts are gathered and compressed as DeflatePart does.
DeflatedPart DeflateWritten(const std::function<void(pugi::xml_writer&)>& write,
                            DeflateMethod method, std::uint64_t sizeHint);

// A libzip source that gives `part` as already deflated data, so zip_close writes it unchanged;
// the entry's compression must be set to ZIP_CM_DEFLATE. nullptr when libzip cannot make it.
// The source owns the part.
zip_source_t* DeflatedSource(zip_t* archive, DeflatedPart part);

}  // namespace pkg

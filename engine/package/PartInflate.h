#pragma once
// Reading a deflated part whole: its compressed bytes inflated in one call of libdeflate, about
// twice as fast as the zlib stream libzip reads through.
#include <zip.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pkg {

// What the archive's directory says of a deflated entry.
struct StoredPart {
  zip_uint64_t index = 0;
  std::uint64_t size = 0;  // inflated
  std::uint64_t compressedSize = 0;
  std::uint32_t crc32 = 0;
};

// The part's bytes when its data inflates to exactly `size` bytes with the stated CRC; nullopt
// for anything else (damaged data, sizes the directory misstates), which the caller then reads
// through libzip's stream, as it tells what is wrong.
std::optional<std::string> InflateWhole(zip_t* zip, const StoredPart& part);

}  // namespace pkg

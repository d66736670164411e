#include "package/PartInflate.h"

#include <libdeflate.h>

#include <memory>

namespace pkg {
namespace {

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

// Deflate never grows data by more than a few bytes per 16 KB block: a stated compressed size
// far above the inflated one is a damaged directory, not a part to allocate for.
bool PlausibleSizes(const StoredPart& part) {
  return part.size > 0 && part.compressedSize > 0 &&
         part.compressedSize <= part.size + part.size / 8 + 1024;
}

}  // namespace

std::optional<std::string> InflateWhole(zip_t* zip, const StoredPart& part) {
  libdeflate_decompressor* decompressor = ThreadDecompressor();
  if (!decompressor || !PlausibleSizes(part)) return std::nullopt;
  zip_file_t* file = zip_fopen_index(zip, part.index, ZIP_FL_COMPRESSED);
  if (!file) return std::nullopt;
  std::string packed(part.compressedSize, '\0');
  std::uint64_t got = 0;
  while (got < packed.size()) {
    const zip_int64_t n = zip_fread(file, packed.data() + got, packed.size() - got);
    if (n <= 0) break;
    got += static_cast<std::uint64_t>(n);
  }
  zip_fclose(file);
  if (got != packed.size()) return std::nullopt;
  std::string data(part.size, '\0');
  std::size_t inflated = 0;
  const libdeflate_result result = libdeflate_deflate_decompress(
      decompressor, packed.data(), packed.size(), data.data(), data.size(), &inflated);
  if (result != LIBDEFLATE_SUCCESS || inflated != data.size() ||
      libdeflate_crc32(0, data.data(), data.size()) != part.crc32)
    return std::nullopt;
  return data;
}

}  // namespace pkg

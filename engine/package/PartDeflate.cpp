// Whole-buffer deflate of rewritten parts and the libzip source that carries the result.
#include "package/PartDeflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace pkg {

namespace {

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor per level and thread: workers never share one, and a worker keeps its own from
// file to file.
libdeflate_compressor* ThreadCompressor(int level) {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressors[13];
  level = std::clamp(level, 0, 12);
  auto& slot = compressors[level];
  if (!slot) slot.reset(libdeflate_alloc_compressor(level));
  if (!slot) throw std::bad_alloc();
  return slot.get();
}

// State of one source: the finished stream and the read position.
struct SourceState {
  DeflatedPart part;
  std::size_t offset = 0;
  zip_error_t error;
};

zip_int64_t SourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* state = static_cast<SourceState*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      state->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len),
                                                  state->part.data.size() - state->offset);
      std::memcpy(data, state->part.data.data() + state->offset, n);
      state->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      // Compressed data must state its method, inflated size and CRC: libzip then copies it.
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->comp_method = ZIP_CM_DEFLATE;
      st->size = state->part.size;
      st->comp_size = state->part.data.size();
      st->crc = state->part.crc32;
      st->encryption_method = ZIP_EM_NONE;
      st->valid |= ZIP_STAT_COMP_METHOD | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                   ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state->error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&state->error);
      delete state;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

int DeflateLevelFor(std::string_view partName) {
  return partName.starts_with("word/") ? 8 : 6;
}

DeflatedPart DeflatePart(std::string_view bytes, int level) {
  libdeflate_compressor* compressor = ThreadCompressor(level);
  DeflatedPart part;
  part.size = bytes.size();
  part.crc32 = static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
  part.data.resize(libdeflate_deflate_compress_bound(compressor, bytes.size()));
  const std::size_t n = libdeflate_deflate_compress(compressor, bytes.data(), bytes.size(),
                                                    part.data.data(), part.data.size());
  part.data.resize(n);  // never 0: the bound always suffices
  return part;
}

zip_source_t* DeflatedSource(zip_t* archive, DeflatedPart part) {
  auto* state = new SourceState{std::move(part), 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(archive, SourceCallback, state);
  if (source == nullptr) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

}  // namespace pkg

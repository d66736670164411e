// Whole-buffer deflate of rewritten parts and the libzip source that carries the result.
#include "package/PartDeflate.h"

#include <libdeflate.h>
#include <zlib.h>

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

// One zlib stream per level and thread, reset between parts (a reset keeps its buffers).
class ZlibStream {
 public:
  explicit ZlibStream(int level) {
    if (deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
  }
  ~ZlibStream() { deflateEnd(&z_); }
  ZlibStream(const ZlibStream&) = delete;
  ZlibStream& operator=(const ZlibStream&) = delete;
  z_stream* Reset() {
    deflateReset(&z_);
    return &z_;
  }

 private:
  z_stream z_{};
};

z_stream* ThreadZlibStream(int level) {
  thread_local std::unique_ptr<ZlibStream> streams[10];
  level = std::clamp(level, 0, 9);
  auto& slot = streams[level];
  if (!slot) slot = std::make_unique<ZlibStream>(level);
  return slot->Reset();
}

// Compressed output lands in the thread's scratch buffer first, so a part does not fault in a
// fresh bound-sized buffer every time; the part keeps just the bytes written. A worker keeps at
// most kKeptScratch between parts: a rare huge part must not hold its memory for the whole run.
constexpr std::size_t kKeptScratch = 16u << 20;
thread_local std::string tScratch;

std::string& ThreadScratch(std::size_t atLeast) {
  if (tScratch.size() < atLeast) tScratch.resize(atLeast);
  return tScratch;
}

// A part above this is streamed through zlib whatever its kind: gathered for libdeflate, its
// whole text and the output buffer would each add the part's size to the file's peak memory.
constexpr std::uint64_t kStreamAbove = 4u << 20;

void TrimThreadScratch() {
  if (tScratch.size() > kKeptScratch) std::string().swap(tScratch);
}

// Parts are at most kMaxPartBytes, far below zlib's 4 GB limit of one call.
std::string_view ZlibDeflate(std::string_view bytes, int level) {
  z_stream* z = ThreadZlibStream(level);
  std::string& out = ThreadScratch(deflateBound(z, bytes.size()));
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z->avail_in = static_cast<uInt>(bytes.size());
  z->next_out = reinterpret_cast<Bytef*>(out.data());
  z->avail_out = static_cast<uInt>(out.size());
  if (deflate(z, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();  // the bound always suffices
  return {out.data(), out.size() - z->avail_out};
}

std::string_view LibdeflateDeflate(std::string_view bytes, int level) {
  libdeflate_compressor* compressor = ThreadCompressor(level);
  std::string& out = ThreadScratch(libdeflate_deflate_compress_bound(compressor, bytes.size()));
  const std::size_t n =
      libdeflate_deflate_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size());
  return {out.data(), n};  // never 0: the bound always suffices
}

// Feeds what it is given to the thread's zlib stream; the part keeps the compressed bytes only.
class ZlibStreamWriter : public pugi::xml_writer {
 public:
  ZlibStreamWriter(int level, DeflatedPart& part)
      : z_(ThreadZlibStream(level)), part_(part), chunk_(64 << 10, '\0') {}

  void write(const void* data, size_t size) override {
    part_.crc32 = static_cast<std::uint32_t>(libdeflate_crc32(part_.crc32, data, size));
    part_.size += size;
    const auto* bytes = static_cast<const Bytef*>(data);
    // zlib counts input in 32 bits: a huge text node goes in slices.
    while (size > 0) {
      const std::size_t slice = std::min<std::size_t>(size, 1u << 30);
      z_->next_in = const_cast<Bytef*>(bytes);
      z_->avail_in = static_cast<uInt>(slice);
      Drain(Z_NO_FLUSH);
      bytes += slice;
      size -= slice;
    }
  }

  void Finish() {
    z_->next_in = nullptr;
    z_->avail_in = 0;
    Drain(Z_FINISH);
  }

 private:
  void Drain(int flush) {
    for (;;) {
      z_->next_out = reinterpret_cast<Bytef*>(chunk_.data());
      z_->avail_out = static_cast<uInt>(chunk_.size());
      const int rc = deflate(z_, flush);
      part_.data.append(chunk_.data(), chunk_.size() - z_->avail_out);
      if (rc == Z_STREAM_END) return;
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::bad_alloc();
      if (flush == Z_NO_FLUSH && z_->avail_in == 0 && z_->avail_out != 0) return;
    }
  }

  z_stream* z_;
  DeflatedPart& part_;
  std::string chunk_;
};

struct GatherWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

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

DeflateMethod DeflateMethodFor(std::string_view partName) {
  if (partName.starts_with("word/")) return {DeflateMethod::Library::Zlib, 6};
  if (partName.ends_with("sharedStrings.xml")) return {DeflateMethod::Library::Libdeflate, 7};
  return {DeflateMethod::Library::Libdeflate, 6};
}

DeflatedPart DeflatePart(std::string_view bytes, DeflateMethod method) {
  DeflatedPart part;
  part.size = bytes.size();
  part.crc32 = static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
  part.data = method.library == DeflateMethod::Library::Zlib
                  ? ZlibDeflate(bytes, method.level)
                  : LibdeflateDeflate(bytes, method.level);
  TrimThreadScratch();
  return part;
}

DeflatedPart DeflateWritten(const std::function<void(pugi::xml_writer&)>& write,
                            DeflateMethod method, std::uint64_t sizeHint) {
  if (method.library == DeflateMethod::Library::Zlib || sizeHint > kStreamAbove) {
    DeflatedPart part;
    ZlibStreamWriter writer(std::min(method.level, 9), part);
    write(writer);
    writer.Finish();
    return part;
  }
  GatherWriter writer;
  writer.out.reserve(static_cast<std::size_t>(sizeHint + sizeHint / 8 + 4096));
  write(writer);
  return DeflatePart(writer.out, method);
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

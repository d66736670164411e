#include "package/MemoryBudget.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace pkg {
namespace {

std::atomic<std::uint64_t> gBudget{0};

}  // namespace

QString TooLargeError() {
  return QStringLiteral("文件过大");
}

std::uint64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 4ull << 30;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::uint64_t DefaultFileMemoryBudget(int workers) {
  return PhysicalMemory() / 4 / static_cast<std::uint64_t>(std::max(workers, 1));
}

void SetFileMemoryBudget(std::uint64_t bytes) {
  gBudget.store(bytes, std::memory_order_relaxed);
}

std::uint64_t FileMemoryBudget() {
  const std::uint64_t set = gBudget.load(std::memory_order_relaxed);
  return set != 0 ? set : DefaultFileMemoryBudget();
}

std::uint64_t EstimatedTreeBytes(std::string_view xml) {
  // Every part is counted before it is parsed: one pass, in blocks of a fixed length that the
  // compiler turns into vector compares (a byte at a time, it took half as long as the parse).
  std::uint64_t tags = 0, attributes = 0;
  const char* p = xml.data();
  std::size_t left = xml.size();
  constexpr std::size_t kBlock = 64;  // fits the block's counts in a byte each
  for (; left >= kBlock; p += kBlock, left -= kBlock) {
    unsigned char blockTags = 0, blockAttributes = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      blockTags += p[i] == '<';
      blockAttributes += p[i] == '=';
    }
    tags += blockTags;
    attributes += blockAttributes;
  }
  for (; left > 0; ++p, --left) {
    tags += *p == '<';
    attributes += *p == '=';
  }
  return kTreeFirstPageBytes + xml.size() + xml.size() / kTreeTextShare + tags * kTreeBytesPerTag +
         attributes * kTreeBytesPerAttribute;
}

}  // namespace pkg

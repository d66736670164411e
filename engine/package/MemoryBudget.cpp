#include "package/MemoryBudget.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace pkg {
namespace {

std::atomic<std::uint64_t> gBudget{0};

// pugixml's node and attribute records on a 64-bit build.
constexpr std::uint64_t kNodeBytes = 64;
constexpr std::uint64_t kAttributeBytes = 40;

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
  const auto tags = static_cast<std::uint64_t>(std::count(xml.begin(), xml.end(), '<'));
  const auto attributes = static_cast<std::uint64_t>(std::count(xml.begin(), xml.end(), '='));
  return xml.size() + tags * kNodeBytes + attributes * kAttributeBytes;
}

}  // namespace pkg

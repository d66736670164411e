/*
 * Raises two glibc allocator thresholds once per process, even with concurrent callers; without
 * glibc it does nothing.
 */
#include "batch/AllocatorTuning.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace batch {

void TuneAllocatorForBatches() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
  });
#endif
}

}  // namespace batch

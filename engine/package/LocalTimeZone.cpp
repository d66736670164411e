/*
 * Under glibc, points an unset TZ at the system's zone file; an empty TZ counts as set.
 */
#include "package/LocalTimeZone.h"

#include <cstdlib>

namespace pkg {

void NameLocalTimeZone() {
#if defined(__GLIBC__)
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
#endif
}

}  // namespace pkg

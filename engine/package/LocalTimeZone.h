#pragma once
// The local time zone named once at start-up, for programs that open many packages: the runner
// and the window's program (which calls it from its own main, the engines being the Textswap
// module's, so it is written here whole).
#include <cstdlib>

namespace pkg {

// libzip converts every entry's time with mktime or localtime, and glibc, with TZ unset, checks
// /etc/localtime again on each call (some 60 file-status calls for a small document; in the window
// also each log line's time). Naming that same file in TZ keeps the time zone and lets glibc read
// it once. Does nothing when TZ is set or off glibc. Call first thing in main, before any thread:
// it changes the environment.
inline void NameLocalTimeZone() {
#if defined(__GLIBC__)
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
#endif
}

}  // namespace pkg

#pragma once
// The local time zone named once at start-up, for programs that open many packages.

namespace pkg {

// libzip converts every entry's time with mktime or localtime, and glibc, with TZ unset, checks
// /etc/localtime again on each call (some 60 file-status calls for a small document). Naming
// that same file in TZ keeps the time zone and lets glibc read it once. Does nothing when TZ is
// set or off glibc. Call first thing in main, before any thread: it changes the environment.
void NameLocalTimeZone();

}  // namespace pkg

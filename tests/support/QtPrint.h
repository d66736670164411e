#pragma once
// Lets GoogleTest print Qt strings as text (in failure messages and parameter listings) instead of
// as bytes. Every test file gets it before anything else (see cmake/WbTesting.cmake): GoogleTest
// chooses a type's printer where it first needs one, so a declaration that comes later in a file,
// or in a later file of a batch compiled together, would be ignored.
#if __has_include(<QString>)
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
#endif

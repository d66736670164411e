#pragma once
// Symbols of the shared framework library that module libraries (built with hidden visibility)
// link against.
#define KS_API __attribute__((visibility("default")))

#pragma once
// The memory one open file may use: its inflated parts and the XML trees built from them. A file
// beyond the budget fails to open ("文件过大") instead of pushing the machine into swap; with
// several workers each file gets its share, so the batch as a whole stays bounded too.
#include <QString>
#include <cstdint>
#include <string_view>

namespace pkg {

// The error text of a file whose working set would exceed the budget.
QString TooLargeError();

std::uint64_t PhysicalMemory();

// The budget of one file for every package opened from now on, in bytes; 0 restores the default
// (a quarter of physical memory). Runners with N workers give each file its share.
void SetFileMemoryBudget(std::uint64_t bytes);
std::uint64_t FileMemoryBudget();
// A quarter of physical memory shared by `workers` files at a time.
std::uint64_t DefaultFileMemoryBudget(int workers = 1);

// What parsing `xml` costs in memory, estimated before parsing: the tree keeps the text (parsed in
// place), takes a first page of its own, and every tag and attribute becomes a node or attribute
// record (compact pugixml: 12 and 8 bytes; a closing tag counts as a tag too). A link that does not
// fit its record (to a name or value far away, past a long text or name) goes to a side table:
// counted as a share of the text.
inline constexpr std::uint64_t kTreeFirstPageBytes = 40 << 10;
inline constexpr std::uint64_t kTreeBytesPerTag = 16;
inline constexpr std::uint64_t kTreeBytesPerAttribute = 12;
inline constexpr std::uint64_t kTreeTextShare = 2;  // a byte of side table per 2 bytes of text
std::uint64_t EstimatedTreeBytes(std::string_view xml);

}  // namespace pkg

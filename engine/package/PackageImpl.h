#pragma once
// Inner state of pkg::Package, shared by the package layer's own source files only.
#include <zip.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "package/FileReplace.h"
#include "package/Package.h"
#include "package/XmlNamespaces.h"

namespace pkg {

struct PackageEntry {
  std::string name;
  zip_uint64_t index = 0;               // in the source archive; meaningless for added entries
  std::uint64_t size = 0;               // inflated size
  std::uint64_t compressedSize = 0;     // 0: not stated
  std::optional<std::uint32_t> crc32;   // as stated by the directory
  zip_int32_t method = ZIP_CM_DEFLATE;  // compression method in the source archive
  time_t mtime = 0;                     // modification time in the source archive
  bool added = false;                   // not in the source archive
  bool removed = false;
  bool replaced = false;    // `bytes` holds the new content
  bool xmlChanged = false;  // the cached XML document is written on save
  std::string bytes;
};

struct Package::Impl {
  std::string held;  // the whole file, for a small package opened from memory (before `zip`)
  zip_t* zip = nullptr;
  FileStamp sourceStamp;           // the source file as it was when opened
  std::vector<std::string> order;  // archive order, added entries at the end
  std::unordered_map<std::string, PackageEntry> entries;
  std::unordered_map<std::string, std::unique_ptr<PartXml>> xml;  // engines' prefixes
  std::unordered_map<std::string, std::vector<Relationship>> rels;
  bool changed = false;
  std::uint64_t changes = 0;  // calls that changed something, for Changes()
  std::uint64_t budget = 0;   // the file's memory budget, fixed when it was opened
  std::uint64_t charged = 0;  // inflated bytes and XML trees held for the parts read so far
};

}  // namespace pkg

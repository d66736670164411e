#pragma once
// Test helper: writes a zip package from (entry name, bytes) pairs, in the given order.
#include <zip.h>

#include <QFile>
#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace pkgtest {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline bool WriteZip(const QString& path, const Entries& entries, bool store = false) {
  int code = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (za == nullptr) return false;
  for (const auto& [name, bytes] : entries) {
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    const zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      zip_source_free(src);
      zip_discard(za);
      return false;
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx),
                             store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  return zip_close(za) == 0;
}

// Reads every entry of a zip as (name, inflated bytes) in archive order; `compressed` gives the
// raw compressed data instead.
inline Entries ReadZip(const QString& path, bool compressed = false) {
  Entries out;
  int code = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (za == nullptr) return out;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    zip_file_t* f =
        zip_fopen_index(za, static_cast<zip_uint64_t>(i), compressed ? ZIP_FL_COMPRESSED : 0);
    std::string data;
    if (f != nullptr) {
      char buf[65536];
      zip_int64_t got;
      while ((got = zip_fread(f, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(got));
      zip_fclose(f);
    }
    out.emplace_back(st.name, std::move(data));
  }
  zip_discard(za);
  return out;
}

}  // namespace pkgtest

// Package-layer figures, measured side by side in one run:
//   package_bench levels SLICE_DIR...   the text parts of every package in each folder compressed
//                                       with zlib 1 and 6 and libdeflate 4 to 9, taking turns:
//                                       bytes, median wall and CPU time of five rounds
//   package_bench sizes IN_DIR OUT_DIR  inputs against outputs of the same names; the parts a
//                                       run rewrote, as written and as zlib 6 would write them
#include <zip.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "package/PartDeflate.h"

namespace {

struct Entry {
  std::string name;
  std::string raw;       // as stored
  std::string inflated;  // empty for entries that are not deflated
};

std::vector<Entry> ReadEntries(const QString& path) {
  std::vector<Entry> out;
  int code = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (za == nullptr) return out;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  auto readAll = [&](zip_uint64_t i, zip_flags_t flags) {
    std::string data;
    if (zip_file_t* f = zip_fopen_index(za, i, flags)) {
      char buf[65536];
      zip_int64_t got;
      while ((got = zip_fread(f, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(got));
      zip_fclose(f);
    }
    return data;
  };
  for (zip_int64_t i = 0; i < n; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_index(za, index, 0, &st);
    Entry e{st.name, readAll(index, ZIP_FL_COMPRESSED), {}};
    if (st.comp_method == ZIP_CM_DEFLATE) e.inflated = readAll(index, 0);
    out.push_back(std::move(e));
  }
  zip_discard(za);
  return out;
}

QStringList Packages(const QString& dir) {
  QStringList files;
  for (const QFileInfo& fi :
       QDir(dir).entryInfoList({"*.docx", "*.xlsx", "*.pptx"}, QDir::Files, QDir::Name))
    files << fi.filePath();
  return files;
}

// The parts that hold the user's text: the ones a replacement rewrites.
bool IsTextPart(const std::string& name) {
  static const QRegularExpression kTextPart(QStringLiteral(
      "^(word/(document|header\\d*|footer\\d*|footnotes|endnotes|comments)|"
      "xl/(sharedStrings|worksheets/sheet\\d+)|ppt/(slides/slide\\d+|notesSlides/notesSlide\\d+))"
      "\\.xml$"));
  return kTextPart.match(QString::fromStdString(name)).hasMatch();
}

// Raw deflate with zlib, one stream reset per part (the fastest way to use zlib).
class ZlibDeflater {
 public:
  explicit ZlibDeflater(int level) {
    deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  }
  ~ZlibDeflater() { deflateEnd(&z_); }
  size_t Compress(const std::string& in) {
    deflateReset(&z_);
    out_.resize(deflateBound(&z_, in.size()));
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
    z_.next_out = reinterpret_cast<Bytef*>(out_.data());
    z_.avail_out = static_cast<uInt>(out_.size());
    deflate(&z_, Z_FINISH);
    crc32(0, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size()));
    return out_.size() - z_.avail_out;
  }

 private:
  z_stream z_{};
  std::string out_;
};

// CPU seconds of the calling thread: less disturbed than wall time by other work on the machine.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Levels(const QStringList& slices) {
  std::printf("%-12s %10s  %-14s %12s %9s %9s %9s %9s\n", "slice", "text XML", "method", "bytes",
              "vs zlib6", "wall ms", "cpu ms", "MB/s cpu");
  for (const QString& slice : slices) {
    std::vector<std::string> parts;
    size_t total = 0;
    for (const QString& file : Packages(slice))
      for (Entry& e : ReadEntries(file))
        if (IsTextPart(e.name) && !e.inflated.empty()) {
          total += e.inflated.size();
          parts.push_back(std::move(e.inflated));
        }
    if (parts.empty()) continue;
    using Library = pkg::DeflateMethod::Library;
    std::vector<std::pair<std::string, pkg::DeflateMethod>> methods = {
        {"zlib 6", {Library::Zlib, 6}}, {"zlib 1", {Library::Zlib, 1}}};
    for (int level = 4; level <= 9; ++level)
      methods.push_back({"libdeflate " + std::to_string(level), {Library::Libdeflate, level}});
    // Methods take turns within each round, so a busy machine slows all of them alike.
    constexpr int kRounds = 5;
    std::vector<std::vector<double>> wall(methods.size()), cpu(methods.size());
    std::vector<size_t> bytes(methods.size());
    for (int round = 0; round < kRounds; ++round)
      for (size_t m = 0; m < methods.size(); ++m) {
        bytes[m] = 0;
        const double cpuStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& p : parts)
          bytes[m] += pkg::DeflatePart(p, methods[m].second).data.size();
        wall[m].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        cpu[m].push_back(ThreadCpuMs() - cpuStart);
      }
    for (size_t m = 0; m < methods.size(); ++m) {
      const double cpuMs = Median(cpu[m]);
      std::printf("%-12s %10zu  %-14s %12zu %8.1f%% %9.1f %9.1f %9.1f\n",
                  QFileInfo(slice).fileName().toUtf8().constData(), total, methods[m].first.c_str(),
                  bytes[m], 100.0 * (double(bytes[m]) / double(bytes[0]) - 1.0), Median(wall[m]),
                  cpuMs, double(total) / 1e3 / cpuMs);
    }
  }
  return 0;
}

int Sizes(const QString& inDir, const QString& outDir) {
  size_t inBytes = 0, outBytes = 0, rewritten = 0, rewrittenZlib6 = 0, files = 0;
  ZlibDeflater z6(6);
  for (const QString& out : Packages(outDir)) {
    const QString in = QDir(inDir).filePath(QFileInfo(out).fileName());
    if (!QFileInfo::exists(in)) continue;
    ++files;
    inBytes += QFileInfo(in).size();
    outBytes += QFileInfo(out).size();
    std::map<std::string, std::string> before;
    for (Entry& e : ReadEntries(in)) before[e.name] = std::move(e.raw);
    for (const Entry& e : ReadEntries(out)) {
      auto it = before.find(e.name);
      if (it != before.end() && it->second == e.raw) continue;  // copied as it was
      if (e.inflated.empty()) continue;                         // stored (pictures)
      rewritten += e.raw.size();
      rewrittenZlib6 += z6.Compress(e.inflated);
    }
  }
  std::printf(
      "files %zu  inputs %zu  outputs %zu (%+.1f%%)  rewritten parts %zu, zlib 6 %zu (%+.2f%%)\n",
      files, inBytes, outBytes, 100.0 * (double(outBytes) / double(inBytes ? inBytes : 1) - 1.0),
      rewritten, rewrittenZlib6,
      100.0 * (double(rewritten) / double(rewrittenZlib6 ? rewrittenZlib6 : 1) - 1.0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  QStringList args;
  for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (mode == "levels" && !args.isEmpty()) return Levels(args);
  if (mode == "sizes" && args.size() == 2) return Sizes(args[0], args[1]);
  std::fprintf(stderr, "usage: package_bench levels SLICE_DIR... | sizes IN_DIR OUT_DIR\n");
  return 2;
}

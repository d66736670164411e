// The zip container of an Office package: lazy reads, limits and the atomic save.
#include "package/Package.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>
#include <string_view>
#include <unordered_map>

#include "package/MemoryBudget.h"
#include "package/NativeName.h"
#include "package/PackageImpl.h"
#include "package/PartDeflate.h"
#include "package/PartInflate.h"

namespace pkg {

namespace {

QString ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  QString text = QString::fromUtf8(zip_error_strerror(&err));
  zip_error_fini(&err);
  return text;
}

// Why libzip would not open a file, in words for the user.
QString ZipOpenReason(int code) {
  switch (code) {
    case ZIP_ER_NOZIP:
      return QStringLiteral("不是 zip 格式的文件（不是 Office 2007 及以后格式的文档）");
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
      return QStringLiteral("文档包不完整或已损坏（文件可能被截断）");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
      return QStringLiteral("无法读取文件");
    case ZIP_ER_MEMORY:
      return QStringLiteral("内存不足，无法打开");
    default:
      break;
  }
  return QStringLiteral("无法作为文档包打开：%1").arg(ZipErrorText(code));
}

// 1980-01-01 00:00 local time, the earliest time a zip entry can hold.
time_t DosEpoch() {
  std::tm tm{};
  tm.tm_year = 80;
  tm.tm_mday = 1;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

bool IsCompressedMedia(const std::string& name, const std::string& bytes) {
  return !bytes.empty() && (name.ends_with(".png") || name.ends_with(".jpeg") ||
                            name.ends_with(".jpg") || name.ends_with(".gif"));
}

constexpr std::string_view kOleMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// A local file header at the start: a zip whose directory is missing was cut short.
constexpr std::string_view kZipLocalHeader("PK\x03\x04", 4);

// Reads up to `size` bytes at `offset` (fewer at the end of the file); -1 on an error.
qint64 ReadAt(int fd, char* into, std::size_t size, off_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<qint64>(got);
}

// A package up to this size, and an eighth of the file's memory budget, is read whole and opened
// from memory: libzip reads a file through stdio a few kilobytes at a time, seeking before every
// read, some 250 system calls for a small document.
constexpr qint64 kReadWholeUpTo = 16 << 20;

// The zip of the open file `fd` (of `size` bytes), from `held` when it is small enough to be read
// into it; nullptr with `code` when libzip would not open it. `head` gets the file's first bytes
// (up to 8), which tell what a file that is no zip is; an OLE compound file (a legacy document,
// or an encrypted package) is not given to libzip at all.
zip_t* OpenZip(int fd, qint64 size, std::string& held, int& code, std::string& head) {
  const bool whole =
      size <= kReadWholeUpTo && static_cast<std::uint64_t>(size) <= FileMemoryBudget() / 8;
  held.resize(static_cast<std::size_t>(whole ? size : 8));
  const qint64 got = ReadAt(fd, held.data(), held.size(), 0);
  if (got < 0) {
    held.clear();
    code = ZIP_ER_READ;
    return nullptr;
  }
  held.resize(static_cast<std::size_t>(got));  // a file cut short since: its zip tells
  head.assign(held, 0, 8);
  if (head == kOleMagic) {
    held.clear();
    return nullptr;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = nullptr;
  if (whole) {
    source = zip_source_buffer_create(held.data(), held.size(), 0, &error);
  } else {
    held.clear();
    // libzip takes the stream and closes it with the archive; the caller keeps its own `fd`.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* stream = own >= 0 ? ::fdopen(own, "rb") : nullptr;
    if (stream == nullptr) {
      zip_error_set(&error, ZIP_ER_OPEN, errno);
      if (own >= 0) ::close(own);
    } else {
      source = zip_source_filep_create(stream, 0, -1, &error);
      if (!source) std::fclose(stream);
    }
  }
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (zip == nullptr) {
    code = zip_error_code_zip(&error);
    if (source) zip_source_free(source);
    held.clear();
  }
  zip_error_fini(&error);
  return zip;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

Package::Package() : d_(std::make_unique<Impl>()) {}

Package::~Package() {
  if (d_->zip) zip_discard(d_->zip);
}

std::unique_ptr<Package> Package::Open(const QString& path, QString* error) {
  auto fail = [&](const QString& why) -> std::unique_ptr<Package> {
    if (error) *error = why;
    return nullptr;
  };
  // One open for every look at the file: its kind, its stamp and its bytes are of the same file.
  struct OpenFile {
    int fd;
    ~OpenFile() {
      if (fd >= 0) ::close(fd);
    }
  } const file{::open(EncodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
  const int fd = file.fd;
  struct stat info {};
  if (fd < 0) {
    if (!StatName(path, &info) || !S_ISREG(info.st_mode))
      return fail(QStringLiteral("文件不存在：%1").arg(path));
    return fail(ZipOpenReason(ZIP_ER_OPEN));
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return fail(QStringLiteral("文件不存在：%1").arg(path));
  if (info.st_size == 0) return fail(QStringLiteral("文件为空（0 字节），不是 Office 文档"));

  std::unique_ptr<Package> package(new Package());
  package->path_ = path;
  Impl& d = *package->d_;
  int code = 0;
  std::string head;
  d.zip = OpenZip(fd, info.st_size, d.held, code, head);
  if (head == kOleMagic)
    return fail(QStringLiteral("文件已加密（设有打开密码），或不是 Office 2007 及以后格式的文档"));
  if (d.zip == nullptr)
    return fail(code == ZIP_ER_NOZIP && head.starts_with(kZipLocalHeader)
                    ? QStringLiteral("文档包不完整：缺少 zip 目录（文件可能被截断）")
                    : ZipOpenReason(code));
  // Taken before the zip was read: any later change shows when the package is saved.
  d.sourceStamp = StampOf(info);
  zip_t* zip = d.zip;
  d.budget = FileMemoryBudget();

  const zip_int64_t count = zip_get_num_entries(zip, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > kMaxEntries)
    return fail(QStringLiteral("文档包中的条目过多，已拒绝打开"));
  std::uint64_t total = 0;
  std::set<std::string> seen;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.name == nullptr)
      return fail(QStringLiteral("文档包的目录已损坏"));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return fail(QStringLiteral("文档包中的内容已加密"));
    PackageEntry entry;
    entry.name = st.name;
    entry.index = static_cast<zip_uint64_t>(i);
    entry.size = st.size;
    if (st.valid & ZIP_STAT_COMP_METHOD) entry.method = st.comp_method;
    if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressedSize = st.comp_size;
    if (st.valid & ZIP_STAT_CRC) entry.crc32 = st.crc;
    if (st.valid & ZIP_STAT_MTIME) entry.mtime = st.mtime;
    // Part names are case-insensitive: two entries naming one part make the package ambiguous.
    if (!seen.insert(Lower(entry.name)).second)
      return fail(
          QStringLiteral("文档包中有重名的部件：%1").arg(QString::fromStdString(entry.name)));
    if (st.size > kMaxPartBytes)
      return fail(QStringLiteral("部件解压后过大（超过 %1 MB），已拒绝打开：%2")
                      .arg(kMaxPartBytes >> 20)
                      .arg(QString::fromStdString(entry.name)));
    if (st.size > kRatioFloorBytes && st.comp_size > 0 && st.size / st.comp_size > kMaxRatio)
      return fail(QStringLiteral("部件压缩比异常（疑似压缩炸弹），已拒绝打开：%1")
                      .arg(QString::fromStdString(entry.name)));
    total += st.size;
    if (total > kMaxTotalBytes)
      return fail(
          QStringLiteral("文档解压后总量过大（超过 %1 MB），已拒绝打开").arg(kMaxTotalBytes >> 20));
    d.order.push_back(entry.name);
    d.entries.emplace(entry.name, entry);
  }
  if (!package->Has("[Content_Types].xml"))
    return fail(QStringLiteral("不是 Office 文档：缺少 [Content_Types].xml"));
  QString ctError;
  if (package->Xml("[Content_Types].xml", &ctError) == nullptr) return fail(ctError);
  return package;
}

bool Package::Has(const std::string& part) const {
  auto it = d_->entries.find(part);
  return it != d_->entries.end() && !it->second.removed;
}

std::vector<std::string> Package::Parts() const {
  std::vector<std::string> parts;
  parts.reserve(d_->order.size());
  for (const auto& name : d_->order)
    if (Has(name)) parts.push_back(name);
  return parts;
}

std::optional<std::string> Package::ReadBytes(const std::string& part, QString* error) {
  auto it = d_->entries.find(part);
  if (it == d_->entries.end() || it->second.removed) {
    if (error) *error = QStringLiteral("缺少部件：%1").arg(QString::fromStdString(part));
    return std::nullopt;
  }
  PackageEntry& e = it->second;
  if (e.replaced) return e.bytes;
  if (d_->charged + e.size > d_->budget) {
    if (error) *error = TooLargeError();
    return std::nullopt;
  }
  if (e.method == ZIP_CM_DEFLATE && e.crc32) {
    if (auto whole = InflateWhole(d_->zip, {e.index, e.size, e.compressedSize, *e.crc32}))
      return whole;
  }
  zip_file_t* file = zip_fopen_index(d_->zip, e.index, 0);
  if (file == nullptr) {
    if (error)
      *error = QStringLiteral("无法读取部件 %1：%2")
                   .arg(QString::fromStdString(part), QString::fromUtf8(zip_strerror(d_->zip)));
    return std::nullopt;
  }
  std::string data;
  data.resize(static_cast<size_t>(std::min<std::uint64_t>(e.size, kMaxPartBytes)));
  std::uint64_t got = 0;
  bool ok = true;
  for (;;) {
    if (got == data.size()) {
      // The directory may understate the size; grow within the limit only. A part of the stated
      // size, the usual case, ends here: growing first would double the memory it is read into.
      char probe;
      const zip_int64_t more = zip_fread(file, &probe, 1);
      if (more < 0) {
        ok = false;
        break;
      }
      if (more == 0) break;
      if (data.size() >= kMaxPartBytes) {
        ok = false;
        break;
      }
      data.resize(
          std::min<std::uint64_t>(std::max<std::uint64_t>(data.size() * 2, 4096), kMaxPartBytes));
      data[got++] = probe;
      continue;
    }
    const zip_int64_t n = zip_fread(file, data.data() + got, data.size() - got);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::uint64_t>(n);
  }
  zip_fclose(file);
  if (!ok) {
    if (error)
      *error = QStringLiteral("部件已损坏或过大（文件可能不完整）：%1")
                   .arg(QString::fromStdString(part));
    return std::nullopt;
  }
  data.resize(got);
  return data;
}

bool Package::Charge(std::uint64_t bytes) {
  if (d_->charged + bytes > d_->budget) return false;
  d_->charged += bytes;
  return true;
}

pugi::xml_document* Package::Xml(const std::string& part, QString* error) {
  if (auto it = d_->xml.find(part); it != d_->xml.end()) return it->second.get();
  auto bytes = ReadBytes(part, error);
  if (!bytes) return nullptr;
  // The tree is checked against the budget before it is built. It is parsed in place: the text
  // read is the one the tree keeps, counted in the estimate.
  const std::uint64_t tree = EstimatedTreeBytes(*bytes);
  if (d_->charged + tree > d_->budget) {
    if (error) *error = TooLargeError();
    return nullptr;
  }
  auto doc = std::make_unique<PartXml>();
  const bool enginePrefixes = UsesEnginePrefixes(*bytes);
  doc->source = std::move(*bytes);
  if (!ParseXmlInPlace(*doc, doc->source)) {
    // Parsing in place has changed the text: the reason comes from a copy read anew.
    if (auto again = ReadBytes(part, error)) {
      QString why = QStringLiteral("XML 格式错误");
      pugi::xml_document probe;
      ParseXml(probe, *again, &why);
      if (error) *error = QStringLiteral("部件 %1 %2").arg(QString::fromStdString(part), why);
    }
    return nullptr;
  }
  // A text in another encoding was converted into a buffer of the parser's own.
  const char* name = doc->document_element().name();
  if (name < doc->source.data() || name >= doc->source.data() + doc->source.size())
    std::string().swap(doc->source);
  d_->charged += tree;
  if (!enginePrefixes) doc->namespaces = CanonicalizeNamespaces(*doc);
  return d_->xml.emplace(part, std::move(doc)).first->second.get();
}

bool Package::XmlMayName(const std::string& part, std::string_view name) const {
  auto it = d_->xml.find(part);
  if (it == d_->xml.end() || it->second->source.empty()) return true;
  // Parsing in place ends names with a terminator but never moves them: every element name the
  // tree was read with is still in the text.
  const std::string& text = it->second->source;
  return memmem(text.data(), text.size(), name.data(), name.size()) != nullptr;
}

void Package::MarkChanged(const std::string& part) {
  auto it = d_->entries.find(part);
  if (it == d_->entries.end()) return;
  it->second.xmlChanged = true;
  d_->changed = true;
  ++d_->changes;
}

bool Package::IsChanged() const {
  return d_->changed;
}

std::uint64_t Package::Changes() const {
  return d_->changes;
}

void Package::SetBytes(const std::string& part, std::string bytes) {
  auto it = d_->entries.find(part);
  if (it == d_->entries.end()) {
    PackageEntry e;
    e.name = part;
    e.added = true;
    it = d_->entries.emplace(part, std::move(e)).first;
    d_->order.push_back(part);
  }
  PackageEntry& e = it->second;
  e.removed = false;
  e.replaced = true;
  e.xmlChanged = false;
  e.bytes = std::move(bytes);
  e.size = e.bytes.size();
  d_->xml.erase(part);
  d_->changed = true;
  ++d_->changes;
}

void Package::Remove(const std::string& part) {
  auto it = d_->entries.find(part);
  if (it == d_->entries.end()) return;
  it->second.removed = true;
  d_->xml.erase(part);
  d_->changed = true;
  ++d_->changes;
}

std::string Package::UniquePartName(const std::string& prefix, const std::string& suffix) const {
  std::set<std::string> used;
  for (const auto& [name, e] : d_->entries)
    if (!e.removed) used.insert(Lower(name));
  for (unsigned n = 1;; ++n) {
    std::string candidate = prefix + std::to_string(n) + suffix;
    if (!used.count(Lower(candidate))) return candidate;
  }
}

namespace {

// Builds the new package in memory; unchanged entries are copied compressed as they are.
bool BuildArchive(Package::Impl& d, std::string* out, QString* error) {
  zip_error_t zerr;
  zip_error_init(&zerr);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zerr);
  if (buffer == nullptr) {
    if (error) *error = QString::fromUtf8(zip_error_strerror(&zerr));
    zip_error_fini(&zerr);
    return false;
  }
  zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerr);
  if (za == nullptr) {
    if (error) *error = QString::fromUtf8(zip_error_strerror(&zerr));
    zip_source_free(buffer);
    zip_error_fini(&zerr);
    return false;
  }
  zip_error_fini(&zerr);
  zip_source_keep(buffer);

  auto failWith = [&](const QString& why) {
    if (error) *error = why;
    zip_discard(za);
    zip_source_free(buffer);
    return false;
  };

  for (const auto& name : d.order) {
    PackageEntry& e = d.entries.at(name);
    if (e.removed) continue;
    zip_source_t* src = nullptr;
    zip_int32_t method = e.method;  // unchanged entries: as in the source, copied as they are
    if (e.xmlChanged) {
      auto it = d.xml.find(name);
      if (it == d.xml.end()) return failWith(QStringLiteral("Lost part %1").arg(name.c_str()));
      const PartXml& xml = *it->second;
      src = DeflatedSource(za, DeflateWritten([&](pugi::xml_writer& out) { WritePart(xml, out); },
                                              DeflateMethodFor(name), e.size));
      method = ZIP_CM_DEFLATE;
    } else if (e.replaced && IsCompressedMedia(name, e.bytes)) {
      // Already-compressed pictures gain nothing from deflate.
      src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
      method = ZIP_CM_STORE;
    } else if (e.replaced) {
      src = DeflatedSource(za, DeflatePart(e.bytes, DeflateMethodFor(name)));
      method = ZIP_CM_DEFLATE;
    } else {
      src = zip_source_zip(za, d.zip, e.index, 0, 0, -1);
    }
    if (src == nullptr) return failWith(QString::fromUtf8(zip_strerror(za)));
    const zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      zip_source_free(src);
      return failWith(QString::fromUtf8(zip_strerror(za)));
    }
    // Entry times come from the source (new parts get the zip epoch, as Office writes), so the
    // same input always gives the same bytes.
    zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), e.added ? DosEpoch() : e.mtime, 0);
    // The method the data already has: libzip then writes it without inflating or deflating.
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), method, 0);
  }
  if (zip_close(za) != 0) return failWith(QString::fromUtf8(zip_strerror(za)));

  zip_stat_t st;
  if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0) {
    zip_source_free(buffer);
    if (error) *error = QStringLiteral("Cannot read the new package");
    return false;
  }
  out->resize(static_cast<size_t>(st.size));
  const zip_int64_t n = zip_source_read(buffer, out->data(), st.size);
  zip_source_close(buffer);
  zip_source_free(buffer);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
    if (error) *error = QStringLiteral("Cannot read the new package");
    return false;
  }
  return true;
}

}  // namespace

bool Package::Save(const QString& target, QString* error, QString* reason) {
  const ReplaceRequest request{target, path_, d_->sourceStamp};
  SaveFailure failure;
  auto fail = [&] {
    if (error) *error = failure.message;
    if (reason) *reason = failure.reason;
    return false;
  };
  // A target that may not be replaced is refused before the package is built.
  if (!CanReplace(request, &failure)) return fail();
  std::string bytes;
  if (!d_->changed) {
    // Nothing changed: the output is the source's own bytes, not a new zip of the same entries
    // (whose headers and layout would differ). A source changed since Open is refused at the
    // replace, so these are the bytes that were read.
    QFile source;
    if (!OpenForReading(&source, path_)) {
      failure = {QStringLiteral("无法读取文件: %1").arg(path_), QStringLiteral("无法读取文件")};
      return fail();
    }
    const QByteArray all = source.readAll();
    bytes.assign(all.constData(), static_cast<size_t>(all.size()));
  } else if (!BuildArchive(*d_, &bytes, &failure.message)) {
    failure.reason = QStringLiteral("无法生成文件");
    return fail();
  }
  return ReplaceFile(request, bytes, &failure) || fail();
}

}  // namespace pkg

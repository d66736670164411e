/*
 * Converts file names between raw bytes and QString, and makes the stat, open and realpath calls
 * with those bytes. DecodeName keeps well-formed UTF-8 as text and maps each other byte to a lone
 * low surrogate; EncodeName turns both back. The file functions encode the path just before the
 * system call, and CanonicalName also decodes the answer. No state is kept between calls.
 */
#include "package/NativeName.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <climits>
#include <cstdlib>

namespace pkg {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // a byte 0x80..0xFF becomes U+DC80..U+DCFF

// Length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when the bytes there are not one.
int Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char b = p[0];
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    // The second byte settles the range: E0 80..9F would be overlong, ED A0..BF a surrogate, F0
    // 80..8F overlong, F4 90..BF above U+10FFFF.
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length is tested first, so a sequence cut off by the end is never read past it.
  if (end - p < length || p[1] < low || p[1] > high) return 0;
  for (int i = 2; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

QString DecodeName(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto* end = p + bytes.size();
  QString out;
  out.reserve(bytes.size());
  while (p < end) {
    const int length = Utf8SequenceLength(p, end);
    if (length == 0) {
      // Only one byte is consumed, so decoding resumes at the very next one: 0xFF gives U+DCFF.
      out += QChar(static_cast<char16_t>(kEscapeBase + *p));
      ++p;
      continue;
    }
    out += QString::fromUtf8(reinterpret_cast<const char*>(p), length);
    p += length;
  }
  return out;
}

QByteArray EncodeName(const QString& name) {
  QByteArray out;
  out.reserve(name.size());
  qsizetype runStart = 0;  // start of the text not yet written
  const auto flush = [&](qsizetype end) {
    if (end > runStart) out += QStringView(name).mid(runStart, end - runStart).toUtf8();
  };
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    // After a high surrogate this is half of a real character: U+1F480 is D83D DC80, and its DC80
    // must not become byte 0x80.
    if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF &&
        !(i > 0 && QChar::isHighSurrogate(name[i - 1].unicode()))) {
      flush(i);
      out += static_cast<char>(c - kEscapeBase);
      runStart = i + 1;
    }
  }
  flush(name.size());
  return out;
}

bool StatName(const QString& path, struct stat* st) {
  return ::stat(EncodeName(path).constData(), st) == 0;
}

bool IsRegularFile(const QString& path) {
  struct stat st {};
  return StatName(path, &st) && S_ISREG(st.st_mode);
}

bool IsFolder(const QString& path) {
  struct stat st {};
  return StatName(path, &st) && S_ISDIR(st.st_mode);
}

bool OpenForReading(QFile* file, const QString& path) {
  const int fd = ::open(EncodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // On success the QFile owns the descriptor and closes it.
  if (file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
  ::close(fd);
  return false;
}

QString CanonicalName(const QString& path) {
  char* resolved = ::realpath(EncodeName(path).constData(), nullptr);
  if (!resolved) return QString();
  const QString out = DecodeName(QByteArray(resolved));
  std::free(resolved);
  return out;
}

}  // namespace pkg

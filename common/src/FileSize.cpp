/*
 * Turns byte counts into short texts with a binary unit, and reads the size of a file from disk.
 * GetFileSize answers -1 for a bare drive, a folder or a missing path.
 */
#include "common/FileSize.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace common {

SizeText FormatFileSize(int decimals, qint64 size) {
  struct Step {
    qint64 threshold;
    const char* unit;
  };
  static constexpr Step kSteps[] = {{qint64(1) << 40, "T"},
                                    {qint64(1) << 30, "G"},
                                    {qint64(1) << 20, "M"},
                                    {qint64(1) << 10, "K"}};
  SizeText out{QString::number(size), QString()};
  for (const Step& step : kSteps) {
    if (size < step.threshold) continue;
    // Rounded here, half away from zero, because printf-style formatting rounds half to even.
    const long double scale = std::pow(10.0L, decimals);
    // With one decimal, 1280 bytes give 1.25, scaled to 12.5, rounded to 13 and divided back to
    // 1.3 K. Sizes below 1024 match no step and keep their plain digits without a unit.
    const long double quotient = static_cast<long double>(size) / step.threshold;
    const double rounded = static_cast<double>(std::round(quotient * scale) / scale);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    out.number = locale.toString(rounded, 'f', decimals);
    out.unit = QString::fromLatin1(step.unit);
    break;
  }
  return out;
}

qint64 GetFileSize(const QString& path) {
  if (path.endsWith(u':') || path.endsWith(QStringLiteral(":\\"))) return -1;
  const QFileInfo info(path);  // follows symbolic links
  if (!info.exists() || info.isDir()) return -1;
  return info.size();
}

QString FileSizeCellText(const QString& path) {
  return FormatFileSize(1, GetFileSize(path)).Joined();
}

}  // namespace common

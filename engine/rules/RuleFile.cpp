#include "rules/RuleFile.h"

#include <iconv.h>

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace rules {
namespace {

// GB18030 through Qt (ICU) when it has it, else through the C library's iconv.
QString DecodeGb18030(const QByteArray& bytes) {
  QStringDecoder qt("GB18030");
  if (qt.isValid()) return qt.decode(bytes);
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLocal8Bit(bytes);
  QByteArray in = bytes;
  QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
  char* src = in.data();
  size_t srcLeft = static_cast<size_t>(in.size());
  char* dst = out.data();
  size_t dstLeft = static_cast<size_t>(out.size());
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) break;  // cannot happen with four bytes per input byte
    // An invalid or cut sequence: skip one byte, as a decoder puts a replacement there.
    ++src;
    --srcLeft;
  }
  iconv_close(cd);
  out.truncate(static_cast<qsizetype>(dst - out.data()));
  return QString::fromUtf8(out);
}

QString DeclaredEncoding(const QByteArray& bytes) {
  // The declaration is ASCII in every encoding this reads without a byte-order mark.
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([A-Za-z0-9._\-]+)["'])"));
  const auto m = re.match(QString::fromLatin1(bytes.left(256)));
  return m.hasMatch() ? m.captured(1).toLower() : QString();
}

}  // namespace

QString WrapRules(const QString& ruleElements) {
  return QStringLiteral("<propertyitems>") + ruleElements + QStringLiteral("</propertyitems>");
}

QByteArray EncodeRuleFile(const QString& document) {
  return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + document.toUtf8();
}

QString DecodeRuleFile(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE"))
    return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
  if (bytes.startsWith("\xFE\xFF"))
    return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
  const QString declared = DeclaredEncoding(bytes);
  if (declared == QLatin1String("gb2312") || declared == QLatin1String("gbk") ||
      declared == QLatin1String("gb18030") || declared == QLatin1String("cp936"))
    return DecodeGb18030(bytes);
  // A declaration readable as ASCII rules out UTF-16 and UTF-32, whatever it names.
  if (!declared.isEmpty() && declared != QLatin1String("utf-8") &&
      declared != QLatin1String("utf8") && !declared.startsWith(QLatin1String("utf-16")) &&
      !declared.startsWith(QLatin1String("utf-32"))) {
    QStringDecoder other(declared.toLatin1().constData());
    if (other.isValid()) return other.decode(bytes);
  }
  QStringDecoder utf8(QStringConverter::Utf8);
  const QString text = utf8.decode(bytes);
  if (!utf8.hasError() || !declared.isEmpty()) return text;
  return DecodeGb18030(bytes);
}

bool ReadRuleFile(const QString& path, QString* text, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  *text = DecodeRuleFile(file.readAll());
  return true;
}

bool WriteRuleFile(const QString& path, const QString& document, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(EncodeRuleFile(document)) < 0 ||
      !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace rules

/*
 * Rewrites names into a form that fits on one line and can be told apart from any other name's.
 * PrintableName does this one UTF-16 unit at a time, and PrintableLine applies it to the text
 * arguments of a log line before formatting.
 */
#include "batch/PrintableName.h"

#include "run/RunSupport.h"

namespace batch {
namespace {

void AppendHex(QString* out, unsigned byte) {
  static const char kDigits[] = "0123456789abcdef";
  *out += QStringLiteral("\\x");
  *out += QChar(kDigits[(byte >> 4) & 0xF]);
  *out += QChar(kDigits[byte & 0xF]);
}

}  // namespace

QString PrintableName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    // The second half of a surrogate pair can fall in the same range as a kept byte: U+1F480 is
    // D83D DC80. Only a low half without a high one before it stands for a byte.
    const bool pairedLow = i > 0 && name[i - 1].isHighSurrogate();
    if (c == u'\\') {  // so that a name holding "\xff" never prints like one holding the byte
      out += QStringLiteral("\\\\");
    } else if (c == u'\n') {
      out += QStringLiteral("\\n");
    } else if (c == u'\t') {
      out += QStringLiteral("\\t");
    } else if (c < 0x20 || c == 0x7F) {
      AppendHex(&out, c);
    } else if (c >= 0x80 && c <= 0x9F) {  // C1 controls: their UTF-8 bytes
      // U+0085 is C2 85 in UTF-8 and prints as "\xc2\x85".
      AppendHex(&out, 0xC2);
      AppendHex(&out, c);
    } else if (c >= 0xDC80 && c <= 0xDCFF && !pairedLow) {  // a byte that was not UTF-8
      AppendHex(&out, c - 0xDC00);
    } else {
      out += QChar(c);
    }
  }
  return out;
}

QString PrintableLine(const QString& format, const QVariantList& args) {
  QVariantList printable;
  printable.reserve(args.size());
  for (const QVariant& arg : args)
    printable << (arg.typeId() == QMetaType::QString ? QVariant(PrintableName(arg.toString()))
                                                     : arg);
  return run::FormatLog(format, printable);
}

}  // namespace batch

#pragma once
// Rule list files on disk: the rule list text wrapped in the "propertyitems" root, written as
// UTF-8; read back from UTF-8, UTF-16 with a byte-order mark, or GB2312/GBK/GB18030 files that
// users exchange.
#include <QByteArray>
#include <QString>

namespace rules {

// The rule list text of ExportRules wrapped into a readable document.
QString WrapRules(const QString& ruleElements);

// The file bytes of a document text: UTF-8 with an XML declaration naming it.
QByteArray EncodeRuleFile(const QString& document);

// Decodes rule file bytes: a byte-order mark (UTF-8, UTF-16 LE/BE) decides first, then the
// declared encoding (GB2312, GBK and GB18030 are read as GB18030, their superset), then UTF-8;
// text that is not valid UTF-8 and declares nothing is taken as GB18030, the encoding of the
// Chinese Windows code page.
QString DecodeRuleFile(const QByteArray& bytes);

// Whole-file helpers; false with `error` set when the file cannot be read or written. Writing
// goes through a temporary file, so a failed write leaves an existing file as it was.
bool ReadRuleFile(const QString& path, QString* text, QString* error);
bool WriteRuleFile(const QString& path, const QString& document, QString* error);

}  // namespace rules

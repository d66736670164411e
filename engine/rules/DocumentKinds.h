#pragma once
// The one place that decides a file's kind from its extension: the list's types column, the batch
// dispatch, the file pickers' filters, the runner's default masks and each engine's own check all
// read this table. Macro-enabled files, templates and shows are the same packages as .docx/.xlsx/
// .pptx with another main content type, so the same engines process them and keep their type.
#include <QString>
#include <QStringList>
#include <optional>

#include "rules/InspModel.h"

namespace rules {

struct TDocumentType {
  const char* extension;  // without the dot, lower case
  TRuleKind kind;
  const char* typeName;  // the list's types column
};

// In the list's order: Word, Excel, PowerPoint; the binary format first.
inline constexpr TDocumentType kDocumentTypes[] = {
    {"doc", TRuleKind::Word, "Word2003"},    {"docx", TRuleKind::Word, "Word2007"},
    {"docm", TRuleKind::Word, "Word2007"},   {"dotx", TRuleKind::Word, "Word2007"},
    {"dotm", TRuleKind::Word, "Word2007"},   {"xls", TRuleKind::Excel, "Excel2003"},
    {"xlsx", TRuleKind::Excel, "Excel2007"}, {"xlsm", TRuleKind::Excel, "Excel2007"},
    {"xltx", TRuleKind::Excel, "Excel2007"}, {"xltm", TRuleKind::Excel, "Excel2007"},
    {"ppt", TRuleKind::PPT, "PPT2003"},      {"pptx", TRuleKind::PPT, "PPT2007"},
    {"pptm", TRuleKind::PPT, "PPT2007"},     {"potx", TRuleKind::PPT, "PPT2007"},
    {"ppsx", TRuleKind::PPT, "PPT2007"},
};

// The kind of a path from the extension after the last dot of its file name, letter case
// ignored; none for any other type.
inline std::optional<TRuleKind> KindOfPath(const QString& path) {
  const QString name = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) return std::nullopt;
  const QString ext = name.mid(dot + 1).toLower();
  for (const TDocumentType& type : kDocumentTypes)
    if (ext == QLatin1String(type.extension)) return type.kind;
  return std::nullopt;
}

// ".doc", ".docx", … : the extensions of one kind, with their dot.
inline QStringList ExtensionsOf(TRuleKind kind) {
  QStringList extensions;
  for (const TDocumentType& type : kDocumentTypes)
    if (type.kind == kind) extensions << QStringLiteral(".") + QLatin1String(type.extension);
  return extensions;
}

// "*.doc", "*.docx", … for every type.
inline QStringList DocumentMasks() {
  QStringList masks;
  for (const TDocumentType& type : kDocumentTypes)
    masks << QStringLiteral("*.") + QLatin1String(type.extension);
  return masks;
}

// "*.doc=Word2003", … for every type: the list's file-type table.
inline QStringList DocumentTypeEntries() {
  QStringList entries;
  for (const TDocumentType& type : kDocumentTypes)
    entries << QStringLiteral("*.%1=%2").arg(QLatin1String(type.extension),
                                             QLatin1String(type.typeName));
  return entries;
}

}  // namespace rules

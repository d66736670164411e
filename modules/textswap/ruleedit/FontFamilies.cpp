/*
 * Builds the font name list by passing the fixed office names, then the families Qt reports,
 * through one filter that strips the foundry, trims, and drops empty and repeated names.
 */
#include "FontFamilies.h"

#include <QFontDatabase>
#include <QSet>

namespace ruleedit {
namespace {

// The fonts of a Chinese Windows and Office installation that documents name most.
const char* const kOfficeFamilies[] = {
    // Chinese
    "宋体", "新宋体", "黑体", "楷体", "仿宋", "微软雅黑", "等线", "隶书", "幼圆", "华文宋体",
    "华文中宋", "华文楷体", "华文仿宋", "华文细黑", "方正小标宋简体", "楷体_GB2312", "仿宋_GB2312",
    // Western
    "Times New Roman", "Arial", "Calibri", "Calibri Light", "Cambria", "Courier New", "Georgia",
    "Verdana", "Tahoma", "Segoe UI", "Arial Black", "Arial Narrow", "Book Antiqua",
    "Century Gothic", "Comic Sans MS", "Consolas", "Garamond", "Impact", "Trebuchet MS", "Symbol",
    "Wingdings"};

}  // namespace

QString FamilyWithoutFoundry(const QString& family) {
  if (!family.endsWith(u']')) return family;
  // Gives -1 when there is no " [" and 0 when the name starts with it; both leave the family
  // unchanged.
  const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
  return open > 0 ? family.left(open) : family;
}

QStringList OfficeFontFamilies() {
  QStringList out;
  QSet<QString> seen;
  auto add = [&](const QString& family) {
    const QString name = FamilyWithoutFoundry(family).trimmed();
    if (name.isEmpty() || seen.contains(name.toCaseFolded())) return;
    // The first spelling wins: if Qt also reports "arial", the fixed "Arial" stays and the later
    // one is skipped.
    seen.insert(name.toCaseFolded());
    out << name;
  };
  for (const char* family : kOfficeFamilies) add(QString::fromUtf8(family));
  for (const QString& family : QFontDatabase::families())
    if (!QFontDatabase::isPrivateFamily(family)) add(family);
  return out;
}

}  // namespace ruleedit

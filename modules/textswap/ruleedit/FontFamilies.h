#pragma once
// The font names the 字体 items offer. A rule's font name is written into documents that are
// opened on other machines, mostly Chinese Windows with Office, so the list leads with the fonts
// found there, whether or not this machine has them, and names fonts by family only.
#include <QStringList>

namespace ruleedit {

// "C059 [urw]" -> "C059": the family without the foundry Qt adds when two foundries offer it.
QString FamilyWithoutFoundry(const QString& family);

// The common Chinese office fonts, then the common Western ones, then every other family this
// machine has (by family name, each once, letter case ignored).
QStringList OfficeFontFamilies();

}  // namespace ruleedit

/*
 * Holds the font sizes on offer as "name=points" entries and turns a chosen or typed size into
 * points. The names for display and the lookup both come from the same list, so a new entry serves
 * both.
 */
#include <cmath>

#include "rules/InspModel.h"

namespace rules {

const QStringList& FontSizeList() {
  static const QStringList list = {
      QStringLiteral("初号=42"),  QStringLiteral("小初=36"),   QStringLiteral("一号=26"),
      QStringLiteral("小一=24"),  QStringLiteral("二号=22"),   QStringLiteral("小二=18"),
      QStringLiteral("三号=16"),  QStringLiteral("小三=15"),   QStringLiteral("四号=14"),
      QStringLiteral("小四=13"),  QStringLiteral("五号=10.5"), QStringLiteral("小五=9"),
      QStringLiteral("六号=7.5"), QStringLiteral("小六=6.5"),  QStringLiteral("七号=5.5"),
      QStringLiteral("八号=5"),   QStringLiteral("5=5"),       QStringLiteral("5.5=5.5"),
      QStringLiteral("6.5=6.5"),  QStringLiteral("7.5=7.5"),   QStringLiteral("8=8"),
      QStringLiteral("9=9"),      QStringLiteral("10=10"),     QStringLiteral("10.5=10.5"),
      QStringLiteral("11=11"),    QStringLiteral("12=12"),     QStringLiteral("14=14"),
      QStringLiteral("16=16"),    QStringLiteral("18=18"),     QStringLiteral("20=20"),
      QStringLiteral("22=22"),    QStringLiteral("24=24"),     QStringLiteral("26=26"),
      QStringLiteral("28=28"),    QStringLiteral("36=36"),     QStringLiteral("48=48"),
      QStringLiteral("72=72"),
  };
  return list;
}

// Built once, on the first call, in the order of FontSizeList; the text before "=" is the name.
const QStringList& FontSizeNames() {
  static const QStringList names = [] {
    QStringList out;
    for (const QString& entry : FontSizeList()) out << entry.section(QLatin1Char('='), 0, 0);
    return out;
  }();
  return names;
}

// "五号" is replaced by its "10.5" and then parsed. A number that is not listed, such as "13.5",
// goes to the parser as typed.
std::optional<double> ResolveFontSize(const QString& value) {
  QString text = value.trimmed();
  if (text.isEmpty()) return std::nullopt;
  for (const QString& entry : FontSizeList()) {
    const int eq = entry.indexOf(QLatin1Char('='));
    if (entry.left(eq).compare(text, Qt::CaseInsensitive) == 0) {
      text = entry.mid(eq + 1);
      break;
    }
  }
  bool ok = false;
  const double size = text.toDouble(&ok);  // C locale: "." is the decimal point
  if (!ok || !std::isfinite(size) || size <= 0) return std::nullopt;
  return size;
}

}  // namespace rules

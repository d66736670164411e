/*
 * Builds the stored text of a log line and tests such a line against a filter; LevelText takes its
 * default and its map key from LevelBaseName, and its result fits FormatLine's levelText.
 */
#include "JournalLine.h"

namespace journal {
namespace {

// Folds A to Z alone, so Ä and ä stay different letters.
QString AsciiLower(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  return out;
}

}  // namespace

QString LevelBaseName(std::uint8_t level) {
  static const char* const kNames[] = {"ALL", "DEBUG", "INFO", "WARN", "ERROR", "FATAL", "OFF"};
  return level < 7 ? QString::fromLatin1(kNames[level]) : QString();
}

QString LevelText(std::uint8_t level, const std::optional<Json>& levelNames) {
  const QString base = LevelBaseName(level);
  // Levels above 6 have no base name and end here, whatever the map holds.
  if (base.isEmpty() || !levelNames || !levelNames->is_object()) return base;
  const auto it = levelNames->find(base.toLower().toStdString());
  if (it == levelNames->end() || !it->is_string()) return base;
  // An empty string in the map counts as a name, and FormatLine then leaves the brackets out.
  return QString::fromStdString(it->get<std::string>());
}

QString FormatLine(const QDateTime& time, const QString& levelText, const QString& senderClass,
                   const QString& message) {
  const QString level =
      levelText.isEmpty() ? QString() : QLatin1Char('[') + levelText + QLatin1Char(']');
  const QString sender =
      senderClass.isEmpty() ? QString() : QStringLiteral(" [") + senderClass + QLatin1Char(']');
  return QLatin1Char('[') + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
         QLatin1Char(']') + level + sender + QLatin1Char(' ') + message;
}

bool LineMatches(const QString& line, const QString& filter) {
  // An empty filter matches every line.
  return AsciiLower(line).contains(AsciiLower(filter));
}

}  // namespace journal

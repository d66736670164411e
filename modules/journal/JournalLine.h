#pragma once
// How one log message becomes one stored line, and which lines a filter shows.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace journal {

using Json = nlohmann::ordered_json;

// "ALL" .. "OFF" for levels 0..6; empty for any other level.
QString LevelBaseName(std::uint8_t level);

// The level text: the base name, replaced by the map's member under the lower-case base name
// when there is one holding a string.
QString LevelText(std::uint8_t level, const std::optional<Json>& levelNames);

// "[time][LEVEL] [Sender] message": the level text in brackets only when it is not empty; the
// sender part only when a class name is given.
QString FormatLine(const QDateTime& time, const QString& levelText, const QString& senderClass,
                   const QString& message);

// Whether `line` holds `filter`, ASCII letters compared without case.
bool LineMatches(const QString& line, const QString& filter);

}  // namespace journal

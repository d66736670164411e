/*
 * Turns row objects into JSON text and back, and wraps both directions in file access. Saving
 * builds the whole text before it opens the file; loading reads all bytes and leaves every format
 * check to ReadListDocument. A failure returns false or an empty optional with the reason in
 * error, which success leaves unchanged.
 */
#include "ListFile.h"

#include <QFile>
#include <QSaveFile>

namespace proclist {

namespace {
constexpr const char* kFormat = "workbench-list";
constexpr int kVersion = 1;
// Invalid UTF-8 inside a row (a file name in a foreign encoding) is written as U+FFFD rather than
// aborting the export.
constexpr auto kReplace = nlohmann::detail::error_handler_t::replace;
}  // namespace

std::string WriteListDocument(const std::vector<Json>& rows) {
  std::string out = "{\"format\": \"" + std::string(kFormat) +
                    "\", \"version\": " + std::to_string(kVersion) + ", \"rows\": [\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    out += rows[i].dump(-1, ' ', false, kReplace);
    // JSON allows no trailing comma: of three rows, the first two end in a comma and the last in a
    // bare newline.
    out += i + 1 < rows.size() ? ",\n" : "\n";
  }
  out += "]}\n";
  return out;
}

std::optional<std::vector<Json>> ReadListDocument(const std::string& text, QString& error) {
  const Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = QStringLiteral("不是有效的列表文件");
    return std::nullopt;
  }
  const auto format = doc.find("format");
  if (format == doc.end() || !format->is_string() || format->get<std::string>() != kFormat) {
    error = QStringLiteral("不是有效的列表文件");
    return std::nullopt;
  }
  const auto version = doc.find("version");
  // The type test comes first because get would throw on a string; 1.0 is refused too, being
  // parsed as a float.
  if (version == doc.end() || !version->is_number_integer() || version->get<int>() != kVersion) {
    error = QStringLiteral("不支持的列表文件版本");
    return std::nullopt;
  }
  const auto rows = doc.find("rows");
  if (rows == doc.end() || !rows->is_array()) {
    error = QStringLiteral("列表文件缺少行");
    return std::nullopt;
  }
  std::vector<Json> out;
  out.reserve(rows->size());
  for (size_t i = 0; i < rows->size(); ++i) {
    const Json& row = (*rows)[i];
    if (!row.is_object()) {
      // Counted from 1 for the user: a bad second row is reported as 2, and the row already copied
      // is dropped.
      error = QStringLiteral("第 %1 行不是对象").arg(i + 1);
      return std::nullopt;
    }
    out.push_back(row);
  }
  return out;
}

bool SaveListFile(const QString& path, const std::vector<Json>& rows, QString& error) {
  QSaveFile file(path);
  const std::string text = WriteListDocument(rows);
  // The order matters: commit replaces the target only after a complete write, so a failed open or
  // short write leaves an existing file as it was.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

std::optional<std::vector<Json>> LoadListFile(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  return ReadListDocument(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), error);
}

}  // namespace proclist

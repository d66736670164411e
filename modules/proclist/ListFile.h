#pragma once
// The file format of the processing list's import and export.
//
// A UTF-8 JSON document (no byte-order mark):
//
//   {"format": "workbench-list", "version": 1, "rows": [
//   {"文件名": "/home/a/报告.docx", "大小": "1.5M", "类型": "Word2007", "状态": ""},
//   ...
//   ]}
//
// "rows" holds every row object in list order, each with all of its members in their own order,
// so a file written by ExportList reads back to the same rows. Reading refuses a document that is
// not JSON, carries another "format" or a "version" other than 1, or has a row that is not an
// object; nothing is read then.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace proclist {

using Json = nlohmann::ordered_json;

// The document text for `rows`, as UTF-8 bytes.
std::string WriteListDocument(const std::vector<Json>& rows);

// The rows of a document, or nothing with `error` set to the reason.
std::optional<std::vector<Json>> ReadListDocument(const std::string& text, QString& error);

// Writes the document atomically; false with `error` set when the file cannot be written.
bool SaveListFile(const QString& path, const std::vector<Json>& rows, QString& error);
std::optional<std::vector<Json>> LoadListFile(const QString& path, QString& error);

}  // namespace proclist

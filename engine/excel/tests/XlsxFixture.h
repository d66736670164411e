#pragma once
// Readers of what the engine saved as python3-openpyxl sees it.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "excel/testing/XlsxBook.h"

namespace xltest {

// Runs /usr/bin/python3 with the reader script beside these tests; the parsed JSON it prints,
// or a null value (with the error output in `error`).
inline nlohmann::json ReadWithOpenpyxl(const QStringList& files, QString* error = nullptr) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          QStringList{QStringLiteral(WB_EXCEL_TEST_DIR "/read_xlsx.py")} + files);
  if (!p.waitForFinished(55000) || p.exitCode() != 0) {
    if (error) *error = QString::fromUtf8(p.readAllStandardError());
    return nullptr;
  }
  return nlohmann::json::parse(p.readAllStandardOutput().toStdString(), nullptr, false);
}

}  // namespace xltest

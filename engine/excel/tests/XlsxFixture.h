#pragma once
// Readers of what the engine saved: as python3-openpyxl sees it, and as LibreOffice computes it.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>

#include "LibreOffice.h"
#include "excel/testing/XlsxBook.h"

namespace xltest {

// What openpyxl reads: the cells of every sheet, or the tables with the header cells they sit
// under (read_xlsx.py beside these tests documents both).
enum class OpenpyxlView { Cells, Tables };

// Runs /usr/bin/python3 with the reader script beside these tests; the parsed JSON it prints,
// or a null value (with the error output in `error`).
inline nlohmann::json ReadWithOpenpyxl(const QStringList& files, QString* error = nullptr,
                                       OpenpyxlView view = OpenpyxlView::Cells) {
  QStringList args{QStringLiteral(WB_EXCEL_TEST_DIR "/read_xlsx.py")};
  if (view == OpenpyxlView::Tables) args << QStringLiteral("--tables");
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), args + files);
  if (!p.waitForFinished(55000) || p.exitCode() != 0) {
    if (error) *error = QString::fromUtf8(p.readAllStandardError());
    return nullptr;
  }
  return nlohmann::json::parse(p.readAllStandardOutput().toStdString(), nullptr, false);
}

// The first sheet of `xlsx` as LibreOffice shows it after loading (formulas recalculated), as
// UTF-8 CSV; LibreOffice works in `workDir`. A null string, with what went wrong in `error`, when
// the conversion fails.
inline QString LibreOfficeCsv(const QString& xlsx, const QString& workDir, std::string* error) {
  const QString out = workDir + QStringLiteral("/csv");
  const testsupport::TConversion conversion = testsupport::ConvertWithLibreOffice(
      {xlsx}, testsupport::kCsvExport, out, workDir + QStringLiteral("/profile"));
  QFile csv(out + u'/' + QFileInfo(xlsx).completeBaseName() + QStringLiteral(".csv"));
  if (!conversion.Succeeded() || !csv.open(QIODevice::ReadOnly)) {
    *error = conversion.finished ? conversion.output : "LibreOffice did not finish";
    return QString();
  }
  return QString::fromUtf8(csv.readAll());
}

}  // namespace xltest

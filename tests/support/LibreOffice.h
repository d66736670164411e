#pragma once
// LibreOffice headless as an independent reader of what the engines save: a file it converts has
// loaded there. Each conversion gets a profile of its own, so that tests never share (or wait
// for) the profile of an office the user has open.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace testsupport {

// LibreOffice's own text exports: UTF-8 CSV (comma, double quotes; the first sheet of a
// workbook) and UTF-8 plain text.
inline constexpr char kCsvExport[] = "csv:Text - txt - csv (StarCalc):44,34,76";
inline constexpr char kTextExport[] = "txt:Text (encoded):UTF8";

inline QString SofficeProgram() {
  return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

inline bool HasLibreOffice() {
  return !SofficeProgram().isEmpty();
}

struct TConversion {
  bool finished = false;  // within the time allowed
  int exitCode = -1;
  std::string output;  // what LibreOffice printed, for the failure message

  bool Succeeded() const { return finished && exitCode == 0; }
};

// Converts `inputs` with `--convert-to filter` into `outDir` (each output named after its input),
// with the profile in `profileDir`.
inline TConversion ConvertWithLibreOffice(const QStringList& inputs, const QString& filter,
                                          const QString& outDir, const QString& profileDir,
                                          int timeoutMs = 100000) {
  QProcess office;
  office.setProcessChannelMode(QProcess::MergedChannels);
  office.start(
      SofficeProgram(),
      QStringList{"-env:UserInstallation=" + QUrl::fromLocalFile(profileDir).toString(),
                  "--headless", "--norestore", "--convert-to", filter, "--outdir", outDir} +
          inputs);
  TConversion conversion;
  conversion.finished = office.waitForFinished(timeoutMs);
  if (conversion.finished && office.exitStatus() == QProcess::NormalExit)
    conversion.exitCode = office.exitCode();
  conversion.output = office.readAll().toStdString();
  return conversion;
}

}  // namespace testsupport

// Ends the current test when LibreOffice is not installed.
#define WB_SKIP_WITHOUT_LIBREOFFICE()                           \
  do {                                                          \
    if (!::testsupport::HasLibreOffice())                       \
      GTEST_SKIP() << "LibreOffice (soffice) is not installed"; \
  } while (false)

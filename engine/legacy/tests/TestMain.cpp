// Runs the tests with a QCoreApplication (QProcess) and a private TMPDIR, so that leftover
// temporary files can be seen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  QTemporaryDir tmp;
  const QString scratch = tmp.filePath(QStringLiteral("tmp"));
  QDir().mkpath(scratch);
  qputenv("TMPDIR", scratch.toLocal8Bit());
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

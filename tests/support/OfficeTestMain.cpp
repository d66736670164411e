// Runs the tests with a QCoreApplication (QProcess) and a private TMPDIR, so that leftover
// temporary files can be seen. The resident office ends before that folder goes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "legacy/OfficeBridge.h"

int main(int argc, char** argv) {
  QTemporaryDir tmp;
  const QString scratch = tmp.filePath(QStringLiteral("tmp"));
  QDir().mkpath(scratch);
  qputenv("TMPDIR", scratch.toLocal8Bit());
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  legacy::ShutdownOffices();
  return failed;
}

/*
 * Resolves the libraries the build produced and gives a test a temporary folder tree to work in. A
 * test copies modules or probe libraries into a Sandbox, writes its input files, and hands
 * Environment() to a process, whose variables then point at that same tree. Lines logged there are
 * read back with LogLines() and counted with CountLines(). The tree is removed with the Sandbox,
 * so the Sandbox has to outlive whatever uses it.
 */
#pragma once
// Shared pieces of the host and module tests: where the build put things, and a sandbox folder
// holding a module folder, an install registry, a configuration folder and a data folder.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace wbtest {

inline QString BuiltModule(const QString& name) {
  return QDir(QStringLiteral(WB_TEST_MODULE_BUILD_DIR)).filePath(name + QStringLiteral(".so"));
}
inline QString ProbeLibrary() {
  return QStringLiteral(WB_TEST_PROBE_LIB);
}
inline QString NotAModuleLibrary() {
  return QStringLiteral(WB_TEST_NOT_A_MODULE_LIB);
}

// A file that cannot be opened gives the same empty list as an empty one. Blank lines are dropped,
// so two lines with an empty one between them come back as two entries.
inline QStringList ReadLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

struct Sandbox {
  QTemporaryDir tmp;
  QString Path(const QString& rel) const { return QDir(tmp.path()).filePath(rel); }
  QString ModuleDir() const { return Path(QStringLiteral("modules")); }
  QString Registry() const { return Path(QStringLiteral("registry.json")); }
  QString ConfigDir() const { return Path(QStringLiteral("config")); }
  QString DataDir() const { return Path(QStringLiteral("data")); }
  QString Log() const { return Path(QStringLiteral("probe.log")); }

  Sandbox() {
    QDir().mkpath(ModuleDir());
    QDir().mkpath(ConfigDir());
    QDir().mkpath(DataDir());
  }
  // Copies (never links: a module is known by its real path) a library into the module folder.
  QString AddLibrary(const QString& source, const QString& asName) const {
    const QString target = QDir(ModuleDir()).filePath(asName);
    // QFile::copy refuses to overwrite, so an earlier library of the same name has to go first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << qPrintable(source);
    return target;
  }
  QString AddModule(const QString& name) const {
    return AddLibrary(BuiltModule(name), name + QStringLiteral(".so"));
  }
  // The module manager tells libraries apart by canonical path, so the probe added as "a" and as
  // "b" counts as two modules.
  QString AddProbe(const QString& name) const {
    return AddLibrary(ProbeLibrary(), name + QStringLiteral(".so"));
  }
  void WriteAppDescription(const QByteArray& ini, bool withRoot = true) const {
    WriteFile(QDir(DataDir()).filePath(QStringLiteral("workbench.ini")), ini);
    // With withRoot false, a Root.dat written by an earlier call stays in place.
    if (withRoot) WriteFile(QDir(DataDir()).filePath(QStringLiteral("Root.dat")), "root\n");
  }
  QStringList LogLines() const { return ReadLines(Log()); }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("WB_REGISTRY"), Registry());
    env.insert(QStringLiteral("WB_MODULE_DIR"), ModuleDir());
    env.insert(QStringLiteral("WB_CONFIG_DIR"), ConfigDir());
    env.insert(QStringLiteral("WB_DATA_DIR"), DataDir());
    env.insert(QStringLiteral("WB_PROBE_LOG"), Log());
    // Dropped so that values inherited from the calling shell do not reach the process; a test
    // that wants them inserts them into the returned copy.
    env.remove(QStringLiteral("WB_PROBE_THROW"));
    env.remove(QStringLiteral("WB_PROBE_QUIT_MS"));
    return env;
  }
};

inline int CountLines(const QStringList& lines, const QString& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace wbtest

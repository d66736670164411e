// Runs the real workbench program against prepared module folders, install registries and
// configuration folders.
#include <gtest/gtest.h>
#include <keystone/ModuleRegistry.h>
#include <QProcess>

#include "TestSupport.h"

using wbtest::CountLines;
using wbtest::Sandbox;

namespace {

// Starts the workbench as a separate process for each case and judges it from outside. A test
// fills a Sandbox with an application description, real modules and probe copies, Install enters
// libraries in its registry, and RunWorkbench starts the program and gathers its exit code, its
// own error lines and the probes' log. The tests then compare counts and positions of log lines.
// Where a window is expected, WB_PROBE_QUIT_MS makes a probe close it; otherwise the program has
// to end by itself.
const QByteArray kAppIni =
    "[App]\nName=Demo\nVer=2.1\nTitle=($Name) V($Ver)\nHomePage=https://demo.example\n";

struct RunResult {
  int exitCode = -1;
  bool finished = false;
  // Holds only lines that begin with "keystone:" or "workbench:", each ended by a newline, so
  // counting newlines counts messages.
  QString err;
  QStringList log;
};

// Installs `libraries` (names in the module folder) with the real installer.
void Install(const Sandbox& box, const QStringList& names) {
  QStringList args{QStringLiteral("--registry"), box.Registry(), QStringLiteral("install")};
  for (const QString& n : names) args << QDir(box.ModuleDir()).filePath(n);
  QProcess p;
  p.start(QStringLiteral(WB_TEST_INSTALLER), args);
  // A failed ASSERT leaves only this function; the calling test is marked as failed but goes on.
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
}

RunResult RunWorkbench(const Sandbox& box, const QMap<QString, QString>& extraEnv = {}) {
  QProcessEnvironment env = box.Environment();
  // Inserted after the sandbox's own variables, so an entry of the same name replaces that one.
  for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it) env.insert(it.key(), it.value());
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(WB_TEST_WORKBENCH), {});
  RunResult r;
  // False when the program could not be started or is still running after 30 seconds. The tests
  // check `finished` first, because the exit code means nothing without it.
  r.finished = p.waitForFinished(30000);
  if (!r.finished) p.kill();
  r.exitCode = p.exitCode();
  // Qt's own start-up chatter (XDG_RUNTIME_DIR) is not ours.
  for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split('\n'))
    if (line.startsWith(QLatin1String("keystone:")) || line.startsWith(QLatin1String("workbench:")))
      r.err += line + QLatin1Char('\n');
  // Read after the wait, so that the lines written during shutdown are there as well.
  r.log = box.LogLines();
  return r;
}

// Matches a whole line and gives -1 when there is none, so a position used as a reference point
// has to be checked for >= 0 first.
int IndexOf(const QStringList& lines, const QString& line) {
  return static_cast<int>(lines.indexOf(line));
}

// The core modules missing: the program ends at once, shows no window and runs no Init.
struct MissingCase {
  const char* name;
  QStringList modules;  // real modules in the module folder ("Probe"/"Arranger" are probes)
  // Without ".so", which the test appends before searching the error line.
  const char* missing;  // the core module the program looks for in vain
};
void PrintTo(const MissingCase& c, std::ostream* os) {
  *os << c.name;
}

class MissingCoreModule : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingCoreModule, ExitsWithoutWindowOrInit) {
  Sandbox box;
  box.WriteAppDescription(kAppIni);
  for (const QString& m : GetParam().modules) {
    if (m == QLatin1String("Probe") || m == QLatin1String("Arranger"))
      box.AddProbe(m);
    else
      box.AddModule(m);
  }
  // Probe is registered wherever it is present, so its absence from the log shows that the program
  // stopped before loading the registered modules.
  if (GetParam().modules.contains(QStringLiteral("Probe")))
    Install(box, {QStringLiteral("Probe.so")});
  // The timer matters only if the program wrongly reaches its event loop: a probe would then close
  // the window and the log would show the Init.
  const RunResult r = RunWorkbench(box, {{QStringLiteral("WB_PROBE_QUIT_MS"), "200"}});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0);
  // One line for the core module that could not be loaded, nothing else.
  const QStringList err = r.err.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(err.size(), 1) << qPrintable(r.err);
  EXPECT_TRUE(err[0].contains(QString::fromLatin1(GetParam().missing) + ".so"));
  // The leading space makes this match the event in "<library> Init" for whichever library wrote
  // it.
  EXPECT_FALSE(r.log.join('\n').contains(QLatin1String(" Init"))) << qPrintable(r.log.join('\n'));
  EXPECT_FALSE(r.log.join('\n').contains(QLatin1String("notifier")));
  // Nothing past the core modules was even loaded.
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Probe.so load")), 0);
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Arranger.so load")), 0);
}

// NoModulesAtAll lacks App as well, yet only Config is reported: the program stops at the first
// core module it cannot load.
INSTANTIATE_TEST_SUITE_P(
    Startup, MissingCoreModule,
    ::testing::Values(MissingCase{"NoConfig", {"App", "Arranger", "Probe"}, "Config"},
                      MissingCase{"NoApp", {"Config", "Arranger", "Probe"}, "App"},
                      MissingCase{"NoModulesAtAll", {}, "Config"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, NoArrangerEndsTheLoopAtOnceAfterInitAndFinal) {
  Sandbox box;
  box.WriteAppDescription(kAppIni);
  box.AddModule(QStringLiteral("Config"));
  box.AddModule(QStringLiteral("App"));
  box.AddProbe(QStringLiteral("Probe"));
  Install(box, {QStringLiteral("Probe.so")});
  const RunResult r = RunWorkbench(box);  // no quit timer: the loop must end by itself
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Probe.so Init")), 1);
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Probe.so final")), 1);
  // Showing the main window sends message 111, which Probe's notifier would log; no such line
  // means the window stayed hidden.
  EXPECT_FALSE(r.log.join('\n').contains(QLatin1String("notifier"))) << "window was shown";
}

TEST(Startup, ModuleLoadedByNameAndListedIsLoadedAndInitialisedOnceFinalOnceAfterTheLoop) {
  Sandbox box;
  box.WriteAppDescription(kAppIni);
  box.AddModule(QStringLiteral("Config"));
  box.AddModule(QStringLiteral("App"));
  box.AddProbe(QStringLiteral("Arranger"));
  box.AddProbe(QStringLiteral("Probe"));
  // The modules that the program loads by name are listed here too, so the counts of 1 below show
  // that the second request does not load them again. Probe comes from the registry alone.
  Install(box, {QStringLiteral("Config.so"), QStringLiteral("App.so"),
                QStringLiteral("Arranger.so"), QStringLiteral("Probe.so")});
  // Probe closes the window after 300 ms; the Arranger copy would do so after 900 ms as a
  // fallback.
  const RunResult r = RunWorkbench(box, {{QStringLiteral("WB_PROBE_QUIT_MS"), "300"}});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, QString());
  const QStringList& log = r.log;
  for (const char* lib : {"Arranger.so", "Probe.so"}) {
    const QString l = QString::fromLatin1(lib);
    EXPECT_EQ(CountLines(log, l + " load"), 1) << lib;
    EXPECT_EQ(CountLines(log, l + " create"), 1) << lib;
    EXPECT_EQ(CountLines(log, l + " Init"), 1) << lib;
    EXPECT_EQ(CountLines(log, l + " final"), 1) << lib;
    EXPECT_EQ(CountLines(log, l + " destroy"), 1) << lib;
    // Message 111 reached every module, with parameter 0.
    EXPECT_EQ(CountLines(log, l + " Notify 111 0"), 1) << lib;
  }
  // Shown once, after every Init; final only after the loop (after the window closed).
  // (The probe Arranger sets no caption.)
  const int shown = IndexOf(log, QStringLiteral("Probe.so notifier 111 0 mainform:"));
  ASSERT_GE(shown, 0) << qPrintable(log.join('\n'));
  // A missing line would give -1 and pass, but the counts above already require each Init to be
  // there.
  EXPECT_LT(IndexOf(log, QStringLiteral("Arranger.so Init")), shown);
  EXPECT_LT(IndexOf(log, QStringLiteral("Probe.so Init")), shown);
  // Probe writes this line just before it closes the window, so a final found after it ran after
  // the window was told to close.
  const int closed = IndexOf(log, QStringLiteral("Probe.so caption "));
  ASSERT_GE(closed, 0);
  EXPECT_GT(IndexOf(log, QStringLiteral("Arranger.so final")), closed);
  EXPECT_GT(IndexOf(log, QStringLiteral("Probe.so final")), closed);
  EXPECT_LT(IndexOf(log, QStringLiteral("Probe.so final")),
            IndexOf(log, QStringLiteral("Probe.so destroy")));
}

TEST(Startup, ExceptionInOneModulesInitOrFinalDoesNotStopTheOthers) {
  Sandbox box;
  box.WriteAppDescription(kAppIni);
  box.AddModule(QStringLiteral("Config"));
  box.AddModule(QStringLiteral("App"));
  box.AddProbe(QStringLiteral("Arranger"));
  box.AddProbe(QStringLiteral("Probe"));
  Install(box, {QStringLiteral("Arranger.so"), QStringLiteral("Probe.so")});
  // The Arranger copy throws before it sets its fallback timer, so only Probe's timer closes the
  // window in this run.
  const RunResult r = RunWorkbench(box, {{QStringLiteral("WB_PROBE_QUIT_MS"), "300"},
                                         {QStringLiteral("WB_PROBE_THROW"), "Arranger.so"}});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Probe.so Init")), 1);
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Probe.so final")), 1);
  // The throwing module still gets its final although its Init failed; the probe logs the event
  // before throwing, which is why the line appears.
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Arranger.so final")), 1);
  EXPECT_EQ(r.err.count(QLatin1Char('\n')), 2) << qPrintable(r.err);  // Init and final
  EXPECT_TRUE(r.err.contains(QLatin1String("Init of")));
  EXPECT_TRUE(r.err.contains(QLatin1String("final of")));
}

TEST(Startup, BadRegistryEntriesAreSkippedWithOneLineEach) {
  Sandbox box;
  box.WriteAppDescription(kAppIni);
  box.AddModule(QStringLiteral("Config"));
  box.AddModule(QStringLiteral("App"));
  box.AddProbe(QStringLiteral("Arranger"));
  box.AddProbe(QStringLiteral("Probe"));
  // A genuine shared library that loads but lacks the module exports, unlike Garbage.so, which is
  // plain text.
  box.AddLibrary(wbtest::NotAModuleLibrary(), QStringLiteral("NotAModule.so"));
  wbtest::WriteFile(QDir(box.ModuleDir()).filePath(QStringLiteral("Garbage.so")),
                    "this is not a library");
  wbtest::WriteFile(QDir(box.ModuleDir()).filePath(QStringLiteral("Unreadable.so")), "x");
  // Leaves the owner write permission only, so the file exists but cannot be opened for reading.
  QFile::setPermissions(QDir(box.ModuleDir()).filePath(QStringLiteral("Unreadable.so")),
                        QFileDevice::WriteOwner);
  // Only the good module goes through the installer. The bad entries are then written into the
  // same registry file by hand.
  Install(box, {QStringLiteral("Probe.so")});
  auto reg = keystone::OpenFileRegistry(box.Registry());
  ASSERT_TRUE(reg->OpenKey(QString::fromLatin1(keystone::kLoadModuleKey), false));
  // Builds a value in the form the registry uses for an enabled module: the full path, then the
  // load switch.
  auto entry = [&](const QString& file) {
    return QStringLiteral("Module=%1;load=True").arg(QDir(box.ModuleDir()).filePath(file));
  };
  reg->WriteString(QStringLiteral("Missing.so"), entry(QStringLiteral("Missing.so")));
  reg->WriteString(QStringLiteral("Garbage.so"), entry(QStringLiteral("Garbage.so")));
  reg->WriteString(QStringLiteral("NotAModule.so"), entry(QStringLiteral("NotAModule.so")));
  reg->WriteString(QStringLiteral("Unreadable.so"), entry(QStringLiteral("Unreadable.so")));
  // A value without a "Module=" part, so there is no path to load.
  reg->WriteString(QStringLiteral("Odd.so"), QStringLiteral("no module here"));
  // Switched off, so its missing file must not even be reported.
  reg->WriteString(QStringLiteral("Off.so"),
                   QStringLiteral("Module=/nonexistent/Off.so;load=False"));
  // The workbench reads the registry from the file in its own process, so the entries have to be
  // written out before it starts.
  reg->Commit();
  const RunResult r = RunWorkbench(box, {{QStringLiteral("WB_PROBE_QUIT_MS"), "300"}});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Probe.so Init")), 1);
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Probe.so final")), 1);
  const QStringList errLines = r.err.split('\n', Qt::SkipEmptyParts);
  // One line for each of Missing, Garbage, NotAModule, Unreadable and Odd. The total of five
  // together with one match per name leaves no room for other messages.
  EXPECT_EQ(errLines.size(), 5) << qPrintable(r.err);
  for (const char* name : {"Missing.so", "Garbage.so", "NotAModule.so", "Unreadable.so", "Odd.so"})
    EXPECT_EQ(errLines.filter(QLatin1String(name)).size(), 1) << name << qPrintable(r.err);
  EXPECT_TRUE(errLines.filter(QLatin1String("Off.so")).isEmpty());
}

TEST(Startup, CorruptRegistryAndSettingsGiveDefaults) {
  Sandbox box;
  box.WriteAppDescription(kAppIni);
  box.AddModule(QStringLiteral("Config"));
  box.AddModule(QStringLiteral("App"));
  box.AddProbe(QStringLiteral("Arranger"));
  // The text breaks off inside an array, so it cannot be parsed as JSON.
  wbtest::WriteFile(box.Registry(), "{\"SYSTEM\\\\LOADMODULE\\\\USER\": [1, 2, {broken");
  // The length is passed explicitly because the first byte is zero, which would otherwise end the
  // string before it began.
  wbtest::WriteFile(QDir(box.ConfigDir()).filePath(QStringLiteral("settings.ini")),
                    QByteArray("\x00\xff[[[=\n=novalue\n[FileList\nkey", 26));
  // There is no Probe.so in this sandbox, so the Arranger copy's fallback timer closes the window,
  // after 3 x 100 = 300 ms.
  const RunResult r = RunWorkbench(box, {{QStringLiteral("WB_PROBE_QUIT_MS"), "100"}});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0);
  // The registry gave nothing; the Arranger came by name and ran through its whole life.
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Arranger.so Init")), 1);
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Arranger.so final")), 1);
}

TEST(Startup, RealShellTitlesTheWindowAndDocksTheButtonBar) {
  Sandbox box;
  box.WriteAppDescription(kAppIni);
  // The real Arranger and Toolstrip run here in place of probe copies; Probe only logs the result
  // and closes the window.
  for (const char* m : {"Config", "App", "Arranger", "Toolstrip"}) box.AddModule(m);
  box.AddProbe(QStringLiteral("Probe"));
  Install(box,
          {QStringLiteral("Config.so"), QStringLiteral("App.so"), QStringLiteral("Arranger.so"),
           QStringLiteral("Toolstrip.so"), QStringLiteral("Probe.so")});
  const RunResult r = RunWorkbench(box, {{QStringLiteral("WB_PROBE_QUIT_MS"), "300"}});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, QString());
  // The title template "($Name) V($Ver)" is filled from Name=Demo and Ver=2.1 in kAppIni.
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Probe.so caption Demo V2.1")), 1)
      << qPrintable(r.log.join('\n'));
  // 117 x 16 as designed, plus the bar (203 x 34) docked at the bottom.
  EXPECT_EQ(CountLines(r.log, QStringLiteral("Probe.so size 203x50")), 1)
      << qPrintable(r.log.join('\n'));
}

}  // namespace

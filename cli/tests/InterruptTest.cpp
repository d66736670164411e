// textswap stopped by SIGINT or SIGTERM in the middle of a save: the file in hand is finished
// (its output complete), no further file is touched, the LibreOffice it started is gone with its
// temporary folders, and the exit status says which signal ended the run. The signal comes from
// the fault shim at an exact call of one file's save (kill of the own process, as a terminal or
// a service manager sends it), so the moment is the same on every run.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "RunnerFixture.h"
#include "legacy/LegacyConvert.h"

namespace {

// Live processes whose command line mentions `text` (zombies have none left to mention).
QStringList ProcessesMentioning(const QString& text) {
  QStringList found;
  const QByteArray needle = QFile::encodeName(text);
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool isPid = false;
    name.toLong(&isPid);
    if (!isPid) continue;
    QByteArray cmdline = fixture::ReadAll(QStringLiteral("/proc/%1/cmdline").arg(name));
    if (cmdline.replace('\0', ' ').contains(needle))
      found << name + u' ' + QString::fromLocal8Bit(cmdline);
  }
  return found;
}

class Interrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(runner::WriteRules(P("rules.xml"), runner::AllKinds("Alpha", "Omega")));
    QDir().mkpath(P("in"));
    QDir().mkpath(P("out"));
    QDir().mkpath(P("tmp"));
    env_.insert("TMPDIR", P("tmp"));  // the run's own temporary folders, to count them
    env_.insert("LD_PRELOAD", QStringLiteral(WB_FAULT_SHIM));
  }
  QString P(const QString& rel) const { return dir_.filePath(rel); }

  // Runs textswap with the signal sent at the chosen call; checks what every run must leave.
  runner::Result RunInterrupted(const QStringList& args, const char* call, const QString& needle,
                                int after, int signal) {
    QProcessEnvironment env = env_;
    env.insert("WB_FAULT_CALL", call);
    env.insert("WB_FAULT_PATH", needle);
    env.insert("WB_FAULT_AFTER", QString::number(after));
    env.insert("WB_FAULT_SIGNAL", QString::number(signal));
    const runner::Result r = runner::Textswap(QStringList{"-r", P("rules.xml")} + args, env);
    EXPECT_EQ(r.exitCode, 128 + signal) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("已中断"))) << r.err.toStdString();
    EXPECT_EQ(fixture::Entries(P("tmp")), QStringList()) << "temporary folders left";
    EXPECT_EQ(ProcessesMentioning(P("tmp")), QStringList()) << "converters left running";
    return r;
  }

  QTemporaryDir dir_;
  QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
};

// A signal while a worker writes a file's output: that file is finished and no further file
// starts. A signal while an output is synced or renamed (the thread that reports does that, while
// the worker may already be on later files): those in hand are finished too. Either way the
// reported files are complete on disk, in order, and every other file is untouched.
TEST_F(Interrupt, TheFileInHandIsFinishedAndNoOtherIsTouched) {
  const QStringList kinds{"docx", "xlsx", "pptx"};
  QStringList names;
  for (int i = 0; i < 6; ++i) names << QStringLiteral("%1.%2").arg(i + 1).arg(kinds[i % 3]);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(fixture::Make(P("in/" + names[i]), {"Alpha 一", "二"}));
  for (int i = 3; i < 6; ++i)
    ASSERT_TRUE(QFile::copy(P("in/" + names[i - 3]), P("in/" + names[i])));
  QList<QByteArray> sources;
  QStringList done;
  for (int i = 0; i < 6; ++i) {
    sources << fixture::ReadAll(P("in/" + names[i]));
    done << (i % 3 == 1 ? QStringLiteral("[成功] 替换成功: ")
                        : QStringLiteral("[成功] 替换1次: ")) +
                P("in/" + names[i]);
  }

  struct Case {
    const char* name;
    int signal;
    const char* call;  // the call of the third file's save at which the signal comes
    QString needle;
    int after;
    QStringList args;
    QString outFolder;
    bool exactlyThree;  // the signal comes on the worker, in the third file
  };
  const Case cases[] = {
      {"SIGINT while the output is written",
       SIGINT,
       "write",
       P("out") + "/.~wb",
       2,
       {"-d", P("out")},
       P("out"),
       true},
      {"SIGTERM while a file saved over itself is written",
       SIGTERM,
       "write",
       P("in") + "/.~wb",
       2,
       {"-t", "0"},
       P("in"),
       true},
      {"SIGINT while the output is synced",
       SIGINT,
       "fdatasync",
       P("out") + "/.~wb",
       2,
       {"-d", P("out")},
       P("out"),
       false},
      {"SIGTERM just before the output replaces the old one",
       SIGTERM,
       "rename",
       P("out/") + names[2],
       0,
       {"-d", P("out")},
       P("out"),
       false},
      {"SIGINT while a file is saved over itself",
       SIGINT,
       "rename",
       P("in/") + names[2],
       0,
       {"-t", "0"},
       P("in"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(fixture::WriteAll(P("in/" + names[i]), sources[i]));
    const runner::Result r = RunInterrupted(QStringList{"-j", "1"} + c.args + QStringList{P("in")},
                                            c.call, c.needle, c.after, c.signal);
    const qsizetype finished = r.Lines().size();
    if (c.exactlyThree) {
      EXPECT_EQ(finished, 3);
    } else {
      EXPECT_GE(finished, 3);
    }
    EXPECT_EQ(r.Lines(), done.mid(0, finished)) << r.err.toStdString();
    for (qsizetype i = 0; i < finished; ++i)
      EXPECT_EQ(fixture::Text(c.outFolder + u'/' + names[i]), "Omega 一\n二\n")
          << names[i].toStdString();
    for (qsizetype i = finished; i < 6; ++i) {
      EXPECT_EQ(fixture::ReadAll(P("in/" + names[i])), sources[i]) << names[i].toStdString();
      if (c.outFolder != P("in")) {
        EXPECT_FALSE(QFile::exists(c.outFolder + u'/' + names[i]));
      }
    }
    QStringList outputs = QDir(c.outFolder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(outputs.size(), c.outFolder == P("in") ? 6 : finished)
        << outputs.join(' ').toStdString();
    for (const QString& f : outputs) EXPECT_FALSE(f.startsWith(".~wb")) << "temporary file left";
    QDir(P("out")).removeRecursively();
    QDir().mkpath(P("out"));
  }
}

// Folders that runs killed with SIGKILL left behind go when the next run starts, whatever it
// processes; those of a living run stay.
TEST_F(Interrupt, TheNextRunRemovesWhatAKilledRunLeft) {
  const pid_t deadPid = ::fork();
  if (deadPid == 0) ::_exit(0);
  ASSERT_GT(deadPid, 0);
  ::waitpid(deadPid, nullptr, 0);
  const QString dead = QString::number(deadPid), alive = QString::number(::getpid());
  const QStringList left{"wb-legacy-" + dead + "-Ab12Cd", "wb-lo-" + dead + "-Ef34Gh"};
  const QStringList living{"wb-legacy-" + alive + "-Ij56Kl", "wb-lo-" + alive + "-Mn78Op"};
  for (const QString& name : left + living) ASSERT_TRUE(QDir().mkpath(P("tmp/" + name + "/user")));
  ASSERT_TRUE(fixture::Make(P("in/a.docx"), {"Alpha"}));

  const runner::Result r = runner::Textswap({"-r", P("rules.xml"), P("in/a.docx")}, env_);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(QDir(P("tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), living);
}

// The same with LibreOffice at work: legacy files on the resident office; the signal comes while
// the third file's result replaces its target.
TEST_F(Interrupt, RunnerLegacyConvertersAndTheirFoldersGo) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  ASSERT_TRUE(fixture::Make(P("y.docx"), {"Alpha 旧"}));
  QString error;
  const QStringList names{"1.doc", "2.docx", "3.doc", "4.doc"};
  for (const QString& name : names) {
    if (name.endsWith(".doc")) {
      ASSERT_TRUE(legacy::SaveLegacy(P("y.docx"), P("in/" + name), &error)) << error.toStdString();
    } else {
      ASSERT_TRUE(QFile::copy(P("y.docx"), P("in/" + name)));
    }
  }
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const runner::Result r =
        RunInterrupted({"-j", "1", "-d", P("out"), P("in")}, "write", P("out/.~wb"), 2, signal);
    EXPECT_EQ(r.Lines(),
              QStringList({"[成功] 替换1次: " + P("in/1.doc"), "[成功] 替换1次: " + P("in/2.docx"),
                           "[成功] 替换1次: " + P("in/3.doc")}))
        << r.err.toStdString();
    EXPECT_EQ(QDir(P("out")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"1.doc", "2.docx", "3.doc"}));
    for (const char* name : {"1.doc", "3.doc"})
      EXPECT_TRUE(fixture::IsCompoundFile(P("out/") + name)) << name;
    auto doc = legacy::TLegacyDocument::Open(P("out/3.doc"), &error);
    ASSERT_NE(doc, nullptr) << error.toStdString();
    EXPECT_TRUE(fixture::Text(doc->WorkingPath()).contains(QStringLiteral("Omega 旧")));
    doc.reset();
    QDir(P("out")).removeRecursively();
    QDir().mkpath(P("out"));
  }
}

}  // namespace

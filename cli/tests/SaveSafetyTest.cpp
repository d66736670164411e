// textswap's saves against the faults users meet: links at the output path, write errors that
// only appear at sync or close, other users' files, files changed meanwhile, long names. Write
// errors come from an LD_PRELOAD library (FaultShim.cpp); a second user is `nobody`.
#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "RunnerFixture.h"

namespace {

using runner::Textswap;

class SaveSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Readable for the second user: the folders on the way are open to everyone.
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    rules_ = P("rules.xml");
    ASSERT_TRUE(runner::WriteRules(rules_, runner::AllKinds("Alpha", "Omega")));
    QDir().mkpath(P("in"));
    QDir().mkpath(P("out"));
    ASSERT_TRUE(fixture::Make(P("in/a.docx"), {"Alpha here", "no match"}));
    source_ = fixture::ReadAll(P("in/a.docx"));
  }
  QString P(const QString& rel) const { return dir_.filePath(rel); }
  // `n` copies of in/a.docx, in/f0.docx and on; the list is short when a copy failed.
  QStringList Copies(int n) const {
    QStringList inputs;
    for (int i = 0; i < n; ++i) {
      const QString copy = P(QStringLiteral("in/f%1.docx").arg(i));
      if (QFile::copy(P("in/a.docx"), copy)) inputs << copy;
    }
    return inputs;
  }
  static QString Success(const QString& path) { return QStringLiteral("[成功] 替换1次: ") + path; }
  static QString SaveFailed(const QString& path) {
    return QStringLiteral("[失败] 保存失败: ") + path;
  }
  static struct stat Stat(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
  }
  // Under /tmp rather than the test's private TMPDIR, which the second user cannot enter.
  QTemporaryDir dir_{QStringLiteral("/tmp/wb-save-XXXXXX")};
  QString rules_;
  QByteArray source_;
};

TEST_F(SaveSafety, LinksAtTheOutputAreReplacedAndALinkedSourceIsFollowed) {
  ASSERT_TRUE(fixture::Make(P("in/precious.xlsx"), {"keep me"}));
  const QByteArray precious = fixture::ReadAll(P("in/precious.xlsx"));
  QDir().mkpath(P("real"));
  QFile::copy(P("in/a.docx"), P("real/linked.docx"));
  struct Case {
    const char* name;
    QStringList args;
    QString link;        // made before the run
    QString linkTarget;  // what it points to (relative to its folder)
    QString output;      // where the result must be
    QString untouched;   // a file behind a link that must keep its bytes
    QByteArray untouchedBytes;
  };
  const Case cases[] = {
      {"folder output links back to the source",
       {"-d", P("out"), P("in/a.docx")},
       P("out/a.docx"),
       "../in/a.docx",
       P("out/a.docx"),
       P("in/a.docx"),
       source_},
      {"suffix output links to another workbook",
       {P("in/a.docx")},
       P("in/a_改.docx"),
       "precious.xlsx",
       P("in/a_改.docx"),
       P("in/precious.xlsx"),
       precious},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(c.link);
    ASSERT_TRUE(QFile::link(c.linkTarget, c.link));
    const runner::Result r = Textswap(QStringList{"-r", rules_} + c.args);
    EXPECT_EQ(r.Lines(), QStringList{Success(P("in/a.docx"))}) << r.err.toStdString();
    EXPECT_TRUE(S_ISREG(Stat(c.output).st_mode)) << "the link itself is replaced";
    EXPECT_EQ(fixture::Text(c.output), "Omega here\nno match\n");
    EXPECT_EQ(fixture::ReadAll(c.untouched), c.untouchedBytes);
  }

  // Saving over a source that is a link: the file it names is the user's document.
  ASSERT_TRUE(QFile::link("../real/linked.docx", P("in/link.docx")));
  const runner::Result r = Textswap({"-r", rules_, "-t", "0", P("in/link.docx")});
  EXPECT_EQ(r.Lines(), QStringList{Success(P("in/link.docx"))}) << r.err.toStdString();
  EXPECT_TRUE(S_ISLNK(Stat(P("in/link.docx")).st_mode));
  EXPECT_EQ(fixture::Text(P("real/linked.docx")), "Omega here\nno match\n");
  EXPECT_EQ(fixture::Entries(P("real")), QStringList{"linked.docx"});
}

TEST_F(SaveSafety, WriteErrorsAtAnyStepLeaveSourceAndTargetAsTheyWere) {
  ASSERT_TRUE(fixture::WriteAll(P("out/a.docx"), "the previous output"));
  struct Case {
    const char* call;
    int error;
  };
  const Case cases[] = {{"write", ENOSPC}, {"fdatasync", EIO}, {"fdatasync", EDQUOT},
                        {"close", EIO},    {"close", ENOSPC},  {"rename", EIO},
                        {"write", EDQUOT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::strerror(c.error));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", QStringLiteral(WB_FAULT_SHIM));
    env.insert("WB_FAULT_CALL", c.call);
    env.insert("WB_FAULT_PATH", P("out") + "/");
    env.insert("WB_FAULT_ERRNO", QString::number(c.error));
    const runner::Result r = Textswap({"-r", rules_, "-d", P("out"), P("in/a.docx")}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.Lines(), QStringList{SaveFailed(P("in/a.docx"))}) << r.err.toStdString();
    EXPECT_EQ(fixture::ReadAll(P("in/a.docx")), source_);
    EXPECT_EQ(fixture::ReadAll(P("out/a.docx")), "the previous output");
    EXPECT_EQ(fixture::Entries(P("out")), QStringList{"a.docx"}) << "temporary file left";
  }
}

// In a batch the reporting thread syncs each output in list order: a sync that fails from the
// second output on fails those files, with their reasons, and leaves nothing of them behind, while
// the first is done. The workers went on meanwhile; no line says more than what is on disk.
TEST_F(SaveSafety, ASyncFailingInTheMiddleOfABatchFailsThoseFilesOnly) {
  const QStringList inputs = Copies(4);
  ASSERT_EQ(inputs.size(), 4);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_PRELOAD", QStringLiteral(WB_FAULT_SHIM));
  env.insert("WB_FAULT_CALL", "fdatasync");
  env.insert("WB_FAULT_PATH", P("out") + "/");
  env.insert("WB_FAULT_AFTER", "1");  // the first output's sync goes through, every later fails
  env.insert("WB_FAULT_ERRNO", QString::number(ENOSPC));
  const runner::Result r =
      Textswap(QStringList{"-r", rules_, "-j", "2", "-d", P("out")} + inputs, env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Lines(), QStringList({Success(inputs[0]), SaveFailed(inputs[1]),
                                    SaveFailed(inputs[2]), SaveFailed(inputs[3])}))
      << r.err.toStdString();
  EXPECT_EQ(r.err.count(QStringLiteral("磁盘")), 3) << r.err.toStdString();
  EXPECT_EQ(fixture::Entries(P("out")), QStringList{"f0.docx"}) << "temporary file left";
  EXPECT_EQ(fixture::Text(P("out/f0.docx")), "Omega here\nno match\n");
  for (const QString& input : inputs) EXPECT_EQ(fixture::ReadAll(input), source_);
}

// A file is reported done only once it is on disk: its bytes were synced before the rename (a
// crash never leaves a name on an incomplete file) and its folder after it, before the line was
// printed (the syncs are left to the thread that prints).
TEST_F(SaveSafety, AFileIsReportedDoneOnlyAfterItsFolderIsSynced) {
  const QStringList inputs = Copies(6);
  ASSERT_EQ(inputs.size(), 6);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_PRELOAD", QStringLiteral(WB_FAULT_SHIM));
  env.insert("WB_TRACE", P("trace"));
  const runner::Result r =
      Textswap(QStringList{"-r", rules_, "-j", "2", "-d", P("out")} + inputs, env);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QFile trace(P("trace"));
  ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
  const QStringList events = QString::fromUtf8(trace.readAll()).split(u'\n');
  const QString out = QFileInfo(P("out")).canonicalFilePath();
  for (const QString& input : inputs) {
    SCOPED_TRACE(input.toStdString());
    const QString name = QFileInfo(input).fileName();
    const qsizetype printed = events.indexOf("print " + Success(input));
    ASSERT_GE(printed, 0);
    qsizetype renamed = -1, synced = -1;
    for (qsizetype k = 0; k < printed; ++k) {
      if (events[k].startsWith("rename ") && events[k].endsWith("/out/" + name)) renamed = k;
      if (events[k] == "fsync " + out && renamed >= 0) synced = k;
    }
    ASSERT_GE(renamed, 0);
    EXPECT_GT(synced, renamed);
    const QString temporary = events[renamed].mid(7).section(QStringLiteral(" -> "), 0, 0);
    EXPECT_TRUE(temporary.contains("/.~wb")) << events[renamed].toStdString();
    EXPECT_GE(events.indexOf("fdatasync " + temporary), 0) << events[renamed].toStdString();
    EXPECT_LT(events.indexOf("fdatasync " + temporary), renamed);
  }
}

TEST_F(SaveSafety, ASourceChangedDuringTheRunIsNotReplaced) {
  // Another program appends to the document while the result is being synced.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_PRELOAD", QStringLiteral(WB_FAULT_SHIM));
  env.insert("WB_FAULT_CALL", "fdatasync");
  env.insert("WB_FAULT_PATH", P("in") + "/");
  env.insert("WB_FAULT_TOUCH", P("in/a.docx"));
  const runner::Result r = Textswap({"-r", rules_, "-t", "0", P("in/a.docx")}, env);
  EXPECT_EQ(r.Lines(), QStringList{SaveFailed(P("in/a.docx"))}) << r.err.toStdString();
  EXPECT_EQ(fixture::ReadAll(P("in/a.docx")), source_ + "!");
  EXPECT_EQ(fixture::Entries(P("in")), QStringList{"a.docx"});
}

TEST_F(SaveSafety, ReplacedFilesKeepOwnerAndModeAndReadOnlyFilesStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const QByteArray inPath = QFile::encodeName(P("in/a.docx"));
  const QByteArray outPath = QFile::encodeName(P("out/a.docx"));
  ASSERT_TRUE(QFile::copy(P("in/a.docx"), P("out/a.docx")));
  ASSERT_EQ(::chown(inPath.constData(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chmod(inPath.constData(), 0640), 0);
  ASSERT_EQ(::chown(outPath.constData(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chmod(outPath.constData(), 0604), 0);

  for (const QStringList& args : {QStringList{"-d", P("out")}, QStringList{"-t", "0"}}) {
    const runner::Result r =
        Textswap(QStringList{"-r", rules_} + args + QStringList{P("in/a.docx")});
    EXPECT_EQ(r.Lines(), QStringList{Success(P("in/a.docx"))}) << r.err.toStdString();
  }
  for (const auto& [path, mode] :
       {std::pair{P("in/a.docx"), 0640}, std::pair{P("out/a.docx"), 0604}}) {
    SCOPED_TRACE(path.toStdString());
    const struct stat st = Stat(path);
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, static_cast<unsigned>(mode));
    // Its owner still reads it.
    QProcess cat;
    cat.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "cat", path});
    ASSERT_TRUE(cat.waitForFinished(30000));
    EXPECT_EQ(cat.exitCode(), 0);
    EXPECT_EQ(cat.readAllStandardOutput(), fixture::ReadAll(path));
  }
  EXPECT_EQ(fixture::Text(P("in/a.docx")), "Omega here\nno match\n");

  // A file without any write bit is not overwritten, even by root.
  ASSERT_TRUE(fixture::Make(P("in/ro.docx"), {"Alpha"}));
  const QByteArray ro = fixture::ReadAll(P("in/ro.docx"));
  QFile::setPermissions(P("in/ro.docx"),
                        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  const runner::Result r = Textswap({"-r", rules_, "-t", "0", P("in/ro.docx")});
  EXPECT_EQ(r.Lines(), QStringList{SaveFailed(P("in/ro.docx"))});
  EXPECT_EQ(fixture::ReadAll(P("in/ro.docx")), ro);
}

TEST_F(SaveSafety, ASecondUserCannotTakeOverAFileItMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  // root's document, writable for everyone, in a folder everyone may write: nobody may change
  // its content but must not become its owner.
  const QByteArray in = QFile::encodeName(P("in"));
  ASSERT_EQ(::chmod(in.constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(P("in/a.docx")).constData(), 0666), 0);
  QProcess p;
  p.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                      QStringLiteral(WB_TEXTSWAP_BIN), "-r", rules_, "-t", "0", P("in/a.docx")});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  EXPECT_EQ(out, SaveFailed(P("in/a.docx"))) << p.readAllStandardError().toStdString();
  const struct stat st = Stat(P("in/a.docx"));
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(fixture::ReadAll(P("in/a.docx")), source_);
  EXPECT_EQ(fixture::Entries(P("in")), QStringList{"a.docx"});
}

TEST_F(SaveSafety, NamesNearTheFileSystemLimitAreSaved) {
  const QString name = QString(245, u'n') + ".docx";  // 250 bytes
  ASSERT_TRUE(QFile::copy(P("in/a.docx"), P("in/") + name));
  for (const QStringList& args : {QStringList{"-d", P("out")}, QStringList{"-t", "0"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const runner::Result r =
        Textswap(QStringList{"-r", rules_} + args + QStringList{P("in/") + name});
    EXPECT_EQ(r.Lines(), QStringList{Success(P("in/") + name)}) << r.err.toStdString();
  }
  EXPECT_EQ(fixture::Text(P("in/") + name), "Omega here\nno match\n");
  EXPECT_EQ(fixture::Text(P("out/") + name), "Omega here\nno match\n");
}

}  // namespace

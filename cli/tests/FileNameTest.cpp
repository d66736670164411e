// textswap and the names users' folders really hold: bytes that are not UTF-8, newlines and tabs
// in names, folders it may not read, paths longer than the system takes. Every such file is
// found, processed, saved and printed on one line, or gets a "[失败]" line saying why not.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <climits>

#include "RunnerFixture.h"
#include "run/RunSupport.h"

namespace {

// A path's bytes as a printf(1) format: every byte outside plain ASCII letters as octal.
QString PrintfFormat(const QByteArray& bytes) {
  QString out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    out += std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-'
               ? QString(QChar(c))
               : QStringLiteral("\\%1").arg(c, 3, 8, QChar(u'0'));
  }
  return out;
}

// Runs textswap with `args` followed by `path` as raw bytes (QProcess would re-encode them), as
// `user` when given (through setpriv).
runner::Result TextswapOnBytes(const QStringList& args, const QByteArray& path,
                               const QString& user = QString()) {
  QString command = QStringLiteral("exec");
  if (!user.isEmpty())
    command += QStringLiteral(" setpriv --reuid=%1 --regid=nogroup --clear-groups").arg(user);
  command += QStringLiteral(" \"%1\"").arg(QStringLiteral(WB_TEXTSWAP_BIN));
  for (const QString& a : args) command += QStringLiteral(" '%1'").arg(a);
  command += QStringLiteral(" \"$(printf '%1')\"").arg(PrintfFormat(path));
  QProcess p;
  p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
  runner::Result r;
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit) return r;
  r.exitCode = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ::chmod(Bytes(dir_.path()).constData(), 0755);  // the second user walks it too
    rules_ = dir_.filePath("rules.xml");
    ASSERT_TRUE(runner::WriteRules(rules_, runner::AllKinds("Alpha", "Omega")));
    ASSERT_TRUE(fixture::Make(dir_.filePath("plain.docx"), {"Alpha 一"}));
    root_ = Bytes(dir_.path());
  }
  // Qt cannot reach names that are not UTF-8, nor paths over PATH_MAX: rm can.
  void TearDown() override {
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir_.path()});
  }
  static QByteArray Bytes(const QString& path) { return QFile::encodeName(path); }
  // A copy of the document at a path given as bytes.
  bool PutDocument(const QByteArray& path) const {
    const QByteArray bytes = fixture::ReadAll(dir_.filePath("plain.docx"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok =
        ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
  }
  // The text of the document at a path given as bytes (read through a plain-named copy).
  QString TextAt(const QByteArray& path) const {
    const QString copy = dir_.filePath("copy.docx");
    QFile::remove(copy);
    const int in = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return QStringLiteral("<missing>");
    QFile out(copy);
    QFile source;
    if (!source.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ||
        !out.open(QIODevice::WriteOnly) || out.write(source.readAll()) < 0)
      return QStringLiteral("<unreadable>");
    out.close();
    return fixture::Text(copy);
  }

  // Under /tmp rather than the test's private TMPDIR, which the second user cannot enter.
  QTemporaryDir dir_{QStringLiteral("/tmp/wb-names-XXXXXX")};
  QString rules_;
  QByteArray root_;
};

TEST_F(FileNames, NamesThatAreNotTextAreWalkedSavedAndPrintedOnOneLine) {
  struct Case {
    const char* name;        // on disk
    const char* printed;     // in the line
    const char* outputName;  // the -t 1 output, on disk
  };
  const Case cases[] = {
      {"bad\xff\xfe.docx", "bad\\xff\\xfe.docx", "bad\xff\xfe_改.docx"},
      {"line\nbreak.docx", "line\\nbreak.docx", "line\nbreak_改.docx"},
      {"tab\there\x01.docx", "tab\\there\\x01.docx", "tab\there\x01_改.docx"},
      {"\xe4\xb8\xad\xe6\x96\x87\xff.docx", "中文\\xff.docx",
       "\xe4\xb8\xad\xe6\x96\x87\xff_改.docx"},
      {"\xed\xa0\x80surrogate.docx", "\\xed\\xa0\\x80surrogate.docx",
       "\xed\xa0\x80surrogate_改.docx"},
  };
  const QByteArray folder = root_ + "/in\xff";  // a folder whose own name is not UTF-8
  ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
  for (const Case& c : cases) ASSERT_TRUE(PutDocument(folder + '/' + c.name)) << c.printed;

  // Walked with -R from the folder above.
  const runner::Result walked = TextswapOnBytes({"-r", rules_, "-R"}, root_ + "/in\xff");
  EXPECT_EQ(walked.exitCode, 0) << walked.err.toStdString();
  QStringList expected;
  for (const Case& c : cases) expected << dir_.path() + "/in\\xff/" + QString::fromUtf8(c.printed);
  expected.sort();
  QStringList lines = walked.Lines();
  for (QString& line : lines) line.remove(QStringLiteral("[成功] 替换1次: "));
  lines.sort();
  EXPECT_EQ(lines, expected) << walked.out.toStdString();
  for (const Case& c : cases) {
    EXPECT_EQ(TextAt(folder + '/' + c.outputName), "Omega 一\n") << c.printed;
    ::unlink((folder + '/' + c.outputName).constData());
  }

  // Named directly, saved over itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    const runner::Result named = TextswapOnBytes({"-r", rules_, "-t", "0"}, folder + '/' + c.name);
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_EQ(named.Lines(), QStringList{"[成功] 替换1次: " + dir_.path() + "/in\\xff/" +
                                         QString::fromUtf8(c.printed)})
        << named.out.toStdString();
    EXPECT_EQ(TextAt(folder + '/' + c.name), "Omega 一\n");
  }
}

// --resume knows a file again by its name as the report holds it, for every name that has to be
// escaped to print; and each such name has a twin on disk spelled like its printed form, which
// only the first run's report must not claim.
TEST_F(FileNames, ResumeSkipsExactlyTheFilesTheReportFinished) {
  struct Case {
    const char* name;         // on disk; its twin on disk is named like `printed`
    const char* printed;      // in the lines and the report
    const char* twinPrinted;  // the twin's
  };
  const Case cases[] = {
      {"bad\xff.docx", R"(bad\xff.docx)", R"(bad\\xff.docx)"},
      {"line\nbreak.docx", R"(line\nbreak.docx)", R"(line\\nbreak.docx)"},
      {"tab\t\x01.docx", R"(tab\t\x01.docx)", R"(tab\\t\\x01.docx)"},
      {"\xed\xa0\x80s.docx", R"(\xed\xa0\x80s.docx)", R"(\\xed\\xa0\\x80s.docx)"},
      {"c1\xc2\x85.docx", R"(c1\xc2\x85.docx)", R"(c1\\xc2\\x85.docx)"},
  };
  const QByteArray in = root_ + "/in";
  ASSERT_EQ(::mkdir(in.constData(), 0755), 0);
  for (const Case& c : cases) ASSERT_TRUE(PutDocument(in + '/' + c.name)) << c.printed;
  const QString report = dir_.filePath("report.jsonl");
  const QString inPrinted = dir_.path() + "/in/";
  // The "done" paths of the report, which must be UTF-8 JSON line by line.
  const auto donePaths = [&] {
    const QByteArray bytes = fixture::ReadAll(report);
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "not UTF-8";
    QStringList done;
    for (const QByteArray& line : bytes.split('\n')) {
      if (line.isEmpty()) continue;
      const run::Json record = run::Json::parse(line.toStdString(), nullptr, false);
      EXPECT_TRUE(record.is_object()) << line.toStdString();
      if (!record.is_object() || record.value("status", "") != "done") continue;
      const QString path = QString::fromStdString(record.value("path", ""));
      done << path;
      // The output beside it in out/, its name printed alike.
      EXPECT_EQ(QString::fromStdString(record.value("output", "")),
                dir_.path() + "/out/" + path.mid(inPrinted.size()));
    }
    done.sort();
    return done;
  };

  const runner::Result first = runner::Textswap(
      {"-r", rules_, "-d", dir_.filePath("out"), "--report", report, dir_.filePath("in")});
  EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
  QStringList expected;
  for (const Case& c : cases) expected << inPrinted + QString::fromUtf8(c.printed);
  expected.sort();
  EXPECT_EQ(donePaths(), expected);

  for (const Case& c : cases) ASSERT_TRUE(PutDocument(in + '/' + c.printed)) << c.printed;
  const runner::Result resumed =
      runner::Textswap({"-r", rules_, "-d", dir_.filePath("out"), "--resume", report, "--report",
                        report, dir_.filePath("in")});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
  QStringList twins;
  for (const Case& c : cases)
    twins << "[成功] 替换1次: " + inPrinted + QString::fromUtf8(c.twinPrinted);
  twins.sort();
  QStringList lines = resumed.Lines();
  lines.sort();
  EXPECT_EQ(lines, twins) << resumed.out.toStdString();
  EXPECT_TRUE(resumed.err.contains(QStringLiteral("跳过 %1 个").arg(std::size(cases))))
      << resumed.err.toStdString();
  for (const Case& c : cases) expected << inPrinted + QString::fromUtf8(c.twinPrinted);
  expected.sort();
  EXPECT_EQ(donePaths(), expected);

  const runner::Result again = runner::Textswap(
      {"-r", rules_, "-d", dir_.filePath("out"), "--resume", report, dir_.filePath("in")});
  EXPECT_TRUE(again.Lines().isEmpty()) << again.out.toStdString();
}

TEST_F(FileNames, FoldersAndPathsTheRunCannotTakeGetALine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  const QByteArray in = root_ + "/in";
  ASSERT_EQ(::mkdir(in.constData(), 0777), 0);
  ASSERT_EQ(::chmod(in.constData(), 0777), 0);  // the second user saves here
  ASSERT_TRUE(PutDocument(in + "/a.docx"));
  ASSERT_EQ(::chmod((in + "/a.docx").constData(), 0666), 0);
  ASSERT_EQ(::mkdir((in + "/locked").constData(), 0000), 0);
  ASSERT_TRUE(PutDocument(in + "/b.docx"));
  ASSERT_EQ(::chmod((in + "/b.docx").constData(), 0666), 0);

  // A chain of folders whose last one's path is longer than PATH_MAX: made step by step, since
  // the system takes no such path whole.
  int fd = ::open(in.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const QByteArray step(200, 'd');
  QByteArray deep = in;
  QString tooLong;
  while (deep.size() < PATH_MAX + 300) {
    ASSERT_EQ(::mkdirat(fd, step.constData(), 0755), 0);
    const int next = ::openat(fd, step.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
    deep += '/' + step;
    if (tooLong.isEmpty() && deep.size() >= PATH_MAX) tooLong = QString::fromUtf8(deep);
  }
  ::close(fd);

  const runner::Result r = TextswapOnBytes({"-r", rules_, "-R"}, in, QStringLiteral("nobody"));
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  // Refused folders first, in the order they were met ("ddd…" before "locked").
  EXPECT_EQ(r.Lines(), QStringList({"[失败] 路径过长: " + tooLong,
                                    "[失败] 无法读取文件夹: " + dir_.path() + "/in/locked",
                                    "[成功] 替换1次: " + dir_.path() + "/in/a.docx",
                                    "[成功] 替换1次: " + dir_.path() + "/in/b.docx"}))
      << r.out.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("没有权限"))) << r.err.toStdString();
  EXPECT_EQ(TextAt(in + "/a_改.docx"), "Omega 一\n");

  // A path over the limit named on the command line.
  const runner::Result named = TextswapOnBytes({"-r", rules_}, deep);
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_EQ(named.Lines(), QStringList{"[失败] 路径过长: " + QString::fromUtf8(deep)});
}

}  // namespace

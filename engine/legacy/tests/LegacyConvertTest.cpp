// The legacy layer without a working LibreOffice: path kinds, a PATH without soffice, a converter
// that hangs or fails, and targets that may not be replaced.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>

#include "FixtureTools.h"
#include "legacy/LegacyConvert.h"
#include "legacy/WorkFolders.h"

namespace {

struct PathCase {
  const char* path;
  bool legacy;
  const char* ooxml;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << '"' << c.path << '"';
}

class PathKinds : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathKinds, ClassifiesByExtensionIgnoringCase) {
  const PathCase& c = GetParam();
  EXPECT_EQ(legacy::IsLegacyPath(QString::fromUtf8(c.path)), c.legacy) << c.path;
  EXPECT_EQ(legacy::OoxmlExtensionFor(QString::fromUtf8(c.path)), QString::fromUtf8(c.ooxml))
      << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    All, PathKinds,
    ::testing::Values(PathCase{"/a/b.doc", true, ".docx"}, PathCase{"/a/B.DOC", true, ".docx"},
                      PathCase{"x.Xls", true, ".xlsx"}, PathCase{"报告.ppt", true, ".pptx"},
                      PathCase{"a.docx", false, ".docx"}, PathCase{"a.PPTX", false, ".pptx"},
                      PathCase{"a.doc.txt", false, ""}, PathCase{"doc", false, ""},
                      PathCase{"/dir.doc/file", false, ""}, PathCase{"a.docm", false, ""},
                      PathCase{"", false, ""}));

// Replaces PATH (and optionally other variables) for one test and restores them afterwards.
class EnvGuard {
 public:
  void Set(const char* name, const QByteArray& value) {
    if (!saved_.contains(name)) saved_.insert(name, qgetenv(name));
    qputenv(name, value);
  }
  ~EnvGuard() {
    for (auto it = saved_.begin(); it != saved_.end(); ++it) {
      if (it.value().isNull())
        qunsetenv(it.key().constData());
      else
        qputenv(it.key().constData(), it.value());
    }
  }

 private:
  QMap<QByteArray, QByteArray> saved_;
};

QStringList LegacyLeftovers() {
  QStringList left = QDir(QDir::tempPath()).entryList({"wb-legacy-*"}, QDir::AllEntries);
  return left;
}

bool ProcessAlive(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close >= 0 && close + 2 < text.size() && text[close + 2] != 'Z';
}

class LegacyWithoutOffice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    bin_ = dir_.filePath("bin");
    QDir().mkpath(bin_);
    // Basic tools stay reachable for the fake converters; soffice does not.
    env_.Set("PATH", bin_.toLocal8Bit() + ":/nonexistent");
    doc_ = dir_.filePath("报告 $(touch x) 'q'.doc");
    ASSERT_TRUE(fixture::WriteAll(doc_, QByteArray::fromHex("d0cf11e0a1b11ae1") + "body"));
  }

  void InstallFake(const QByteArray& script) {
    const QString path = bin_ + "/soffice";
    ASSERT_TRUE(fixture::WriteAll(path, "#!/bin/sh\n" + script));
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QTemporaryDir dir_;
  QString bin_;
  QString doc_;
  EnvGuard env_;
};

TEST_F(LegacyWithoutOffice, OpenAndSaveNameTheMissingConverter) {
  QString error;
  EXPECT_EQ(legacy::TLegacyDocument::Open(doc_, &error), nullptr);
  EXPECT_TRUE(error.contains("soffice")) << error.toStdString();
  EXPECT_TRUE(error.contains("LibreOffice")) << error.toStdString();

  const QString target = dir_.filePath("out.doc");
  ASSERT_TRUE(fixture::WriteAll(target, "old"));
  const QString ooxml = dir_.filePath("in.docx");
  ASSERT_TRUE(fixture::WriteAll(ooxml, "PK"));
  error.clear();
  EXPECT_FALSE(legacy::SaveLegacy(ooxml, target, &error));
  EXPECT_TRUE(error.contains("soffice")) << error.toStdString();
  EXPECT_EQ(fixture::ReadAll(target), "old");
  EXPECT_TRUE(LegacyLeftovers().isEmpty()) << LegacyLeftovers().join(' ').toStdString();
  EXPECT_FALSE(QFile::exists(dir_.filePath("x")));
}

TEST_F(LegacyWithoutOffice, HangingConverterIsKilledWithItsChildren) {
  const QString pids = dir_.filePath("pids");
  env_.Set("WB_FAKE_PIDS", pids.toLocal8Bit());
  env_.Set("WB_LEGACY_TIMEOUT_SEC", "1");
  env_.Set("WB_LEGACY_START_SEC", "2");  // it never answers as a resident office either
  // The launcher starts a child and waits, as LibreOffice's oosplash does with soffice.bin.
  InstallFake(
      "/bin/sleep 300 &\necho $! > \"$WB_FAKE_PIDS\"\necho $$ >> \"$WB_FAKE_PIDS\"\nwait\n");
  QString error;
  EXPECT_EQ(legacy::TLegacyDocument::Open(doc_, &error), nullptr);
  EXPECT_TRUE(error.contains(QStringLiteral("超时"))) << error.toStdString();

  const QList<QByteArray> lines = fixture::ReadAll(pids).trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2);
  for (const QByteArray& line : lines) {
    const qint64 pid = line.toLongLong();
    ASSERT_GT(pid, 0);
    bool alive = true;
    for (int i = 0; i < 50 && alive; ++i) {  // reaping by init may lag a little
      alive = ProcessAlive(pid);
      if (alive) QThread::msleep(100);
    }
    EXPECT_FALSE(alive) << "process " << pid << " survived the time-out";
    if (alive) ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
  EXPECT_TRUE(LegacyLeftovers().isEmpty()) << LegacyLeftovers().join(' ').toStdString();
}

TEST_F(LegacyWithoutOffice, ConverterThatWritesNothingFailsWithItsMessage) {
  InstallFake("echo 'Error: source file could not be loaded'\nexit 0\n");
  QString error;
  EXPECT_EQ(legacy::TLegacyDocument::Open(doc_, &error), nullptr);
  EXPECT_TRUE(error.contains("source file could not be loaded")) << error.toStdString();

  const QString target = dir_.filePath("t.xls");
  ASSERT_TRUE(fixture::WriteAll(target, "before"));
  const QString ooxml = dir_.filePath("in.xlsx");
  ASSERT_TRUE(fixture::WriteAll(ooxml, "PK"));
  EXPECT_FALSE(legacy::SaveLegacy(ooxml, target, &error));
  EXPECT_EQ(fixture::ReadAll(target), "before");
  EXPECT_EQ(QDir(dir_.path()).entryList({"t.xls*"}, QDir::Files | QDir::Hidden).size(), 1);
  EXPECT_TRUE(LegacyLeftovers().isEmpty()) << LegacyLeftovers().join(' ').toStdString();
}

TEST_F(LegacyWithoutOffice, FallsBackToOneRunPerConversionWhenNoResidentOfficeStarts) {
  // Ends at once when asked to stay resident; copies the input when asked to convert it.
  InstallFake(
      "for a; do case \"$a\" in --accept=*) exit 3;; esac; done\n"
      "while [ $# -gt 0 ]; do case \"$1\" in\n"
      "  --outdir) out=$2; shift;; --convert-to) ext=${2%%:*}; shift;; -*) ;; *) in=$1;;\n"
      "esac; shift; done\n"
      "base=${in##*/}; /bin/cp \"$in\" \"$out/${base%.*}.$ext\"\n");
  QString error;
  auto doc = legacy::TLegacyDocument::Open(doc_, &error);
  ASSERT_NE(doc, nullptr) << error.toStdString();
  EXPECT_TRUE(
      doc->Notice().startsWith(QStringLiteral("LibreOffice 常驻进程无法启动，改用单次转换：")))
      << doc->Notice().toStdString();
  EXPECT_TRUE(doc->Notice().contains(QStringLiteral("退出码 3"))) << doc->Notice().toStdString();
  EXPECT_EQ(fixture::ReadAll(doc->WorkingPath()), fixture::ReadAll(doc_));

  QString notice;
  const QString target = dir_.filePath("back.doc");
  ASSERT_TRUE(legacy::SaveLegacy(doc->WorkingPath(), target, &error, nullptr, nullptr, &notice))
      << error.toStdString();
  EXPECT_TRUE(notice.startsWith(QStringLiteral("LibreOffice 常驻进程无法启动")))
      << notice.toStdString();
  EXPECT_EQ(fixture::ReadAll(target), fixture::ReadAll(doc_));
  doc.reset();
  EXPECT_TRUE(LegacyLeftovers().isEmpty()) << LegacyLeftovers().join(' ').toStdString();
}

// Folders of runs that died (SIGKILL leaves no chance to clean up) go, and so do the pipe sockets
// of offices killed with them; those of living runs and anything not ours stay: other names,
// another user's folder or pipe name, a file named like a pipe, and a link named like ours (a root
// run would otherwise empty the folder it points to).
TEST(LegacyLeftovers, FoldersOfDeadRunsAreRemoved) {
  const pid_t deadPid = ::fork();
  if (deadPid == 0) ::_exit(0);
  ASSERT_GT(deadPid, 0);
  ::waitpid(deadPid, nullptr, 0);
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString dead = QString::number(deadPid), alive = QString::number(getpid());
  const QStringList names{"wb-legacy-" + dead + "-a1B2c3",  "wb-lo-" + dead + "-b2C3d4",
                          "wb-legacy-" + alive + "-c3D4e5", "wb-lo-" + alive + "-d4E5f6",
                          "wb-lo-profile-e5F6g7",           "wb-other-" + dead + "-f6G7h8",
                          "wb-lo-" + dead + "-keep",        "wb-lo-" + dead + "-g7H8i9.bak"};
  for (const QString& name : names) ASSERT_TRUE(QDir(root.path()).mkpath(name + "/user/x"));
  QTemporaryDir pointedAt;
  ASSERT_TRUE(fixture::WriteAll(pointedAt.filePath("precious"), "keep"));
  const QString link = "wb-legacy-" + dead + "-h8I9j0";
  ASSERT_TRUE(QFile::link(pointedAt.path(), root.filePath(link)));
  QString othersName;
  if (::geteuid() == 0) {
    othersName = "wb-lo-" + dead + "-i9J0k1";
    ASSERT_TRUE(QDir(root.path()).mkpath(othersName));
    ASSERT_EQ(::chown(QFile::encodeName(root.filePath(othersName)).constData(), 65534, 65534), 0);
  }

  // Sockets as LibreOffice names its pipes: this user's, after the pid of the bridge that started
  // the office; the folder stands for /tmp.
  const QString uid = QString::number(::geteuid()), other = QString::number(::geteuid() + 1);
  const QString deadPipe = "OSL_PIPE_" + uid + "_wb_lo_" + dead + "_0123456789abcdef";
  const QStringList keptPipes{
      "OSL_PIPE_" + uid + "_wb_lo_" + alive + "_0123456789abcdef",
      "OSL_PIPE_" + other + "_wb_lo_" + dead + "_0123456789abcdef",
      "OSL_PIPE_" + uid + "_SingleOfficeIPC_0123456789abcdef",
      legacy::detail::SingleInstancePipeOf(root.filePath("wb-lo-" + alive + "-d4E5f6"))};
  // The single-instance pipe of the dead run's profile, which the office killed with it left.
  const QString deadSingle =
      legacy::detail::SingleInstancePipeOf(root.filePath("wb-lo-" + dead + "-b2C3d4"));
  std::vector<int> sockets;
  const QStringList pipes = QStringList(keptPipes) << deadPipe << deadSingle;
  for (const QString& name : pipes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockets.push_back(fd);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(root.filePath(name));
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path.data();
  }
  const QString fileNamedLikeAPipe = "OSL_PIPE_" + uid + "_wb_lo_" + dead + "_fedcba9876543210";
  ASSERT_TRUE(fixture::WriteAll(root.filePath(fileNamedLikeAPipe), "not a socket"));

  EXPECT_EQ(legacy::detail::RemoveLeftoversOfDeadRuns(root.path(), root.path()), 4);
  for (int fd : sockets) ::close(fd);
  QStringList kept = names.mid(2) << link << keptPipes << fileNamedLikeAPipe;
  if (!othersName.isEmpty()) kept << othersName;
  kept.sort();
  QStringList left =
      QDir(root.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  left.sort();
  EXPECT_EQ(left, kept);
  EXPECT_EQ(fixture::ReadAll(pointedAt.filePath("precious")), "keep");
}

// The name LibreOffice 7.4 gave the single-instance pipe of the user installation
// file:///tmp/lotest/user (seen in /tmp while it ran with that profile).
TEST(LegacyLeftovers, SingleInstancePipeIsNamedAsTheOfficeNamesIt) {
  EXPECT_EQ(legacy::detail::SingleInstancePipeOf("/tmp/lotest"),
            QStringLiteral("OSL_PIPE_%1_SingleOfficeIPC_782382f8f8e837d5e22717fcb1ffa67")
                .arg(::geteuid()));
}

TEST_F(LegacyWithoutOffice, RefusesBeforeConverting) {
  // A converter that would succeed at nothing: none of these cases may reach it.
  const QString ran = dir_.filePath("ran");
  env_.Set("WB_FAKE_RAN", ran.toLocal8Bit());
  InstallFake("touch \"$WB_FAKE_RAN\"\n");
  QString error;

  const QString empty = dir_.filePath("empty.doc");
  ASSERT_TRUE(fixture::WriteAll(empty, ""));
  EXPECT_EQ(legacy::TLegacyDocument::Open(empty, &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(legacy::TLegacyDocument::Open(dir_.filePath("missing.doc"), &error), nullptr);
  EXPECT_EQ(legacy::TLegacyDocument::Open(dir_.filePath("a.docx"), &error), nullptr);

  const QString ooxml = dir_.filePath("in.pptx");
  ASSERT_TRUE(fixture::WriteAll(ooxml, "PK"));
  // A read-only file is not replaced, also when root runs the program.
  const QString readOnly = dir_.filePath("ro.ppt");
  ASSERT_TRUE(fixture::WriteAll(readOnly, "keep"));
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  QString reason;
  EXPECT_FALSE(legacy::SaveLegacy(ooxml, readOnly, &error, &reason));
  EXPECT_EQ(error, QStringLiteral("delete \"%1\" failed!").arg(readOnly));
  EXPECT_EQ(reason, QStringLiteral("只读文件"));
  EXPECT_EQ(fixture::ReadAll(readOnly), "keep");
  EXPECT_FALSE(legacy::SaveLegacy(ooxml, dir_.filePath("no/such/folder/x.ppt"), &error));
  EXPECT_FALSE(legacy::SaveLegacy(ooxml, dir_.filePath("x.pptx"), &error));
  EXPECT_FALSE(QFile::exists(ran));
}

}  // namespace

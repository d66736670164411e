// The resident LibreOffice with a real LibreOffice: one office serves every conversion, an office
// killed or hung between conversions fails one conversion with the reason and the next one starts
// a fresh office, and shutting down leaves no process and no folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FixtureTools.h"
#include "legacy/LegacyConvert.h"
#include "legacy/OfficeBridge.h"
#include "legacy/WorkFolders.h"

namespace {

QStringList OfficeFolders() {
  return QDir(QDir::tempPath()).entryList({"wb-lo-*", "wb-legacy-*"}, QDir::AllEntries);
}

class ResidentOffice : public ::testing::Test {
 protected:
  void SetUp() override {
    WB_SKIP_WITHOUT_LIBREOFFICE();
    ASSERT_TRUE(dir_.isValid());
    source_ = dir_.filePath("source.docx");
    ASSERT_TRUE(fixture::Make(source_, {"Alpha 常驻", "Beta"}));
  }
  void TearDown() override {
    legacy::ShutdownOffices();
    qunsetenv("WB_LEGACY_TIMEOUT_SEC");
  }

  // One conversion each way through the public entry points; returns the error, empty when both
  // succeeded.
  QString RoundTrip(const QString& name) {
    QString error, notice;
    const QString legacyFile = dir_.filePath(name + ".doc");
    if (!legacy::SaveLegacy(source_, legacyFile, &error, nullptr, nullptr, &notice)) return error;
    EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
    auto doc = legacy::TLegacyDocument::Open(legacyFile, &error);
    if (!doc) return error;
    EXPECT_TRUE(doc->Notice().isEmpty()) << doc->Notice().toStdString();
    EXPECT_TRUE(fixture::Text(doc->WorkingPath()).contains(QStringLiteral("Alpha 常驻")));
    return QString();
  }

  qint64 OnlyGroup() {
    const std::vector<qint64> groups = legacy::ResidentOfficeGroups();
    EXPECT_EQ(groups.size(), 1u);
    return groups.empty() ? -1 : groups.front();
  }

  QTemporaryDir dir_;
  QString source_;
};

TEST_F(ResidentOffice, OneOfficeServesEveryConversionAndEndsWithoutTrace) {
  ASSERT_EQ(RoundTrip("a"), QString());
  const qint64 group = OnlyGroup();
  ASSERT_EQ(RoundTrip("b"), QString());
  EXPECT_EQ(OnlyGroup(), group);

  // Every process of the office names this run's private profile: "结束Office" finds them all.
  const QStringList markers = legacy::OwnedOfficeMarkers();
  const std::vector<pid_t> members = fixture::GroupMembers(group);
  EXPECT_GE(members.size(), 2u);
  for (pid_t pid : members) {
    const QByteArray commandLine = fixture::ReadAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
    EXPECT_TRUE(std::any_of(markers.begin(), markers.end(), [&](const QString& m) {
      return commandLine.contains(m.toLocal8Bit());
    })) << QByteArray(commandLine).replace('\0', ' ').toStdString();
  }

  legacy::ShutdownOffices();
  EXPECT_TRUE(legacy::ResidentOfficeGroups().empty());
  EXPECT_TRUE(fixture::GroupEnds(group));
  EXPECT_TRUE(OfficeFolders().isEmpty()) << OfficeFolders().join(' ').toStdString();
}

// The batch goes on: the conversion that meets the dead or hung office fails with the reason, the
// next one runs on a new office.
struct BreakCase {
  const char* name;
  int signal;
  const char* reason;
};

class OfficeBreaks : public ResidentOffice, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(OfficeBreaks, OneConversionFailsWithTheReasonAndTheNextRestartsTheOffice) {
  const BreakCase c = GetParam();
  ASSERT_EQ(RoundTrip("first"), QString());
  const qint64 group = OnlyGroup();
  const QStringList profiles = OfficeFolders();
  // The office has made its single-instance pipe, which its profile names.
  QStringList singlePipes;
  for (const QString& profile : profiles)
    if (const QString pipe = legacy::detail::SingleInstancePipeOf(QDir::temp().filePath(profile));
        QFileInfo::exists(QDir(legacy::detail::kOfficePipes).filePath(pipe)))
      singlePipes << pipe;
  EXPECT_EQ(singlePipes.size(), 1) << profiles.join(' ').toStdString();

  fixture::SignalOffice(group, c.signal);
  if (c.signal == SIGSTOP) qputenv("WB_LEGACY_TIMEOUT_SEC", "3");
  const QString error = RoundTrip("second");
  qunsetenv("WB_LEGACY_TIMEOUT_SEC");
  EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("重新启动"))) << error.toStdString();
  EXPECT_TRUE(fixture::GroupEnds(group)) << "the broken office was not ended";
  for (const QString& pipe : singlePipes)  // nor does its pipe stay behind
    EXPECT_FALSE(QFileInfo::exists(QDir(legacy::detail::kOfficePipes).filePath(pipe)))
        << pipe.toStdString();

  ASSERT_EQ(RoundTrip("third"), QString());
  EXPECT_NE(OnlyGroup(), group);
}

INSTANTIATE_TEST_SUITE_P(Cases, OfficeBreaks,
                         ::testing::Values(BreakCase{"Killed", SIGKILL, "意外退出"},
                                           BreakCase{"Hung", SIGSTOP, "超时"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

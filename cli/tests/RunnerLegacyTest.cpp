// textswap on legacy .doc/.xls/.ppt and on .pptx (both need LibreOffice): files made by
// LibreOffice from generated OOXML are processed and their replaced text read back.
#include <QDateTime>
#include <QDir>
#include <QFile>

#include "CliOptions.h"
#include "RunnerFixture.h"
#include "batch/FileProcessor.h"
#include "batch/RuleSet.h"
#include "legacy/LegacyConvert.h"
#include "legacy/OfficeBridge.h"

namespace {

class RunnerLegacy : public ::testing::TestWithParam<const char*> {};

TEST_P(RunnerLegacy, ReplacedTextReadsBack) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  const QString ext = QString::fromLatin1(GetParam());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto P = [&](const QString& rel) { return dir.filePath(rel); };
  const QString rulesFile = P("rules.xml");
  ASSERT_TRUE(runner::WriteRules(rulesFile, runner::AllKinds("Alpha", "Omega")));
  QDir().mkpath(P("in"));
  const QString ooxml = P("in/y" + legacy::OoxmlExtensionFor("x." + ext));
  ASSERT_TRUE(fixture::Make(ooxml, {"Alpha 旧格式", "Beta"}));
  QString error;
  ASSERT_TRUE(legacy::SaveLegacy(ooxml, P("in/x." + ext), &error)) << error.toStdString();

  // A preview first: the counts of the run below, and the folder as it was (names and times).
  const QStringList names = fixture::Entries(P("in"));
  const QDateTime modified = QFileInfo(P("in/x." + ext)).lastModified();
  const runner::Result preview =
      runner::Textswap({"-r", rulesFile, "-j", "2", "--dry-run", P("in")});
  const QString would =
      ext == "xls" ? QStringLiteral("[预览] 将替换: ") : QStringLiteral("[预览] 将替换1次: ");
  EXPECT_EQ(preview.Lines(), QStringList({would + P("in/x." + ext), would + ooxml}))
      << preview.err.toStdString();
  EXPECT_EQ(fixture::Entries(P("in")), names);
  EXPECT_EQ(QFileInfo(P("in/x." + ext)).lastModified(), modified);

  // The legacy file and its OOXML twin side by side, on two workers.
  const runner::Result r = runner::Textswap({"-r", rulesFile, "-j", "2", P("in")});
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  const QString done =
      ext == "xls" ? QStringLiteral("[成功] 替换成功: ") : QStringLiteral("[成功] 替换1次: ");
  EXPECT_EQ(r.Lines(), QStringList({done + P("in/x." + ext), done + ooxml}));

  const QString out = P("in/x_改." + ext);
  EXPECT_TRUE(fixture::IsCompoundFile(out));
  auto doc = legacy::TLegacyDocument::Open(out, &error);
  ASSERT_NE(doc, nullptr) << error.toStdString();
  const QString text = fixture::Text(doc->WorkingPath());
  EXPECT_TRUE(text.contains(QStringLiteral("Omega 旧格式"))) << text.toStdString();
  EXPECT_FALSE(text.contains("Alpha")) << text.toStdString();
  const QString twin = fixture::Text(P("in/y_改" + legacy::OoxmlExtensionFor("x." + ext)));
  EXPECT_TRUE(twin.contains(QStringLiteral("Omega 旧格式"))) << twin.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunnerLegacy, ::testing::Values("doc", "xls", "ppt"));

// The per-file run of the runner in this process: the resident office is killed between two
// files; the file that meets the dead office fails, the batch goes on on a fresh office.
TEST(RunnerLegacyBatch, OfficeKilledMidBatchFailsOneFileAndTheBatchGoesOn) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto P = [&](const QString& rel) { return dir.filePath(rel); };
  ASSERT_TRUE(runner::WriteRules(P("rules.xml"), runner::AllKinds("Alpha", "Omega")));
  batch::TKindRules rules;
  QString error;
  ASSERT_TRUE(batch::LoadRuleFiles({P("rules.xml")}, &rules, &error)) << error.toStdString();
  ASSERT_TRUE(fixture::Make(P("y.docx"), {"Alpha 旧格式"}));
  const QStringList files{P("a.doc"), P("b.doc"), P("c.doc")};
  for (const QString& file : files)
    ASSERT_TRUE(legacy::SaveLegacy(P("y.docx"), file, &error)) << error.toStdString();

  const run::Json saveOptions = cli::TCliOptions().SaveOptions();
  batch::TFileProcessor processor(rules, &saveOptions);
  const run::TOutcome first = processor.Process(files[0]);
  EXPECT_TRUE(first.Succeeded()) << first.LogLine().toStdString() << first.reason.toStdString();
  const std::vector<qint64> groups = legacy::ResidentOfficeGroups();
  ASSERT_EQ(groups.size(), 1u);
  fixture::SignalOffice(groups[0], SIGKILL);

  const run::TOutcome second = processor.Process(files[1]);
  EXPECT_FALSE(second.Succeeded());
  EXPECT_TRUE(second.LogLine().startsWith(QStringLiteral("[失败] 打开失败: ")))
      << second.LogLine().toStdString();
  EXPECT_FALSE(second.reason.isEmpty());  // the dead office is named as the reason
  const run::TOutcome third = processor.Process(files[2]);
  EXPECT_TRUE(third.Succeeded()) << third.LogLine().toStdString() << third.reason.toStdString();
  EXPECT_TRUE(fixture::IsCompoundFile(P("c_改.doc")));
  EXPECT_FALSE(QFile::exists(P("b_改.doc")));
  legacy::ShutdownOffices();
}

}  // namespace

// When no resident office starts, files are still converted one LibreOffice run each, and the user
// is told so at the detail level: the converter here is a script that refuses to stay resident and
// "converts" by copying a prepared twin in and the edited twin back out.
class ConverterFallback : public ::testing::TestWithParam<const char*> {};

TEST_P(ConverterFallback, IsNamedBesideTheFilesLine) {
  const QString ext = QString::fromLatin1(GetParam());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto P = [&](const QString& rel) { return dir.filePath(rel); };
  ASSERT_TRUE(runner::WriteRules(P("rules.xml"), runner::AllKinds("Alpha", "Omega")));
  const QString twinExt = legacy::OoxmlExtensionFor("x." + ext).mid(1);
  ASSERT_TRUE(fixture::Make(P("twin." + twinExt), {"Alpha 旧格式"}));
  ASSERT_TRUE(fixture::WriteAll(P("x." + ext), "not a package: a legacy file's bytes"));
  QDir().mkpath(P("bin"));
  const QString fake = P("bin/soffice");
  ASSERT_TRUE(fixture::WriteAll(
      fake,
      "#!/bin/sh\n"
      "for a; do case \"$a\" in --accept=*) exit 3;; esac; done\n"
      "while [ $# -gt 0 ]; do case \"$1\" in\n"
      "  --outdir) out=$2; shift;; --convert-to) ext=${2%%:*}; shift;; -*) ;; *) in=$1;;\n"
      "esac; shift; done\n"
      "base=${in##*/}; base=${base%.*}\n"
      "case \"$ext\" in\n"
      "  " +
          twinExt.toUtf8() +
          ") /bin/cp \"$TWIN\" \"$out/$base.$ext\";;\n"
          "  *) /bin/cp \"$in\" \"$out/$base.$ext\";;\n"
          "esac\n"));
  QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PATH", P("bin") + ":/usr/bin:/bin");
  env.insert("TWIN", P("twin." + twinExt));

  const runner::Result r = runner::Textswap({"-r", P("rules.xml"), P("x." + ext)}, env);
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  const QString done =
      ext == "xls" ? QStringLiteral("[成功] 替换成功: ") : QStringLiteral("[成功] 替换1次: ");
  EXPECT_EQ(r.Lines(), QStringList{done + P("x." + ext)}) << r.err.toStdString();
  // Once for the way in and once for the way out, each on the file's own detail line.
  EXPECT_EQ(r.err.count(QStringLiteral("LibreOffice 常驻进程无法启动，改用单次转换")), 2)
      << r.err.toStdString();
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("textswap: ") + P("x." + ext)))
      << r.err.toStdString();
  // The converter "wrote back" the edited twin: the replacement is in the output.
  ASSERT_TRUE(QFile::copy(P("x_改." + ext), P("out." + twinExt)));
  EXPECT_TRUE(fixture::Text(P("out." + twinExt)).contains(QStringLiteral("Omega 旧格式")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConverterFallback, ::testing::Values("doc", "xls"));

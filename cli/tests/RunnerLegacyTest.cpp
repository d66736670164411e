// textswap on legacy .doc/.xls/.ppt and on .pptx (both need LibreOffice): files made by
// LibreOffice from generated OOXML are processed and their replaced text read back.
#include <QDir>
#include <QFile>

#include "RunnerFixture.h"
#include "legacy/LegacyConvert.h"

namespace {

class RunnerLegacy : public ::testing::TestWithParam<const char*> {};

TEST_P(RunnerLegacy, ReplacedTextReadsBack) {
  if (!fixture::HasSoffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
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

}  // namespace

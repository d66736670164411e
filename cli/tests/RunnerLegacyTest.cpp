// textswap on legacy .doc/.xls/.ppt and on .pptx (both need LibreOffice): files made by
// LibreOffice from generated OOXML are processed and their replaced text read back.
#include <QDir>
#include <QFile>

#include "RunnerFixture.h"
#include "legacy/LegacyConvert.h"

namespace {

TEST(RunnerLegacy, LegacyAndPresentationFilesAreReplaced) {
  if (!fixture::HasSoffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
#if !(WB_HAVE_WORD && WB_HAVE_EXCEL && WB_HAVE_PPT)
  GTEST_SKIP() << "the three engines are not built yet";
#endif
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto P = [&](const QString& rel) { return dir.filePath(rel); };
  const QString rulesFile = P("rules.xml");
  ASSERT_TRUE(runner::WriteRules(rulesFile, runner::AllKinds("Alpha", "Omega")));
  QDir().mkpath(P("in"));
  QDir().mkpath(P("gen"));
  for (const char* ext : {"doc", "xls", "ppt"}) {
    const QString ooxml = P("gen/x" + legacy::OoxmlExtensionFor(QStringLiteral("x.") + ext));
    ASSERT_TRUE(fixture::Make(ooxml, {"Alpha 旧格式", "Beta"}));
    QString error;
    ASSERT_TRUE(legacy::SaveLegacy(ooxml, P(QStringLiteral("in/x.") + ext), &error))
        << error.toStdString();
  }
  ASSERT_TRUE(fixture::Make(P("in/y.pptx"), {"Alpha slide"}));

  const runner::Result r = runner::Textswap({"-r", rulesFile, "-j", "2", P("in")});
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(r.Lines(), QStringList({QStringLiteral("[成功] 替换1次: ") + P("in/x.doc"),
                                    QStringLiteral("[成功] 替换1次: ") + P("in/x.ppt"),
                                    QStringLiteral("[成功] 替换成功: ") + P("in/x.xls"),
                                    QStringLiteral("[成功] 替换1次: ") + P("in/y.pptx")}));
  for (const char* ext : {"doc", "xls", "ppt"}) {
    const QString out = P(QStringLiteral("in/x_改.") + ext);
    EXPECT_TRUE(fixture::IsCompoundFile(out)) << ext;
    QString error;
    auto doc = legacy::TLegacyDocument::Open(out, &error);
    ASSERT_NE(doc, nullptr) << error.toStdString();
    const QString text = fixture::Text(doc->WorkingPath());
    EXPECT_TRUE(text.contains(QStringLiteral("Omega 旧格式"))) << ext << ": " << text.toStdString();
    EXPECT_FALSE(text.contains("Alpha")) << ext;
  }
  EXPECT_EQ(fixture::Text(P("in/y_改.pptx")), "Omega slide\n");
}

}  // namespace

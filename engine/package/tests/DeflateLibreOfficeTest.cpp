// LibreOffice, where installed: packages whose text part was compressed anew load there and show
// every line of their text.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "FixtureTools.h"
#include "package/Package.h"

namespace {

TEST(DeflateLibreOffice, RewrittenPartsLoad) {
  if (!fixture::HasSoffice()) GTEST_SKIP() << "LibreOffice is not installed";
  struct Case {
    const char* file;
    const char* part;    // rewritten, so compressed by the package layer
    const char* filter;  // LibreOffice's text export of the kind
    const char* extension;
  };
  const Case cases[] = {
      {"prose.docx", "word/document.xml", "txt:Text (encoded):UTF8", "txt"},
      {"prose.xlsx", "xl/worksheets/sheet1.xml", "csv:Text - txt - csv (StarCalc):44,34,76", "csv"},
  };
  QTemporaryDir dir;
  QStringList texts;
  for (int i = 0; i < 300; ++i)
    texts << QStringLiteral("第%1行 公司 Acme Corporation 年度报告 %2").arg(i).arg(i * 7919 % 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString source = dir.filePath(QString::fromUtf8(c.file));
    const QString saved = dir.filePath(QStringLiteral("out-") + c.file);
    ASSERT_TRUE(fixture::Make(source, texts));
    QString error;
    auto package = pkg::Package::Open(source, &error);
    ASSERT_TRUE(package) << error.toStdString();
    ASSERT_NE(package->Xml(c.part, &error), nullptr) << error.toStdString();
    package->MarkChanged(c.part);
    ASSERT_TRUE(package->Save(saved, &error)) << error.toStdString();

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("soffice"),
            {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
             "--headless", "--norestore", "--convert-to", c.filter, "--outdir",
             dir.filePath("text"), saved});
    ASSERT_TRUE(p.waitForFinished(100000)) << "LibreOffice did not finish";
    const QString text = QString::fromUtf8(
        fixture::ReadAll(dir.filePath(QStringLiteral("text/out-prose.") + c.extension)));
    ASSERT_FALSE(text.isEmpty()) << p.readAll().toStdString();
    for (const QString& line : texts) EXPECT_TRUE(text.contains(line)) << line.toStdString();
  }
}

}  // namespace

// LibreOffice, where installed: packages whose text part was compressed anew load there and show
// every line of their text.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "RewrittenPartFixture.h"

namespace {

// Writes a package of each kind from the same 300 generated lines, has LibreOffice convert it to
// text and looks for each line in the result.
TEST(DeflateLibreOffice, RewrittenPartsLoad) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  QTemporaryDir dir;
  QStringList texts;
  // The closing number varies but follows from i alone, 919 for 1 and 838 for 2, so runs compare
  // the same text.
  for (int i = 0; i < 300; ++i)
    texts << QStringLiteral("第%1行 公司 Acme Corporation 年度报告 %2").arg(i).arg(i * 7919 % 1000);
  for (const rewritten::Kind& kind : rewritten::kKinds) {
    SCOPED_TRACE(kind.file);
    QString error;
    const auto saved = rewritten::SaveRewritten(kind, dir.path(), texts, &error);
    ASSERT_TRUE(saved) << error.toStdString();

    const testsupport::TConversion conversion = testsupport::ConvertWithLibreOffice(
        {saved->path}, kind.textExport, dir.filePath("text"), dir.filePath("profile"));
    ASSERT_TRUE(conversion.finished) << "LibreOffice did not finish";
    const QString text = QString::fromUtf8(
        fixture::ReadAll(dir.filePath(QStringLiteral("text/out-prose.") + kind.textExtension)));
    ASSERT_FALSE(text.isEmpty()) << conversion.output;
    // EXPECT instead of ASSERT: one lost line does not hide the others.
    for (const QString& line : texts) EXPECT_TRUE(text.contains(line)) << line.toStdString();
  }
}

}  // namespace

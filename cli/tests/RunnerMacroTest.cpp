// Macro-enabled files, templates and shows go through the same engines as .docx/.xlsx/.pptx: found
// by the default masks, replaced, saved as their own type with the VBA project and every part the
// replacement does not touch byte for byte as they were.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include "RunnerFixture.h"

namespace {

// Entry name -> SHA-256 of its bytes.
QMap<QString, QString> EntryDigests(const QString& path) {
  QMap<QString, QString> digests;
  for (const QString& line :
       fixture::RunFixture({"entries", path}).split(u'\n', Qt::SkipEmptyParts))
    digests.insert(line.section(u' ', 0, 0), line.section(u' ', 1, 1));
  return digests;
}

TEST(RunnerMacroTypes, ReplacedWithTheMacroPartAndTheTypeKept) {
  if (!testsupport::HasLibreOffice())
    GTEST_SKIP() << "LibreOffice (soffice) makes the .pptx fixture";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto P = [&](const QString& rel) { return dir.filePath(rel); };
  ASSERT_TRUE(runner::WriteRules(P("rules.xml"), runner::AllKinds("Alpha", "Omega")));
  QDir().mkpath(P("in"));
  const QMap<QString, QStringList> typesOf{{"docx", {"docm", "dotx", "dotm"}},
                                           {"xlsx", {"xlsm", "xltx", "xltm"}},
                                           {"pptx", {"pptm", "potx", "ppsx"}}};
  QStringList inputs;
  for (auto it = typesOf.begin(); it != typesOf.end(); ++it) {
    const QString base = P("base." + it.key());
    ASSERT_TRUE(fixture::Make(base, {"Alpha 宏", "Beta"}));
    for (const QString& ext : it.value()) {
      inputs << P("in/f." + ext);
      ASSERT_FALSE(fixture::RunFixture({"retype", base, inputs.last()}).isNull())
          << ext.toStdString();
    }
  }

  const runner::Result r = runner::Textswap({"-r", P("rules.xml"), "-j", "2", P("in")});
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();  // nothing skipped
  ASSERT_EQ(r.Lines().size(), inputs.size()) << r.out.toStdString();

  // The parts a text replacement may rewrite; everything else must stay as it was.
  static const QRegularExpression textPart(
      QStringLiteral("^(word/document\\.xml|xl/sharedStrings\\.xml|xl/worksheets/sheet\\d+\\.xml|"
                     "ppt/slides/slide\\d+\\.xml)$"));
  for (const QString& input : inputs) {
    SCOPED_TRACE(input.toStdString());
    const QStringList line = r.Lines().filter(QStringLiteral(": ") + input);
    ASSERT_EQ(line.size(), 1);
    EXPECT_TRUE(line[0].startsWith(QStringLiteral("[成功] 替换"))) << line[0].toStdString();
    const QString output = QFileInfo(input).path() + "/f_改." + QFileInfo(input).suffix();
    ASSERT_TRUE(QFile::exists(output));
    const QMap<QString, QString> before = EntryDigests(input), after = EntryDigests(output);
    EXPECT_EQ(after.keys(), before.keys());
    const QString vba = before.keys().filter(QStringLiteral("vbaProject.bin")).value(0);
    ASSERT_FALSE(vba.isEmpty());
    EXPECT_EQ(after.value(vba), before.value(vba));
    EXPECT_EQ(after.value("[Content_Types].xml"), before.value("[Content_Types].xml"));
    QStringList changed;
    for (auto it = before.begin(); it != before.end(); ++it)
      if (after.value(it.key()) != it.value()) changed << it.key();
    EXPECT_FALSE(changed.isEmpty());
    for (const QString& part : changed)
      EXPECT_TRUE(textPart.match(part).hasMatch()) << part.toStdString() << " changed";
    QString text;
    for (const QString& part : changed) text += fixture::RunFixture({"cat", output, part});
    // Plain words: LibreOffice's slides may split "Omega 宏" into runs.
    EXPECT_TRUE(text.contains(QStringLiteral("Omega"))) << text.left(300).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Alpha"))) << text.left(300).toStdString();
  }
}

}  // namespace

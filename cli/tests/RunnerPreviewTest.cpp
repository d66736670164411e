// textswap --dry-run: nothing on disk changes (names, sizes, contents, times), the counts are those
// a real run makes (on generated files and on the corpus of real files), and -v shows each
// replacement in its context on one line.
#include <sys/stat.h>

#include <QDirIterator>
#include <QRegularExpression>
#include <map>

#include "Corpus.h"
#include "RunnerFixture.h"
#include "ppt/testing/PptxFixture.h"

namespace {

using runner::Textswap;

// Every entry below `dir` with its kind, size, contents and modification and change times: what
// a run that writes nothing leaves exactly as it was.
std::map<QString, QString> Snapshot(const QString& dir) {
  std::map<QString, QString> entries;
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
    QString state = QStringLiteral("%1 %2 %3.%4 %5.%6")
                        .arg(st.st_mode)
                        .arg(st.st_size)
                        .arg(st.st_mtim.tv_sec)
                        .arg(st.st_mtim.tv_nsec)
                        .arg(st.st_ctim.tv_sec)
                        .arg(st.st_ctim.tv_nsec);
    if (S_ISREG(st.st_mode)) state += u' ' + QString::fromLatin1(fixture::ReadAll(path).toHex());
    entries[path] = state;
  }
  return entries;
}

// A real run's line for a preview's line: "[预览] 将替换3次" is "[成功] 替换3次", "将替换" is
// "替换成功", "无匹配" is "未替换".
QString RealLineOf(QString preview) {
  static const QRegularExpression counted(QStringLiteral("^\\[预览\\] 将替换(\\d+)次: "));
  preview.replace(counted, QStringLiteral("[成功] 替换\\1次: "));
  preview.replace(QStringLiteral("[预览] 将替换: "), QStringLiteral("[成功] 替换成功: "));
  preview.replace(QStringLiteral("[预览] 无匹配: "), QStringLiteral("[成功] 未替换: "));
  return preview;
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString P(const QString& rel) const { return dir_.filePath(rel); }
  QTemporaryDir dir_;
};

TEST_F(Preview, WritesNothingCountsLikeTheRealRunAndShowsEachMatch) {
  ASSERT_TRUE(runner::WriteRules(P("rules.xml"), runner::AllKinds("Alpha", "Omega")));
  QDir().mkpath(P("in/sub"));
  ASSERT_TRUE(fixture::Make(P("in/a.docx"), {"Alpha and Alpha", "none", "last Alpha"}));
  ASSERT_TRUE(fixture::Make(P("in/b.xlsx"), {"Alpha cell", "other", "Alpha"}));
  ASSERT_TRUE(fixture::Make(P("in/sub/c.xlsx"), {"nothing here"}));
  // An empty text box between the two: it counts one paragraph.
  ASSERT_TRUE(
      ppttest::WriteDeck(P("in/sub/d.pptx"), ppttest::TextBoxDeck({"one Alpha", "", "Alpha"})));
  ASSERT_TRUE(fixture::Make(P("in/sub/e.docx"), {"no match"}));
  ASSERT_TRUE(fixture::WriteAll(P("in/broken.docx"), "not a zip"));
  const std::map<QString, QString> before = Snapshot(dir_.path());

  // Output type 2 to a folder that does not exist: a preview must not make it either.
  const QStringList common = {"-r", P("rules.xml"), "-R", "-j", "2", "-d", P("out"), P("in")};
  const runner::Result preview = Textswap(QStringList{"--dry-run", "-v"} + common);
  EXPECT_EQ(preview.exitCode, 1) << preview.err.toStdString();  // the broken file fails
  EXPECT_EQ(Snapshot(dir_.path()), before) << "a preview changed the folder";

  QStringList fileLines, matchLines;
  for (const QString& line : preview.Lines())
    (line.startsWith(u'[') ? fileLines : matchLines) << line;
  EXPECT_EQ(fileLines, QStringList({QStringLiteral("[预览] 将替换3次: ") + P("in/a.docx"),
                                    QStringLiteral("[预览] 将替换: ") + P("in/b.xlsx"),
                                    QStringLiteral("[失败] 打开失败: ") + P("in/broken.docx"),
                                    QStringLiteral("[预览] 无匹配: ") + P("in/sub/c.xlsx"),
                                    QStringLiteral("[预览] 将替换2次: ") + P("in/sub/d.pptx"),
                                    QStringLiteral("[预览] 将替换0次: ") + P("in/sub/e.docx")}));
  // One line per replacement (Excel: per changed cell), in file order, each within 200 characters.
  const QStringList expected = {
      P("in/a.docx") + ":word/document.xml:1: [Alpha→Omega] and Alpha",
      P("in/a.docx") + ":word/document.xml:1: Alpha and [Alpha→Omega]",
      P("in/a.docx") + ":word/document.xml:3: last [Alpha→Omega]",
      P("in/b.xlsx") + ":xl/worksheets/sheet1.xml:A1: [Alpha cell→Omega cell]",
      P("in/b.xlsx") + ":xl/worksheets/sheet1.xml:A3: [Alpha→Omega]",
      P("in/sub/d.pptx") + ":ppt/slides/slide1.xml:1: one [Alpha→Omega]",
      P("in/sub/d.pptx") + ":ppt/slides/slide1.xml:3: [Alpha→Omega]"};
  ASSERT_EQ(matchLines.size(), expected.size()) << preview.out.toStdString();
  for (qsizetype i = 0; i < expected.size(); ++i) {
    // Word keeps its paragraph marks in the context: shown as spaces.
    EXPECT_EQ(matchLines[i].trimmed(), expected[i]);
    EXPECT_LE(matchLines[i].size(), 200);
  }

  const runner::Result real = Textswap(common);
  QStringList realFromPreview;
  for (const QString& line : fileLines) realFromPreview << RealLineOf(line);
  EXPECT_EQ(real.Lines(), realFromPreview) << real.out.toStdString();
  EXPECT_TRUE(QFileInfo(P("out/sub/d.pptx")).isFile());
}

TEST_F(Preview, MatchLinesStayWithinTwoHundredCharacters) {
  const QString longText = QString(300, u'x') + QStringLiteral("Alpha") + QString(300, u'y');
  ASSERT_TRUE(
      runner::WriteRules(P("rules.xml"), {{rules::TRuleKind::Word, "Alpha", QString(250, u'Z')}}));
  ASSERT_TRUE(fixture::Make(P("long.docx"), {longText}));
  const runner::Result r = Textswap({"-r", P("rules.xml"), "--dry-run", "-v", P("long.docx")});
  ASSERT_EQ(r.Lines().size(), 2) << r.out.toStdString();
  const QString line = r.Lines()[1];
  EXPECT_EQ(line.size(), 200) << line.toStdString();
  EXPECT_TRUE(line.startsWith(P("long.docx") + ":word/document.xml:1: …x")) << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral("[Alpha→ZZZ"))) << line.toStdString();
  EXPECT_TRUE(line.endsWith(QStringLiteral("y…"))) << line.toStdString();
}

// Real files of every kind: the preview's count of each file is the real run's, and showing each
// match (-v) goes through every file too.
TEST_F(Preview, CorpusCountsEqualTheRealRun) {
  WB_SKIP_WITHOUT_CORPUS(QDir(testsupport::CorpusDir() + "/docx").exists());
  QStringList inputs;
  for (const char* kind : {"docx", "xlsx", "pptx"}) {
    QDir().mkpath(P("in/") + kind);
    for (const QString& file : testsupport::CorpusFiles(kind, {})) {
      ASSERT_TRUE(QFile::copy(file, P("in/") + kind + "/" + QFileInfo(file).fileName()));
    }
  }
  // Common letters and words, so that most files have matches in many places.
  ASSERT_TRUE(runner::WriteRules(P("rules.xml"), {{rules::TRuleKind::Word, "e", "E"},
                                                  {rules::TRuleKind::Word, "the", "THE"},
                                                  {rules::TRuleKind::Excel, "a", "A"},
                                                  {rules::TRuleKind::PPT, "e", "3"},
                                                  {rules::TRuleKind::PPT, "的", "之"}}));
  const std::map<QString, QString> before = Snapshot(P("in"));
  const QStringList common = {"-r", P("rules.xml"), "-R", "-j", "2", "-d", P("out"), P("in")};
  const runner::Result preview = Textswap(QStringList{"--dry-run", "-v"} + common);
  EXPECT_EQ(Snapshot(P("in")), before);
  EXPECT_FALSE(QFileInfo::exists(P("out")));
  const runner::Result real = Textswap(common);
  QStringList expected;
  int counted = 0;
  for (const QString& line : preview.Lines()) {
    if (!line.startsWith(u'[')) continue;  // a match line
    expected << RealLineOf(line);
    if (line.startsWith(QStringLiteral("[预览] 将替换"))) ++counted;
  }
  EXPECT_EQ(real.Lines(), expected);
  EXPECT_GT(counted, 30) << "the rules should match in most files";
}

}  // namespace

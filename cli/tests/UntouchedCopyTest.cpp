// What textswap writes for a document it did not change (a byte copy of the source) and for one
// it changed (the untouched entries as they were, in their order), on generated documents and on
// the shared corpus.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Corpus.h"
#include "RunnerFixture.h"
#include "package/testing/ZipFixture.h"

namespace {

using runner::Textswap;

using testsupport::CorpusDir;

class UntouchedCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(P("in"));
  }
  QString P(const QString& rel) const { return dir_.filePath(rel); }
  // Copies the corpus documents of these kinds into in/; their number.
  int CopyCorpus(const QStringList& kinds) {
    int n = 0;
    for (const QString& kind : kinds)
      for (const QString& file : testsupport::CorpusFiles(kind, {}))
        if (QFile::copy(file, P("in/") + QFileInfo(file).fileName())) ++n;
    return n;
  }
  QTemporaryDir dir_;
};

TEST_F(UntouchedCopy, ADocumentWithoutMatchesIsWrittenAsAByteCopy) {
  ASSERT_TRUE(fixture::Make(P("in/gen.docx"), {"nothing to find here"}));
  const bool corpus = QDir(CorpusDir()).exists();
  if (corpus) CopyCorpus({"docx", "pptx"});
  ASSERT_TRUE(runner::WriteRules(P("rules.xml"), runner::AllKinds("Zq9NeverThere", "x")));
  for (const QStringList& args : {QStringList{"-d", P("out")}, QStringList{"-t", "1"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const runner::Result r =
        Textswap(QStringList{"-r", P("rules.xml"), "-j", "2"} + args + QStringList{P("in")});
    int compared = 0;
    for (const QString& line : r.Lines()) {
      if (!line.startsWith(QStringLiteral("[成功]"))) continue;
      const QString source = line.section(QStringLiteral(": "), 1);
      const QFileInfo fi(source);
      const QString output = args[0] == "-d" ? P("out/") + fi.fileName()
                                             : fi.path() + "/" + fi.completeBaseName() +
                                                   QStringLiteral("_改.") + fi.suffix();
      EXPECT_EQ(fixture::ReadAll(output), fixture::ReadAll(source)) << source.toStdString();
      ++compared;
    }
    EXPECT_GE(compared, corpus ? 30 : 1) << r.out.toStdString();
  }
}

TEST_F(UntouchedCopy, AChangedDocumentKeepsItsOtherEntriesRawAndInOrder) {
  ASSERT_TRUE(fixture::Make(P("in/gen.docx"), {"Alpha here", "no match"}));
  if (QDir(CorpusDir()).exists()) CopyCorpus({"docx"});
  // Common words, so that most corpus documents change somewhere.
  ASSERT_TRUE(runner::WriteRules(P("rules.xml"), {{rules::TRuleKind::Word, "Alpha", "Omega"},
                                                  {rules::TRuleKind::Word, "the", "THE"}}));
  const runner::Result r = Textswap({"-r", P("rules.xml"), "-j", "2", "-d", P("out"), P("in")});
  int changed = 0;
  for (const QString& line : r.Lines()) {
    if (!line.startsWith(QStringLiteral("[成功]")) || line.contains(QStringLiteral("替换0次")))
      continue;
    const QString source = line.section(QStringLiteral(": "), 1);
    SCOPED_TRACE(source.toStdString());
    const QString output = P("out/") + QFileInfo(source).fileName();
    const auto inRaw = pkgtest::ReadZip(source, true), outRaw = pkgtest::ReadZip(output, true);
    const auto in = pkgtest::ReadZip(source), out = pkgtest::ReadZip(output);
    ASSERT_EQ(in.size(), out.size());
    bool rewritten = false;
    for (size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(in[i].first, out[i].first) << "entry order";
      // An entry whose content did not change keeps its compressed bytes.
      if (in[i].second == out[i].second) {
        EXPECT_TRUE(inRaw[i] == outRaw[i]) << in[i].first;
      }
      rewritten = rewritten || in[i].second != out[i].second;
    }
    EXPECT_TRUE(rewritten);
    ++changed;
  }
  EXPECT_GE(changed, 1) << r.out.toStdString();
}

}  // namespace

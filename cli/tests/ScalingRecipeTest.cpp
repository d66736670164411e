// The local recipe of docs/SCALING.md, run as written with GNU Parallel (Debian package
// "parallel"): four shards into one output folder give the same files, byte for byte, as one run.
#include <QDirIterator>
#include <QStandardPaths>
#include <map>

#include "RunnerFixture.h"
#include "ppt/testing/PptxFixture.h"
#include "run/RunSupport.h"

namespace {

// Every file below `dir` by its relative path, with its bytes.
std::map<QString, QByteArray> Files(const QString& dir) {
  std::map<QString, QByteArray> files;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[QDir(dir).relativeFilePath(path)] = fixture::ReadAll(path);
  }
  return files;
}

TEST(ScalingRecipe, FourParallelShardsEqualOneRun) {
  const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
  ASSERT_FALSE(parallel.isEmpty()) << "GNU parallel is missing: scripts/deps.sh installs it";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto P = [&](const QString& rel) { return dir.filePath(rel); };
  ASSERT_TRUE(runner::WriteRules(P("rules.xml"), runner::AllKinds("Alpha", "Omega")));
  for (const char* sub : {"in", "in/a", "in/a/b", "in/c"}) QDir().mkpath(P(sub));
  ASSERT_TRUE(fixture::Make(P("in/a/w.docx"), {"Alpha", "beta"}));
  ASSERT_TRUE(fixture::Make(P("in/c/x.xlsx"), {"Alpha cell"}));
  ASSERT_TRUE(fixture::Make(P("in/x.xlsx"), {"no match"}));
  for (int i = 0; i < 16; ++i) {
    const QString sub = QStringList{"in", "in/a", "in/a/b", "in/c"}[i % 4];
    ASSERT_TRUE(ppttest::WriteDeck(P("%1/s%2.pptx").arg(sub).arg(i),
                                   ppttest::TextBoxDeck({"Alpha " + std::to_string(i)})));
  }
  // Same names in different folders: the output keeps them apart by folder, in every shard.
  ASSERT_TRUE(fixture::Make(P("in/a/b/w.docx"), {"Alpha again"}));

  const runner::Result single =
      runner::Textswap({"-r", P("rules.xml"), "-R", "-j", "1", "-d", P("single"), P("in")});
  ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();

  QProcess shards;
  shards.setWorkingDirectory(dir.path());
  shards.start(
      parallel,
      {"-j",  "4",       WB_TEXTSWAP_BIN, "-r",       "rules.xml",       "-R", "-j",  "1", "-d",
       "out", "--shard", "{}/4",          "--report", "report-{}.jsonl", "in", ":::", "1", "2",
       "3",   "4"});
  ASSERT_TRUE(shards.waitForFinished(300000));
  ASSERT_EQ(shards.exitCode(), 0) << shards.readAllStandardError().toStdString();

  const std::map<QString, QByteArray> one = Files(P("single")), split = Files(P("out"));
  ASSERT_EQ(one.size(), 19u);  // an Excel file without a match is not saved
  EXPECT_EQ(split, one);
  // Every file is in exactly one shard's report.
  QStringList reported;
  for (int k = 1; k <= 4; ++k)
    for (const QByteArray& line : fixture::ReadAll(P("report-%1.jsonl").arg(k)).split('\n'))
      if (!line.isEmpty())
        reported << QString::fromStdString(run::Json::parse(line.toStdString()).at("path"));
  reported.sort();
  EXPECT_EQ(reported.size(), 20);
  EXPECT_EQ(reported.removeDuplicates(), 0);
}

}  // namespace

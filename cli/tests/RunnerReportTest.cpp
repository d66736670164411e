// textswap's record and its batches spread over machines: --report writes one JSON line per file
// as each finishes, --shard K/N splits a batch into disjoint shares, --files-from reads the list
// of files, and --resume skips the files a killed run finished.
#include <signal.h>

#include <QDirIterator>
#include <QSet>
#include <QThread>

#include "RunnerFixture.h"
#include "ppt/testing/PptxFixture.h"
#include "run/RunSupport.h"

namespace {

using runner::Textswap;

std::vector<run::Json> ReportLines(const QString& path, int* unreadable = nullptr) {
  std::vector<run::Json> records;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return records;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    run::Json record = run::Json::parse(line.toStdString(), nullptr, false);
    if (record.is_discarded()) {
      if (unreadable) ++*unreadable;
      continue;
    }
    records.push_back(std::move(record));
  }
  return records;
}

QString Str(const run::Json& record, const char* key) {
  return QString::fromStdString(record.at(key).get<std::string>());
}

class RunnerRecord : public runner::InFolder {
 protected:
  // A presentation with `texts` on one slide: written in-process, so tests can make many.
  bool Deck(const QString& path, const std::vector<std::string>& texts) const {
    QDir().mkpath(QFileInfo(path).path());
    return ppttest::WriteDeck(path, ppttest::TextBoxDeck(texts));
  }
};

TEST_F(RunnerRecord, ReportHasOneParsedLinePerFileMatchingTheRun) {
  QDir().mkpath(P("in"));
  ASSERT_TRUE(fixture::Make(P("in/a.docx"), {"Alpha and Alpha"}));
  ASSERT_TRUE(fixture::Make(P("in/b.xlsx"), {"Alpha", "none"}));
  ASSERT_TRUE(Deck(P("in/c.pptx"), {"Alpha", "Alpha", "Alpha"}));
  ASSERT_TRUE(fixture::WriteAll(P("in/d.docx"), "not a zip"));
  const runner::Result r = Textswap({"-r", rules_, "-j", "2", "-d", P("out"), "--report",
                                     P("report.jsonl"), P("in"), P("gone.pptx")});
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<run::Json> lines = ReportLines(P("report.jsonl"));
  ASSERT_EQ(lines.size(), 5u) << fixture::ReadAll(P("report.jsonl")).toStdString();

  struct Expected {
    QString path, kind, status;
    int count;
    QString output;
    bool reason;
    int ruleCount;
  };
  const std::vector<Expected> expected = {
      {P("in/a.docx"), "word", "done", 2, P("out/a.docx"), false, 2},
      {P("in/b.xlsx"), "excel", "done", 1, P("out/b.xlsx"), false, 1},
      {P("in/c.pptx"), "ppt", "done", 3, P("out/c.pptx"), false, 3},
      {P("in/d.docx"), "word", "open_failed", 0, "", true, 0},
      {P("gone.pptx"), "ppt", "not_found", 0, "", false, 0},
  };
  const QString hash = Str(lines[0], "rules_hash");
  EXPECT_EQ(hash.size(), 64);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const run::Json& line = lines[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(line.dump());
    const std::vector<std::string> keys = {"path",   "kind", "status", "count",     "output",
                                           "reason", "ms",   "rules",  "rules_hash"};
    std::vector<std::string> got;
    for (const auto& [key, value] : line.items()) got.push_back(key);
    EXPECT_EQ(got, keys);
    EXPECT_EQ(Str(line, "path"), e.path);
    EXPECT_EQ(r.Lines()[static_cast<qsizetype>(i)].endsWith(e.path), true);
    EXPECT_EQ(Str(line, "kind"), e.kind);
    EXPECT_EQ(Str(line, "status"), e.status);
    EXPECT_EQ(line.at("count").get<int>(), e.count);
    EXPECT_EQ(Str(line, "output"), e.output);
    EXPECT_EQ(!Str(line, "reason").isEmpty(), e.reason);
    EXPECT_GE(line.at("ms").get<int>(), 0);
    ASSERT_EQ(line.at("rules").size(), 1u);  // each kind's own rule only
    EXPECT_EQ(line.at("rules")[0].at("find").get<std::string>(), "Alpha");
    EXPECT_EQ(line.at("rules")[0].at("count").get<int>(), e.ruleCount);
    EXPECT_EQ(Str(line, "rules_hash"), hash);
    if (e.status == "done") {
      EXPECT_TRUE(QFileInfo(e.output).isFile());
    }
  }

  // Other rules, another hash; a preview is reported as such, with its counts.
  ASSERT_TRUE(runner::WriteRules(rules_, runner::AllKinds("Alpha", "Beta")));
  Textswap({"-r", rules_, "--dry-run", "--report", P("preview.jsonl"), P("in/c.pptx")});
  const std::vector<run::Json> preview = ReportLines(P("preview.jsonl"));
  ASSERT_EQ(preview.size(), 1u);
  EXPECT_EQ(Str(preview[0], "status"), "preview");
  EXPECT_EQ(preview[0].at("count").get<int>(), 3);
  EXPECT_NE(Str(preview[0], "rules_hash"), hash);
}

TEST_F(RunnerRecord, ShardsPartitionTheBatchWhereverTheFolderIs) {
  QStringList named;
  for (int i = 0; i < 24; ++i) {
    const QString sub = QStringList{"", "a/", "a/b/", "c/"}[i % 4];
    ASSERT_TRUE(Deck(P("in/%1f%2.pptx").arg(sub).arg(i), {"Alpha"}));
  }
  // Named files too, from a NUL-separated list as find -print0 writes it.
  QByteArray list;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(Deck(P("named/n%1.pptx").arg(i), {"Alpha"}));
    named << P("named/n%1.pptx").arg(i);
    list += P("named/n%1.pptx").arg(i).toUtf8() + '\0';
  }
  ASSERT_TRUE(fixture::WriteAll(P("list0"), list));
  ASSERT_TRUE(QFile::link(P("in"), P("elsewhere")));

  const auto run = [&](const QString& root, const QStringList& extra) {
    const runner::Result r = Textswap(
        QStringList{"-r", rules_, "--dry-run", "-R", "--files-from", P("list0"), "-0", root} +
        extra);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList lines = r.Lines();
    // The same file under the other name of the folder.
    lines.replaceInStrings(P("elsewhere/"), P("in/"));
    return lines;
  };
  const QStringList whole = run(P("in"), {});
  ASSERT_EQ(whole.size(), 30);
  QStringList joined;
  for (int k = 1; k <= 4; ++k) {
    const QStringList share = run(P("in"), {"--shard", QStringLiteral("%1/4").arg(k)});
    EXPECT_FALSE(share.isEmpty()) << "shard " << k;
    EXPECT_LT(share.size(), 20) << "shard " << k;
    EXPECT_EQ(run(P("elsewhere"), {"--shard", QStringLiteral("%1/4").arg(k)}), share);
    joined += share;
  }
  QStringList sortedWhole = whole;
  sortedWhole.sort();
  joined.sort();
  EXPECT_EQ(joined, sortedWhole);  // every file once: nothing lost, nothing twice

  const runner::Result bad = Textswap({"-r", rules_, "--shard", "5/4", P("in")});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(bad.err.contains("--shard"));
}

TEST_F(RunnerRecord, FilesFromStandardInputJoinThePathArguments) {
  for (const char* name : {"a.pptx", "b.pptx", "c d.pptx"}) ASSERT_TRUE(Deck(P(name), {"Alpha"}));
  QProcess p;
  p.start(QStringLiteral(WB_TEXTSWAP_BIN),
          {"-r", rules_, "--dry-run", P("a.pptx"), "--files-from", "-"});
  ASSERT_TRUE(p.waitForStarted());
  // Windows line ends and empty lines are no part of any name.
  p.write((P("b.pptx") + "\r\n\n" + P("c d.pptx") + "\n").toUtf8());
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
            QStringList({QStringLiteral("[预览] 将替换1次: ") + P("a.pptx"),
                         QStringLiteral("[预览] 将替换1次: ") + P("b.pptx"),
                         QStringLiteral("[预览] 将替换1次: ") + P("c d.pptx")}));
}

TEST_F(RunnerRecord, ResumeAfterAKilledRunSkipsExactlyTheFinishedFiles) {
  constexpr int kFiles = 30;
  QStringList files;
  for (int i = 0; i < kFiles; ++i) {
    files << P("in/f%1.pptx").arg(i, 2, 10, QChar(u'0'));
    // Each file takes a moment, so that the run is still going when it is killed.
    ASSERT_TRUE(Deck(files.back(), std::vector<std::string>(400, "Alpha Alpha")));
  }
  QProcess first;
  first.start(QStringLiteral(WB_TEXTSWAP_BIN),
              {"-r", rules_, "-j", "1", "-d", P("out"), "--report", P("report.jsonl"), P("in")});
  ASSERT_TRUE(first.waitForStarted());
  // Killed once a few files are reported: what it leaves must be a valid prefix.
  while (first.state() == QProcess::Running && ReportLines(P("report.jsonl")).size() < 3)
    QThread::msleep(5);
  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  first.waitForFinished();

  int unreadable = 0;
  QSet<QString> finished;
  for (const run::Json& line : ReportLines(P("report.jsonl"), &unreadable))
    if (Str(line, "status") == "done") finished.insert(Str(line, "path"));
  EXPECT_LE(unreadable, 1);  // at most the line being written when it was killed
  ASSERT_GE(finished.size(), 3);
  ASSERT_LT(finished.size(), kFiles) << "the run ended before it was killed";

  const runner::Result resumed =
      Textswap({"-r", rules_, "-d", P("out"), "--resume", P("report.jsonl"), "--report",
                P("report.jsonl"), P("in")});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
  QStringList expected;
  for (const QString& file : files)
    if (!finished.contains(file)) expected << QStringLiteral("[成功] 替换800次: ") + file;
  EXPECT_EQ(resumed.Lines(), expected);
  EXPECT_TRUE(resumed.err.contains(QStringLiteral("跳过 %1 个").arg(finished.size())));

  // The continued report lists every file as done, each once.
  QStringList done;
  for (const run::Json& line : ReportLines(P("report.jsonl")))
    if (Str(line, "status") == "done") done << Str(line, "path");
  done.sort();
  EXPECT_EQ(done, files);
  // Resuming again finds nothing left to do.
  const runner::Result again =
      Textswap({"-r", rules_, "-d", P("out"), "--resume", P("report.jsonl"), P("in")});
  EXPECT_TRUE(again.Lines().isEmpty()) << again.out.toStdString();
}

}  // namespace

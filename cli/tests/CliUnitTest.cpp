// The runner's pieces without documents: masks, the command line, the folder walk and the
// grouping of files that must run in order.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "CliOptions.h"
#include "FixtureTools.h"
#include "batch/BatchRun.h"
#include "batch/FileCollect.h"
#include "batch/PrintableName.h"
#include "package/NativeName.h"
#include "run/FileMask.h"

namespace {

// Calls argument parsing, file collection, name conversion, grouping and the batch run directly in
// the test process and compares what they return with literal expectations. The single-command
// parsing cases share one parameterized table, while the other tests use their own temporary
// folders, arrays or loops. The batch tests name files that do not exist, so scheduling is
// exercised without reading a document. Their outcome callback records each index and raises a
// stop flag, which the run polls through a second callback; the recorded order and the returned
// count are then checked together.
struct ArgsCase {
  std::vector<const char*> args;
  bool ok;
  int outType;
  const char* outDir;
  int jobs;
};
// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// ArgsCase. A failing row is then shown as its command line instead of raw bytes.
void PrintTo(const ArgsCase& c, std::ostream* os) {
  for (const char* a : c.args) *os << a << ' ';
}

class Arguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(Arguments, Parse) {
  const ArgsCase& c = GetParam();
  QStringList args;
  for (const char* a : c.args) args << QString::fromUtf8(a);
  cli::TCliOptions options;
  QString error;
  const bool ok = cli::ParseArguments(args, &options, &error);
  // A mismatch ends the test here, because the field checks below mean nothing when parsing went
  // the wrong way.
  ASSERT_EQ(ok, c.ok) << error.toStdString();
  // A refused row only has to produce a message; its outType, outDir and jobs are not compared.
  if (!ok) {
    EXPECT_FALSE(error.isEmpty());
    return;
  }
  EXPECT_EQ(options.outType, c.outType);
  EXPECT_EQ(options.outDir, QString::fromUtf8(c.outDir));
  EXPECT_EQ(options.jobs, c.jobs);
}

// The accepted rows fix the defaults: type 1 without -d, type 2 with it, and an explicit -t wins,
// so "-t 1 -d out" stays 1. Jobs is 0 when not given, yet "-j 0" is refused. After "--" a leading
// dash no longer marks an option, so "-a.docx" is a path. Type 2 without -d is refused, as are a
// missing rules file, a missing path and a final -r with no value.
INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(ArgsCase{{"-r", "r.xml", "a.docx"}, true, 1, "", 0},
                      ArgsCase{{"--rules=r.xml", "-t", "0", "a.docx"}, true, 0, "", 0},
                      ArgsCase{{"-r", "r.xml", "-d", "out", "a"}, true, 2, "out", 0},
                      ArgsCase{{"-r", "r.xml", "-t", "1", "-d", "out", "a"}, true, 1, "out", 0},
                      ArgsCase{{"-r", "r.xml", "-j4", "--", "-a.docx"}, true, 1, "", 4},
                      ArgsCase{{"-r", "r.xml", "--jobs", "2", "-R", "a"}, true, 1, "", 2},
                      ArgsCase{{"a.docx"}, false, 0, "", 0},
                      ArgsCase{{"-r", "r.xml"}, false, 0, "", 0},
                      ArgsCase{{"-r", "r.xml", "-t", "3", "a"}, false, 0, "", 0},
                      ArgsCase{{"-r", "r.xml", "-t", "x", "a"}, false, 0, "", 0},
                      ArgsCase{{"-r", "r.xml", "-t", "2", "a"}, false, 0, "", 0},
                      ArgsCase{{"-r", "r.xml", "-j", "0", "a"}, false, 0, "", 0},
                      ArgsCase{{"-r", "r.xml", "--bogus", "a"}, false, 0, "", 0},
                      ArgsCase{{"-r", "r.xml", "-x", "a"}, false, 0, "", 0},
                      ArgsCase{{"a", "-r"}, false, 0, "", 0}));

TEST(ArgumentsMore, RepeatedOptionsAccumulateAndSaveOptionsFollow) {
  cli::TCliOptions o;
  QString error;
  ASSERT_TRUE(cli::ParseArguments({"-r", "a.xml", "--rules", "b.xml", "-m", "*.docx", "-m",
                                   "*.xlsx", "-s", " _x ", "-t", "1", "p", "q"},
                                  &o, &error));
  EXPECT_EQ(o.ruleFiles, QStringList({"a.xml", "b.xml"}));
  EXPECT_EQ(o.masks, QStringList({"*.docx", "*.xlsx"}));
  EXPECT_EQ(o.paths, QStringList({"p", "q"}));
  const run::Json record = o.SaveOptions();
  // Comparing the dumped text fixes the key order as well as the values, and shows that the spaces
  // around the suffix are kept.
  EXPECT_EQ(record.dump(), R"({"outtype":1,"outsuffix":" _x ","outdir":""})");
  cli::TCliOptions help;
  // Help must parse although neither rules nor a path is given, a combination that is refused
  // otherwise.
  ASSERT_TRUE(cli::ParseArguments({"--help"}, &help, &error));
  EXPECT_TRUE(help.help);
  EXPECT_TRUE(cli::HelpText().contains(QStringLiteral("用法")));
}

TEST(ArgumentsMore, PreviewReportListsShardsAndResume) {
  cli::TCliOptions o;
  QString error;
  // A list of files stands in for PATH arguments.
  ASSERT_TRUE(
      cli::ParseArguments({"-r", "r.xml", "--dry-run", "-v", "--report=rep.jsonl", "--files-from",
                           "-", "-0", "--shard", "3/8", "--resume", "old.jsonl"},
                          &o, &error))
      << error.toStdString();
  EXPECT_TRUE(o.dryRun && o.verbose && o.nulSeparated);
  EXPECT_EQ(o.report, "rep.jsonl");
  EXPECT_EQ(o.filesFrom, QStringList({"-"}));
  // The shard number is kept as typed, counting from 1: "3/8" gives 3, not 2.
  EXPECT_EQ(o.shard.index, 3);
  EXPECT_EQ(o.shard.count, 8);
  EXPECT_EQ(o.resume, "old.jsonl");
  // The "-" was taken as the value of --files-from, so it must not turn up as a path as well.
  EXPECT_TRUE(o.paths.isEmpty());
  // The index must lie between 1 and the count, so "0/4" and "5/4" fail at either end. The others
  // have a zero count, a missing or extra part, or no digits.
  for (const char* shard : {"0/4", "5/4", "1/0", "2", "a/b", "1/2/3"}) {
    cli::TCliOptions bad;
    EXPECT_FALSE(cli::ParseArguments({"-r", "r.xml", "--shard", shard, "a"}, &bad, &error))
        << shard;
    EXPECT_TRUE(error.contains("--shard")) << error.toStdString();
  }
  // An option that takes no value must refuse one instead of ignoring it.
  cli::TCliOptions flagWithValue;
  EXPECT_FALSE(cli::ParseArguments({"-r", "r.xml", "--dry-run=yes", "a"}, &flagWithValue, &error));
  for (const char* option : {"--dry-run", "--report", "--files-from", "--shard", "--resume"})
    EXPECT_TRUE(cli::HelpText().contains(QString::fromUtf8(option))) << option;
}

TEST(ArgumentsMore, MaxMemoryTakesASizeWithAnOptionalUnit) {
  // A byte count of 0 marks a text that must be refused. Units are powers of 1024 in either case,
  // so "512K" is 512 << 10 = 524288. The ull suffix matters: 3 << 30 is 3221225472, too large for
  // a 32-bit int.
  const std::pair<const char*, std::uint64_t> sizes[] = {{"65536", 65536},
                                                         {"512K", 512ull << 10},
                                                         {"512m", 512ull << 20},
                                                         {"2G", 2ull << 30},
                                                         {"3GB", 3ull << 30},
                                                         {"0", 0},
                                                         {"-1G", 0},
                                                         {"2T", 0},
                                                         {"G", 0},
                                                         {"", 0}};
  for (const auto& [text, bytes] : sizes) {
    cli::TCliOptions o;
    QString error;
    const bool ok = cli::ParseArguments({"-r", "r.xml", "--max-memory", text, "a"}, &o, &error);
    EXPECT_EQ(ok, bytes != 0) << text;
    if (ok) {
      EXPECT_EQ(o.maxMemory, bytes) << text;
    } else {
      EXPECT_TRUE(error.contains(QStringLiteral("--max-memory"))) << text;
    }
  }
  cli::TCliOptions o;
  QString error;
  ASSERT_TRUE(cli::ParseArguments({"-r", "r.xml", "--max-memory=1G", "a"}, &o, &error));
  EXPECT_EQ(o.maxMemory, 1ull << 30);
  // The same options object is parsed into again on purpose: the 1G left by the call above must go
  // back to 0 when the option is absent.
  ASSERT_TRUE(cli::ParseArguments({"-r", "r.xml", "a"}, &o, &error));
  EXPECT_EQ(o.maxMemory, 0u);
}

class Collect : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The names cover an upper-case extension, a hidden file, a type outside the default masks and
    // nested folders. "z.docx" is a folder whose own name fits a document mask, so a walk that
    // matches names without checking for files would list it.
    for (const char* name : {"b.docx", "a.DOCX", ".h.xlsx", "notes.txt", "sub/c.pptx",
                             "sub/deep/d.doc", "z.docx/inside.docx"}) {
      const QString path = dir_.filePath(QString::fromUtf8(name));
      // Writing a file does not create its folders, so the parent is made first; for the top-level
      // names it already exists.
      QDir().mkpath(QFileInfo(path).path());
      ASSERT_TRUE(fixture::WriteAll(path, "x"));
    }
    // A link back to the top: a recursive walk must not loop.
    QFile::link(dir_.path(), dir_.filePath("sub/loop"));
  }
  QString P(const char* rel) const { return dir_.filePath(QString::fromUtf8(rel)); }
  QTemporaryDir dir_;
};

TEST_F(Collect, FolderWalkByNameWithMasksAndRecursion) {
  const QString root = dir_.path();
  // The folder z.docx is absent although its name fits, and a.DOCX is present because masks ignore
  // case.
  auto flat = batch::CollectFiles({root}, run::DefaultMasks(), false);
  EXPECT_EQ(flat.files, QStringList({P(".h.xlsx"), P("a.DOCX"), P("b.docx")}));

  // The trailing slash must not leave a double slash in the results, since the paths are compared
  // as plain strings. Following sub/loop would list the same files again under longer paths.
  auto deep = batch::CollectFiles({root + "/"}, run::DefaultMasks(), true);
  EXPECT_EQ(deep.files, QStringList({P(".h.xlsx"), P("a.DOCX"), P("b.docx"), P("sub/c.pptx"),
                                     P("sub/deep/d.doc"), P("z.docx/inside.docx")}));

  // Results come in walk order, not mask order: notes.txt is last although its mask is first. [ab]
  // stands for a single character, so inside.docx does not match.
  auto txt = batch::CollectFiles({root}, run::SplitMasks("*.TXT;[ab].docx"), true);
  EXPECT_EQ(txt.files, QStringList({P("a.DOCX"), P("b.docx"), P("notes.txt")}));
}

TEST_F(Collect, NamedFilesKeepOrderMissingStaySkippedAreListed) {
  // Named files keep the order given, b before a, unlike a walk. The missing file stays in the
  // list, where a run can report it as not found, while a name outside the masks moves to skipped.
  auto got = batch::CollectFiles({P("b.docx"), P("missing.xlsx"), P("notes.txt"), P("a.DOCX")},
                                 run::DefaultMasks(), false);
  EXPECT_EQ(got.files, QStringList({P("b.docx"), P("missing.xlsx"), P("a.DOCX")}));
  EXPECT_EQ(got.skipped, QStringList({P("notes.txt")}));
}

// Every byte string survives the trip through a QString, and prints on one line.
TEST(Names, BytesSurviveTheTripAndPrintOnOneLine) {
  struct Case {
    QByteArray bytes;
    const char* printed;
  };
  // A byte that is not valid text prints as \xNN and a backslash is doubled. That keeps the
  // printed form unambiguous: the byte 0xff prints as \xff, but a name that really contains those
  // four characters prints as \\xff.
  const Case cases[] = {
      {"plain.docx", "plain.docx"},
      {"\xe4\xb8\xad\xe6\x96\x87.docx", "中文.docx"},
      {"\xf0\x9f\x93\x84 emoji", "\xf0\x9f\x93\x84 emoji"},  // a pair of surrogates
      {"bad\xff\xfe", "bad\\xff\\xfe"},
      {"cut\xe4\xb8", "cut\\xe4\\xb8"},           // a sequence cut short
      {"over\xc0\xaf", "over\\xc0\\xaf"},         // an overlong "/"
      {"sur\xed\xb3\xbf", "sur\\xed\\xb3\\xbf"},  // an encoded surrogate
      {"a\nb\tc\x01\x7f", "a\\nb\\tc\\x01\\x7f"},
      {"c1\xc2\x85", "c1\\xc2\\x85"},        // NEL, a line break to some terminals
      {"back\\xff\\n", "back\\\\xff\\\\n"},  // backslashes of its own: never read as escapes
  };
  for (const Case& c : cases) {
    const QString name = pkg::DecodeName(c.bytes);
    // Comparing bytes catches losses a QString could hide, such as two different invalid bytes
    // both decoded to the same replacement character.
    EXPECT_EQ(pkg::EncodeName(name), c.bytes) << c.printed;
    const QString printed = batch::PrintableName(name);
    EXPECT_EQ(printed.toUtf8(), QByteArray(c.printed)) << c.printed;
    // QString::fromUtf8 puts U+FFFD in place of malformed input, so converting back gives the same
    // bytes only for valid UTF-8. "bad\xff\xfe" therefore skips this check.
    if (QString::fromUtf8(c.bytes).toUtf8() == c.bytes) {  // UTF-8: Qt's conversion agrees
      EXPECT_EQ(name, QFile::decodeName(c.bytes)) << c.printed;
    }
  }
}

TEST(Grouping, FilesTouchingTheSamePathRunTogetherInOrder) {
  QTemporaryDir dir;
  const auto p = [&](const char* n) { return dir.filePath(QString::fromUtf8(n)); };
  // 0 writes 1's source; 2 and 4 share a target; 3 stands alone; 5 is 3 listed again.
  const QStringList sources = {p("a.docx"), p("a_改.docx"), p("x/c.docx"),
                               p("d.docx"), p("y/c.docx"),  p("d.docx")};
  const QStringList targets = {p("a_改.docx"), p("a_改_改.docx"), p("out/c.docx"),
                               p("d_改.docx"), p("out/c.docx"),   p("d_改.docx")};
  const auto groups = batch::GroupDependentFiles(sources, targets);
  // Indices ascend within a group and groups are ordered by their first index. Members need not be
  // neighbours: 2 and 4 form a group with 3 outside it.
  EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0, 1}, {2, 4}, {3, 5}}));
  const auto alone = batch::GroupDependentFiles({p("a.docx"), p("b.docx")}, {p("a"), p("b")});
  EXPECT_EQ(alone.size(), 2u);
}

// Paths through linked folders or links to files name the same files as their plain spelling,
// whether the file exists yet or not.
TEST(Grouping, LinksNameTheSameFilesAsTheirTargets) {
  QTemporaryDir dir;
  const auto p = [&](const char* n) { return dir.filePath(QString::fromUtf8(n)); };
  // The out folder has to exist so that the linked spelling of it can be resolved; new.docx inside
  // it is never created.
  ASSERT_TRUE(QDir().mkpath(p("real/out")));
  ASSERT_TRUE(QFile::link(p("real"), p("linked")));
  // Opening for writing creates an empty file, and the temporary QFile closes it at the end of the
  // statement.
  ASSERT_TRUE(QFile(p("real/a.docx")).open(QIODevice::WriteOnly));
  ASSERT_TRUE(QFile::link(p("real/a.docx"), p("real/alias.docx")));
  // 0 and 1: one source by two folders; 2 and 3: one source and a link to it; 4 and 5: one new
  // target by two folders; 6 stands alone.
  const QStringList sources = {p("real/a.docx"), p("linked/a.docx"), p("x.docx"), p("y.docx"),
                               p("m.docx"),      p("n.docx"),        p("z.docx")};
  const QStringList targets = {p("t0"),
                               p("t1"),
                               p("real/a.docx"),
                               p("real/alias.docx"),
                               p("real/out/new.docx"),
                               p("linked/./out/new.docx"),
                               p("linked/out/other.docx")};
  // Targets 2 and 3 are the very file that 0 and 1 read, so the two pairs merge into one group.
  // Number 6 writes into the same folder as 4 and 5 but to another name, which is not enough to
  // join them.
  EXPECT_EQ(batch::GroupDependentFiles(sources, targets),
            (std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5}, {6}}));
}

// A reader that stops at the first outcome gets no file beyond the ones the limit let start,
// however long it takes to read it; a group started within the limit runs to its end, and groups
// that interleave do not hold each other up.
TEST(Grouping, NoFileStartsMoreThanTheLimitAheadOfWhatWasHandedOn) {
  QTemporaryDir dir;
  struct Case {
    std::vector<std::vector<int>> groups;
    int maxAhead;
    bool stopAtFirst;
    std::vector<int> mayStart;  // what may be handed on before the stop
  };
  const std::vector<std::vector<int>> single = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}};
  const std::vector<std::vector<int>> interleaved = {{0, 5}, {1, 6}, {2}, {3}, {4}, {7}, {8}, {9}};
  // With limit 2 on the interleaved groups, 0 and 1 may start and bring 5 and 6 with them, while
  // 2, 3 and 4 may not. In the last case 5 is handed on only after 1 to 4, so group {0, 5} must
  // not use up the limit of 1 while it waits, or the run would never finish.
  const std::vector<Case> cases = {
      {single, 3, true, {0, 1, 2}},
      {single, 1, true, {0}},
      {interleaved, 2, true, {0, 1, 5, 6}},
      {interleaved, 1, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxAhead << (c.stopAtFirst ? " stop" : ""));
    std::vector<batch::TBatchItem> items;  // missing files: each one is quick
    for (int i = 0; i < 10; ++i) items.push_back({dir.filePath(QString("gone%1.docx").arg(i)), {}});
    // Atomic because the outcome callback sets it while the stop check may read it from another
    // thread.
    std::atomic<bool> stop{false};
    // A plain vector without a lock, so the test relies on outcomes being handed on one at a time.
    std::vector<int> handed;
    const int leftOut = batch::RunBatch(
        items, c.groups, 2,
        [] { return std::make_unique<batch::TFileProcessor>(batch::TKindRules{}, nullptr); },
        [&](int index, const run::TOutcome& outcome) {
          EXPECT_EQ(outcome.status, run::TStatus::NotFound);
          handed.push_back(index);
          if (!c.stopAtFirst) return;
          // The wait has to come before the flag is set: it gives the workers time to run too far
          // ahead. Stopping at once could hide a limit that does not hold.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a slow reader
          stop = true;
        },
        [&] { return stop.load(); }, c.maxAhead);
    // front() on an empty vector is undefined, so an empty result must end the test first.
    ASSERT_FALSE(handed.empty());
    EXPECT_EQ(handed.front(), 0);
    EXPECT_TRUE(std::is_sorted(handed.begin(), handed.end()));
    // Membership is checked rather than equality, since timing decides how many of the permitted
    // files were handed on before the stop.
    for (int index : handed)
      EXPECT_NE(std::find(c.mayStart.begin(), c.mayStart.end(), index), c.mayStart.end()) << index;
    if (!c.stopAtFirst) {
      EXPECT_EQ(handed, c.mayStart);
    }
    // Each file is either handed on or counted as left out: if only 0 was handed on, the result
    // must be 9.
    EXPECT_EQ(leftOut, 10 - static_cast<int>(handed.size()));
  }
}

// After a stop the files left out are exactly those after the last one that ran, however the
// workers interleave: a file never runs while one before it is left out.
TEST(Grouping, AStopLeavesOutOnlyTheFilesAfterThoseThatRan) {
  QTemporaryDir dir;
  std::vector<batch::TBatchItem> items;  // missing files: each one is quick
  std::vector<std::vector<int>> groups;
  for (int i = 0; i < 60; ++i) {
    items.push_back({dir.filePath(QString("gone%1.docx").arg(i)), {}});
    // One group per file leaves the workers free to take them in any interleaving.
    groups.push_back({i});
  }
  // The outcome depends on thread timing, so the run is repeated to meet many interleavings. Even
  // rounds pass 0 as the last argument and odd rounds 8, and the rule must hold for both.
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::atomic<bool> stop{false};
    std::vector<int> handed;
    const int leftOut = batch::RunBatch(
        items, groups, 4,
        [] { return std::make_unique<batch::TFileProcessor>(batch::TKindRules{}, nullptr); },
        [&](int index, const run::TOutcome&) {
          handed.push_back(index);
          if (index >= 3) stop = true;
        },
        [&] { return stop.load(); }, round % 2 == 0 ? 0 : 8);
    // The flag is first raised at index 3, and outcomes arrive in order, so 0 to 3 must be there.
    // More may follow, from files already under way when the flag went up.
    ASSERT_GE(handed.size(), 4u);
    // Index equal to position rules out a gap, a repeat or a swap. Together with the count below,
    // the files left out can only be the tail: with 6 handed on, those are 6 to 59, which is 54.
    for (std::size_t k = 0; k < handed.size(); ++k) ASSERT_EQ(handed[k], static_cast<int>(k));
    EXPECT_EQ(leftOut, 60 - static_cast<int>(handed.size()));
  }
}

}  // namespace

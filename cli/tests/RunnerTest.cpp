// textswap end to end on temporary folders: usage errors and bad rule files, output types, masks,
// a mix of good, missing and broken files, and parallel runs equal to serial ones.
#include <QDir>
#include <QFile>

#include "RunnerFixture.h"

namespace {

using runner::Textswap;

// Adds nothing to the shared fixture but gives these tests a suite name of their own. dir_, P()
// and rules_ come from the base, and the expected texts below rely on rules_ turning Alpha into
// Omega in both documents and workbooks.
class Runner : public runner::InFolder {};

TEST_F(Runner, UsageErrorsAndBadRuleFilesExitTwoAndTouchNothing) {
  const QString doc = P("a.docx");
  // This is not a real document. A run that got as far as opening it would print a failure line
  // and exit 1, so exit 2 with an empty standard output shows that the run stopped before any file
  // was processed.
  ASSERT_TRUE(fixture::WriteAll(doc, "unchanged"));
  ASSERT_TRUE(fixture::WriteAll(P("notxml.xml"), "this is < not xml"));
  ASSERT_TRUE(fixture::WriteAll(P("root.xml"), "<rules><PropertyItem/></rules>"));
  ASSERT_TRUE(fixture::WriteAll(P("empty.xml"), "<propertyitems></propertyitems>"));
  ASSERT_TRUE(fixture::WriteAll(P("file"), "x"));
  // Taken after the last setup file is written, so that a difference at the end can come from the
  // runs alone.
  const QStringList before = fixture::Entries(dir_.path());

  // Each pair holds a command line and a text that standard error must contain, so the message has
  // to name the option or path at fault. A good first -r does not make up for a bad second one, -t
  // 2 without a folder must ask for -d, and file/out cannot be created because file is a regular
  // file.
  const std::vector<std::pair<QStringList, QString>> cases = {
      {{}, QStringLiteral("规则文件")},
      {{doc}, QStringLiteral("-r")},
      {{"-r", rules_}, QStringLiteral("文件")},
      {{"-r", P("missing.xml"), doc}, P("missing.xml")},
      {{"-r", rules_, "-r", P("notxml.xml"), doc}, P("notxml.xml")},
      {{"-r", P("root.xml"), doc}, P("root.xml")},
      {{"-r", P("empty.xml"), doc}, P("empty.xml")},
      {{"-r", dir_.path(), doc}, dir_.path()},
      {{"-r", rules_, "-t", "3", doc}, "-t"},
      {{"-r", rules_, "-j", "x", doc}, "-j"},
      {{"-r", rules_, "--what", doc}, "--what"},
      {{"-r", rules_, "-t", "2", doc}, "-d"},
      {{"-r", rules_, "-d", P("file/out"), doc}, P("file/out")},
  };
  for (const auto& [args, named] : cases) {
    const runner::Result r = Textswap(args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(named))
        << args.join(' ').toStdString() << " -> " << r.err.toStdString();
  }
  // Compared once after the loop, so a file left behind by any of the command lines shows up here.
  EXPECT_EQ(fixture::Entries(dir_.path()), before);
  EXPECT_EQ(fixture::ReadAll(doc), "unchanged");
}

TEST_F(Runner, HelpIsChineseAndNothingToDoSucceeds) {
  const runner::Result help = Textswap({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains(QStringLiteral("用法: textswap -r")));
  EXPECT_TRUE(help.out.contains(QStringLiteral("退出状态")));

  QDir().mkpath(P("only-text"));
  ASSERT_TRUE(fixture::WriteAll(P("only-text/a.txt"), "x"));
  // The text file is reached twice, through its folder and by name. Neither way yields a result
  // line or a failing exit status, but standard error must mention its path.
  const runner::Result none = Textswap({"-r", rules_, P("only-text"), P("only-text/a.txt")});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_TRUE(none.out.isEmpty());
  EXPECT_TRUE(none.err.contains(P("only-text/a.txt")));
  // A mask that takes a file no engine reads skips it with a message.
  const runner::Result other = Textswap({"-r", rules_, "-m", "*.txt", P("only-text")});
  EXPECT_EQ(other.exitCode, 0);
  EXPECT_TRUE(other.err.contains(QStringLiteral("不支持的文件类型")));
}

TEST_F(Runner, MissingPathsFailInOrder) {
  // The first path has no extension, so nothing tells its kind, yet it is reported like the
  // others. The command line itself is valid, hence exit status 1 and not 2.
  const runner::Result r = Textswap({"-r", rules_, P("gone"), P("gone.docx"), P("gone.xlsx")});
  EXPECT_EQ(r.exitCode, 1);
  // Fatal on a mismatch, because the lines below index the list up to 2.
  ASSERT_EQ(r.Lines().size(), 3) << r.out.toStdString();
  EXPECT_EQ(r.Lines()[0], QStringLiteral("[失败] 文件未找到: ") + P("gone"));
  EXPECT_EQ(r.Lines()[1], QStringLiteral("[失败] 文件未找到: ") + P("gone.docx"));
  EXPECT_EQ(r.Lines()[2], QStringLiteral("[失败] 文件未找到: ") + P("gone.xlsx"));
}

// One row of the output table: the options to add and where the two results must appear, as paths
// relative to the test folder.
struct TypeCase {
  const char* args;  // extra arguments, split at blanks
  const char* docOut;
  const char* xlsOut;
};
// googletest finds this overload by argument-dependent lookup and shows the options in a failure
// message; without it the struct would be printed as raw bytes, which here are just pointers.
void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << c.args;
}

// TEST_P needs a fixture that also carries the parameter, so this joins the temporary folder setup
// with GetParam().
class OutputTypes : public Runner, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(OutputTypes, WriteWhereTheOptionsSay) {
  const TypeCase& c = GetParam();
  QDir().mkpath(P("in"));
  ASSERT_TRUE(fixture::Make(P("in/a.docx"), {"Alpha here", "no match"}));
  ASSERT_TRUE(fixture::Make(P("in/b.xlsx"), {"Alpha cell", "other"}));
  const QByteArray docBefore = fixture::ReadAll(P("in/a.docx"));
  QStringList args = {"-r", rules_};
  // OUT is a placeholder, since the table is built before the temporary folder exists. Skipping
  // empty parts matters for the row with no options: it would otherwise pass an empty argument.
  for (const QString& a : QString::fromUtf8(c.args).split(u' ', Qt::SkipEmptyParts))
    args << (a == "OUT" ? P("out") : a);
  args << P("in");
  const runner::Result r = Textswap(args);
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  // Both files hold one match, but the line for a document carries the count while the one for a
  // workbook reports plain success.
  EXPECT_EQ(r.Lines(), QStringList({QStringLiteral("[成功] 替换1次: ") + P("in/a.docx"),
                                    QStringLiteral("[成功] 替换成功: ") + P("in/b.xlsx")}));
  const QString docOut = P(QString::fromUtf8(c.docOut));
  const QString xlsOut = P(QString::fromUtf8(c.xlsOut));
  EXPECT_EQ(fixture::Text(docOut), "Omega here\nno match\n");
  EXPECT_EQ(fixture::Text(xlsOut), "Omega cell\nother\n");
  // With -t 0 the output path is the source itself, so a comparison with the old bytes makes sense
  // just for the other four rows.
  if (docOut != P("in/a.docx")) {
    EXPECT_EQ(fixture::ReadAll(P("in/a.docx")), docBefore) << "source changed";
  }
}

// The suffix goes before the extension: a.docx becomes a_改.docx by default and a.new.docx with -s
// .new. The last two rows expect the same paths, so -d alone must act like -t 2 with -d.
INSTANTIATE_TEST_SUITE_P(Table, OutputTypes,
                         ::testing::Values(TypeCase{"", "in/a_改.docx", "in/b_改.xlsx"},
                                           TypeCase{"-t 1 -s .new", "in/a.new.docx",
                                                    "in/b.new.xlsx"},
                                           TypeCase{"-t 0", "in/a.docx", "in/b.xlsx"},
                                           TypeCase{"-t 2 -d OUT", "out/a.docx", "out/b.xlsx"},
                                           TypeCase{"-d OUT", "out/a.docx", "out/b.xlsx"}));

TEST_F(Runner, MasksRecursionAndEachKindItsOwnRules) {
  // Both files search for Alpha but each holds a rule for one kind, so the replacement text shows
  // which rule reached which file and that the two -r files were combined.
  ASSERT_TRUE(runner::WriteRules(P("kinds.xml"), {{rules::TRuleKind::Word, "Alpha", "ForWord"}}));
  ASSERT_TRUE(runner::WriteRules(P("more.xml"), {{rules::TRuleKind::Excel, "Alpha", "ForExcel"}}));
  QDir().mkpath(P("tree/sub"));
  ASSERT_TRUE(fixture::Make(P("tree/top.docx"), {"Alpha"}));
  ASSERT_TRUE(fixture::Make(P("tree/sub/deep.docx"), {"Alpha"}));
  ASSERT_TRUE(fixture::Make(P("tree/sub/deep.xlsx"), {"Alpha"}));

  // Without -R the files in sub are left out, so top.docx is the one result.
  const runner::Result flat = Textswap({"-r", P("kinds.xml"), "-r", P("more.xml"), P("tree")});
  EXPECT_EQ(flat.Lines(), QStringList({QStringLiteral("[成功] 替换1次: ") + P("tree/top.docx")}));
  EXPECT_EQ(fixture::Text(P("tree/top_改.docx")), "ForWord\n");

  // The upper-case mask must still match deep.xlsx. That file also fits deep.*, yet it has to be
  // listed once. Neither mask takes top.docx or the top_改.docx left by the run above.
  const runner::Result deep = Textswap({"-r", P("kinds.xml"), "-r", P("more.xml"), "-R", "-m",
                                        "*.XLSX;deep.*", "-t", "2", "-d", P("out"), P("tree")});
  EXPECT_EQ(deep.exitCode, 0) << deep.err.toStdString();
  EXPECT_EQ(deep.Lines(),
            QStringList({QStringLiteral("[成功] 替换1次: ") + P("tree/sub/deep.docx"),
                         QStringLiteral("[成功] 替换成功: ") + P("tree/sub/deep.xlsx")}));
  // The walked folder's sub-folders are kept under the output folder.
  EXPECT_EQ(fixture::Text(P("out/sub/deep.docx")), "ForWord\n");
  EXPECT_EQ(fixture::Text(P("out/sub/deep.xlsx")), "ForExcel\n");
  EXPECT_FALSE(QFile::exists(P("out/top.docx")));
}

TEST_F(Runner, GoodMissingAndBrokenFilesMixed) {
  ASSERT_TRUE(fixture::Make(P("good.docx"), {"Alpha"}));
  ASSERT_TRUE(fixture::Make(P("good.xlsx"), {"nothing"}));
  ASSERT_TRUE(fixture::WriteAll(P("broken.docx"), "not a zip at all"));
  ASSERT_TRUE(fixture::WriteAll(P("empty.xlsx"), ""));
  const runner::Result r = Textswap({"-r", rules_, "-j", "2", P("broken.docx"), P("good.docx"),
                                     P("missing.docx"), P("empty.xlsx"), P("good.xlsx")});
  EXPECT_EQ(r.exitCode, 1);
  // The lines follow the command line even though two workers share the files. A workbook without
  // a match counts as a success, so the exit status 1 comes from the three failed files.
  EXPECT_EQ(r.Lines(), QStringList({QStringLiteral("[失败] 打开失败: ") + P("broken.docx"),
                                    QStringLiteral("[成功] 替换1次: ") + P("good.docx"),
                                    QStringLiteral("[失败] 文件未找到: ") + P("missing.docx"),
                                    QStringLiteral("[失败] 打开失败: ") + P("empty.xlsx"),
                                    QStringLiteral("[成功] 未替换: ") + P("good.xlsx")}));
  EXPECT_TRUE(QFile::exists(P("good_改.docx")));
  EXPECT_FALSE(QFile::exists(P("broken_改.docx")));
  EXPECT_FALSE(QFile::exists(P("empty_改.xlsx")));
  // Success is read from the outcome, and every failure says why on standard error.
  EXPECT_TRUE(r.err.contains(P("broken.docx") + QStringLiteral("：不是 zip")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(P("empty.xlsx") + QStringLiteral("：文件为空")))
      << r.err.toStdString();
  EXPECT_FALSE(r.err.contains(P("good.docx"))) << r.err.toStdString();
}

// --max-memory is shared by the workers: a file whose tree would exceed its share fails to open as
// too large, and the batch goes on with the next file. One worker with the whole of a larger
// budget takes it.
TEST_F(Runner, AFileBeyondItsShareOfMaxMemoryFailsAndTheBatchGoesOn) {
  // The single Alpha comes first and the filler contains none, so a big document that fits reports
  // exactly one replacement.
  QStringList paragraphs{"Alpha"};
  for (int i = 0; i < 10000; ++i) paragraphs << QStringLiteral("普通的段落 %1").arg(i);
  ASSERT_TRUE(fixture::Make(P("big.docx"), paragraphs));
  ASSERT_TRUE(fixture::Make(P("small.docx"), {"Alpha"}));
  struct Case {
    QStringList options;
    bool bigFits;
  };
  // The budget is divided by the number of workers: 1M for one worker and 3M for two (1.5 MB each)
  // both fall short of the estimate, while 3M for one worker covers it.
  const Case cases[] = {
      // The big document's tree is estimated at about 1.8 MB.
      {{"-j", "1", "--max-memory", "1M"}, false},
      {{"-j", "2", "--max-memory", "3M"}, false},
      {{"-j", "1", "--max-memory", "3M"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    // Outputs of the previous case would otherwise satisfy or spoil the existence checks below.
    QFile::remove(P("big_改.docx"));
    QFile::remove(P("small_改.docx"));
    const runner::Result r = Textswap(QStringList{"-r", rules_} + c.options +
                                      QStringList{P("big.docx"), P("small.docx")});
    const QString bigLine = c.bigFits ? QStringLiteral("[成功] 替换1次: ") + P("big.docx")
                                      : QStringLiteral("[失败] 打开失败: ") + P("big.docx");
    EXPECT_EQ(r.Lines(),
              QStringList({bigLine, QStringLiteral("[成功] 替换1次: ") + P("small.docx")}));
    EXPECT_EQ(r.exitCode, c.bigFits ? 0 : 1);
    // Checks both directions: the reason must be given when the document does not fit and must be
    // absent when it does.
    EXPECT_EQ(r.err.contains(P("big.docx") + QStringLiteral("：文件过大")), !c.bigFits)
        << r.err.toStdString();
    EXPECT_EQ(QFile::exists(P("big_改.docx")), c.bigFits);
    EXPECT_TRUE(QFile::exists(P("small_改.docx")));
  }
}

TEST_F(Runner, OutputsOfTheSameNameNeverOverwriteEachOther) {
  QDir().mkpath(P("in/a"));
  QDir().mkpath(P("in/b"));
  // The two texts differ so that each output can be traced back to its source.
  ASSERT_TRUE(fixture::Make(P("in/a/x.docx"), {"Alpha a"}));
  ASSERT_TRUE(fixture::Make(P("in/b/x.docx"), {"Alpha b"}));

  // A walked folder keeps its sub-folders under the output folder.
  const runner::Result walked = Textswap({"-r", rules_, "-R", "-d", P("out"), P("in")});
  EXPECT_EQ(walked.exitCode, 0) << walked.err.toStdString();
  EXPECT_EQ(fixture::Text(P("out/a/x.docx")), "Omega a\n");
  EXPECT_EQ(fixture::Text(P("out/b/x.docx")), "Omega b\n");
  EXPECT_FALSE(QFile::exists(P("out/x.docx")));

  // Files named one by one that still meet get numbered names, in command-line order, and the
  // runner says where the later one went.
  const runner::Result named =
      Textswap({"-r", rules_, "-j", "2", "-d", P("flat"), P("in/a/x.docx"), P("in/b/x.docx")});
  EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
  EXPECT_EQ(named.Lines(), QStringList({QStringLiteral("[成功] 替换1次: ") + P("in/a/x.docx"),
                                        QStringLiteral("[成功] 替换1次: ") + P("in/b/x.docx")}));
  // The first path on the command line keeps the plain name whichever of the two workers finishes
  // first.
  EXPECT_EQ(fixture::Text(P("flat/x.docx")), "Omega a\n");
  EXPECT_EQ(fixture::Text(P("flat/x (2).docx")), "Omega b\n");
  EXPECT_TRUE(named.err.contains(P("flat/x (2).docx"))) << named.err.toStdString();
}

TEST_F(Runner, ParallelRunEqualsSerialRun) {
  QDir().mkpath(P("in"));
  for (int i = 0; i < 12; ++i) {
    // Numbers divisible by 3 become workbooks, so i = 0, 3, 6 and 9 give four of them among eight
    // documents. Padding to two digits keeps f02 ahead of f10 when names are sorted.
    const QString name =
        P(QStringLiteral("in/f%1.%2").arg(i, 2, 10, QChar('0')).arg(i % 3 ? "docx" : "xlsx"));
    ASSERT_TRUE(fixture::Make(name, {QStringLiteral("Alpha %1 Alpha").arg(i), "Beta", "Alpha"}));
  }
  const runner::Result serial = Textswap({"-r", rules_, "-j", "1", "-d", P("out1"), P("in")});
  const runner::Result parallel = Textswap({"-r", rules_, "-j", "2", "-d", P("out2"), P("in")});
  EXPECT_EQ(serial.exitCode, 0) << serial.out.toStdString();
  EXPECT_EQ(parallel.exitCode, 0);
  // The lines name the inputs, not the output folder, so the whole text can be compared, order and
  // counts included.
  EXPECT_EQ(serial.out, parallel.out);
  // Two empty outputs would be equal as well, so the number of lines is checked too.
  EXPECT_EQ(serial.Lines().size(), 12);
  const QStringList names = QDir(P("out1")).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(names.size(), 12);
  EXPECT_EQ(QDir(P("out2")).entryList(QDir::Files, QDir::Name), names);
  // Byte for byte apart from the zip entry times: the package layer stamps rewritten entries
  // with the clock, so two runs a few seconds apart differ there however the work is split.
  for (const QString& name : names) {
    const QString serialDigest = fixture::ZipDigest(P("out1/" + name));
    // Guards the comparison below, which two empty digests would pass.
    EXPECT_FALSE(serialDigest.isEmpty()) << name.toStdString();
    EXPECT_EQ(serialDigest, fixture::ZipDigest(P("out2/" + name))) << name.toStdString();
  }
}

TEST_F(Runner, LegacyFileWithoutLibreOfficeFailsToOpen) {
  ASSERT_TRUE(fixture::WriteAll(P("old.doc"), QByteArray::fromHex("d0cf11e0a1b11ae1") + "x"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The folder nobin is not created, so a program looked up through PATH cannot be found, while
  // the rest of the environment stays as inherited.
  env.insert("PATH", P("nobin"));
  const runner::Result r = Textswap({"-r", rules_, P("old.doc")}, env);
  // A converter that cannot be found counts as a failure of that file, not as a usage error, and
  // leaves no output behind.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Lines(), QStringList({QStringLiteral("[失败] 打开失败: ") + P("old.doc")}));
  EXPECT_FALSE(QFile::exists(P("old_改.doc")));
}

}  // namespace

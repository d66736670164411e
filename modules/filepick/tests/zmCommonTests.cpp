// Size text, file size, file masks and the folder walk.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "TestKit.h"
#include "zmCommon.h"

namespace {

struct SizeCase {
  qint64 size;
  const char* text;
};

class SizeTextTest : public ::testing::TestWithParam<SizeCase> {
 protected:
  // The default locale is process-wide state, so it is pinned to C here; the points in the
  // expected texts then do not depend on the language settings of the machine.
  void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(SizeTextTest, FormatsWithOneDecimal) {
  EXPECT_EQ(zm::FormatFileSize(1, GetParam().size).Joined().toStdString(), GetParam().text);
}

// The unit is fixed before rounding: 1048575 is one byte short of a megabyte, so it stays in K
// although its number rounds up to 1024.0. 1280 / 1024 is 1.25 and must round up to 1.3. Negative
// sizes keep their plain digits and get no unit, however large they are.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeTextTest,
    ::testing::Values(SizeCase{0, "0"}, SizeCase{1023, "1023"}, SizeCase{1024, "1.0K"},
                      SizeCase{1280, "1.3K"}, SizeCase{1536, "1.5K"}, SizeCase{1048575, "1024.0K"},
                      SizeCase{1048576, "1.0M"}, SizeCase{5368709120LL, "5.0G"},
                      SizeCase{1LL << 40, "1.0T"}, SizeCase{-1, "-1"}, SizeCase{-5000, "-5000"},
                      SizeCase{1234567890123LL, "1.1T"}));

TEST(SizeTextTest, SplitsNumberAndUnitAndHonoursDecimals) {
  // A plain TEST does not run the SetUp of the fixture above, so the locale has to be set again.
  QLocale::setDefault(QLocale::c());
  const zm::SizeText t = zm::FormatFileSize(2, 1536);
  EXPECT_EQ(t.number, "1.50");
  EXPECT_EQ(t.unit, "K");
  // 1280 / 1024 is 1.25; with no decimals the point disappears too, leaving 1K.
  EXPECT_EQ(zm::FormatFileSize(0, 1280).Joined(), "1K");
  // 2^40 * 1,000,000 is still below the signed limit and stays in terabytes.
  EXPECT_EQ(zm::FormatFileSize(1, 1000000LL << 40).Joined(), "1000000.0T");
}

TEST(FileSizeTest, RealFilesFoldersLinksAndMissingPaths) {
  QTemporaryDir dir;
  QFile file(dir.filePath("a b.doc"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(1500, 'x'));
  // Closing flushes the buffered bytes to disk; before that the size read through the path could
  // fall short of 1500.
  file.close();
  EXPECT_EQ(zm::GetFileSize(file.fileName()), 1500);
  // The link is measured by its target, hence 1500 and not the length of the link itself.
  ASSERT_TRUE(QFile::link(file.fileName(), dir.filePath("link.doc")));
  EXPECT_EQ(zm::GetFileSize(dir.filePath("link.doc")), 1500);
  // The target "gone" is never created, so the link itself exists but leads nowhere.
  ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling.doc")));
  EXPECT_EQ(zm::GetFileSize(dir.filePath("dangling.doc")), -1);
  EXPECT_EQ(zm::GetFileSize(dir.path()), -1);
  EXPECT_EQ(zm::GetFileSize(dir.filePath("missing.doc")), -1);
  // On a POSIX system a drive name is just a relative file name that does not exist here, so it
  // ends like any missing path.
  EXPECT_EQ(zm::GetFileSize("D:\\"), -1);
  EXPECT_EQ(zm::GetFileSize("D:"), -1);
  QFile empty(dir.filePath("empty"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  // An empty file gives 0, which keeps it apart from the -1 of folders and missing paths.
  EXPECT_EQ(zm::GetFileSize(empty.fileName()), 0);
}

struct StripCase {
  const char* text;
  const char* suffix;
  const char* result;
};

class StripTrailingTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripTrailingTest, RemovesEveryRepetitionButKeepsATextEqualToTheSuffix) {
  const StripCase& c = GetParam();
  EXPECT_EQ(zm::StripTrailing(c.text, c.suffix).toStdString(), c.result);
}

// In "||" the first removal leaves "|", which equals the suffix and therefore stays. An empty
// suffix leaves the text as it is, and "a;B;" with "b;" shows that letter case counts.
INSTANTIATE_TEST_SUITE_P(Texts, StripTrailingTest,
                         ::testing::Values(StripCase{"a|||", "|", "a"}, StripCase{"|", "|", "|"},
                                           StripCase{"||", "|", "|"}, StripCase{"abab", "ab", "ab"},
                                           StripCase{"x", "", "x"}, StripCase{"a|b", "|", "a|b"},
                                           StripCase{"a;B;", "b;", "a;B;"}));

// A tree: files at two levels, a hidden file, a folder whose name looks like a file, a symbolic
// link that loops back up and one that leads to a sibling.
class WalkFolderTest : public ::testing::Test {
 protected:
  // The folders come first because Touch can only create a file in a folder that exists. The link
  // sub/loop leads to the root, so a walk that followed it would meet the whole tree again.
  void SetUp() override {
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("sub/deeper"));
    ASSERT_TRUE(root.mkpath("folder.doc"));
    for (const char* name : {"a.doc", ".hidden", "sub/b.doc", "sub/deeper/c.doc"}) Touch(name);
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("sub/loop")));
  }
  void Touch(const QString& name) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Collects paths relative to the root of the tree, with a slash added to folders so that "sub/"
  // cannot be mistaken for a file. A set forgets order and repeats, so tests built on this helper
  // check only which entries are reported. The 7 must reach the callback unchanged.
  QSet<QString> Walk(const QString& folder, bool recursive, bool reportFolders,
                     const QString& pattern = "*.*") {
    QSet<QString> seen;
    zm::WalkFolder(
        folder, pattern, recursive, 7,
        [&](const QString& path, bool isFolder, int user) {
          EXPECT_EQ(user, 7);
          seen.insert(QDir(dir.path()).relativeFilePath(path) + (isFolder ? "/" : ""));
          return false;
        },
        reportFolders);
    return seen;
  }
  // A new fixture object is built for each test, so each has its own tree, ready before SetUp
  // runs.
  QTemporaryDir dir{testkit::TemporaryFolderTemplate()};
};

TEST_F(WalkFolderTest, TopLevelOnlyTakesHiddenFilesAndSkipsFolders) {
  EXPECT_EQ(Walk(dir.path(), false, false), (QSet<QString>{"a.doc", ".hidden"}));
}

TEST_F(WalkFolderTest, RecursiveWalkSkipsTheSymbolicLinkLoop) {
  // The extra slashes must be cut down to one, or the paths handed to the callback would carry
  // them.
  EXPECT_EQ(Walk(dir.path() + "///", true, false),
            (QSet<QString>{"a.doc", ".hidden", "sub/b.doc", "sub/deeper/c.doc"}));
}

TEST_F(WalkFolderTest, ReportsFoldersWhenAsked) {
  // Blanks around the folder are trimmed by the walk. Without recursion the folders at the top are
  // still reported, but nothing inside them is.
  EXPECT_EQ(Walk("  " + dir.path() + "  ", false, true),
            (QSet<QString>{"a.doc", ".hidden", "sub/", "folder.doc/"}));
}

TEST_F(WalkFolderTest, PatternFiltersEntries) {
  // The mask decides what is reported, not where the walk goes: "sub" does not match *.doc, yet
  // its files are found. folder.doc does match but is a folder, so it stays out.
  EXPECT_EQ(Walk(dir.path(), true, false, "*.doc"),
            (QSet<QString>{"a.doc", "sub/b.doc", "sub/deeper/c.doc"}));
}

TEST_F(WalkFolderTest, StopFlagEndsTheWalk) {
  int calls = 0;
  // The second call returns true, and the count staying at 2 proves that no further entry is
  // offered after that.
  const bool stopped = zm::WalkFolder(
      dir.path(), "*.*", true, 0, [&](const QString&, bool, int) { return ++calls == 2; }, false);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(calls, 2);
  // A null callback makes an empty std::function; the walk must return false without trying to
  // call it.
  EXPECT_FALSE(zm::WalkFolder(dir.path(), "*.*", true, 0, nullptr, false));
}

TEST_F(WalkFolderTest, MissingAndUnreadableFoldersContributeNothing) {
  EXPECT_TRUE(Walk(dir.filePath("missing"), true, false).isEmpty());
  // A regular file given as the folder gets a slash appended, so it cannot be identified as a
  // folder and yields nothing.
  EXPECT_TRUE(Walk(dir.filePath("a.doc"), true, false).isEmpty());
  // With all permissions gone, sub cannot be listed; the walk must pass over it and still report
  // the files beside it.
  ASSERT_TRUE(QFile::setPermissions(dir.filePath("sub"), QFileDevice::Permissions()));
  const QSet<QString> expected{"a.doc", ".hidden"};
  if (::geteuid() != 0) {
    EXPECT_EQ(Walk(dir.path(), true, false), expected);
    return;
  }
  // The superuser reads every folder, so the walk runs in a child that gives its rights up.
  testkit::ExpectWithoutRights(dir.path(), [&] {
    const QSet<QString> seen = Walk(dir.path(), true, false);
    // Only a bool leaves this lambda, so the names are printed to show which entry caused a
    // mismatch.
    for (const QString& name : seen) std::fprintf(stderr, "walked %s\n", qPrintable(name));
    return seen == expected;
  });
}

// Names in the order a file manager lists them.
struct NaturalCase {
  const char* a;
  const char* b;
  int order;  // sign of CompareNatural(a, b)
};
class NaturalOrderTest : public ::testing::TestWithParam<NaturalCase> {};

TEST_P(NaturalOrderTest, ComparesNumbersByValueAndLettersIgnoringCase) {
  const NaturalCase c = GetParam();
  const int got = zm::CompareNatural(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
  // Only the sign is promised, so both results are reduced to -1, 0 or 1. Comparing the swapped
  // pair as well guards the symmetry that sorting relies on.
  EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " vs " << c.b;
  const int back = zm::CompareNatural(QString::fromUtf8(c.b), QString::fromUtf8(c.a));
  EXPECT_EQ((back > 0) - (back < 0), -c.order) << "not symmetric";
}

// The numbers of 20 and 21 digits do not fit in 64 bits, so they show that digit runs are compared
// without conversion to an integer. a007 and a7 have equal values, and the one with fewer leading
// zeros comes first. A.doc and a.doc differ only in case and still must not compare as equal.
INSTANTIATE_TEST_SUITE_P(
    Table, NaturalOrderTest,
    ::testing::Values(NaturalCase{"a2.doc", "a10.doc", -1}, NaturalCase{"c95.doc", "c252.doc", -1},
                      NaturalCase{"c261.doc", "c252.doc", 1}, NaturalCase{"a.doc", "B.doc", -1},
                      NaturalCase{"A3.doc", "a10.doc", -1}, NaturalCase{"a2b.doc", "a2a.doc", 1},
                      NaturalCase{"x9y10", "x9y9", 1}, NaturalCase{"a", "a1", -1},
                      NaturalCase{"a007", "a7", 1}, NaturalCase{"a7", "a07", -1},
                      NaturalCase{"99999999999999999999a", "100000000000000000000a", -1},
                      NaturalCase{"第2章.docx", "第10章.docx", -1},
                      NaturalCase{"A.doc", "a.doc", -1}, NaturalCase{"same", "same", 0}));

TEST(WalkOrderTest, EachFoldersFilesComeInNaturalNameOrder) {
  QTemporaryDir dir;
  QDir root(dir.path());
  ASSERT_TRUE(root.mkpath("s2") && root.mkpath("s10"));
  // Created out of order, so the file system's own order cannot pass for the sorted one.
  for (const char* name : {"c261.doc", "s10/x.doc", "c95.doc", "B.doc", "s2/y10.doc", "c252.doc",
                           "a.doc", "s2/y9.doc"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // A list rather than a set, because here the order of the calls is what is tested.
  QStringList seen;
  zm::WalkFolder(
      dir.path(), "*.*", true, 0,
      [&](const QString& path, bool, int) {
        seen << QDir(dir.path()).relativeFilePath(path);
        return false;
      },
      false);
  // Folders are sorted among the files by name and walked on the spot: s2 follows c261.doc because
  // s sorts after c, and s2 precedes s10 by value.
  EXPECT_EQ(seen, QStringList({"a.doc", "B.doc", "c95.doc", "c252.doc", "c261.doc", "s2/y9.doc",
                               "s2/y10.doc", "s10/x.doc"}));
}

TEST(FileNamePartTest, TakesTheTextAfterTheLastSeparator) {
  EXPECT_EQ(zm::FileNamePart("/a/b c/d.doc"), "d.doc");
  EXPECT_EQ(zm::FileNamePart("d.doc"), "d.doc");
  // A path that ends in a separator has an empty last part.
  EXPECT_EQ(zm::FileNamePart("/a/"), "");
}

}  // namespace

// The INI settings object behind the configuration store.
#include <common/CommonIntf.h>
#include <common/Settings.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class IniSettings : public ::testing::Test {
 protected:
  // The "s" folder does not exist at first, so tests that write through TIniSettings also cover
  // the creation of the folder.
  QString Path() const { return QDir(tmp.path()).filePath(QStringLiteral("s/settings.ini")); }
  // Puts raw bytes on disk as the starting file. The function must return void for ASSERT_TRUE,
  // which leaves only this helper on failure and not the calling test. The local QFile closes on
  // return, so the bytes are there for the next reader.
  void Write(const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(Path()).absolutePath());
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QTemporaryDir tmp;
};

TEST_F(IniSettings, WritesSurviveWithoutUpdateFile) {
  {
    common::TIniSettings s(Path());
    s.WriteString(QStringLiteral("FileList"), QStringLiteral("Ext"), QStringLiteral("*.doc;*.xls"));
    s.WriteInteger(QStringLiteral("Outopts"), QStringLiteral("outtype"), 2);
    s.WriteString(QStringLiteral("Outopts"), QStringLiteral("outdir"),
                  QStringLiteral("/输出 目录"));
  }
  // The first object is gone without an UpdateFile call, so a second one can find the values only
  // in the file.
  common::TIniSettings again(Path());
  EXPECT_EQ(again.ReadString(QStringLiteral("FileList"), QStringLiteral("Ext"), QString()),
            QStringLiteral("*.doc;*.xls"));
  EXPECT_EQ(again.ReadInteger(QStringLiteral("Outopts"), QStringLiteral("outtype"), -1), 2);
  // Section and key are spelled in another case than when written, and must still match.
  EXPECT_EQ(again.ReadString(QStringLiteral("outopts"), QStringLiteral("OUTDIR"), QString()),
            QStringLiteral("/输出 目录"));
}

TEST_F(IniSettings, WithoutWriteThroughOnlyUpdateFileStores) {
  common::TIniSettings s(Path(), /*writeThrough=*/false);
  s.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
  // The value is in memory only at this point; a file here would mean the write went through.
  EXPECT_FALSE(QFile::exists(Path()));
  s.UpdateFile();
  EXPECT_EQ(common::TIniSettings(Path()).ReadString(QStringLiteral("A"), QStringLiteral("k"), {}),
            QStringLiteral("v"));
}

struct ReadCase {
  const char* name;
  const char* file;
  const char* section;
  const char* key;
  const char* expected;  // nullptr: the default
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Failures then show the case name instead of the raw fields.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

// Joins the temporary-file helpers of the fixture with the parameter, so each case writes its own
// file.
class IniRead : public IniSettings, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniRead, ReadsAsAnIniFile) {
  Write(QByteArray(GetParam().file));
  common::TIniSettings s(Path());
  // The default is a text no case expects, which keeps a present but empty value ("k=") apart from
  // an absent key.
  const QString got = s.ReadString(QString::fromUtf8(GetParam().section),
                                   QString::fromUtf8(GetParam().key), QStringLiteral("<def>"));
  EXPECT_EQ(got,
            GetParam().expected ? QString::fromUtf8(GetParam().expected) : QStringLiteral("<def>"));
}

// The last argument uses each case's name as the test name, so names must be unique and made of
// letters and digits. In SectionsMerge the second [A] header finds the section made by the first,
// so k joins x there; in BrokenHeader the missing bracket leaves no current section, and k is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Common, IniRead,
    ::testing::Values(ReadCase{"Plain", "[App]\nName=Demo\n", "App", "Name", "Demo"},
                      ReadCase{"CaseInsensitive", "[app]\nNAME=Demo\n", "App", "name", "Demo"},
                      ReadCase{"ValueKeptWithEqualsAndCommas", "[A]\nk= a=b, c \"q\" \n", "A", "k",
                               "a=b, c \"q\""},
                      ReadCase{"FirstOccurrenceWins", "[A]\nk=1\nk=2\n", "A", "k", "1"},
                      ReadCase{"SectionsMerge", "[A]\nx=1\n[B]\ny=2\n[A]\nk=3\n", "A", "k", "3"},
                      ReadCase{"CommentsIgnored", "[A]\n;k=1\n#k=2\nk=3\n", "A", "k", "3"},
                      ReadCase{"CrLfAndBom", "\xEF\xBB\xBF[A]\r\nk=v\r\n", "A", "k", "v"},
                      ReadCase{"KeyOutsideSection", "k=v\n[A]\n", "A", "k", nullptr},
                      ReadCase{"OtherSection", "[B]\nk=v\n", "A", "k", nullptr},
                      ReadCase{"EmptyValue", "[A]\nk=\n", "A", "k", ""},
                      ReadCase{"BrokenHeader", "[A\nk=v\n", "A", "k", nullptr},
                      ReadCase{"Binary", "\x00\xff\xfe[[[=\n=x\n", "A", "k", nullptr},
                      ReadCase{"Chinese", "[应用]\n名称=批量\n", "应用", "名称", "批量"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniSettings, ReadIntegerFallsBackToTheDefault) {
  // Covers each route through the parser: plain and negative decimals, both hexadecimal prefixes
  // (0x1F is 31, $10 is 16), trailing letters and an empty value. The defaults 5, 6 and 7 differ
  // so that a mix-up between the last three checks would show.
  Write("[A]\nd=42\nneg=-7\nhex=0x1F\ndollar=$10\nbad=12abc\nempty=\n");
  common::TIniSettings s(Path());
  const QString a = QStringLiteral("A");
  EXPECT_EQ(s.ReadInteger(a, QStringLiteral("d"), 0), 42);
  EXPECT_EQ(s.ReadInteger(a, QStringLiteral("neg"), 0), -7);
  EXPECT_EQ(s.ReadInteger(a, QStringLiteral("hex"), 0), 31);
  EXPECT_EQ(s.ReadInteger(a, QStringLiteral("dollar"), 0), 16);
  EXPECT_EQ(s.ReadInteger(a, QStringLiteral("bad"), 5), 5);
  EXPECT_EQ(s.ReadInteger(a, QStringLiteral("empty"), 6), 6);
  EXPECT_EQ(s.ReadInteger(a, QStringLiteral("absent"), 7), 7);
}

TEST_F(IniSettings, LineBreaksInValuesCannotSplitTheFile) {
  {
    common::TIniSettings s(Path());
    // Written as it is, this value would add a [B] section holding x. Each line break becomes one
    // blank instead, the CRLF included, giving "one two [B] x=1" on a single line.
    s.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("one\ntwo\r\n[B]\nx=1"));
    // The '=' in the key makes WriteString drop this call.
    s.WriteString(QStringLiteral("A"), QStringLiteral("bad=key"), QStringLiteral("v"));
  }
  common::TIniSettings s(Path());
  EXPECT_EQ(s.ReadString(QStringLiteral("A"), QStringLiteral("k"), {}),
            QStringLiteral("one two [B] x=1"));
  EXPECT_EQ(s.ReadString(QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("none")),
            QStringLiteral("none"));
}

TEST_F(IniSettings, CorruptFileStillTakesWrites) {
  Write("\x00\x01garbage[[\n");
  common::TIniSettings s(Path());
  // The write creates section and key and saves at once; the temporary second object below reads
  // them back from disk.
  s.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
  EXPECT_EQ(common::TIniSettings(Path()).ReadString(QStringLiteral("A"), QStringLiteral("k"), {}),
            QStringLiteral("v"));
}

// ClassNameOf names the object's class for log lines.
class TFooService : public common::IFilepick {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IFilepick>(this, iid);
  }
};

// The class sits in an unnamed namespace, so its demangled name carries a prefix that ClassNameOf
// has to cut at the last "::". A null object gives an empty string.
TEST(ClassName, IsTheBareClassName) {
  TFooService foo;
  EXPECT_EQ(common::ClassNameOf(&foo), QStringLiteral("TFooService"));
  EXPECT_EQ(common::ClassNameOf(nullptr), QString());
}

}  // namespace

// The install registry over a file.
#include <gtest/gtest.h>
#include <keystone/ModuleRegistry.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kKey = QString::fromLatin1(keystone::kLoadModuleKey);

// Each test has its own temporary directory, removed with the fixture. reg.json is absent until
// Write or Commit makes it.
class InstallRegistry : public ::testing::Test {
 protected:
  QString Path() const { return QDir(tmp.path()).filePath(QStringLiteral("reg.json")); }
  // The file closes at the end of the scope, so the bytes are on disk before a registry opens it.
  void Write(const QByteArray& bytes) {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QTemporaryDir tmp;
};

TEST_F(InstallRegistry, KeysOpenOnlyWhenPresentOrCreated) {
  auto reg = keystone::OpenFileRegistry(Path());
  EXPECT_FALSE(reg->OpenKey(kKey, false));
  // An empty path names no key, so asking for creation does not help.
  EXPECT_FALSE(reg->OpenKey(QString(), true));
  EXPECT_TRUE(reg->OpenKey(kKey, true));
  // Key paths compare ignoring case and separators.
  EXPECT_TRUE(reg->OpenKey(QStringLiteral("system/loadmodule\\\\user\\"), false));
  EXPECT_FALSE(QFile::exists(Path()));  // nothing stored before Commit
}

TEST_F(InstallRegistry, CommitStoresValuesInOrder) {
  {
    auto reg = keystone::OpenFileRegistry(Path());
    ASSERT_TRUE(reg->OpenKey(kKey, true));
    reg->WriteString(QStringLiteral("b.so"), QStringLiteral("Module=/x/b.so;load=True"));
    reg->WriteString(QStringLiteral("a.so"), QStringLiteral("Module=/x/a.so;load=True"));
    // Writing b.so again replaces its value in place and keeps its position. The names therefore
    // come back as b.so, a.so, which is neither sorted nor ordered by last write.
    reg->WriteString(QStringLiteral("b.so"), QStringLiteral("Module=/y/b.so;load=True"));
    reg->Commit();
  }
  // A second registry reads the file itself, so the checks below see what was stored and not the
  // first one's memory.
  auto reg = keystone::OpenFileRegistry(Path());
  ASSERT_TRUE(reg->OpenKey(kKey, false));
  EXPECT_EQ(reg->GetValueNames(), (QStringList{"b.so", "a.so"}));
  EXPECT_EQ(reg->ReadString(QStringLiteral("b.so")), QStringLiteral("Module=/y/b.so;load=True"));
  EXPECT_TRUE(reg->ValueExists(QStringLiteral("a.so")));
  EXPECT_FALSE(reg->ValueExists(QStringLiteral("A.so")));  // value names are exact
  EXPECT_TRUE(reg->DeleteValue(QStringLiteral("a.so")));
  EXPECT_FALSE(reg->DeleteValue(QStringLiteral("a.so")));
  EXPECT_EQ(reg->ReadString(QStringLiteral("a.so"), QStringLiteral("def")), QStringLiteral("def"));
}

class CorruptRegistry : public InstallRegistry,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(CorruptRegistry, ReadsAsEmptyAndCanBeRewritten) {
  Write(QByteArray(GetParam()));
  auto reg = keystone::OpenFileRegistry(Path());
  // The key may or may not open, depending on the input. With {"x.so": 7} the key loads and only
  // its number is dropped; with 5 in place of the object the key itself is dropped.
  if (reg->OpenKey(kKey, false)) {
    EXPECT_TRUE(reg->GetValueNames().isEmpty());
  }
  // For a key that survived loading, `create` just opens it again; for the other inputs it adds
  // the key.
  ASSERT_TRUE(reg->OpenKey(kKey, true));
  reg->WriteString(QStringLiteral("m.so"), QStringLiteral("v"));
  reg->Commit();
  auto again = keystone::OpenFileRegistry(Path());
  ASSERT_TRUE(again->OpenKey(kKey, false));
  EXPECT_EQ(again->ReadString(QStringLiteral("m.so")), QStringLiteral("v"));
}

// The inputs fail at different stages: some do not parse, the array parses but is no object, and
// the last two objects hold a wrong type at key or value level. Four backslashes in the source are
// one in the key, after C++ and JSON unescaping.
INSTANTIATE_TEST_SUITE_P(Keystone, CorruptRegistry,
                         ::testing::Values("", "garbage", "[1,2,3]", "{\"SYSTEM\\\\LOADMODULE",
                                           "{\"SYSTEM\\\\LOADMODULE\\\\USER\": 5}",
                                           "{\"SYSTEM\\\\LOADMODULE\\\\USER\": {\"x.so\": 7}}",
                                           "\xff\xfe\x00\x01"));

// The parent directories do not exist and QSaveFile does not create them, so the open inside
// Commit fails and it returns without writing.
TEST_F(InstallRegistry, UnwritableLocationLeavesNoFileAndNoCrash) {
  auto reg = keystone::OpenFileRegistry(QDir(tmp.path()).filePath(QStringLiteral("no/dir/r.json")));
  ASSERT_TRUE(reg->OpenKey(kKey, true));
  reg->WriteString(QStringLiteral("a"), QStringLiteral("b"));
  reg->Commit();
  EXPECT_FALSE(QFile::exists(QDir(tmp.path()).filePath(QStringLiteral("no/dir/r.json"))));
}

// `path` and `load` are compared only when `ok` is true; in failing cases they are fillers.
struct EntryCase {
  const char* value;
  bool ok;
  const char* path;
  bool load;
};
// GoogleTest finds this by name and uses it to show a parameter; without it a failing case would
// print as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << c.value;
}

class ModuleEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ModuleEntry, IsTakenApart) {
  QString path;
  bool load = false;
  EXPECT_EQ(keystone::ParseModuleEntry(QString::fromUtf8(GetParam().value), &path, &load),
            GetParam().ok);
  if (GetParam().ok) {
    EXPECT_EQ(path, QString::fromUtf8(GetParam().path));
    EXPECT_EQ(load, GetParam().load);
  }
}

// In the entry with two ";load=" parts the path group is greedy and runs to the last one, giving
// "/we;ird;load=x.so" and the flag "True". "Module=;load=True" fails because the path needs at
// least one character.
INSTANTIATE_TEST_SUITE_P(
    Keystone, ModuleEntry,
    ::testing::Values(EntryCase{"Module=/a/b/App.so;load=True", true, "/a/b/App.so", true},
                      EntryCase{"Module=/a/b/App.so;load=False", true, "/a/b/App.so", false},
                      EntryCase{"module=/x.so;LOAD=true", true, "/x.so", true},
                      EntryCase{"Module=/we;ird;load=x.so;load=True", true, "/we;ird;load=x.so",
                                true},
                      EntryCase{"Module=/中文/模块.so;load=True", true, "/中文/模块.so", true},
                      EntryCase{"Module=;load=True", false, "", false},
                      EntryCase{"/a/b/App.so", false, "", false}, EntryCase{"", false, "", false}));

}  // namespace

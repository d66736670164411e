// Application information: every answer read from section "App" of the application description,
// macros expanded.
#include <common/CommonIntf.h>
#include <gtest/gtest.h>
#include <keystone/Module.h>

#include "TestSupport.h"

// Set by the test program's main() around RUN_ALL_TESTS and null outside it.
extern keystone::TModuleMgr* gTestModuleMgr;

namespace {

// Gives each test its own sandbox as data folder. The modules stay loaded from one test to the
// next, and WB_DATA_DIR is set after loading, so the service has to follow the variable at call
// time.
class AppInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gTestModuleMgr->LoadByName(QStringLiteral("Config")));
    ASSERT_TRUE(gTestModuleMgr->LoadByName(QStringLiteral("App")));
    qputenv("WB_DATA_DIR", box.DataDir().toUtf8());
    app = keystone::Get<common::IApp>();
  }
  // The variable belongs to the whole process, so it must not outlive the sandbox it points to.
  void TearDown() override { qunsetenv("WB_DATA_DIR"); }
  // The decoy section comes first and has its own Name, so a lookup that ignored sections would
  // answer "wrong".
  void Describe(const QByteArray& appSection) {
    box.WriteAppDescription("[Other]\nName=wrong\n[App]\n" + appSection);
  }
  wbtest::Sandbox box;
  std::shared_ptr<common::IApp> app;
};

struct MacroCase {
  const char* name;
  const char* section;  // lines of section "App"
  const char* title;    // expected GetTitle
};
void PrintTo(const MacroCase& c, std::ostream* os) {
  *os << c.name;
}

class TitleExpansion : public AppInfo, public ::testing::WithParamInterface<MacroCase> {};

// Reads the title through the service, so one case covers finding the key as well as expanding it.
TEST_P(TitleExpansion, ExpandsAsExpected) {
  Describe(GetParam().section);
  EXPECT_EQ(app->GetTitle(), QString::fromUtf8(GetParam().title));
}

// ThreeLevels: ($A) gives x($B), ($B) gives y($C) and ($C) gives z, hence [xyz]. A macro met again
// during its own expansion becomes empty: in IndirectCycle ($A) gives a($B), ($B) gives b($A), and
// that inner ($A) vanishes, leaving ab. In ShortestMatch each macro ends at the first closing
// parenthesis, so 1, 2 and the spare parenthesis make 12).
INSTANTIATE_TEST_SUITE_P(
    App, TitleExpansion,
    ::testing::Values(
        MacroCase{"Plain", "Title=Just text\n", "Just text"},
        MacroCase{"Example", "Name=Demo\nTitle=($Name) Tool\n", "Demo Tool"},
        MacroCase{"TwoKeys", "Name=Demo\nVer=1.2\nTitle=($Name) V($Ver)\n", "Demo V1.2"},
        MacroCase{"SameMacroTwice", "Name=Demo\nTitle=($Name)-($Name)\n", "Demo-Demo"},
        MacroCase{"ThreeLevels", "A=x($B)\nB=y($C)\nC=z\nTitle=[($A)]\n", "[xyz]"},
        MacroCase{"AbsentKeyIsEmpty", "Title=a($Nope)b\n", "ab"},
        MacroCase{"OpenerWithoutClose", "Name=Demo\nTitle=($Name) and ($Name\n", "Demo and ($Name"},
        MacroCase{"ShortestMatch", "A=1\nB=2\nTitle=($A)($B))\n", "12)"},
        MacroCase{"KeyCaseFollowsTheFile", "name=Demo\nTitle=($NAME)\n", "Demo"},
        MacroCase{"ReplacementIsCaseSensitive", "Name=Demo\nTitle=($Name)($name)\n", "DemoDemo"},
        MacroCase{"SelfReference", "Title=x($Title)y\n", "xy"},
        MacroCase{"IndirectCycle", "A=a($B)\nB=b($A)\nTitle=($A)\n", "ab"},
        MacroCase{"CycleThroughTitle", "A=a($Title)\nTitle=t($A)\n", "ta"},
        MacroCase{"Chinese", "Name=文档批量替换\nTitle=($Name) V1\n", "文档批量替换 V1"},
        MacroCase{"NoSection", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Name and Ver refer to each other here, so any expansion would show up in the result.
TEST_F(AppInfo, NameAndVersionAreReturnedAsStored) {
  Describe("Name=($Ver) x\nVer=($Name)\nTitle=t\n");
  EXPECT_EQ(app->GetName(), QStringLiteral("($Ver) x"));
  EXPECT_EQ(app->GetVersion(), QStringLiteral("($Name)"));
}

TEST_F(AppInfo, HomePageAndUpdateUrlAreExpandedIntegersDefaultToZero) {
  Describe(
      "Host=h.example\nHomePage=https://($Host)/\nUpUrl=($HomePage)up\nUP_VerType=3\n"
      "UP_AccessType=nonsense\n");
  EXPECT_EQ(app->GetHomePage(), QStringLiteral("https://h.example/"));
  EXPECT_EQ(app->GetUpdateUrl(), QStringLiteral("https://h.example/up"));
  EXPECT_EQ(app->GetUpdateVerType(), 3);
  EXPECT_EQ(app->GetUpdateAccessType(), 0);
}

// Both readings go through the same object, so a description cached at the first call would answer
// "first" twice.
TEST_F(AppInfo, ReadsTheDescriptionAtEveryCall) {
  Describe("Title=first\n");
  EXPECT_EQ(app->GetTitle(), QStringLiteral("first"));
  Describe("Title=second\n");
  EXPECT_EQ(app->GetTitle(), QStringLiteral("second"));
}

TEST_F(AppInfo, ModulePathIsTheAppLibrary) {
  EXPECT_EQ(QFileInfo(app->GetModulePath()).canonicalFilePath(),
            QFileInfo(wbtest::BuiltModule(QStringLiteral("App"))).canonicalFilePath());
}

TEST_F(AppInfo, OneObjectForEveryLookup) {
  EXPECT_EQ(keystone::Get<common::IApp>().get(), app.get());
}

}  // namespace

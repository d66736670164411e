// The log service list: fan-out order, registration, level-name maps and their effect on a real
// log window.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <stdexcept>

#include "../LedgerImpl.h"

using namespace common;

namespace {

// A log service that records what reaches it, shared by the cases below.
class TRecordingServ : public ILogServ {
 public:
  // The service borrows `calls` without owning it, so the list must outlive the service. Services
  // that share one list leave their entries in call order, which is what lets the cases compare
  // fan-out order.
  explicit TRecordingServ(QString name, QStringList* calls)
      : name_(std::move(name)), calls_(calls) {}
  void* QueryInterface(const QUuid& iid) override { return keystone::QueryAs<ILogServ>(this, iid); }
  void LogFmt(const QString& fmt, const QVariantList& args, IInterfacePtr, int level) override {
    // The entry is appended before the throw below, so a failing call still shows up in the list.
    // Of `args` only the count is recorded.
    calls_->append(name_ + ":fmt:" + fmt + ":" + QString::number(args.size()) + ":" +
                   QString::number(level));
    if (failLog) throw std::runtime_error("log failed");
  }
  void Log(const QString& msg, IInterfacePtr, int level) override {
    calls_->append(name_ + ":log:" + msg + ":" + QString::number(level));
    if (failLog) throw std::runtime_error("log failed");
  }
  bool Refresh() override {
    calls_->append(name_ + ":refresh");
    if (failRefresh) throw std::runtime_error("refresh failed");
    return true;
  }
  QString GetText() override { return {}; }
  void GetLines(QStringList*) override {}
  void SetMaxLines(int) override {}
  void Clear() override {}
  QString GetName() override { return name_; }
  QString GetCaption() override { return name_; }
  void SetFilter(const QString&) override {}
  // A null map dumps as "null", so it is recorded as for example "a:names:null"; `lastNames` keeps
  // the map itself for direct comparison.
  void SetLevelNames(const Json& names) override {
    lastNames = names;
    calls_->append(name_ + ":names:" + QString::fromStdString(names.dump()));
  }
  bool failLog = false;
  bool failRefresh = false;
  Json lastNames;

 private:
  QString name_;
  QStringList* calls_;
};

// Returns the concrete type, so that a case can set the failure flags and read `lastNames`, which
// the interface does not offer.
std::shared_ptr<TRecordingServ> Serv(const char* name, QStringList* calls) {
  return std::make_shared<TRecordingServ>(QString::fromLatin1(name), calls);
}

}  // namespace

TEST(Ledger, FansOutInRegistrationOrderWithTheSameArguments) {
  QStringList calls;
  auto ledger = std::make_shared<ledger::TLedger>();
  auto a = Serv("a", &calls), b = Serv("b", &calls);
  ledger->AddLogServ(a);
  ledger->AddLogServ(b);
  // Adding a service pushes the level names, which leaves "names" entries; they are dropped here
  // so that only the calls under test are compared.
  calls.clear();
  ledger->LogFmt("[成功] 替换%d次: %s", {3, "x.docx"}, nullptr, 2);
  ledger->Log("m", nullptr, 4);
  EXPECT_TRUE(ledger->RefreshAll());
  // The format text arrives unexpanded, with %d and %s still in place. In the ending ":2:2" the
  // first number is the count of arguments and the second is the level.
  EXPECT_EQ(calls, QStringList({"a:fmt:[成功] 替换%d次: %s:2:2", "b:fmt:[成功] 替换%d次: %s:2:2",
                                "a:log:m:4", "b:log:m:4", "a:refresh", "b:refresh"}));
}

TEST(Ledger, SameServiceTwiceWritesTwiceAndOneRemoveLeavesOne) {
  QStringList calls;
  auto ledger = std::make_shared<ledger::TLedger>();
  auto a = Serv("a", &calls);
  ledger->AddLogServ(a);
  ledger->AddLogServ(a);
  calls.clear();
  ledger->Log("m", nullptr, 2);
  EXPECT_EQ(calls.size(), 2);
  // One call takes out one registration, not all that match: the count goes from 2 to 1.
  ledger->RemoveLogServ(a);
  EXPECT_EQ(ledger->LogServCount(), 1);
  ledger->RemoveLogServ(Serv("other", &calls));  // not registered: nothing happens
  EXPECT_EQ(ledger->LogServCount(), 1);
}

// `found` tells whether `index` names one of the two services the case registers.
struct IndexCase {
  int index;
  bool found;
};
class LedgerIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(LedgerIndex, GetAndDeleteHonourTheRange) {
  QStringList calls;
  auto ledger = std::make_shared<ledger::TLedger>();
  auto a = Serv("a", &calls), b = Serv("b", &calls);
  ledger->AddLogServ(a);
  ledger->AddLogServ(b);
  const IndexCase c = GetParam();
  // The lookup comes before the delete, because deleting index 0 moves b into its place and the
  // same index would then find b.
  EXPECT_EQ(ledger->GetLogServ(c.index) != nullptr, c.found);
  ledger->DeleteLogServ(c.index);
  // With two services the valid indexes are 0 and 1. For -1, 2 and 100 the delete must do nothing
  // and leave both.
  EXPECT_EQ(ledger->LogServCount(), c.found ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Range, LedgerIndex,
                         ::testing::Values(IndexCase{-1, false}, IndexCase{0, true},
                                           IndexCase{1, true}, IndexCase{2, false},
                                           IndexCase{100, false}));

TEST(Ledger, AFailingServiceStopsTheFanOutButNotRefreshAll) {
  QStringList calls;
  auto ledger = std::make_shared<ledger::TLedger>();
  auto a = Serv("a", &calls), b = Serv("b", &calls);
  // The failing service is registered first, so entries from b tell whether the loop went on after
  // the failure.
  a->failLog = a->failRefresh = true;
  ledger->AddLogServ(a);
  ledger->AddLogServ(b);
  calls.clear();
  // The exception from a leaves Log before b is reached, and the caller sees it.
  EXPECT_THROW(ledger->Log("m", nullptr, 2), std::runtime_error);
  EXPECT_EQ(calls, QStringList({"a:log:m:2"}));
  calls.clear();
  // A refresh failure is swallowed for that service alone: b is still refreshed and the result is
  // still true.
  EXPECT_TRUE(ledger->RefreshAll());
  EXPECT_EQ(calls, QStringList({"a:refresh", "b:refresh"}));
}

TEST(Ledger, NoServicesIsQuiet) {
  auto ledger = std::make_shared<ledger::TLedger>();
  ledger->Log("m", nullptr, 2);
  ledger->LogFmt("%s", {"x"}, nullptr, 2);
  EXPECT_TRUE(ledger->RefreshAll());
  EXPECT_EQ(ledger->LogServCount(), 0);
}

TEST(Ledger, AMapInstalledEarlierReachesServicesAddedLaterAndAddPushesToAll) {
  QStringList calls;
  auto ledger = std::make_shared<ledger::TLedger>();
  auto a = Serv("a", &calls), b = Serv("b", &calls);
  ledger->AddLogServ(a);  // nothing installed yet: a null map is pushed
  EXPECT_TRUE(a->lastNames.is_null());
  // Clearing installs the map kEmptyLevelNames instead of going back to null, so there is now
  // something to hand to a service added later.
  ledger->ClearLevelNames();
  calls.clear();
  ledger->AddLogServ(b);
  // Adding pushes to the whole list, not only to the newcomer: a receives the same map again.
  EXPECT_EQ(calls.size(), 2);  // pushed to a and to b
  EXPECT_EQ(b->lastNames, Json::parse(ledger::kEmptyLevelNames));
  EXPECT_EQ(a->lastNames, b->lastNames);
}

TEST(Ledger, TeardownRefreshesEveryServiceIgnoringFailures) {
  QStringList calls;
  // Both services are created outside the block, so they outlive the ledger and can be examined
  // after its teardown.
  auto a = Serv("a", &calls), b = Serv("b", &calls);
  a->failRefresh = true;
  {
    auto ledger = std::make_shared<ledger::TLedger>();
    ledger->AddLogServ(a);
    ledger->AddLogServ(b);
    calls.clear();
  }
  // The failure of a happens inside the ledger's destructor. It must be caught there, since an
  // exception leaving a destructor ends the program, and b must still get its refresh.
  EXPECT_EQ(calls, QStringList({"a:refresh", "b:refresh"}));
  // A count of 1 means that only this local pointer is left, so the ledger has let go of its
  // reference.
  EXPECT_EQ(a.use_count(), 1);
}

TEST(Ledger, ServiceInformation) {
  auto ledger = std::make_shared<ledger::TLedger>();
  // Casting to ILedger first makes the query start from one interface and arrive at the other, as
  // it would for a caller that holds only an ILedger.
  auto info = keystone::Supports<ISvcInfo>(std::static_pointer_cast<ILedger>(ledger));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetTitle(), "处理列表");
  EXPECT_EQ(info->GetComments(), "");
  EXPECT_FALSE(info->GetModuleName().contains('/'));
}

// The maps as a real log window writes them.
struct MapCase {
  const char* name;
  int map;  // 0 Chinese, 1 English, 2 cleared
  int level;
  const char* levelPart;  // what follows the time
};
class LedgerMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P(LedgerMaps, LevelTextThroughTheLogWindow) {
  const MapCase c = GetParam();
  auto ledger = std::make_shared<ledger::TLedger>();
  auto journal = keystone::Supports<ILogServ>(keystone::TryGet<IJournal>());
  ASSERT_TRUE(journal);
  // The log window is a service obtained from outside the case and may already hold lines; without
  // this the count of 1 below would depend on what ran before.
  journal->Clear();
  // Cleared before the log window registers still reaches it.
  if (c.map == 0) ledger->UseChineseLevelNames(true);
  if (c.map == 1) ledger->UseChineseLevelNames(false);
  if (c.map == 2) ledger->ClearLevelNames();
  ledger->AddLogServ(journal);
  ledger->Log("abc", nullptr, c.level);
  QStringList lines;
  journal->GetLines(&lines);
  ASSERT_EQ(lines.size(), 1);
  // The whole line has to match, for example "[time][错误] abc", or "[time] abc" when there is no
  // level text. The level part is escaped because its square brackets would otherwise form a
  // character class.
  const QRegularExpression re(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]") +
                              QRegularExpression::escape(QString::fromUtf8(c.levelPart)) +
                              QStringLiteral(" abc$"));
  EXPECT_TRUE(re.match(lines[0]).hasMatch()) << lines[0].toStdString();
  ledger->RemoveLogServ(journal);
  // The log window outlives this ledger, so its map is set back to null to keep this case's names
  // out of later ones.
  journal->SetLevelNames(nullptr);
}

// A level with no name in the installed map gets no level text at all: level 7 under the Chinese
// map, levels 2 and 6 after clearing.
INSTANTIATE_TEST_SUITE_P(Maps, LedgerMaps,
                         ::testing::Values(MapCase{"ChineseError", 0, 4, "[错误]"},
                                           MapCase{"ChineseFatal", 0, 5, "[致命错误]"},
                                           MapCase{"EnglishError", 1, 4, "[ERROR]"},
                                           MapCase{"EnglishAll", 1, 0, "[ALL]"},
                                           MapCase{"ClearedInfo", 2, 2, ""},
                                           MapCase{"ClearedOff", 2, 6, ""},
                                           MapCase{"ChineseNoBase", 0, 7, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Textswap module's own pieces in this process: text extraction, kinds of paths, ending
// only the office processes this program started, and the operation forms with their messages.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>

#include "../BatchSupport.h"
#include "../ExtractBetween.h"
#include "../HandleImpl.h"
#include "../OPForm.h"
#include "../ProcessList.h"
#include "ModalAnswer.h"
#include "legacy/WorkFolders.h"

using namespace textswap;

namespace {

// One row of the extraction table. The texts are UTF-8 and are decoded before the call; part is
// the expected result. The name becomes the test's suffix, so it has to be unique and made of
// letters and digits.
struct ExtractCase {
  const char* name;
  const char* text;
  const char* start;
  const char* end;
  bool caseSensitive;
  const char* part;
};
class Extract : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(Extract, Part) {
  const ExtractCase c = GetParam();
  EXPECT_EQ(ExtractBetween(QString::fromUtf8(c.text), QString::fromUtf8(c.start),
                           QString::fromUtf8(c.end), c.caseSensitive),
            QString::fromUtf8(c.part));
}

// In FirstEndAfterStart the 次 at the very front is passed over, because the end is looked for only
// behind the start: "次替换3次次" gives "3", up to the nearer of the two that follow. OwnCase shows
// that ignoring case affects the search alone: "[a]" matches "[A]", and the part comes back as
// "Bc", in the text's own case.
INSTANTIATE_TEST_SUITE_P(
    Table, Extract,
    ::testing::Values(ExtractCase{"Count", "替换12次", "替换", "次", false, "12"},
                      ExtractCase{"NotReplaced", "未替换", "替换", "次", false, ""},
                      ExtractCase{"Success", "替换成功", "替换", "次", false, ""},
                      ExtractCase{"Zero", "替换0次", "替换", "次", false, "0"},
                      ExtractCase{"FirstEndAfterStart", "次替换3次次", "替换", "次", false, "3"},
                      ExtractCase{"CaseIgnored", "aXbYc", "x", "y", false, "b"},
                      ExtractCase{"CaseKept", "aXbYc", "x", "y", true, ""},
                      ExtractCase{"OwnCase", "[A]Bc[Z]", "[a]", "[z]", false, "Bc"},
                      ExtractCase{"NoStart", "abc;def", "", ";", false, "abc"},
                      ExtractCase{"NoEnd", "key=value", "=", "", false, "value"},
                      ExtractCase{"BothEmpty", "abc", "", "", false, ""},
                      ExtractCase{"StartMissing", "abc", "x", "c", false, ""},
                      ExtractCase{"EndMissing", "abc", "a", "x", false, ""},
                      ExtractCase{"Adjacent", "ab", "a", "b", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct KindCase {
  const char* path;
  // The expected enum value as a number: 0 for the doc family, 1 for xls, 2 for ppt.
  int kind;  // -1 none
};
class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, FromTheLastDotIgnoringCase) {
  const KindCase c = GetParam();
  const auto kind = KindOfPath(QString::fromUtf8(c.path));
  // These cases have no names of their own, only an index, so the path is printed to tell which
  // one failed.
  EXPECT_EQ(kind ? static_cast<int>(*kind) : -1, c.kind) << c.path;
}

// Only the part behind the last dot of the file name counts: "b.txt.docx" is 0 while "b.docx.txt"
// is none. A dot in a folder name, as in "/a.docx/b", does not count, and neither does a bare
// "docx" without a dot.
INSTANTIATE_TEST_SUITE_P(
    Table, Kinds,
    ::testing::Values(KindCase{"/a/b.doc", 0}, KindCase{"/a/b.DOCX", 0}, KindCase{"/a/b.xls", 1},
                      KindCase{"/a/b.Xlsx", 1}, KindCase{"/a/b.ppt", 2}, KindCase{"/a/b.pptx", 2},
                      KindCase{"/a/b.docm", 0}, KindCase{"/a/b.DOTX", 0}, KindCase{"/a/b.dotm", 0},
                      KindCase{"/a/b.xlsm", 1}, KindCase{"/a/b.xltx", 1}, KindCase{"/a/b.Xltm", 1},
                      KindCase{"/a/b.pptm", 2}, KindCase{"/a/b.potx", 2}, KindCase{"/a/b.ppsx", 2},
                      KindCase{"/a/b.docb", -1}, KindCase{"/a/b.odt", -1}, KindCase{"/a/b.txt", -1},
                      KindCase{"/a/b.docx.txt", -1}, KindCase{"/a/b.txt.docx", 0},
                      KindCase{"/a.docx/b", -1}, KindCase{"/a/docx", -1}, KindCase{"", -1},
                      KindCase{"/a/报告.pptx", 2}));

// A copy of /bin/sleep under `name`, started and running.
struct TSleeper {
  // The program is started by its full path, so the folder's name ends up on the command line,
  // where the marker search can find it. The 60 seconds limit how long a leftover process can
  // live.
  TSleeper(const QString& dir, const QString& name) {
    const QString exe = QDir(dir).filePath(name);
    QFile::copy(QStringLiteral("/bin/sleep"), exe);
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    process.start(exe, {QStringLiteral("60")});
    // Returns once the program is running, so that Pid() is valid and the process can be found in
    // the list.
    process.waitForStarted();
  }
  // Kills and reaps a sleeper that is still running. The tests declare their folders before the
  // sleepers, so the sleepers are destroyed first and the folders are removed after them.
  ~TSleeper() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }
  // Only meaningful while the process runs; QProcess gives 0 once it has seen the end.
  pid_t Pid() const { return static_cast<pid_t>(process.processId()); }
  QProcess process;
};

// This process is the one entry whose values the test can check independently, through getpid,
// getppid and getuid. The found flag keeps the test from passing when the entry is missing and the
// loop checks nothing.
TEST(Processes, ListHoldsThisProcessWithItsParent) {
  bool found = false;
  for (const TProcessInfo& p : ListProcesses()) {
    if (p.pid != getpid()) continue;
    found = true;
    EXPECT_EQ(p.parentPid, getppid());
    EXPECT_EQ(p.uid, getuid());
    EXPECT_FALSE(p.exeFile.isEmpty());
    EXPECT_FALSE(p.exeFile.contains('/'));
    EXPECT_LE(p.fullExe.size(), 260);
  }
  EXPECT_TRUE(found);
}

// "结束Office" ends the converters this program started (found by their private profile folder on
// their command line) and nothing else: decoys named like LibreOffice, and the converters of
// another run of the program, keep running.
TEST(Processes, EndOfficeEndsOnlyTheConvertersThisProgramStarted) {
  const QString marker = legacy::OwnedOfficeMarkers().first();
  // The marker begins the folder's path, so it is also part of the sleeper's command line.
  QTemporaryDir ownedDir(marker + QStringLiteral("XXXXXX"));
  QTemporaryDir decoyDir;
  // Named as for a process with another pid: if this one is 4000, the folder starts with
  // wb-lo-4001.
  QTemporaryDir otherRunDir(QDir::tempPath() +
                            QStringLiteral("/wb-lo-%1-XXXXXX").arg(getpid() + 1));
  ASSERT_TRUE(ownedDir.isValid() && decoyDir.isValid() && otherRunDir.isValid());
  TSleeper owned(ownedDir.path(), QStringLiteral("soffice.bin"));
  // Has the same program name as the owned one and differs only in its folder, so a match by name
  // would end it too.
  TSleeper decoyBin(decoyDir.path(), QStringLiteral("soffice.bin"));
  TSleeper decoy(decoyDir.path(), QStringLiteral("soffice"));
  TSleeper otherRun(otherRunDir.path(), QStringLiteral("soffice.bin"));
  for (TSleeper* s : {&owned, &decoyBin, &decoy, &otherRun})
    ASSERT_EQ(s->process.state(), QProcess::Running);

  const std::vector<pid_t> killed = EndOwnedOffice();
  // The pid is read before waitForFinished, while QProcess has not yet noticed the end and still
  // holds it.
  EXPECT_EQ(killed, std::vector<pid_t>{owned.Pid()});
  ASSERT_TRUE(owned.process.waitForFinished(5000));
  // QProcess reports CrashExit for a process ended by a signal; a sleep that ran out would be a
  // normal exit.
  EXPECT_EQ(owned.process.exitStatus(), QProcess::CrashExit);
  for (TSleeper* s : {&decoyBin, &decoy, &otherRun})
    EXPECT_EQ(s->process.state(), QProcess::Running);
}

TEST(Processes, NoMarkerKillsNothing) {
  EXPECT_TRUE(KillProcessesWithCommandLine({QStringLiteral("no-such-command-line-text")}).empty());
  EXPECT_TRUE(KillProcessesWithCommandLine({}).empty());
  // Every string contains the empty string, so an empty marker has to be skipped or it would match
  // every process.
  EXPECT_TRUE(KillProcessesWithCommandLine({QString()}).empty());
}

// ---- Operation forms -----------------------------------------------------------------------

struct FormCase {
  const char* name;
  rules::TRuleKind kind;
  const char* caption;
};
class OperationForms : public ::testing::TestWithParam<FormCase> {};

// OperationForm hands out the same form on each call, so these tests share its state. A test that
// hides parts or adds rules has to put things back or clear them first.
TEST_P(OperationForms, HoldOneTextReplacementOperationShownInThePanel) {
  const FormCase c = GetParam();
  TOPForm* form = OperationForm(c.kind);
  ASSERT_TRUE(form);
  EXPECT_EQ(OperationForm(c.kind), form);  // kept
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
  ASSERT_EQ(form->lst1->count(), 1);
  EXPECT_EQ(form->lst1->item(0)->text(), "文本替换");
  EXPECT_TRUE(form->lst1->item(0)->isSelected());
  TTextRepForm* textRep = form->TextRepForm();
  ASSERT_TRUE(textRep);
  EXPECT_EQ(textRep->Kind(), c.kind);
  EXPECT_EQ(textRep->parentWidget(), form->pnl1);
  // The form itself need not be on screen, so the tests ask isHidden, which reflects the widget's
  // own flag, and not isVisible, which also depends on the parents.
  EXPECT_FALSE(textRep->isHidden());
  EXPECT_TRUE(form->btn1->isHidden());
  EXPECT_EQ(form->btn1->text(), "执行操作");
  EXPECT_EQ(form->SelectedOperation(), textRep);
}

TEST_P(OperationForms, Message1125ShowsTheWordAndPowerPointOperationsOnly) {
  const FormCase c = GetParam();
  TOPForm* form = OperationForm(c.kind);
  TTextRepForm* textRep = form->TextRepForm();
  // Both parts are hidden first, so whatever is shown afterwards was shown by the event. Word gets
  // the operation without lbInspFm1, PPT gets both, and Excel gets neither.
  textRep->hide();
  textRep->lbInspFm1->hide();
  TOperateEvent ev(kMsgShowOperate, 7);
  // sendEvent delivers at once and leaves ownership here, which an event on the stack needs.
  QCoreApplication::sendEvent(form, &ev);
  EXPECT_EQ(!textRep->isHidden(), c.kind != rules::TRuleKind::Excel);
  EXPECT_EQ(!textRep->lbInspFm1->isHidden(), c.kind == rules::TRuleKind::PPT);
  // Restores the shared form for the tests that follow.
  textRep->show();
  textRep->lbInspFm1->show();
}

TEST_P(OperationForms, TheHiddenRunButtonStartsTheFormsOwnRun) {
  // Without a processing list the form's own run asks for files and does nothing else.
  TOPForm* form = OperationForm(GetParam().kind);
  QString text;
  // Has to be set up before the click, since the message box blocks inside click() until it is
  // answered.
  testsupport::AnswerNextMessageBox(&text);
  form->btn1->click();
  EXPECT_EQ(text, "请增加文件到列表中！");
  // 1124 with any other first parameter does nothing.
  bool shown = false;
  QTimer* watch = testsupport::OnNextModal([&](QWidget* w) {
    shown = true;
    w->close();
  });
  TOperateEvent other(kMsgStartOperate, 0);
  QCoreApplication::sendEvent(form->TextRepForm(), &other);
  // Gives the watching timer a chance to run, so that a dialog would be noticed.
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown);
  // The callback refers to local variables, so the timer must not outlive this test.
  delete watch;
}

TEST_P(OperationForms, HandlesImportExportAndClearRules) {
  const FormCase c = GetParam();
  // Picks the service for the kind and returns it through the interface the three share, so the
  // rest of the test is the same for each.
  auto textswapHandle = [&]() -> std::shared_ptr<common::IOfficeHandle> {
    switch (c.kind) {
      case rules::TRuleKind::Word:
        return keystone::Get<common::IWordHandle>();
      case rules::TRuleKind::Excel:
        return keystone::Get<common::IExcelHandle>();
      case rules::TRuleKind::PPT:
        return keystone::Get<common::IPPTHandle>();
    }
    return nullptr;
  }();
  EXPECT_TRUE(textswapHandle->CanExecute());
  TTextRepForm* textRep = OperationForm(c.kind)->TextRepForm();
  // The form may still hold rules from an earlier test, and the count of 2 below depends on
  // starting empty.
  textRep->lbInspFm1->ClearRules();
  textRep->lbInspFm1->AddRule();
  textRep->lbInspFm1->AddRule();
  QString text = QStringLiteral("stale");
  textswapHandle->ExportRules(text);
  EXPECT_TRUE(text.contains("<PropertyItem ")) << text.toStdString();
  textswapHandle->ClearRules();
  EXPECT_TRUE(textRep->lbInspFm1->Rules().empty());
  // The exported text is a run of items without a common root, so the test wraps it in one before
  // importing. Both rules must survive the round trip.
  EXPECT_TRUE(textswapHandle->ImportRules(QStringLiteral("<propertyitems>") + text +
                                          QStringLiteral("</propertyitems>")));
  EXPECT_EQ(textRep->lbInspFm1->Rules().size(), 2u);
  EXPECT_FALSE(textswapHandle->ImportRules(QStringLiteral("not xml")));
  textswapHandle->ClearRules();
  // With no rules left the export must still overwrite the caller's string and not leave its old
  // content standing.
  QString empty = QStringLiteral("stale");
  textswapHandle->ExportRules(empty);
  EXPECT_FALSE(empty.contains("stale"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OperationForms,
                         ::testing::Values(FormCase{"Word", rules::TRuleKind::Word, "WORD操作"},
                                           FormCase{"Excel", rules::TRuleKind::Excel, "EXCEL操作"},
                                           FormCase{"PPT", rules::TRuleKind::PPT, "PPT操作"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares pointers: the service must hand out the very forms OperationForm keeps, not a second
// set.
TEST(Textswap, ServiceGivesTheThreeOperationForms) {
  auto textswap = keystone::Get<common::ITextswap>();
  EXPECT_EQ(textswap->GetWordForm(), OperationForm(rules::TRuleKind::Word));
  EXPECT_EQ(textswap->GetExcelForm(), OperationForm(rules::TRuleKind::Excel));
  EXPECT_EQ(textswap->GetPPTForm(), OperationForm(rules::TRuleKind::PPT));
}

}  // namespace

// The real program started over one settings folder, again and again: each kind's rule list comes
// back, a saved list that cannot be read costs a warning and never the program, and the page in
// front at start-up follows the rules. The test module Probe.so closes the window shortly after
// start-up, logging the page in front and writing the log window's lines.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "WorkbenchHarness.h"
#include "rules/RuleFile.h"
#include "rules/RuleListModel.h"

using rules::TRuleKind;

namespace {

struct RunResult {
  bool finished = false;
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QStringList probeLog;
  QStringList journal;
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class RulesRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(box.isValid());
    ASSERT_TRUE(QDir().mkpath(Config()));
    // Every installed module, plus the probe that ends the run.
    ASSERT_TRUE(QFile::copy(WB_TEST_REGISTRY, Registry()));
    ASSERT_TRUE(QFile::copy(WB_TEST_PROBE_LIB, box.filePath("Probe.so")));
    QProcess install;
    install.start(WB_TEST_INSTALLER,
                  {"--registry", Registry(), "install", box.filePath("Probe.so")});
    ASSERT_TRUE(install.waitForFinished(30000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
  }

  QString Config() const { return box.filePath("config"); }
  QString Registry() const { return box.filePath("registry.json"); }
  QString Saved(const char* kind) const {
    return QDir(Config()).filePath(QStringLiteral("rules-%1.xml").arg(kind));
  }

  RunResult Run() {
    QFile::remove(box.filePath("probe.log"));
    QFile::remove(box.filePath("journal.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("WB_REGISTRY", Registry());
    env.insert("WB_MODULE_DIR", WB_TEST_MODULE_DIR);
    env.insert("WB_DATA_DIR", WB_TEST_DATA_DIR);
    env.insert("WB_CONFIG_DIR", Config());
    env.insert("WB_PROBE_LOG", box.filePath("probe.log"));
    env.insert("WB_PROBE_JOURNAL", box.filePath("journal.txt"));
    env.insert("WB_PROBE_QUIT_MS", "300");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(WB_TEST_WORKBENCH, {});
    RunResult r;
    r.finished = program.waitForFinished(60000);
    if (!r.finished) program.kill();
    r.exitCode = program.exitCode();
    r.status = program.exitStatus();
    r.probeLog = QString::fromUtf8(ReadAll(box.filePath("probe.log"))).split('\n');
    r.journal = QString::fromUtf8(ReadAll(box.filePath("journal.txt"))).split('\n');
    return r;
  }

  QTemporaryDir box;
};

// "find->replace" of every rule in a saved list, read as the program reads rule files.
QStringList RulesIn(const QString& path, TRuleKind kind) {
  QString text;
  if (!rules::ReadRuleFile(path, &text, nullptr)) return {"<unreadable>"};
  rules::TRuleListModel list;
  rules::SetupRuleList(list, kind);
  if (!list.ImportRules(text)) return {"<not a rule file>"};
  QStringList out;
  for (const auto& rule : list.Rules()) {
    auto value = [&](const char* caption) {
      const rules::TInspItem* item = rules::FindItem(*rule, QStringLiteral("替换设置"), caption);
      return item ? item->Value() : QString("<none>");
    };
    out << value("原文本") + "->" + value("新文本");
  }
  return out;
}

// A rule list text with one rule per pair.
QString RuleList(TRuleKind kind, const QList<QPair<QString, QString>>& pairs) {
  QString elements;
  for (const auto& [find, replace] : pairs) {
    const QString one = e2e::RuleText(kind, find, replace);
    elements += one.mid(one.indexOf('>') + 1).chopped(QStringLiteral("</propertyitems>").size());
  }
  return rules::WrapRules(elements);
}

TEST_F(RulesRestart, EachKindsRulesComeBackRunAfterRun) {
  // The Word list as a user may have saved it elsewhere: GB18030, declared as GB2312. The program
  // must read it and write it back in its own format.
  const QString word = RuleList(TRuleKind::Word, {{"甲方", "乙方"}, {"foo", "bar"}});
  QString declared = word;
  QStringEncoder gb("GB18030");
  ASSERT_TRUE(gb.isValid());
  ASSERT_TRUE(WriteAll(Saved("word"), "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n" +
                                          QByteArray(gb.encode(declared))));
  ASSERT_TRUE(
      rules::WriteRuleFile(Saved("excel"), RuleList(TRuleKind::Excel, {{"x", "y"}}), nullptr));
  ASSERT_TRUE(
      rules::WriteRuleFile(Saved("ppt"), RuleList(TRuleKind::PPT, {{"幻灯", "演示"}}), nullptr));

  for (int run = 1; run <= 2; ++run) {
    const RunResult r = Run();
    ASSERT_TRUE(r.finished) << "run " << run;
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.probeLog.contains("Probe.so page 输出信息"))
        << r.probeLog.join('\n').toStdString();
    EXPECT_TRUE(ReadAll(Saved("word")).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))
        << "written back as the program writes rule files";
    EXPECT_EQ(RulesIn(Saved("word"), TRuleKind::Word), QStringList({"甲方->乙方", "foo->bar"}));
    EXPECT_EQ(RulesIn(Saved("excel"), TRuleKind::Excel), QStringList({"x->y"}));
    EXPECT_EQ(RulesIn(Saved("ppt"), TRuleKind::PPT), QStringList({"幻灯->演示"}));
  }
}

TEST_F(RulesRestart, AFirstRunStartsOnTheWordPageAndKeepsEmptyLists) {
  const RunResult r = Run();
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.probeLog.contains("Probe.so page WORD操作")) << r.probeLog.join('\n').toStdString();
  for (auto [name, kind] :
       {std::pair{"word", TRuleKind::Word}, std::pair{"excel", TRuleKind::Excel},
        std::pair{"ppt", TRuleKind::PPT}}) {
    EXPECT_TRUE(QFile::exists(Saved(name))) << name;
    EXPECT_EQ(RulesIn(Saved(name), kind), QStringList()) << name;
  }
}

TEST_F(RulesRestart, AnUnreadableSavedListGivesAWarningAndAnEmptyListNeverACrash) {
  const QByteArray garbage = "这不是规则文件 <<<\x01\x02";
  ASSERT_TRUE(WriteAll(Saved("word"), garbage));
  ASSERT_TRUE(
      rules::WriteRuleFile(Saved("excel"), RuleList(TRuleKind::Excel, {{"x", "y"}}), nullptr));

  const RunResult r = Run();
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.status, QProcess::NormalExit);
  EXPECT_EQ(r.exitCode, 0);
  const QStringList warnings = r.journal.filter("[警告]");
  ASSERT_EQ(warnings.size(), 1) << r.journal.join('\n').toStdString();
  EXPECT_TRUE(warnings[0].contains("Word")) << warnings[0].toStdString();
  EXPECT_TRUE(warnings[0].contains(Saved("word") + ".bad")) << warnings[0].toStdString();
  // The unreadable file is kept aside for the user; the list it stood for is empty now.
  EXPECT_EQ(ReadAll(Saved("word") + ".bad"), garbage);
  EXPECT_EQ(RulesIn(Saved("word"), TRuleKind::Word), QStringList());
  EXPECT_EQ(RulesIn(Saved("excel"), TRuleKind::Excel), QStringList({"x->y"}));
  EXPECT_TRUE(r.probeLog.contains("Probe.so page 输出信息")) << "an Excel rule is there";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

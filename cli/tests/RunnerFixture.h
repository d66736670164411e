#pragma once
// Runs the textswap program in temporary folders and writes rule files through the rule model.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <vector>

#include "FixtureTools.h"
#include "rules/InspModel.h"
#include "rules/RuleFile.h"
#include "rules/RuleListModel.h"

namespace runner {

struct Result {
  int exitCode = -1;
  QString out;
  QString err;
  QStringList Lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

inline Result Textswap(const QStringList& args,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(WB_TEXTSWAP_BIN), args);
  Result r;
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit) return r;
  r.exitCode = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

struct Rule {
  rules::TRuleKind kind;
  QString find;
  QString replace;
};

// A rule file as the editor's "出" writes it; rules of several kinds may share it.
inline bool WriteRules(const QString& path, const std::vector<Rule>& list) {
  QString elements;
  for (const Rule& r : list) {
    rules::TRuleListModel model;
    rules::SetupRuleList(model, r.kind);
    auto rule = model.AddRule();
    rules::TInspItem* find =
        rules::FindItem(*rule, QStringLiteral("替换设置"), QStringLiteral("原文本"));
    rules::TInspItem* repl =
        rules::FindItem(*rule, QStringLiteral("替换设置"), QStringLiteral("新文本"));
    if (!find || !repl) return false;
    find->SetValue(r.find);
    repl->SetValue(r.replace);
    elements += model.ExportRules();
  }
  QString error;
  return rules::WriteRuleFile(path, rules::WrapRules(elements), &error);
}

inline std::vector<Rule> AllKinds(const QString& find, const QString& replace) {
  return {{rules::TRuleKind::Word, find, replace},
          {rules::TRuleKind::Excel, find, replace},
          {rules::TRuleKind::PPT, find, replace}};
}

// A test with a temporary folder of its own and, in it, a rule file that replaces "Alpha" by
// "Omega" for every kind.
class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    rules_ = P("rules.xml");
    ASSERT_TRUE(WriteRules(rules_, AllKinds("Alpha", "Omega")));
  }
  QString P(const QString& rel) const { return dir_.filePath(rel); }
  QTemporaryDir dir_;
  QString rules_;
};

}  // namespace runner

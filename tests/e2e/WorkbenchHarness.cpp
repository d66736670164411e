/*
 * Starts the whole program inside a test process, runs the given tests against it and takes it
 * down again. The helpers for buttons, rows, the log and rule handles look up live services
 * through keystone, so they belong inside the callback passed to RunWithWorkbench. Rows, log lines
 * and rules outlive a single test, so a test that depends on them sets or clears them first. Rule
 * texts are built with the rules model, not written by hand.
 */
#include "WorkbenchHarness.h"

#include <keystone/Factory.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "MainForm.h"
#include "QuiltFramework.h"
#include "package/LocalTimeZone.h"
#include "package/LocalTimeZone.h"
#include "package/testing/ZipFixture.h"
#include "rules/RuleFile.h"
#include "rules/RuleListModel.h"

namespace e2e {

int RunWithWorkbench(int argc, char** argv, const std::function<int()>& tests) {
  pkg::NameLocalTimeZone();  // as the program's main does
  // A test may bring its own offscreen screens ("offscreen:configfile=...").
  if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen")))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Declared before start-up so that the folder outlasts the teardown below; it is deleted when
  // this function returns.
  QTemporaryDir config;
  qputenv("WB_CONFIG_DIR", config.path().toUtf8());
  qputenv("WB_REGISTRY", WB_TEST_REGISTRY);
  qputenv("WB_MODULE_DIR", WB_TEST_MODULE_DIR);
  qputenv("WB_DATA_DIR", WB_TEST_DATA_DIR);
  int rc = 1;
  QuiltApp->Initialize(argc, argv);
  {
    // Config and App are loaded by name before the main window is created; the remaining modules
    // follow once it exists. The block drops the loader reference first.
    auto loader = keystone::Get<keystone::IModuleLoader>();
    loader->PrepareLoad();
    loader->LoadModule(QStringLiteral("Config"));
    loader->LoadModule(QStringLiteral("App"));
  }
  QuiltApp->CreateForm(FrmMain);
  QuiltApp->ModuleMgr().LoadModules();
  QuiltApp->ModuleMgr().Init();
  FrmMain->show();
  QApplication::processEvents();
  rc = tests();
  // The modules are finalised while the main window still exists, and the framework goes last.
  QuiltApp->ModuleMgr().final();
  FrmMain = nullptr;
  FinalizeQuiltFramework();
  return rc;
}

QToolButton* ToolButton(const QString& caption) {
  auto bar = keystone::TryGet<common::IToolstrip>();
  if (!bar) return nullptr;
  for (QToolButton* b : bar->GetForm()->findChildren<QToolButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

void SetRows(const QStringList& paths) {
  auto list = keystone::Get<common::IProcessingList>();
  list->ClearList();
  for (const QString& path : paths) {
    common::Json row = common::Json::object();
    row["文件名"] = path.toStdString();
    // A plain byte count, such as "2048", without a unit; a path that does not exist gives "0".
    row["大小"] = QString::number(QFileInfo(path).size()).toStdString();
    row["类型"] = QFileInfo(path).suffix().toStdString();
    list->InsertRow(-1, row);
  }
  list->EndUpdate();
}

QStringList Statuses() {
  QStringList out;
  // A walk that writes nothing back: the result is the row's own status.
  keystone::Get<common::IProcessingList>()->ForEachRow(
      [&out](std::uint8_t, const common::Json& row, common::Json& result) {
        result = common::Json::object();
        const auto it = row.find("状态");
        // One entry per visited row, so indexes match row order; a status that is not a string
        // also reads as "".
        out << (it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                   : QString());
        if (it != row.end()) result["状态"] = *it;
      });
  return out;
}

QStringList LogBodies() {
  auto serv = keystone::Supports<common::ILogServ>(keystone::Get<common::IJournal>());
  QStringList lines;
  serv->GetLines(&lines);
  // Anchored at the start, so only the leading stamp goes: a stamp followed by "[警告] x" leaves
  // "[警告] x".
  static const QRegularExpression time(
      QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]"));
  for (QString& l : lines) l.remove(time);
  return lines;
}

void ClearLog() {
  keystone::Supports<common::ILogServ>(keystone::Get<common::IJournal>())->Clear();
}

QString RuleText(rules::TRuleKind kind, const QString& find, const QString& replace) {
  return RuleText(kind, {{find, replace}});
}

QString RuleText(rules::TRuleKind kind, const std::vector<std::pair<QString, QString>>& pairs) {
  rules::TRuleListModel list;
  rules::SetupRuleList(list, kind);
  for (const auto& [find, replace] : pairs) {
    auto rule = list.AddRule();
    // The result is dereferenced unchecked, so each kind's rule must have both captions in this
    // section.
    rules::FindItem(*rule, QStringLiteral("替换设置"), QStringLiteral("原文本"))->SetValue(find);
    rules::FindItem(*rule, QStringLiteral("替换设置"), QStringLiteral("新文本"))->SetValue(replace);
  }
  return rules::WrapRules(list.ExportRules());
}

std::string PartText(const QString& path, const std::string& part) {
  // The name must match exactly, including case and folder.
  for (const auto& [name, bytes] : pkgtest::ReadZip(path))
    if (name == part) return bytes;
  return {};
}

std::shared_ptr<common::IOfficeHandle> Handle(rules::TRuleKind kind) {
  switch (kind) {
    case rules::TRuleKind::Word:
      return keystone::Get<common::IWordHandle>();
    case rules::TRuleKind::Excel:
      return keystone::Get<common::IExcelHandle>();
    case rules::TRuleKind::PPT:
      return keystone::Get<common::IPPTHandle>();
  }
  return nullptr;
}

}  // namespace e2e

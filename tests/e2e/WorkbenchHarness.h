#pragma once
// The program brought up in this process the way the host does it (configuration and application
// services by name, the main window, every installed module), with the test in place of the
// message loop. Settings go to a temporary folder.
#include <common/CommonIntf.h>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rules/InspModel.h"

namespace e2e {

// Runs `tests` between the modules' Init and final; returns its result.
int RunWithWorkbench(int argc, char** argv, const std::function<int()>& tests);

// The button-bar button with this caption, or nullptr.
QToolButton* ToolButton(const QString& caption);

// Replaces the list's rows by one row per path, as the file picker adds them.
void SetRows(const QStringList& paths);

// Every row's status ("" when the row has none), in order.
QStringList Statuses();

// The log window's stored lines without their time stamps; and emptying it.
QStringList LogBodies();
void ClearLog();

// The rule list text of one enabled text rule "find -> replace" of the kind.
QString RuleText(rules::TRuleKind kind, const QString& find, const QString& replace);
// Several plain rules, in order.
QString RuleText(rules::TRuleKind kind, const std::vector<std::pair<QString, QString>>& pairs);

// One part of a package as text; empty when the package or the part is missing.
std::string PartText(const QString& path, const std::string& part);

// The handle of a kind.
std::shared_ptr<common::IOfficeHandle> Handle(rules::TRuleKind kind);

}  // namespace e2e

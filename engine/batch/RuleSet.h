#pragma once
// The rules of a run: the texts of the rule files, checked once, and each kind's rules imported
// from them (a kind takes only its own rules, as the editor's import does).
#include <QString>
#include <QStringList>

#include "batch/FileProcessor.h"
#include "rules/InspModel.h"

namespace batch {

struct TRuleTexts {
  QStringList texts;  // one rule-list document per file, in command-line order
};

// Reads and checks every file: false with a message naming the file when one cannot be read, is
// not a rule list (root "propertyitems") or when the files hold no rule of any kind.
bool LoadRuleFiles(const QStringList& files, TRuleTexts* rules, QString* error);

// The rules of `kind` from all files, in file order then list order. Every call builds new rule
// objects, so each worker thread owns its own.
rules::TRuleList ImportKind(const TRuleTexts& rules, rules::TRuleKind kind);

// The typed rules of every kind, read once for the whole batch.
TKindRules ReadKindRules(const TRuleTexts& rules);

}  // namespace batch

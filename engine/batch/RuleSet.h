#pragma once
// The rules of a run: every rule file read and checked once, and each kind's rules imported from
// them (a kind takes only its own rules, as the editor's import does).
#include <QString>
#include <QStringList>

#include "batch/FileProcessor.h"

namespace batch {

// The typed rules of every kind from `files`, in file order then list order. False with a message
// naming the file when one cannot be read or is not a rule list (root "propertyitems"), or when
// the files hold no rule of any kind.
bool LoadRuleFiles(const QStringList& files, TKindRules* rules, QString* error);

}  // namespace batch

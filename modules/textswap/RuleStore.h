#pragma once
// Each kind's rule list kept between runs of the program, in the user's settings folder, as rule
// files of the same format "出" writes ("rules-word.xml", "rules-excel.xml", "rules-ppt.xml").
// The lists are read back when the main window first shows (every module's Init has run then,
// so a warning reaches the log window) and written when it closes and after every batch.
#include <QString>

#include "rules/InspModel.h"

namespace textswap {

// The file a kind's rule list is kept in; empty when the configuration store has no settings
// folder (nothing is kept then).
QString SavedRulesPath(rules::TRuleKind kind);

// Reads the saved lists into the kinds' rule lists (appending to what they hold). A file that
// cannot be read as a rule file adds nothing, is moved aside to "<file>.bad" so the next
// save does not destroy it, and is reported in the log window.
void RestoreRuleLists();

// Writes every kind's rule list to its file, atomically. Does nothing before RestoreRuleLists
// ran, so a run that ends before its window showed cannot replace saved rules by empty lists.
void SaveRuleLists();

// Whether no kind's rule list holds a rule.
bool RuleListsEmpty();

// Hooks the above to the main window: on its first showing the lists are read back and the
// start page is chosen (ShowStartPage); on closing they are written. Call once, from Init.
void KeepRulesBetweenRuns();

}  // namespace textswap

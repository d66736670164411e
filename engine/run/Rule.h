#pragma once
// A replacement rule read once from its inspector tree into typed members, so the per-file run
// neither looks items up by caption for every file nor sees later edits of the editor: a batch
// takes a snapshot of its rules when it starts.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "rules/InspModel.h"
#include "run/RunSupport.h"

namespace run {

// Where a Word rule searches ("查找范围"). New parts of a document join as new members.
struct TWordScope {
  bool body = false;            // "正文"
  bool textBoxes = false;       // "文本框" (with the body, and in headers with "页眉页脚")
  bool headersFooters = false;  // "页眉页脚"
};

// Which worksheets an Excel rule searches ("工作表" under "查找范围").
struct TSheetChoice {
  enum Kind { None, All, Named } kind = None;
  QStringList names;  // for Named: the pieces of "特定工作表" split at "/", blanks kept
};

// The parts of a presentation a PowerPoint rule searches besides the slides' text shapes;
// new parts join as new members.
struct TPPTScope {};

struct TRule {
  rules::TRuleKind kind = rules::TRuleKind::Word;
  bool enabled = false;  // "启用"
  QString find;          // "原文本"; a rule with an empty find text does nothing
  QString replacement;   // "新文本"
  bool matchCase = false;
  bool wildcards = false;   // Word: "含通配符"
  bool wholeWords = false;  // PowerPoint: "全字匹配"
  bool wholeCell = false;   // Excel: "全字匹配"
  bool picture = false;     // Word: "替换方式" is "文本->图片"
  QString picturePath;      // Word: "路径" under "新图片", trimmed
  TWordScope word;
  TSheetChoice sheets;
  TPPTScope ppt;
  std::optional<Json> findFormat;     // built from "原文本带格式" when it is checked
  std::optional<Json> replaceFormat;  // built from "新文本带格式" when it is checked

  // Enabled and with something to find.
  bool Active() const { return enabled && !find.isEmpty(); }
  const Json* FindFormat() const { return findFormat ? &*findFormat : nullptr; }
  const Json* ReplaceFormat() const { return replaceFormat ? &*replaceFormat : nullptr; }
};

using TRules = std::vector<TRule>;

TRule ReadRule(rules::TRuleKind kind, const rules::TInspModel& rule);
// Every rule of the list in order (empty entries skipped).
TRules ReadRules(rules::TRuleKind kind, const rules::TRuleList& list);

}  // namespace run

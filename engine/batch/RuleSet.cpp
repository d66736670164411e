#include "batch/RuleSet.h"

#include <QFileInfo>

#include "rules/RuleFile.h"
#include "rules/RuleListModel.h"

namespace batch {

bool LoadRuleFiles(const QStringList& files, TKindRules* out, QString* error) {
  struct TKind {
    rules::TRuleKind kind;
    run::TRules* rules;
    rules::TRuleListModel list;
  } kinds[] = {{rules::TRuleKind::Word, &out->word, {}},
               {rules::TRuleKind::Excel, &out->excel, {}},
               {rules::TRuleKind::PPT, &out->ppt, {}}};
  for (TKind& k : kinds) {
    k.rules->clear();
    rules::SetupRuleList(k.list, k.kind);
    k.list.OnInspEdit = nullptr;  // no list is shown: no rule needs its caption made as it is read
  }
  for (const QString& file : files) {
    QString text, readError;
    if (!QFileInfo(file).isFile())
      readError = QStringLiteral("文件不存在");
    else
      rules::ReadRuleFile(file, &text, &readError);
    if (!readError.isEmpty()) {
      *error = QStringLiteral("无法读取规则文件 %1：%2").arg(file, readError);
      return false;
    }
    // Parsed once for the three kinds; each rule is read into its settings and its editable
    // tree dropped at once: a glossary of 100,000 rules is never held as trees.
    const std::shared_ptr<const rules::TRuleListText> list = rules::ParseRuleList(text);
    if (!list) {
      *error = QStringLiteral("规则文件格式错误（应为根元素 propertyitems 的 XML）：%1").arg(file);
      return false;
    }
    for (TKind& k : kinds)
      k.list.ImportEach(*list, [&](const rules::TInspModel& rule) {
        k.rules->push_back(run::ReadRule(k.kind, rule));
      });
  }
  if (out->word.empty() && out->excel.empty() && out->ppt.empty()) {
    *error = QStringLiteral("规则文件中没有可用的规则：%1").arg(files.join(QStringLiteral("，")));
    return false;
  }
  return true;
}

}  // namespace batch

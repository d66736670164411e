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
    // Each rule is read into its settings and its editable tree dropped at once: a glossary of
    // 100,000 rules is never held as trees. A text that is not a rule list is refused by every
    // kind alike.
    for (TKind& k : kinds) {
      const bool isList = k.list.ImportEach(text, [&](const rules::TInspModel& rule) {
        k.rules->push_back(run::ReadRule(k.kind, rule));
      });
      if (!isList) {
        *error =
            QStringLiteral("规则文件格式错误（应为根元素 propertyitems 的 XML）：%1").arg(file);
        return false;
      }
    }
  }
  if (out->word.empty() && out->excel.empty() && out->ppt.empty()) {
    *error = QStringLiteral("规则文件中没有可用的规则：%1").arg(files.join(QStringLiteral("，")));
    return false;
  }
  return true;
}

}  // namespace batch

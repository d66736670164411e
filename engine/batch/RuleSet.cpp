#include "batch/RuleSet.h"

#include <QFileInfo>

#include "rules/RuleFile.h"
#include "rules/RuleListModel.h"

namespace batch {

bool LoadRuleFiles(const QStringList& files, TKindRules* out, QString* error) {
  rules::TRuleListModel word, excel, ppt;
  rules::SetupRuleList(word, rules::TRuleKind::Word);
  rules::SetupRuleList(excel, rules::TRuleKind::Excel);
  rules::SetupRuleList(ppt, rules::TRuleKind::PPT);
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
    // A text that is not a rule list is refused by every kind alike.
    if (!word.ImportRules(text) || !excel.ImportRules(text) || !ppt.ImportRules(text)) {
      *error = QStringLiteral("规则文件格式错误（应为根元素 propertyitems 的 XML）：%1").arg(file);
      return false;
    }
  }
  const rules::TRuleList wordRules = word.Rules(), excelRules = excel.Rules(),
                         pptRules = ppt.Rules();
  if (wordRules.empty() && excelRules.empty() && pptRules.empty()) {
    *error = QStringLiteral("规则文件中没有可用的规则：%1").arg(files.join(QStringLiteral("，")));
    return false;
  }
  out->word = run::ReadRules(rules::TRuleKind::Word, wordRules);
  out->excel = run::ReadRules(rules::TRuleKind::Excel, excelRules);
  out->ppt = run::ReadRules(rules::TRuleKind::PPT, pptRules);
  return true;
}

}  // namespace batch

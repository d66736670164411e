#include "batch/RuleSet.h"

#include <QFileInfo>

#include "rules/RuleFile.h"
#include "rules/RuleListModel.h"

namespace batch {
namespace {

constexpr rules::TRuleKind kKinds[] = {rules::TRuleKind::Word, rules::TRuleKind::Excel,
                                       rules::TRuleKind::PPT};

}  // namespace

bool LoadRuleFiles(const QStringList& files, TRuleTexts* out, QString* error) {
  TRuleTexts loaded;
  int total = 0;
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
    rules::TRuleListModel probe;
    rules::SetupRuleList(probe, rules::TRuleKind::Word);
    if (!probe.ImportRules(text)) {
      *error = QStringLiteral("规则文件格式错误（应为根元素 propertyitems 的 XML）：%1").arg(file);
      return false;
    }
    loaded.texts << text;
  }
  for (rules::TRuleKind kind : kKinds) total += static_cast<int>(ImportKind(loaded, kind).size());
  if (total == 0) {
    *error = QStringLiteral("规则文件中没有可用的规则：%1").arg(files.join(QStringLiteral("，")));
    return false;
  }
  *out = loaded;
  return true;
}

rules::TRuleList ImportKind(const TRuleTexts& texts, rules::TRuleKind kind) {
  rules::TRuleListModel list;
  rules::SetupRuleList(list, kind);
  for (const QString& text : texts.texts) list.ImportRules(text);
  return list.Rules();
}

TKindRules ReadKindRules(const TRuleTexts& texts) {
  TKindRules out;
  out.word = run::ReadRules(rules::TRuleKind::Word, ImportKind(texts, rules::TRuleKind::Word));
  out.excel = run::ReadRules(rules::TRuleKind::Excel, ImportKind(texts, rules::TRuleKind::Excel));
  out.ppt = run::ReadRules(rules::TRuleKind::PPT, ImportKind(texts, rules::TRuleKind::PPT));
  return out;
}

}  // namespace batch

/*
 * Answers questions about a row's file and shows messages over the main window, holding no state
 * of its own.
 */
#include "BatchSupport.h"

#include <QFileInfo>
#include <QMessageBox>

#include <common/CommonIntf.h>
#include <common/FileSize.h>

namespace textswap {

std::optional<rules::TRuleKind> KindOfPath(const QString& path) {
  // Cutting off the folders first keeps their dots out of the search: "/a.docx/readme" has no
  // kind, while "/a/report.v2.DOCX" gives ".docx" and so Word.
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return std::nullopt;
  const QString ext = name.mid(dot).toLower();
  if (ext == QLatin1String(".doc") || ext == QLatin1String(".docx")) return rules::TRuleKind::Word;
  if (ext == QLatin1String(".xls") || ext == QLatin1String(".xlsx")) return rules::TRuleKind::Excel;
  if (ext == QLatin1String(".ppt") || ext == QLatin1String(".pptx")) return rules::TRuleKind::PPT;
  return std::nullopt;
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  // A link whose target is gone counts as absent, because exists() looks at the target.
  return info.exists() && !info.isDir();
}

void AddFileSize(const QString& path, run::Json& result) {
  if (result.is_object()) result["大小"] = common::FileSizeCellText(path).toStdString();
}

QWidget* MainWindow() {
  auto main = keystone::TryGet<common::IMainForm>();
  // Without a main window the result is nullptr, and ShowMessage's box then simply has no parent.
  return main ? main->GetForm() : nullptr;
}

void ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), text, QMessageBox::Ok, MainWindow());
  box.exec();
}

}  // namespace textswap

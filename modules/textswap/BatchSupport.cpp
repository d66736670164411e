#include "BatchSupport.h"

#include <QFileInfo>
#include <QMessageBox>

#include <common/CommonIntf.h>
#include <common/FileSize.h>

#include "rules/DocumentKinds.h"

namespace textswap {

std::optional<rules::TRuleKind> KindOfPath(const QString& path) {
  return rules::KindOfPath(path);
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

void AddFileSize(const QString& path, run::Json& result) {
  if (result.is_object()) result["大小"] = common::FileSizeCellText(path).toStdString();
}

QWidget* MainWindow() {
  auto main = keystone::TryGet<common::IMainForm>();
  return main ? main->GetForm() : nullptr;
}

void ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), text, QMessageBox::Ok, MainWindow());
  box.exec();
}

}  // namespace textswap

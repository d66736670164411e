/*
 * Moves rule lists between the editor frames and one XML file per kind. TMainWindowWatch drives
 * this from window events, and g_restored ties the two directions together by blocking saves until
 * a restore has been attempted. A kind without a path or a frame is skipped silently both ways.
 */
#include "RuleStore.h"

#include <common/CommonIntf.h>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "BatchSupport.h"
#include "HandleImpl.h"
#include "StartPage.h"

namespace textswap {
namespace {

constexpr rules::TRuleKind kKinds[] = {rules::TRuleKind::Word, rules::TRuleKind::Excel,
                                       rules::TRuleKind::PPT};

bool g_restored = false;  // the saved lists were read back in this run

// Gives nullptr when the kind has no form or the form has no text-replacement operation; callers
// must check.
TListBoxInspFrame* RuleFrame(rules::TRuleKind kind) {
  TOPForm* form = OperationForm(kind);
  TTextRepForm* textRep = form ? form->TextRepForm() : nullptr;
  return textRep ? textRep->lbInspFm1 : nullptr;
}

QString KindName(rules::TRuleKind kind) {
  switch (kind) {
    case rules::TRuleKind::Word:
      return QStringLiteral("Word");
    case rules::TRuleKind::Excel:
      return QStringLiteral("Excel");
    case rules::TRuleKind::PPT:
      return QStringLiteral("PPT");
  }
  return QString();
}

void LogWarning(const QString& fmt, const QVariantList& args) {
  if (auto ledger = keystone::TryGet<common::ILedger>()) ledger->LogFmt(fmt, args, nullptr, 2);
}

// Reads the list back on the window's first showing and writes it when the window closes.
class TMainWindowWatch : public QObject {
 public:
  // The window is the watch's parent and deletes it, so the creator keeps no pointer.
  explicit TMainWindowWatch(QWidget* window) : QObject(window) { window->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* ev) override {
    // A window can be shown again after being hidden. Restoring appends, so without shown_ a list
    // of 3 rules would grow to 6.
    if (ev->type() == QEvent::Show && !shown_) {
      shown_ = true;
      RestoreRuleLists();
      // After this round of events, so the page container's own choice of the first page,
      // made when it hears of the showing, comes before this one.
      QTimer::singleShot(0, this, [] { ShowStartPage(); });
    } else if (ev->type() == QEvent::Close) {
      // The filter runs before the window handles the event, so the lists are saved even if the
      // window then refuses to close.
      SaveRuleLists();
    }
    return QObject::eventFilter(watched, ev);
  }

 private:
  bool shown_ = false;
};

}  // namespace

QString SavedRulesPath(rules::TRuleKind kind) {
  auto store = keystone::TryGet<common::IConfigStore>();
  const QString folder = store ? store->SettingsFolder() : QString();
  if (folder.isEmpty()) return QString();
  return QDir(folder).filePath(QStringLiteral("rules-%1.xml").arg(KindName(kind).toLower()));
}

void RestoreRuleLists() {
  // Set before any file is read, so a first run with no saved files can still save later.
  g_restored = true;
  for (rules::TRuleKind kind : kKinds) {
    const QString path = SavedRulesPath(kind);
    TListBoxInspFrame* frame = RuleFrame(kind);
    if (path.isEmpty() || !frame || !QFile::exists(path)) continue;
    QString error;
    if (frame->ImportRuleFile(path, &error)) continue;
    const QString aside = path + QStringLiteral(".bad");
    // QFile::rename does not replace an existing file, so an older .bad file has to go first.
    QFile::remove(aside);
    QFile::rename(path, aside);
    LogWarning(QStringLiteral("[警告] 上次保存的%s替换项无法读取(%s)，列表为空；原文件已移到: %s"),
               {KindName(kind), error, aside});
  }
}

void SaveRuleLists() {
  if (!g_restored) return;
  for (rules::TRuleKind kind : kKinds) {
    const QString path = SavedRulesPath(kind);
    TListBoxInspFrame* frame = RuleFrame(kind);
    if (path.isEmpty() || !frame) continue;
    // The settings folder may not exist yet at the first save.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!frame->ExportRuleFile(path, &error))
      LogWarning(QStringLiteral("[警告] %s替换项未能保存(%s): %s"), {KindName(kind), error, path});
  }
}

bool RuleListsEmpty() {
  // A kind whose frame is missing counts as empty.
  for (rules::TRuleKind kind : kKinds)
    if (TListBoxInspFrame* frame = RuleFrame(kind); frame && !frame->Rules().empty()) return false;
  return true;
}

void KeepRulesBetweenRuns() {
  if (QWidget* window = MainWindow()) new TMainWindowWatch(window);
}

}  // namespace textswap

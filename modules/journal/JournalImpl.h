#pragma once
// The log window service: stores every log line and shows them, optionally filtered.
#include <QPointer>

#include <common/CommonIntf.h>

#include "JournalForm.h"

namespace journal {

using common::Json;

class TJournal : public common::IJournal, public common::ILogServ, public common::ISvcInfo {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IJournal, common::IUIForm, common::ILogServ, common::ISvcInfo>(
        this, iid);
  }

  QWidget* GetForm() override;

  void LogFmt(const QString& fmt, const QVariantList& args, keystone::IInterfacePtr sender,
              int level) override;
  void Log(const QString& msg, keystone::IInterfacePtr sender, int level) override;
  bool Refresh() override;
  QString GetText() override;
  void GetLines(QStringList* lines) override;
  void SetMaxLines(int maxLines) override;
  void Clear() override;
  QString GetName() override { return QStringLiteral("Journal"); }
  QString GetCaption() override { return QStringLiteral("Journal"); }
  void SetFilter(const QString& filter) override;
  void SetLevelNames(const Json& names) override;

  ~TJournal() override;

  QString GetModuleName() override;
  QString GetTitle() override { return QStringLiteral("Journal"); }
  QString GetVersion() override { return QStringLiteral("20210430.001"); }
  QString GetComments() override { return {}; }

 private:
  void ApplyCap();  // drops the oldest stored lines beyond the cap
  void Render();    // brings the text area up to the stored lines

  QStringList lines_;
  int maxLines_ = 0;
  QString filter_;
  Json levelNames_;  // null: none
  // What the text area shows: with `inStep_`, those of the first `shownCount_` stored lines that
  // pass the filter (`visibleCount_` of them), so that new lines are appended instead of
  // re-rendering the whole log. `droppedVisible_`: lines shown there that went under the cap since
  // it last caught up, taken from its front at the next Render.
  bool inStep_ = false;
  qsizetype shownCount_ = 0;
  qsizetype visibleCount_ = 0;
  qsizetype droppedVisible_ = 0;
  QPointer<TJournalForm> form_;  // the window this service renders into
};

}  // namespace journal

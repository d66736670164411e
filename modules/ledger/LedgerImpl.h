#pragma once
// The process-wide list of log services: every message fans out to each of them, in registration
// order, and the level-name map is pushed to all of them.
#include <common/CommonIntf.h>

#include <vector>

namespace ledger {

using common::ILogServPtr;
using common::Json;

// The three maps the list installs, exactly as they are written.
extern const char* const kChineseLevelNames;
extern const char* const kEnglishLevelNames;
extern const char* const kEmptyLevelNames;

class TLedger : public common::ILedger, public common::ISvcInfo {
 public:
  TLedger() = default;
  ~TLedger() override;

  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::ILedger, common::ISvcInfo>(this, iid);
  }

  void AddLogServ(ILogServPtr serv) override;
  void RemoveLogServ(ILogServPtr serv) override;
  void DeleteLogServ(int index) override;
  ILogServPtr GetLogServ(int index) override;
  int LogServCount() override;
  void LogFmt(const QString& fmt, const QVariantList& args, keystone::IInterfacePtr sender,
              int level) override;
  void Log(const QString& msg, keystone::IInterfacePtr sender, int level) override;
  bool RefreshAll() override;
  void SetLevelNames(const Json& names) override;
  void ClearLevelNames() override;
  void UseChineseLevelNames(bool chinese) override;

  QString GetModuleName() override;
  QString GetTitle() override { return QStringLiteral("处理列表"); }
  QString GetVersion() override { return QStringLiteral("20210430.001"); }
  QString GetComments() override { return {}; }

 private:
  void PushLevelNames();

  std::vector<ILogServPtr> servs_;
  Json levelNames_;  // null: none installed
};

}  // namespace ledger

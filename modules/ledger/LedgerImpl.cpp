/*
 * Passes log calls on to the registered log services in the order they were added. It also keeps
 * one set of level names and hands it to all of them whenever a service joins or the names change.
 * The loops that log, refresh or push names run over a copy of the list, so a service may change
 * the registration from inside such a call.
 */
#include "LedgerImpl.h"

#include <common/QuiltModule.h>
#include <keystone/Factory.h>

namespace ledger {

// The members are the lower-case base names under which LevelText looks a level up.
const char* const kChineseLevelNames =
    R"({"info":"信息","debug":"调试","warn":"警告","error":"错误","fatal":"致命错误","all":"所有","off":"关闭"})";
const char* const kEnglishLevelNames =
    R"({"info":"INFO","debug":"DEBUG","warn":"WARN","error":"ERROR","fatal":"FATAL","all":"ALL","off":"OFF"})";
const char* const kEmptyLevelNames =
    R"({"info":"","debug":"","warn":"","error":"","fatal":"","all":"","off":""})";

TLedger::~TLedger() {
  for (const ILogServPtr& serv : servs_) {
    try {
      // A last chance for a service to show lines whose rendering is still due.
      if (serv) serv->Refresh();
    } catch (...) {
      // A log service that fails while the program shuts down must not stop the others.
    }
  }
  servs_.clear();
}

void TLedger::AddLogServ(ILogServPtr serv) {
  servs_.push_back(std::move(serv));
  PushLevelNames();
}

// Compares pointers and removes the first match, so a service added twice stays registered once;
// an unknown one changes nothing.
void TLedger::RemoveLogServ(ILogServPtr serv) {
  for (auto it = servs_.begin(); it != servs_.end(); ++it) {
    if (it->get() == serv.get()) {
      servs_.erase(it);
      return;
    }
  }
}

// An index out of range is ignored.
void TLedger::DeleteLogServ(int index) {
  if (index >= 0 && index < LogServCount()) servs_.erase(servs_.begin() + index);
}

ILogServPtr TLedger::GetLogServ(int index) {
  if (index < 0 || index >= LogServCount()) return nullptr;
  return servs_[static_cast<size_t>(index)];
}

int TLedger::LogServCount() {
  return static_cast<int>(servs_.size());
}

void TLedger::LogFmt(const QString& fmt, const QVariantList& args, keystone::IInterfacePtr sender,
                     int level) {
  // A copy: a service may register or unregister services while it writes.
  const auto servs = servs_;
  for (const ILogServPtr& serv : servs)
    if (serv) serv->LogFmt(fmt, args, sender, level);
}

void TLedger::Log(const QString& msg, keystone::IInterfacePtr sender, int level) {
  // The copy also keeps the services alive: one removed during the loop still gets this message,
  // and one added gets the next.
  const auto servs = servs_;
  for (const ILogServPtr& serv : servs)
    if (serv) serv->Log(msg, sender, level);
}

bool TLedger::RefreshAll() {
  const auto servs = servs_;
  for (const ILogServPtr& serv : servs) {
    try {
      if (serv) serv->Refresh();
    } catch (...) {
      // One failing service does not keep the others from refreshing.
    }
  }
  return true;
}

void TLedger::SetLevelNames(const Json& names) {
  levelNames_ = names;
  PushLevelNames();
}

void TLedger::ClearLevelNames() {
  // Sets empty names instead of a null map, since null would make TJournal show the base names
  // again.
  SetLevelNames(Json::parse(kEmptyLevelNames));
}

void TLedger::UseChineseLevelNames(bool chinese) {
  SetLevelNames(Json::parse(chinese ? kChineseLevelNames : kEnglishLevelNames));
}

QString TLedger::GetModuleName() {
  return common::ThisLibraryFileName();
}

void TLedger::PushLevelNames() {
  const auto servs = servs_;
  for (const ILogServPtr& serv : servs)
    if (serv) serv->SetLevelNames(levelNames_);
}

static keystone::TSingletonFactory gLedgerFactory(common::ILedger::IID(),
                                                  [](int) -> keystone::IInterfacePtr {
                                                    return std::make_shared<TLedger>();
                                                  });

}  // namespace ledger

// The Journal module: hands the log window to the page container and registers the log service
// with the log service list.
#include <common/Align.h>
#include <common/CommonIntf.h>
#include <common/QuiltModule.h>

using namespace common;

class TJournalMod : public TQuiltModule {
 public:
  void Init() override {
    auto journal = keystone::TryGet<IJournal>();
    auto handles = keystone::TryGet<IHandleList>();
    if (journal && handles) {
      handles->AddForm(journal->GetForm());
      // Joining the ledger also gives the service the ledger's current level names, so lines
      // logged from here on carry them.
      if (auto ledger = keystone::TryGet<ILedger>())
        ledger->AddLogServ(keystone::Supports<ILogServ>(journal));
    }
    TQuiltModule::Init();
  }

  void final() override {
    auto journal = keystone::TryGet<IJournal>();
    auto handles = keystone::TryGet<IHandleList>();
    if (journal && handles) {
      handles->RemoveForm(journal->GetForm());
      // The ledger finds its entry by comparing pointers, so this must be the same journal object
      // and interface that Init registered.
      if (auto ledger = keystone::TryGet<ILedger>())
        ledger->RemoveLogServ(keystone::Supports<ILogServ>(journal));
    }
    TQuiltModule::final();
  }

  void Notify(int flags, const keystone::IInterfacePtr& intf, int param) override {
    // The flag alone is not enough: the sender must also offer IHandleList before the window is
    // set to fill its client area.
    if (flags == kMsgHandleListReady && keystone::Supports<IHandleList>(intf)) {
      if (auto journal = keystone::TryGet<IJournal>())
        SetAlign(journal->GetForm(), TAlign::alClient);
    }
    TQuiltModule::Notify(flags, intf, param);
  }
};

QUILT_MODULE(TJournalMod)

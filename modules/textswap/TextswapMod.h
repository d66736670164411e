#pragma once
// The batch module: places the three kinds' operation forms, gives the processing list its file
// types, puts "处理", "清空" and "结束Office" on the button bar and runs a batch over the list.
#include <common/CommonIntf.h>
#include <common/QuiltModule.h>

namespace textswap {

// The outside product-information service; handed the program's name and version, two product
// texts and the home page when it is registered.
class IProductInfo : public virtual keystone::IInterface {
 public:
  KS_INTERFACE("{9BF91AA4-89B1-4B5D-B36C-1D4DBBD9C23A}")
  virtual void SetProductInfo(const QString& nameVersion, const QString& text1,
                              const QString& text2, const QString& homePage, int flags) = 0;
};

class TTextswapMod : public common::TQuiltModule {
 public:
  void Init() override;
  void final() override;
  void Notify(int flags, const keystone::IInterfacePtr& intf, int param) override;

  // The button handlers.
  void OnExecuteClick();
  void OnClearClick();
  void OnEndOfficeClick();

  // Rows handed to the working pass of the last (or the running) batch, and how often pending
  // events were processed in it.
  int LastRowCount() const { return lastRows_; }
  int LastEventPasses() const { return lastEventPasses_; }
  bool Running() const { return running_; }

 private:
  void InitSelf();

  bool running_ = false;
  int lastRows_ = 0;
  int lastEventPasses_ = 0;
};

}  // namespace textswap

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
  void OnPreviewClick();  // walks the list like "处理", counts, writes nothing
  void OnClearClick();
  void OnEndOfficeClick();

  // Rows handed to the working pass of the last (or the running) batch.
  int LastRowCount() const { return lastRows_; }
  bool Running() const { return running_; }

 private:
  void InitSelf();
  // The walk of "处理" and of "预览" (`preview`: no save options asked, nothing written).
  void WalkList(bool preview);
  // "处理完成" when the walk reached the end, else which row it stopped after and why.
  QString EndMessage(int stoppedAt, const QString& missingFolder, bool listChanged, int rowsWalked,
                     int rowsAtStart, int rowsNow) const;

  bool running_ = false;
  bool stopRequested_ = false;  // the rules were cleared while a batch ran
  int lastRows_ = 0;
};

}  // namespace textswap

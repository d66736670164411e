#pragma once
// The Listedit module: the processing list's six editing buttons, each handing its work to the
// list itself.
#include <common/CommonIntf.h>
#include <common/QuiltModule.h>

namespace listedit {

class TListeditMod : public common::TQuiltModule {
 public:
  void Init() override;

  void DeleteClick();    // 删除
  void MoveUpClick();    // 上移
  void MoveDownClick();  // 下移
  void ImportClick();    // 导入
  void ExportClick();    // 导出
  void ClearClick();     // 清空
};

}  // namespace listedit

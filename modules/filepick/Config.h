#pragma once
// Settings of the Filepick module, section "FileList" of the configuration store. Every access
// goes to the store; nothing is cached. Without a store, reads give the defaults and writes are
// dropped.
#include <QString>

namespace filepick {

class TConfig {
 public:
  // Extension filter entries "pattern|flag" joined by ";". Default empty.
  QString ext() const;
  void setExt(const QString& value);
  // 1 = the folder search walks sub-folders; -1 hides the dialog's sub-folder box. Default 0.
  int extSubDir() const;
  void setExtSubDir(int value);
};

}  // namespace filepick

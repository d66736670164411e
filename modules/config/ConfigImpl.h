#pragma once
// The configuration store behind IConfigStore.
//
// Files:
//   settings                 <config dir>/settings.ini, <config dir> = $WB_CONFIG_DIR when set,
//                            else $XDG_CONFIG_HOME/workbench (~/.config/workbench)
//   application description  <data dir>/workbench.ini (section "App")
//   root data file           <data dir>/Root.dat
//   <data dir> = $WB_DATA_DIR when set, else the folder of the program.
#include <common/CommonIntf.h>

class TConfigStoreImpl : public common::IConfigStore {
 public:
  TConfigStoreImpl();
  void* QueryInterface(const QUuid& iid) override;
  common::TSettings* Settings() override;
  QString RootFilePath() override;
  std::unique_ptr<common::TSettings> NewAppSettings() override;
  QString SettingsFolder() override { return ConfigDir(); }

  static QString ConfigDir();
  static QString DataDir();

 private:
  std::unique_ptr<common::TIniSettings> settings_;
};

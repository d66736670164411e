#pragma once
// The host's only window: an empty frame that modules fill. It is the IMainForm service.
#include <common/CommonIntf.h>

#include "frmDragDrop.h"

class TFrmMain : public TfrmDragDrop, public common::IMainForm, public common::ISvcInfoEx {
 public:
  explicit TFrmMain(QWidget* parent = nullptr);

  void* QueryInterface(const QUuid& iid) override;
  QWidget* GetForm() override { return this; }
  void SetCaption(const QString& caption) override { setWindowTitle(caption); }
  QString GetCaption() override { return windowTitle(); }
  void GetSvcInfo(common::ISvcInfoCollector* collector) override;

 protected:
  // Registers IMainForm, loads "Arranger" and requires IArranger.
  void FormCreate();
  // Sends message 111 through the notifier.
  void FormShow();
  void showEvent(QShowEvent* ev) override;
};

// The main window (set by the program body).
extern TFrmMain* FrmMain;

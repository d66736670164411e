/*
 * Builds the host's empty main window and publishes it as a service. The constructor sets the look
 * and the alignment support, then FormCreate registers the window as common::IMainForm and loads
 * the "Arranger" module. Showing the window later tells the modules so through common::INotifier.
 */
#include "MainForm.h"

#include <common/Align.h>
#include <keystone/Factory.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QShowEvent>

#include "QuiltFramework.h"

TFrmMain* FrmMain = nullptr;

// FormCreate runs inside the constructor, so FrmMain is not assigned yet while "Arranger" loads;
// code running then has to reach the window through the IMainForm service.
TFrmMain::TFrmMain(QWidget* parent) : TfrmDragDrop(parent) {
  setObjectName(QStringLiteral("FrmMain"));
  resize(117, 16);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  common::TAlignHost::Install(this);
  FormCreate();
}

void* TFrmMain::QueryInterface(const QUuid& iid) {
  return keystone::QueryAs<common::IMainForm, common::IUIForm, common::ISvcInfoEx>(this, iid);
}

void TFrmMain::GetSvcInfo(common::ISvcInfoCollector* collector) {
  if (!collector) return;
  common::TSvcInfoRec rec;
  rec.ModuleName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  rec.GUID = QStringLiteral("{C97BD4AF-AE1D-4B68-B5EC-BC2E809786D7}");
  rec.Title = QStringLiteral("主窗体接口(IMainForm)");
  rec.Version = QStringLiteral("20210404.001");
  rec.Comments = QStringLiteral("封装一些主窗体的操作");
  collector->AddSvcInfo(rec);
}

void TFrmMain::FormCreate() {
  // Owned by the registry; it goes away with this window, so no lookup hands out a dead window.
  new keystone::TObjFactoryEx({common::IMainForm::IID()}, static_cast<common::IMainForm*>(this),
                              false, false, this);
  // Comes after the registration above, so that the main form can already be looked up while the
  // module loads.
  keystone::Get<keystone::IModuleLoader>()->LoadModule(QStringLiteral("Arranger"));
  // The message loop has not started at this point; the flag set by Terminate makes Run skip
  // showing the window.
  if (!keystone::TryGet<common::IArranger>()) TerminateApplication();
}

void TFrmMain::FormShow() {
  // Without a notifier the show simply goes unannounced.
  if (auto notifier = keystone::TryGet<common::INotifier>())
    notifier->Notify(common::kMsgMainFormShown,
                     keystone::Unowned<keystone::IInterface>(static_cast<common::IMainForm*>(this)),
                     0);
}

void TFrmMain::showEvent(QShowEvent* ev) {
  TfrmDragDrop::showEvent(ev);
  // Spontaneous show events come from the window system (restoring a minimised window); only a
  // real show counts.
  if (!ev->spontaneous()) FormShow();
}

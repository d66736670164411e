/*
 * Carries the host from start to end through one global object: Initialize, creation of the main
 * form, Run, then FinalizeQuiltFramework.
 */
#include "QuiltFramework.h"

#include <keystone/Factory.h>

#include "Translations.h"

std::unique_ptr<TQuiltApp> QuiltApp = std::make_unique<TQuiltApp>();

TQuiltApp::TQuiltApp() : mgr_(std::make_unique<keystone::TModuleMgr>()) {}

TQuiltApp::~TQuiltApp() {
  // mainForm_ is a QPointer, so this deletes nothing when the form is already gone. Widgets have
  // to die before app_.
  delete mainForm_.data();
  mgr_.reset();
  keystone::ReleaseServices();
  app_.reset();
}

void TQuiltApp::Initialize(int& argc, char** argv) {
  // An application object made elsewhere is kept; app_ then stays empty and the destructor leaves
  // that object alone.
  if (QApplication::instance()) return;
  app_ = std::make_unique<QApplication>(argc, argv);
  InstallChineseTranslations(app_.get());
}

void TQuiltApp::Run() {
  if (loadOnRun_) {
    mgr_->LoadModules();
    mgr_->Init();
  }
  // The flag is needed because exit() called before exec() does not stop a loop started later.
  if (!terminated_ && mainForm_) {
    mainForm_->show();
    QApplication::exec();
  }
  mgr_->final();
}

void TQuiltApp::Terminate() {
  terminated_ = true;
  QCoreApplication::exit(0);
}

void FinalizeQuiltFramework() {
  QuiltApp.reset();
}

void TerminateApplication() {
  if (QuiltApp)
    QuiltApp->Terminate();
  else
    QCoreApplication::exit(0);
}

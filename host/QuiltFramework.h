#pragma once
// The application object of the host: owns the user-interface application and the module
// manager, and runs the modules around the message loop.
#include <keystone/Module.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <memory>

class TQuiltApp {
 public:
  TQuiltApp();   // load on run = true; creates the module manager
  ~TQuiltApp();  // frees the module manager, the services and the application
  TQuiltApp(const TQuiltApp&) = delete;
  TQuiltApp& operator=(const TQuiltApp&) = delete;

  // Creates the user-interface application, with Qt's own texts in Chinese.
  void Initialize(int& argc, char** argv);
  void SetMainFormOnTaskBar(bool value) { mainFormOnTaskBar_ = value; }
  // Creates a form; the first one becomes the main form.
  template <class T>
  void CreateForm(T*& form) {
    form = new T();
    if (!mainForm_) mainForm_ = form;
  }
  // LoadModules and Init (when load on run), then the message loop (shows the main form first),
  // then final. A termination requested before makes the loop end at once.
  void Run();
  // Asks the application to end: the message loop ends at once or does not start.
  void Terminate();
  bool Terminated() const { return terminated_; }

  keystone::TModuleMgr& ModuleMgr() { return *mgr_; }
  QWidget* MainForm() const { return mainForm_; }

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<keystone::TModuleMgr> mgr_;
  QPointer<QWidget> mainForm_;
  bool loadOnRun_ = true;
  bool mainFormOnTaskBar_ = false;
  bool terminated_ = false;
};

// The one application object; created when the program is loaded, freed by
// FinalizeQuiltFramework at the end of the program body.
extern std::unique_ptr<TQuiltApp> QuiltApp;

// Frees QuiltApp (the main window first, then the modules, the services and the application), so
// that everything the modules created dies while the application object still exists and before
// the libraries' own static objects go away at process exit.
void FinalizeQuiltFramework();

// Asks the running application to terminate (QuiltApp when there is one).
void TerminateApplication();

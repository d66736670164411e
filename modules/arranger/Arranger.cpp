// The "Arranger" module: gives the main window its title, style and frame.
//
// Root-file check: when the main window is shown for the first time, the module checks that the
// root data file (IConfigStore::RootFilePath) exists and, when it does not, shows
// "Root.dat not found!" in a window-modal box over the main window. It runs then, and not in Init,
// so that the message never delays or blocks start-up and appears over the window it concerns;
// start-up goes on either way.
#include <common/CommonIntf.h>
#include <common/QuiltModule.h>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "FirstSize.h"

namespace {

const QString kLunaResource = QStringLiteral(":/styles/Luna.qss");

// Applies the style sheet named "Luna" when the program carries it; false when it does not.
bool ApplyLunaStyle() {
  QFile f(kLunaResource);
  if (!f.open(QIODevice::ReadOnly)) return false;
  qApp->setStyleSheet(QString::fromUtf8(f.readAll()));
  return true;
}

void CheckRootFile(QWidget* mainWindow) {
  auto store = keystone::TryGet<common::IConfigStore>();
  if (!store) return;
  if (QFile::exists(store->RootFilePath())) return;
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("警告"),
                              QStringLiteral("Root.dat not found!"), QMessageBox::Ok, mainWindow);
  box->setObjectName(QStringLiteral("rootFileMessage"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// Gives the main window its first size, centres it on the desktop and runs the root-file check
// when it is first shown.
class TFirstShowWatcher : public QObject {
 public:
  explicit TFirstShowWatcher(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (obj == window_ && ev->type() == QEvent::Show && !done_) {
      done_ = true;
      arranger::GrowToFormHints(window_);
      CentreOnDesktop(window_);
      QPointer<QWidget> w = window_;
      QTimer::singleShot(0, window_, [w] {
        if (w) CheckRootFile(w);
      });
    }
    return QObject::eventFilter(obj, ev);
  }

 private:
  static void CentreOnDesktop(QWidget* w) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = w->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    w->move(frame.topLeft());
  }
  QWidget* window_;
  bool done_ = false;
};

}  // namespace

class TUserModule : public common::TQuiltModule {
 public:
  void Init() override {
    if (auto update = keystone::TryGet<common::IUpdateCheck>()) {
      auto app = keystone::Get<common::IApp>();
      update->CheckUpdate(app->GetName(), app->GetVersion(), app->GetUpdateUrl(),
                          app->GetUpdateAccessType(), app->GetUpdateVerType());
    }
    const QString title = keystone::Get<common::IApp>()->GetTitle();
    QApplication::setApplicationDisplayName(title);
    if (auto mainForm = keystone::TryGet<common::IMainForm>()) {
      ApplyLunaStyle();
      mainForm->SetCaption(title);
      if (QWidget* w = mainForm->GetForm()) {
        Qt::WindowFlags flags = w->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                Qt::WindowCloseButtonHint;
        flags &= ~Qt::WindowMaximizeButtonHint;
        w->setWindowFlags(flags);
        new TFirstShowWatcher(w);
      }
    }
    common::TQuiltModule::Init();
  }
};

QUILT_MODULE(TUserModule)

// A module library for tests: it writes what happens to it to the file $WB_PROBE_LOG, one line
// "<library file name> <event>". Copies of it under other names play other parts:
//   Arranger.so  also provides IArranger (docks forms like the real one, without sizing);
//   Probe.so     also provides INotifier (logs, then delivers to every module).
// Further switches: $WB_PROBE_THROW names a library file whose Init and final throw;
// $WB_PROBE_QUIT_MS makes Probe.so close the main window that many milliseconds after Init,
// logging its caption and size first (other copies close it three times later, as a fallback);
// $WB_PROBE_SHOT makes Probe.so save a picture of the main window first, and of every page of the
// window's page container as "<shot without .png>-page<n>.png"; $WB_PROBE_ROWS (paths separated
// by new lines) adds those files to the processing list first, as the file picker adds them.
// Before closing, Probe.so also logs "page <title>" for the page in front, and with
// $WB_PROBE_JOURNAL writes the log window's lines to that file.
#include <common/CommonIntf.h>
#include <common/FileSize.h>
#include <common/QuiltModule.h>
#include <keystone/Factory.h>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTimer>
#include <stdexcept>

namespace {

void ProbeLog(const QString& event) {
  const QString path = qEnvironmentVariable("WB_PROBE_LOG");
  if (path.isEmpty()) return;
  QFile f(path);
  if (!f.open(QIODevice::Append | QIODevice::Text)) return;
  f.write((common::ThisLibraryFileName() + QLatin1Char(' ') + event + QLatin1Char('\n')).toUtf8());
}

bool IsNamed(const char* name) {
  return common::ThisLibraryFileName() == QLatin1String(name);
}

void MaybeThrow(const char* what) {
  if (qEnvironmentVariable("WB_PROBE_THROW") == common::ThisLibraryFileName())
    throw std::runtime_error(std::string("probe ") + what + " failed on purpose");
}

// Adds the files of $WB_PROBE_ROWS to the processing list, each with its size and type.
void AddProbeRows() {
  const QString paths = qEnvironmentVariable("WB_PROBE_ROWS");
  auto list = keystone::TryGet<common::IProcessingList>();
  if (paths.isEmpty() || !list) return;
  const QMap<QString, QString> types = list->GetFileTypes();
  for (const QString& path : paths.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    common::Json row = common::Json::object();
    row["文件名"] = path.toStdString();
    row["大小"] = common::FileSizeCellText(path).toStdString();
    row["类型"] = types.value(QStringLiteral("*.") + QFileInfo(path).suffix()).toStdString();
    list->InsertRow(-1, row);
  }
  list->EndUpdate();
}

// Logs the page in front; with `shotBase` saves a picture of the window with each page in front.
void VisitPages(QWidget* window, const QString& shotBase) {
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
    ProbeLog(QStringLiteral("page ") + tabs->tabText(tabs->currentIndex()));
    if (shotBase.isEmpty()) continue;
    const int front = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QApplication::processEvents();
      window->grab().save(QStringLiteral("%1-page%2.png").arg(shotBase).arg(i));
    }
    tabs->setCurrentIndex(front);
  }
}

void WriteJournal(const QString& path) {
  auto journal = keystone::Supports<common::ILogServ>(keystone::TryGet<common::IJournal>());
  if (path.isEmpty() || !journal) return;
  QStringList lines;
  journal->GetLines(&lines);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(lines.join(QLatin1Char('\n')).toUtf8());
}

class TProbeArranger : public common::IArranger {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IArranger, common::IHandleList, common::IUIForm>(this, iid);
  }
  QWidget* GetForm() override { return nullptr; }
  void AddForm(QWidget* form) override {
    auto main = keystone::TryGet<common::IMainForm>();
    if (!form || !main) return;
    form->setParent(main->GetForm());
    form->show();
  }
  void RemoveForm(QWidget* form) override { delete form; }
};

class TProbeNotifier : public common::INotifier {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::INotifier>(this, iid);
  }
  void Notify(int msg, common::IInterfacePtr sender, int param) override {
    QString from = QStringLiteral("other");
    if (auto m = keystone::Supports<common::IMainForm>(sender))
      from = QStringLiteral("mainform:") + m->GetCaption();
    ProbeLog(QStringLiteral("notifier %1 %2 %3").arg(msg).arg(param).arg(from));
    keystone::NotifyModules(msg, sender, param);
  }
};

struct TProbeServices {
  TProbeServices() {
    ProbeLog(QStringLiteral("load"));
    if (IsNamed("Arranger.so"))
      arranger = std::make_unique<keystone::TSingletonFactory>(
          common::IArranger::IID(),
          [](int) -> keystone::IInterfacePtr { return std::make_shared<TProbeArranger>(); });
    if (IsNamed("Probe.so"))
      notifier = std::make_unique<keystone::TSingletonFactory>(
          common::INotifier::IID(),
          [](int) -> keystone::IInterfacePtr { return std::make_shared<TProbeNotifier>(); });
  }
  std::unique_ptr<keystone::TSingletonFactory> arranger;
  std::unique_ptr<keystone::TSingletonFactory> notifier;
};
TProbeServices gProbeServices;

}  // namespace

class TProbeMod : public common::TQuiltModule {
 public:
  TProbeMod() { ProbeLog(QStringLiteral("create")); }
  ~TProbeMod() override { ProbeLog(QStringLiteral("destroy")); }
  void Init() override {
    ProbeLog(QStringLiteral("Init"));
    MaybeThrow("Init");
    const int quitMs = qEnvironmentVariableIntValue("WB_PROBE_QUIT_MS");
    if (quitMs > 0 && !IsNamed("Probe.so")) {
      QTimer::singleShot(3 * quitMs, [] {
        if (auto main = keystone::TryGet<common::IMainForm>()) main->GetForm()->close();
      });
    }
    if (IsNamed("Probe.so") && quitMs > 0) {
      QTimer::singleShot(quitMs, [] {
        auto main = keystone::TryGet<common::IMainForm>();
        if (!main) return;
        ProbeLog(QStringLiteral("caption ") + main->GetCaption());
        QWidget* w = main->GetForm();
        ProbeLog(QStringLiteral("size %1x%2").arg(w->width()).arg(w->height()));
        AddProbeRows();
        QApplication::processEvents();
        const QString shot = qEnvironmentVariable("WB_PROBE_SHOT");
        if (!shot.isEmpty()) w->grab().save(shot);
        QString shotBase = shot;
        if (shotBase.endsWith(QLatin1String(".png"))) shotBase.chop(4);
        VisitPages(w, shotBase);
        WriteJournal(qEnvironmentVariable("WB_PROBE_JOURNAL"));
        w->close();
      });
    }
    common::TQuiltModule::Init();
  }
  void final() override {
    ProbeLog(QStringLiteral("final"));
    MaybeThrow("final");
    common::TQuiltModule::final();
  }
  void Notify(int flags, const keystone::IInterfacePtr& intf, int param) override {
    ProbeLog(QStringLiteral("Notify %1 %2").arg(flags).arg(param));
    common::TQuiltModule::Notify(flags, intf, param);
  }
};

QUILT_MODULE(TProbeMod)

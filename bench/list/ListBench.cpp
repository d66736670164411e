// Folder search into the processing list: time for 10,000 and 100,000 files, the growth between
// them, memory for 100,000 rows and the cost of showing the end of the list.
//
//   list_bench [--files N,N,...] [--dir DIR]
//
// Prints one "key value" line per figure.
#include <common/CommonIntf.h>
#include <keystone/Factory.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "Ext.h"
#include "FilepickImpl.h"
#include "ProcListImpl.h"

namespace {

// Serves the configuration interface from one ini settings object at the given path. Settings()
// hands out a pointer into this object, so it is good only while the store lives. RootFilePath()
// is empty and NewAppSettings() returns null, so callers get nothing to work with beyond
// Settings().
class TBenchConfigStore : public common::IConfigStore {
 public:
  explicit TBenchConfigStore(const QString& path) : settings_(path, false) {}
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IConfigStore>(this, iid);
  }
  common::TSettings* Settings() override { return &settings_; }
  QString RootFilePath() override { return QString(); }
  std::unique_ptr<common::TSettings> NewAppSettings() override { return nullptr; }

 private:
  common::TIniSettings settings_;
};

// Drops what it is told and counts the calls, which SearchOnce compares with the row count. The
// counter is a plain long, so calls have to come from one thread.
class TCountingNotifier : public common::INotifier {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::INotifier>(this, iid);
  }
  void Notify(int, common::IInterfacePtr, int) override { ++count; }
  long count = 0;
};

// Resident memory from the kernel's status text: a line "VmRSS:   51234 kB" loses its
// six-character label, is trimmed and cut at the space, which leaves 51234. Without /proc the
// result is -1, and a difference of two such readings is 0.
long RssKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

// `files` files of about 1 KB in 100 sub-folders of `root`, half of them matching "*.docx".
void MakeTree(const QString& root, int files) {
  QDir dir(root);
  for (int i = 0; i < files; ++i) {
    const QString sub = QStringLiteral("d%1").arg(i % 100);
    // The folder names repeat after the first 100 files, so mkpath is needed only for those.
    if (i < 100) dir.mkpath(sub);
    // Folder number and file type share the parity of i, so odd folders hold only .docx and even
    // ones only .txt: file 103 is a .docx in d3.
    QFile f(dir.filePath(sub + QStringLiteral("/文件 %1.%2").arg(i).arg(i % 2 ? "docx" : "txt")));
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(1000 + i % 2000, 'x'));
  }
}

struct Run {
  int files = 0;
  int rows = 0;
  double seconds = 0;
  long rssDeltaKb = 0;
  double scrollMs = 0;
};

Run SearchOnce(const QString& root, int files) {
  Run run;
  run.files = files;
  auto notifier = std::make_shared<TCountingNotifier>();
  // Both factories are declared before the list pointer and the module, so they are destroyed
  // after them. They must also exist before TryGet asks for the list.
  keystone::TSingletonFactory listFactory(common::IProcessingList::IID(), [](int) {
    return keystone::IInterfacePtr(std::make_shared<proclist::TProcessingListImpl>());
  });
  keystone::TSingletonFactory notifierFactory(
      common::INotifier::IID(), [notifier](int) { return keystone::IInterfacePtr(notifier); });
  auto list = keystone::TryGet<common::IProcessingList>();
  auto* impl = dynamic_cast<proclist::TProcessingListImpl*>(list.get());
  list->SetFileTypes({QStringLiteral("*.docx=Word2007")});
  impl->GetForm()->resize(800, 600);
  impl->GetForm()->show();
  filepick::TFilepickMod mod;
  mod.Init();
  mod.Config()->setExt(QStringLiteral("*.docx|1"));
  mod.Config()->setExtSubDir(1);

  // Taken after the form is shown and the module set up, so the difference covers the search and
  // its rows, not the window itself.
  const long before = RssKb();
  QElapsedTimer timer;
  // The filter dialog is answered at once; its time is part of the figure, as for a user.
  auto* answer = new QTimer;
  // AddFiles blocks while the filter dialog is open, so the answer must come from a timer that
  // runs inside the dialog's own event loop. It has to be started before AddFiles.
  answer->setInterval(0);
  QObject::connect(answer, &QTimer::timeout, [answer] {
    if (auto* d = qobject_cast<filepick::TfrmExt*>(QApplication::activeModalWidget())) {
      // Stopped before the click, so that no further tick can press the button again.
      answer->stop();
      answer->deleteLater();
      d->btn3->click();
    }
  });
  answer->start();
  timer.start();
  mod.AddFiles({root});
  run.seconds = timer.nsecsElapsed() / 1e9;
  run.rows = list->RowCount();
  // Lets pending layout and painting finish, so their memory is in the difference but their time
  // is not in the seconds.
  QApplication::processEvents();
  run.rssDeltaKb = RssKb() - before;

  auto* view = qobject_cast<QTableView*>(impl->GetForm()->findChild<QTableView*>());
  timer.restart();
  // Even steps jump to the end and odd ones to the top, so each repaint draws other rows.
  // repaint() paints at once, where update() would only queue the work outside the timer.
  for (int i = 0; i < 20; ++i) {
    view->verticalScrollBar()->setValue(i % 2 ? 0 : view->verticalScrollBar()->maximum());
    view->viewport()->repaint();
  }
  run.scrollMs = timer.nsecsElapsed() / 1e6 / 20;
  if (notifier->count != run.rows)
    std::fprintf(stderr, "notifications %ld != rows %d\n", notifier->count, run.rows);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin in the QApplication constructor, so this must come first. A value
  // the user has set wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QList<int> sizes{20000, 200000};  // files on disk; half of them match
  QString base;
  const QStringList args = app.arguments();
  // An option in last place has no value and is ignored.
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--files")) {
      sizes.clear();
      for (const QString& n : args[i + 1].split(u',')) sizes << n.toInt();
    } else if (args[i] == QLatin1String("--dir")) {
      base = args[i + 1];
    }
  }
  QTemporaryDir scratch(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/list_bench-XXXXXX")
                                       : base + QStringLiteral("/list_bench-XXXXXX"));
  TBenchConfigStore store(scratch.filePath(QStringLiteral("settings.ini")));
  keystone::TSingletonFactory storeFactory(common::IConfigStore::IID(), [&store](int) {
    // A shared_ptr without an owner: releasing it never deletes the store, which lives on the
    // stack and must outlast whoever holds the pointer.
    return keystone::IInterfacePtr(
        std::shared_ptr<common::IConfigStore>(std::shared_ptr<common::IConfigStore>{}, &store));
  });

  std::vector<Run> runs;
  for (int files : sizes) {
    const QString root = scratch.filePath(QStringLiteral("tree%1").arg(files));
    QElapsedTimer make;
    make.start();
    MakeTree(root, files);
    std::printf("tree_%d_files_created_s %.2f\n", files, make.nsecsElapsed() / 1e9);
    runs.push_back(SearchOnce(root, files));
    const Run& r = runs.back();
    std::printf("search_%d_rows %d\n", r.rows, r.rows);
    std::printf("search_%d_rows_s %.3f\n", r.rows, r.seconds);
    std::printf("search_%d_rows_us_per_row %.2f\n", r.rows, r.seconds * 1e6 / std::max(1, r.rows));
    std::printf("search_%d_rows_rss_delta_mb %.1f\n", r.rows, r.rssDeltaKb / 1024.0);
    std::printf("scroll_%d_rows_repaint_ms %.2f\n", r.rows, r.scrollMs);
    std::fflush(stdout);
  }
  // Front and back are the first and last sizes in the order given, not the smallest and largest.
  // With 10,000 rows in 0.5 s and 100,000 in 6 s the ratios are 10.0, 12.00 and 1.20; a per-row
  // ratio of 1 means linear growth. Runs without rows are left out, as they would divide by zero.
  if (runs.size() >= 2 && runs.front().rows > 0 && runs.back().rows > 0) {
    const double perRowSmall = runs.front().seconds / runs.front().rows;
    const double perRowLarge = runs.back().seconds / runs.back().rows;
    std::printf("growth_rows_ratio %.1f\n", double(runs.back().rows) / runs.front().rows);
    std::printf("growth_time_ratio %.2f\n", runs.back().seconds / runs.front().seconds);
    std::printf("per_row_cost_ratio_large_vs_small %.2f\n", perRowLarge / perRowSmall);
  }
  std::printf("rss_total_mb %.1f\n", RssKb() / 1024.0);
  return 0;
}

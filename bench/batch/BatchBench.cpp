// A batch of small files through the real program, offscreen: files per second, and whether the
// cost per file (list status + log window line) stays flat from the first file to the last.
//
//   batch_bench [files]        (default 2000)
//   batch_bench --slice IN OUT [SECONDS_FILE]
//
// With --slice, the documents of the folder IN (all six types) go through the window once with the
// bench job's rules (公司→集团, Acme Corporation→Globex Inc), saved into the folder OUT, and the
// batch's seconds (from the answer to the save dialog to the end message) are printed (and written
// to SECONDS_FILE):
// bench/compare times the window beside the command-line runner that way.
//
// Three runs: real documents (a third each .docx, .xlsx, .pptx), then rows whose files are missing
// (only the list and the log window work) with no filter, then the same with a filter in the log
// window (each new line is matched and, when it matches, appended).
#include <keystone/Factory.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "PptxFixture.h"
#include "WordFixture.h"
#include "WorkbenchHarness.h"
#include "XlsxFixture.h"

namespace {

// A log service that notes when each line arrives: one line per file.
class TClockServ : public common::ILogServ {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::ILogServ>(this, iid);
  }
  void LogFmt(const QString&, const QVariantList&, keystone::IInterfacePtr, int) override {
    stamps.push_back(clock.nsecsElapsed());
  }
  void Log(const QString&, keystone::IInterfacePtr, int) override {
    stamps.push_back(clock.nsecsElapsed());
  }
  bool Refresh() override { return true; }
  QString GetText() override { return {}; }
  void GetLines(QStringList*) override {}
  void SetMaxLines(int) override {}
  void Clear() override {}
  QString GetName() override { return QStringLiteral("clock"); }
  QString GetCaption() override { return GetName(); }
  void SetFilter(const QString&) override {}
  void SetLevelNames(const common::Json&) override {}
  QElapsedTimer clock;
  std::vector<qint64> stamps;
};

// Presses "处理", answers "覆盖原文件" (or "保存到目录" `folder`) and closes "处理完成". The
// seconds are the batch's: from the answer to the save dialog (the user's last step) to the end
// message; showing the two dialogs is left out, as the user's reading of them is.
double RunBatch(const QString& folder = {}) {
  QElapsedTimer t;
  double seconds = 0;
  auto* watch = new QTimer(qApp);
  watch->setInterval(1);
  QObject::connect(watch, &QTimer::timeout, watch, [folder, &t, &seconds] {
    QWidget* top = QApplication::activeModalWidget();
    if (!top) return;
    if (auto* rb = top->findChild<QRadioButton*>(QStringLiteral("rb1"))) {
      if (folder.isEmpty()) {
        rb->setChecked(true);
      } else {
        top->findChild<QRadioButton*>(QStringLiteral("rb3"))->setChecked(true);
        top->findChild<QLineEdit*>(QStringLiteral("edt2"))->setText(folder);
      }
      t.start();
      top->findChild<QPushButton*>(QStringLiteral("btn1"))->click();
    } else if (auto* box = qobject_cast<QMessageBox*>(top)) {
      if (seconds == 0 && t.isValid()) seconds = t.nsecsElapsed() / 1e9;
      box->done(QMessageBox::Ok);
    }
  });
  watch->start();
  e2e::ToolButton(QStringLiteral("处理"))->click();
  delete watch;
  return seconds;
}

// Mean milliseconds per file over the first and the last tenth of the lines.
std::pair<double, double> FirstLast(const std::vector<qint64>& s) {
  const size_t n = s.size();
  const size_t k = std::max<size_t>(n / 10, 2);
  if (n < 2 * k) return {0, 0};
  const double first = (s[k] - s[0]) / 1e6 / static_cast<double>(k);
  const double last = (s[n - 1] - s[n - 1 - k]) / 1e6 / static_cast<double>(k);
  return {first, last};
}

void Report(const char* name, int files, double seconds, const std::vector<qint64>& stamps) {
  const auto [first, last] = FirstLast(stamps);
  std::printf(
      "%-34s %6d files %8.2f s %9.1f files/s   per file: first 10%% %.3f ms, last 10%% %.3f ms, "
      "ratio %.2f\n",
      name, files, seconds, files / seconds, first, last, first > 0 ? last / first : 0.0);
}

// The bench job's rules for every kind.
void SetBenchRules() {
  for (rules::TRuleKind kind :
       {rules::TRuleKind::Word, rules::TRuleKind::Excel, rules::TRuleKind::PPT}) {
    e2e::Handle(kind)->ClearRules();
    e2e::Handle(kind)->ImportRules(
        e2e::RuleText(kind, {{QStringLiteral("公司"), QStringLiteral("集团")},
                             {QStringLiteral("Acme Corporation"), QStringLiteral("Globex Inc")}}));
  }
}

int RunSlice(const QString& in, const QString& out, const QString& secondsFile) {
  QStringList paths;
  for (const QFileInfo& file : QDir(in).entryInfoList(
           {"*.docx", "*.xlsx", "*.pptx", "*.doc", "*.xls", "*.ppt"}, QDir::Files, QDir::Name))
    paths << file.absoluteFilePath();
  SetBenchRules();
  e2e::SetRows(paths);
  const double seconds = RunBatch(out);
  const QStringList statuses = e2e::Statuses();
  const auto failed = std::count_if(statuses.begin(), statuses.end(), [](const QString& s) {
    return !s.startsWith(QStringLiteral("替换")) && s != QStringLiteral("未替换");
  });
  std::printf("%lld files, %.3f s, %lld not done\n", static_cast<long long>(paths.size()), seconds,
              static_cast<long long>(failed));
  if (!secondsFile.isEmpty()) {
    QFile file(secondsFile);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(QByteArray::number(seconds, 'f', 6));
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int rcArgc = 1;
  if (argc >= 4 && std::string(argv[1]) == "--slice") {
    const QString in = QString::fromLocal8Bit(argv[2]), out = QString::fromLocal8Bit(argv[3]);
    const QString secondsFile = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    return e2e::RunWithWorkbench(rcArgc, argv, [&] { return RunSlice(in, out, secondsFile); });
  }
  const int files = argc > 1 ? std::max(30, std::atoi(argv[1])) : 2000;
  return e2e::RunWithWorkbench(rcArgc, argv, [files] {
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < files; ++i) {
      const QString base = dir.filePath(QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0')));
      switch (i % 3) {
        case 0: {
          wordtest::TDocSpec doc;
          doc.body = wordtest::P("foo and foo") + wordtest::P("bar foo");
          wordtest::MakeDocx(base + ".docx", doc);
          paths << base + ".docx";
          break;
        }
        case 1: {
          xltest::BookSpec book;
          book.strings = std::vector<std::string>{"<t>foo</t>"};
          book.sheets.push_back({"Sheet1", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"});
          xltest::WriteBook(base + ".xlsx", book);
          paths << base + ".xlsx";
          break;
        }
        default:
          ppttest::WriteDeck(base + ".pptx", ppttest::TextBoxDeck({"foo one", "two foo"}));
          paths << base + ".pptx";
      }
    }
    for (rules::TRuleKind kind :
         {rules::TRuleKind::Word, rules::TRuleKind::Excel, rules::TRuleKind::PPT}) {
      e2e::Handle(kind)->ClearRules();
      e2e::Handle(kind)->ImportRules(
          e2e::RuleText(kind, QStringLiteral("foo"), QStringLiteral("bar")));
    }
    auto ledger = keystone::Get<common::ILedger>();
    auto clock = std::make_shared<TClockServ>();
    ledger->AddLogServ(clock);
    auto journal = keystone::Supports<common::ILogServ>(keystone::Get<common::IJournal>());

    std::printf("batch benchmark: %d files, offscreen, through the installed modules\n", files);
    e2e::SetRows(paths);
    e2e::ClearLog();
    clock->stamps.clear();
    clock->clock.start();
    double s = RunBatch();
    Report("documents (docx/xlsx/pptx)", files, s, clock->stamps);

    QStringList missing;
    for (int i = 0; i < files; ++i) missing << dir.filePath(QStringLiteral("gone%1.docx").arg(i));
    e2e::SetRows(missing);
    e2e::ClearLog();
    clock->stamps.clear();
    clock->clock.start();
    s = RunBatch();
    Report("list + log window only", files, s, clock->stamps);

    e2e::ClearLog();
    journal->SetFilter(QStringLiteral("失败"));
    clock->stamps.clear();
    clock->clock.start();
    s = RunBatch();
    Report("same, log window filtered", files, s, clock->stamps);
    journal->SetFilter(QString());

    ledger->RemoveLogServ(clock);
    const QStringList statuses = e2e::Statuses();
    std::printf("rows %lld, last status %s\n", static_cast<long long>(statuses.size()),
                statuses.isEmpty() ? "-" : statuses.last().toUtf8().constData());
    return 0;
  });
}

// The whole run as a user makes it: files in the list, rules of the three kinds, "处理" with the
// save options answered, every row's status and the log lines; cancel; "清空"; an empty list.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <map>

#include <common/BatchReportIntf.h>

#include "ModalAnswer.h"
#include "PptxFixture.h"
#include "WordFixture.h"
#include "WorkbenchHarness.h"
#include "XlsxFixture.h"

using rules::TRuleKind;

namespace {

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(words.isValid() && sheets.isValid() && slides.isValid());
    docx = words.filePath("报告 a.docx");
    xlsx = sheets.filePath("b.xlsx");
    pptx = slides.filePath("c.PPTX");
    missing = words.filePath("missing.docx");
    txt = words.filePath("notes.txt");
    wordtest::TDocSpec doc;
    doc.body = wordtest::P("foo and foo") + wordtest::P("one more foo");
    ASSERT_TRUE(wordtest::MakeDocx(docx, doc));
    xltest::BookSpec book;
    book.strings = std::vector<std::string>{"<t>foo</t>"};
    book.sheets.push_back({"Sheet1", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"});
    ASSERT_TRUE(xltest::WriteBook(xlsx, book));
    ASSERT_TRUE(ppttest::WriteDeck(pptx, ppttest::TextBoxDeck({"foo one", "two foo"})));
    QFile t(txt);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("foo");
    t.close();

    for (TRuleKind kind : {TRuleKind::Word, TRuleKind::Excel, TRuleKind::PPT}) {
      e2e::Handle(kind)->ClearRules();
      ASSERT_TRUE(e2e::Handle(kind)->ImportRules(e2e::RuleText(kind, "foo", "bar")));
    }
    e2e::SetRows({docx, xlsx, pptx, missing, txt});
    e2e::ClearLog();
  }

  // Presses "处理" and answers the save options with `outType` (-1: cancel); returns the texts
  // of the message boxes shown after the dialog.
  QStringList Process(int outType, const QString& suffix = {}, const QString& folder = {}) {
    QStringList messages;
    int dialogs = 0;
    testsupport::OnNextModal([&](QWidget* w) {
      ++dialogs;
      EXPECT_EQ(w->windowTitle(), "保存文件方式");
      // Whatever comes after the dialog is recorded and closed.
      auto* watch = new QTimer(qApp);
      watch->setInterval(5);
      QObject::connect(watch, &QTimer::timeout, watch, [&messages] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          messages << box->text();
          box->done(QMessageBox::Ok);
        }
      });
      watch->start();
      watchers.push_back(watch);
      if (outType < 0) {
        w->findChild<QPushButton*>("btn2")->click();
        return;
      }
      const char* rb[] = {"rb1", "rb2", "rb3"};
      w->findChild<QRadioButton*>(rb[outType])->setChecked(true);
      if (outType == 1) w->findChild<QLineEdit*>("edt1")->setText(suffix);
      if (outType == 2) w->findChild<QLineEdit*>("edt2")->setText(folder);
      w->findChild<QPushButton*>("btn1")->click();
    });
    e2e::ToolButton("处理")->click();
    QApplication::processEvents();
    for (QTimer* t : watchers) delete t;
    watchers.clear();
    EXPECT_EQ(dialogs, 1);
    return messages;
  }

  // `count` copies of the document beside it (copy0.docx, ...).
  QStringList CopiesOfDocx(int count) const {
    QStringList copies;
    for (int i = 0; i < count; ++i) {
      copies << words.filePath(QString("copy%1.docx").arg(i));
      EXPECT_TRUE(QFile::copy(docx, copies.back())) << copies.back().toStdString();
    }
    return copies;
  }

  QTemporaryDir words, sheets, slides, out;
  QString docx, xlsx, pptx, missing, txt;
  std::vector<QTimer*> watchers;
};

// Every entry below the folders with its bytes and modification time: a preview changes none.
std::map<QString, QString> FolderState(const QStringList& folders) {
  std::map<QString, QString> state;
  for (const QString& folder : folders) {
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QFileInfo info(it.next());
      QFile file(info.filePath());
      const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      state[info.filePath()] = QString::number(info.lastModified().toMSecsSinceEpoch()) + u' ' +
                               QString::fromLatin1(bytes.toHex());
    }
  }
  return state;
}

// "预览" sits right after "处理" and walks the list like it, asking nothing and writing nothing:
// each row's status says what a run would replace, the log shows every replacement at the
// detail level, and a real run afterwards makes exactly those counts.
TEST_F(BatchRun, PreviewCountsAndShowsTheMatchesButWritesNothing) {
  const QList<QToolButton*> buttons =
      keystone::TryGet<common::IToolstrip>()->GetForm()->findChildren<QToolButton*>();
  QStringList order;
  for (QToolButton* b : buttons) order << b->text();
  EXPECT_EQ(order.indexOf("预览"), order.indexOf("处理") + 1) << order.join(' ').toStdString();
  EXPECT_EQ(e2e::ToolButton("预览")->width(), e2e::ToolButton("处理")->width());

  const QStringList folders = {words.path(), sheets.path(), slides.path()};
  const std::map<QString, QString> before = FolderState(folders);
  QStringList messages;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&messages] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      messages << box->text();
      box->done(QMessageBox::Ok);
    }
  });
  watch.start();
  e2e::ToolButton("预览")->click();
  QApplication::processEvents();
  watch.stop();

  EXPECT_EQ(messages, QStringList({"预览完成"}));  // no save-options dialog came first
  EXPECT_EQ(e2e::Statuses(), QStringList({"将替换3次", "将替换", "将替换2次", "未找到", ""}));
  EXPECT_EQ(
      e2e::LogBodies(),
      QStringList(
          {" [预览] 将替换3次: " + docx, "     " + docx + ":word/document.xml:1: [foo→bar] and foo",
           "     " + docx + ":word/document.xml:1: foo and [foo→bar]",
           "     " + docx + ":word/document.xml:2: one more [foo→bar]", " [预览] 将替换: " + xlsx,
           "     " + xlsx + ":xl/worksheets/sheet1.xml:A1: [foo→bar]", " [预览] 将替换2次: " + pptx,
           "     " + pptx + ":ppt/slides/slide1.xml:1: [foo→bar] one",
           "     " + pptx + ":ppt/slides/slide1.xml:2: two [foo→bar]",
           " [失败] 文件未找到: " + missing}));
  EXPECT_EQ(FolderState(folders), before);

  // The log window's 保存 gives the preview's record as JSON Lines, one object per row.
  const QString report = out.filePath("preview.jsonl");
  QString saved;
  testsupport::OnNextModal([&](QWidget* w) {
    testsupport::AnswerNextMessageBox(&saved);
    ASSERT_TRUE(testsupport::AcceptFileDialog(w, report));
  });
  keystone::Get<common::IJournal>()->GetForm()->findChild<QAbstractButton*>("btn4")->click();
  EXPECT_EQ(saved, "保存成功");
  QFile file(report);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList rows;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const common::Json record = common::Json::parse(line.toStdString());
    rows << QString::fromStdString(
        record.at("path").get<std::string>() + " " + record.at("status").get<std::string>() + " " +
        std::to_string(record.at("count").get<int>()) + " " + record.at("rules").dump());
  }
  const QString foo = R"([{"find":"foo","count":%1}])";
  EXPECT_EQ(rows, QStringList({docx + " preview 3 " + foo.arg(3), xlsx + " preview 1 " + foo.arg(1),
                               pptx + " preview 2 " + foo.arg(2),
                               missing + " not_found 0 " + foo.arg(0)}));

  EXPECT_EQ(Process(0), QStringList({"处理完成"}));
  EXPECT_EQ(e2e::Statuses(), QStringList({"替换3次", "替换成功", "替换2次", "未找到", ""}));
}

// The record lists every rule of the file's kind with its count, also the rules after the last
// one that counted something.
TEST_F(BatchRun, TheRecordListsEveryRuleOfTheKindWithItsCount) {
  e2e::Handle(TRuleKind::Word)->ClearRules();
  ASSERT_TRUE(e2e::Handle(TRuleKind::Word)
                  ->ImportRules(e2e::RuleText(TRuleKind::Word,
                                              {{"zzz", "y"}, {"foo", "bar"}, {"qqq", "x"}})));
  e2e::SetRows({docx});
  EXPECT_EQ(Process(0), QStringList({"处理完成"}));
  const QStringList lines = keystone::Get<common::IBatchReport>()->ReportLines();
  ASSERT_EQ(lines.size(), 1);
  const common::Json record = common::Json::parse(lines[0].toStdString());
  EXPECT_EQ(record.at("rules").dump(),
            R"([{"find":"zzz","count":0},{"find":"foo","count":3},{"find":"qqq","count":0}])");
}

struct OutCase {
  const char* name;
  int outType;
};
class BatchRunOutput : public BatchRun, public ::testing::WithParamInterface<OutCase> {};

TEST_P(BatchRunOutput, EveryRowGetsItsStatusAndLogLineInOrder) {
  const int outType = GetParam().outType;
  const QString folder = out.filePath("结果/深");
  const QStringList messages = Process(outType, "_改", folder);
  EXPECT_EQ(messages, QStringList({"处理完成"}));
  EXPECT_EQ(e2e::Statuses(), QStringList({"替换3次", "替换成功", "替换2次", "未找到", ""}));

  const QStringList log = e2e::LogBodies();
  ASSERT_EQ(log.size(), 4) << log.join('\n').toStdString();
  EXPECT_EQ(log[0], " [成功] 替换3次: " + docx);
  EXPECT_EQ(log[1], " [成功] 替换成功: " + xlsx);
  EXPECT_EQ(log[2], " [成功] 替换2次: " + pptx);
  EXPECT_EQ(log[3], " [失败] 文件未找到: " + missing);

  // Where the results went.
  auto target = [&](const QString& src) {
    const QFileInfo fi(src);
    if (outType == 1) return fi.dir().filePath(fi.completeBaseName() + "_改." + fi.suffix());
    if (outType == 2) return QDir(folder).filePath(fi.fileName());
    return src;
  };
  // Each file's text as written: (part, a text of the source, the same text replaced).
  struct Expect {
    QString src;
    std::string part, before, after;
  };
  const Expect expects[] = {{docx, "word/document.xml", "foo and foo", "bar and bar"},
                            {xlsx, "xl/worksheets/sheet1.xml", "", ""},
                            {pptx, "ppt/slides/slide1.xml", "two foo", "two bar"}};
  for (const Expect& e : expects) {
    const std::string result =
        e2e::PartText(target(e.src), e.part) + e2e::PartText(target(e.src), "xl/sharedStrings.xml");
    // The new text may be split over runs: the replaced word is there, the old phrase is gone.
    EXPECT_NE(result.find("bar"), std::string::npos) << target(e.src).toStdString();
    if (!e.before.empty()) {
      EXPECT_EQ(result.find(e.before), std::string::npos) << target(e.src).toStdString();
    }
    if (outType != 0 && !e.before.empty()) {
      EXPECT_NE(e2e::PartText(e.src, e.part).find(e.before), std::string::npos) << "source kept";
    }
  }
  EXPECT_FALSE(QFile::exists(target(txt)) && outType != 0);
}

INSTANTIATE_TEST_SUITE_P(OutputTypes, BatchRunOutput,
                         ::testing::Values(OutCase{"Overwrite", 0}, OutCase{"Suffix", 1},
                                           OutCase{"Folder", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchRun, CancelLeavesEveryStatusEmptyAndShowsNoDoneMessage) {
  Process(0);  // every row gets a status first
  ASSERT_EQ(e2e::Statuses()[0], "替换3次");
  e2e::ClearLog();
  const QByteArray before = [&] {
    QFile f(docx);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  const QStringList messages = Process(-1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  EXPECT_EQ(e2e::Statuses(), QStringList({"", "", "", "", ""}));
  EXPECT_TRUE(e2e::LogBodies().isEmpty());
  QFile f(docx);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

TEST_F(BatchRun, EmptyListAsksForFiles) {
  e2e::SetRows({});
  QString text;
  testsupport::AnswerNextMessageBox(&text);
  e2e::ToolButton("处理")->click();
  EXPECT_EQ(text, "请增加文件到列表中！");
}

TEST_F(BatchRun, ClearAnsweredNoKeepsTheRulesAndYesEmptiesAllThree) {
  auto ruleCount = [](TRuleKind kind) {
    QString text;
    e2e::Handle(kind)->ExportRules(text);
    return text.count("<PropertyItem ");
  };
  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    QString text, title;
    testsupport::AnswerNextMessageBox(&text, answer, &title);
    e2e::ToolButton("清空")->click();
    EXPECT_EQ(text, "确定清空Word/Excel/PPT中的所有替换项吗？");
    EXPECT_EQ(title, "警告");
    for (TRuleKind kind : {TRuleKind::Word, TRuleKind::Excel, TRuleKind::PPT})
      EXPECT_EQ(ruleCount(kind), answer == QMessageBox::No ? 1 : 0);
  }
}

TEST_F(BatchRun, EndOfficeAnsweredNoKeepsTheProgram) {
  QString text, title;
  testsupport::AnswerNextMessageBox(&text, QMessageBox::No, &title);
  e2e::ToolButton("结束Office")->click();
  EXPECT_TRUE(text.startsWith("结束所有Excel, Word, PowerPoint前请确认没有未保存的内容，"));
  EXPECT_TRUE(text.endsWith("结束Office软件后本软件也将关闭，是否强制结束所有Office软件？"));
  EXPECT_EQ(title, "警告");
  EXPECT_TRUE(keystone::Get<common::IMainForm>()->GetForm()->isVisible());
}

TEST_F(BatchRun, ASecondPressDuringABatchStartsNoSecondBatch) {
  // More rows, so the batch lets events through; a press queued meanwhile must be ignored.
  const QStringList paths = CopiesOfDocx(4);
  e2e::SetRows(paths);
  int doneMessages = 0, dialogs = 0;
  auto* watch = new QTimer(qApp);
  watch->setInterval(2);
  QObject::connect(watch, &QTimer::timeout, watch, [&] {
    QWidget* top = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(top)) {
      if (box->text() == "处理完成") ++doneMessages;
      box->done(QMessageBox::Ok);
    } else if (top && top->findChild<QRadioButton*>("rb1")) {
      ++dialogs;
      top->findChild<QRadioButton*>("rb1")->setChecked(true);
      QTimer::singleShot(0, [] { e2e::ToolButton("处理")->click(); });
      top->findChild<QPushButton*>("btn1")->click();
    }
  });
  watch->start();
  e2e::ToolButton("处理")->click();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  delete watch;
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(doneMessages, 1);
  EXPECT_EQ(e2e::Statuses(), QStringList({"替换3次", "替换3次", "替换3次", "替换3次"}));
}

// SIGTERM while files are in hand: those finish, no further file starts, no end message waits
// for an answer (the window is closing). The rows done are the first ones, every other file is
// untouched, and the work never ran further past the row shown than its limit (files started and
// outcomes waiting, eight of each per worker). Enough rows that the window's events get a turn
// before the end. Each test runs in its own process, so the stop this leaves behind ends nothing
// else.
TEST_F(BatchRun, AStopSignalEndsTheBatchAfterTheFilesInHand) {
  const int count = 300;
  const QStringList paths = CopiesOfDocx(count);
  const auto bytes = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray original = bytes(paths[0]);
  e2e::SetRows(paths);
  int shown = -1;  // rows done when the signal came
  QStringList messages;
  auto* watch = new QTimer(qApp);
  watch->setInterval(1);
  QObject::connect(watch, &QTimer::timeout, watch, [&] {
    QWidget* top = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(top)) {
      messages << box->text();
      box->done(QMessageBox::Ok);
    } else if (top && top->findChild<QRadioButton*>("rb1")) {
      top->findChild<QRadioButton*>("rb1")->setChecked(true);  // over the sources
      top->findChild<QPushButton*>("btn1")->click();
    } else if (shown < 0 && !e2e::Statuses().value(0).isEmpty()) {
      shown = static_cast<int>(e2e::Statuses().count(QStringLiteral("替换3次")));
      ::kill(::getpid(), SIGTERM);
    }
  });
  watch->start();
  e2e::ToolButton("处理")->click();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  delete watch;
  ASSERT_GT(shown, 0);
  ASSERT_LT(shown, count) << "the batch ended before the signal";
  EXPECT_EQ(messages, QStringList());
  const QStringList statuses = e2e::Statuses();
  const int done = static_cast<int>(statuses.count(QStringLiteral("替换3次")));
  EXPECT_GE(done, shown);
  EXPECT_LE(done, shown + 16 * QThread::idealThreadCount());
  const QStringList log = e2e::LogBodies();
  ASSERT_EQ(log.size(), done) << log.join('\n').toStdString();
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(statuses[i], i < done ? "替换3次" : "");
    EXPECT_EQ(bytes(paths[i]) == original, i >= done) << "saved over itself only when processed";
    if (i < done) {
      EXPECT_EQ(log[i], " [成功] 替换3次: " + paths[i]);
    }
  }
}

// The same file twice, saved over itself: the second row reads what the first wrote (and, as two
// outputs of one batch never meet, saves beside it), while the rows between them run beside them.
TEST_F(BatchRun, RowsOfTheSameFileRunInListOrder) {
  const QStringList copies = CopiesOfDocx(4);
  e2e::SetRows({copies[0], copies[1], copies[2], copies[0], copies[3]});
  EXPECT_EQ(Process(0), QStringList({"处理完成"}));
  EXPECT_EQ(e2e::Statuses(), QStringList({"替换3次", "替换3次", "替换3次", "替换0次", "替换3次"}));
  const QStringList log = e2e::LogBodies();
  ASSERT_EQ(log.size(), 6) << log.join('\n').toStdString();
  EXPECT_EQ(log[3], " [成功] 替换0次: " + copies[0]);
  EXPECT_TRUE(log[4].endsWith(QFileInfo(copies[0]).path() + "/copy0 (2).docx"))
      << log[4].toStdString();
  EXPECT_EQ(log[5], " [成功] 替换3次: " + copies[3]);
}

}  // namespace

int main(int argc, char** argv) {
  return e2e::RunWithWorkbench(argc, argv, [&] {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  });
}

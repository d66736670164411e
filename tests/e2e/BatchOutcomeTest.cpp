// What a batch in the window tells and keeps: the window answers while a slow row runs, outputs of
// the same name never overwrite each other, every failure names its reason on a second log line,
// and the end message says where a walk stopped.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Corpus.h"
#include "ModalAnswer.h"
#include "PptxFixture.h"
#include "WordFixture.h"
#include "WorkbenchHarness.h"
#include "XlsxFixture.h"

using rules::TRuleKind;

namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool MakeDoc(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).path());
  wordtest::TDocSpec doc;
  doc.body = wordtest::P(text);
  return wordtest::MakeDocx(path, doc);
}

class BatchOutcome : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (TRuleKind kind : {TRuleKind::Word, TRuleKind::Excel, TRuleKind::PPT}) {
      e2e::Handle(kind)->ClearRules();
      ASSERT_TRUE(e2e::Handle(kind)->ImportRules(e2e::RuleText(kind, "foo", "bar")));
    }
    e2e::ClearLog();
  }
  void TearDown() override {
    for (QTimer* t : watchers) delete t;
    watchers.clear();
  }

  // Presses "处理", answers the save options (0 in place, 2 into `folder`) and records every
  // message box shown afterwards; `during` runs while the batch works, once the dialog is gone.
  QStringList Process(int outType, const QString& folder = {},
                      const std::function<void()>& during = {}) {
    QStringList messages;
    testsupport::OnNextModal([&, outType, folder, during](QWidget* w) {
      auto* watch = new QTimer(qApp);
      watch->setInterval(5);
      QObject::connect(watch, &QTimer::timeout, watch, [&messages] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The question of "清空" is the test's own to answer.
        if (box && box->text() != QStringLiteral("确定清空Word/Excel/PPT中的所有替换项吗？")) {
          messages << box->text();
          box->done(QMessageBox::Ok);
        }
      });
      watch->start();
      watchers.push_back(watch);
      w->findChild<QRadioButton*>(outType == 2 ? "rb3" : "rb1")->setChecked(true);
      if (outType == 2) w->findChild<QLineEdit*>("edt2")->setText(folder);
      w->findChild<QPushButton*>("btn1")->click();
      if (during) QTimer::singleShot(0, during);
    });
    e2e::ToolButton("处理")->click();
    QApplication::processEvents();
    return messages;
  }

  QString Path(const QString& rel) const { return dir.filePath(rel); }

  QTemporaryDir dir;
  std::vector<QTimer*> watchers;
};

// A converter that takes its time, standing in for LibreOffice: a legacy row then runs for
// seconds, and the window must go on repainting and taking clicks meanwhile.
class SlowConverter {
 public:
  // `dir` gets the converter and the document it hands out, which holds `text`.
  SlowConverter(const QString& dir, const std::string& text, int seconds)
      : oldPath_(qgetenv("PATH")) {
    const QString bin = dir + "/bin", docx = dir + "/converted.docx";
    MakeDoc(docx, text);
    const QString script = bin + "/soffice";
    WriteBytes(script,
               "#!/bin/sh\n"
               "sleep " +
                   QByteArray::number(seconds) +
                   "\n"
                   "while [ $# -gt 1 ]; do\n"
                   "  case \"$1\" in --convert-to) to=\"$2\";; --outdir) out=\"$2\";; esac\n"
                   "  shift\n"
                   "done\n"
                   "base=$(basename \"$1\"); base=\"${base%.*}\"; ext=\"${to%%:*}\"\n"
                   "if [ \"$ext\" = docx ]; then cp \"$WB_FAKE_DOCX\" \"$out/$base.docx\";\n"
                   "else cp \"$1\" \"$out/$base.$ext\"; fi\n");
    QFile::setPermissions(script,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("WB_FAKE_DOCX", docx.toUtf8());
    qputenv("PATH", bin.toUtf8() + ":" + oldPath_);
  }
  // A legacy file the converter turns into its document.
  static QString LegacyFile(const QString& path) {
    WriteBytes(path, QByteArray::fromHex("d0cf11e0a1b11ae1") + "legacy body");
    return path;
  }
  ~SlowConverter() {
    qputenv("PATH", oldPath_);
    qunsetenv("WB_FAKE_DOCX");
  }

 private:
  QByteArray oldPath_;
};

// A legacy row that a slow converter holds up, then more quick rows (each "foo") than the work may
// run ahead of the row shown.
QStringList SlowThenQuickRows(const QTemporaryDir& dir) {
  QStringList rows = {SlowConverter::LegacyFile(dir.filePath("slow.doc"))};
  // Past the row shown the work holds at most eight outcomes per worker and starts at most eight
  // files per worker beyond those.
  for (int i = 0; i < 16 * QThread::idealThreadCount() + 4; ++i) {
    rows << dir.filePath(QString("after%1.docx").arg(i));
    EXPECT_TRUE(MakeDoc(rows.back(), "foo"));
  }
  return rows;
}

// After a stop: the rows done are the first ones, at least one and not all, and every other row's
// file is untouched. Returns how many were done.
int ExpectFirstRowsDone(const QStringList& rows) {
  const QStringList statuses = e2e::Statuses();
  const int done = static_cast<int>(statuses.size() - statuses.count(QString()));
  EXPECT_GE(done, 1);
  EXPECT_LT(done, rows.size()) << "the work went on past its limit";
  for (int i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(statuses.value(i), i < done ? "替换1次" : "");
    if (i == 0) continue;
    const bool replaced =
        e2e::PartText(rows[i], "word/document.xml").find("bar") != std::string::npos;
    EXPECT_EQ(replaced, i < done);
  }
  return done;
}

TEST_F(BatchOutcome, TheWindowAnswersWhileASlowRowRuns) {
  SlowConverter converter(dir.path(), "foo and foo", 2);
  const QString slow = SlowConverter::LegacyFile(Path("slow.doc"));
  const QString quick = Path("quick.docx");
  ASSERT_TRUE(MakeDoc(quick, "foo"));
  e2e::SetRows({slow, quick});

  QWidget probe;
  auto* button = new QPushButton("probe", &probe);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  probe.show();

  int ticksDuringRow = 0, clicksDuringRow = 0;
  QTimer ticker;
  ticker.setInterval(50);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    // Nothing is logged before the slow first row ends.
    if (!e2e::LogBodies().isEmpty()) return;
    ++ticksDuringRow;
    if (ticksDuringRow == 3) {
      QTest::mouseClick(button, Qt::LeftButton);
      clicksDuringRow = clicks;
    }
  });
  const QStringList messages = Process(0, {}, [&] { ticker.start(); });
  ticker.stop();

  EXPECT_EQ(messages, QStringList({"处理完成"}));
  EXPECT_GE(ticksDuringRow, 3);
  EXPECT_EQ(clicksDuringRow, 1);
  EXPECT_EQ(e2e::Statuses(), QStringList({"替换2次", "替换1次"}));
  const QStringList log = e2e::LogBodies();
  ASSERT_EQ(log.size(), 3) << log.join('\n').toStdString();
  EXPECT_EQ(log[0], " [成功] 替换2次: " + slow);
  // This converter cannot stay resident: the detail line says the file went the slower way.
  EXPECT_TRUE(
      log[1].trimmed().startsWith(QStringLiteral("LibreOffice 常驻进程无法启动，改用单次转换")))
      << log[1].toStdString();
  EXPECT_EQ(log[2], " [成功] 替换1次: " + quick);
}

TEST_F(BatchOutcome, OutputsOfTheSameNameGetNumberedNamesAndTheLogSaysWhere) {
  const QString a = Path("in/a/x.docx"), b = Path("in/b/x.docx"), c = Path("in/c/x.docx");
  ASSERT_TRUE(MakeDoc(a, "foo from a"));
  ASSERT_TRUE(MakeDoc(b, "foo from b"));
  ASSERT_TRUE(MakeDoc(c, "foo from c"));
  e2e::SetRows({a, b, c});
  const QString out = Path("out");
  EXPECT_EQ(Process(2, out), QStringList({"处理完成"}));

  EXPECT_EQ(e2e::Statuses(), QStringList({"替换1次", "替换1次", "替换1次"}));
  const std::string first = e2e::PartText(out + "/x.docx", "word/document.xml");
  const std::string second = e2e::PartText(out + "/x (2).docx", "word/document.xml");
  const std::string third = e2e::PartText(out + "/x (3).docx", "word/document.xml");
  EXPECT_NE(first.find("bar from a"), std::string::npos);
  EXPECT_NE(second.find("bar from b"), std::string::npos);
  EXPECT_NE(third.find("bar from c"), std::string::npos);

  const QStringList log = e2e::LogBodies();
  ASSERT_EQ(log.size(), 5) << log.join('\n').toStdString();
  EXPECT_EQ(log[0], " [成功] 替换1次: " + a);
  EXPECT_EQ(log[1], " [成功] 替换1次: " + b);
  EXPECT_TRUE(log[2].contains(out + "/x (2).docx")) << log[2].toStdString();
  EXPECT_EQ(log[3], " [成功] 替换1次: " + c);
  EXPECT_TRUE(log[4].contains(out + "/x (3).docx")) << log[4].toStdString();
}

struct BadInput {
  const char* name;
  std::function<bool(const QString&)> make;
  const char* reason;  // a part of the reason line
};

// The bad inputs of the engine's contract: each row fails with its specified line, and the
// second line says why in words the user understands.
TEST_F(BatchOutcome, EveryFailureNamesItsReasonOnASecondLine) {
  const QString corpus = testsupport::CorpusDir() + "/broken/";
  WB_SKIP_WITHOUT_CORPUS(QDir(corpus).exists());
  const auto copy = [&](const QString& file) {
    return [file, corpus](const QString& to) { return QFile::copy(corpus + file, to); };
  };
  const std::vector<BadInput> inputs = {
      {"zero.docx", [](const QString& p) { return WriteBytes(p, {}); }, "0 字节"},
      {"text.xlsx", [](const QString& p) { return WriteBytes(p, "just some text"); }, "不是 zip"},
      {"truncated.docx", copy("truncated62886.docx"), "截断"},
      {"encrypted.docx", copy("protected_agile.docx"), "加密"},
      {"bomb.pptx",
       [](const QString& p) {
         return pkgtest::WriteZip(p, {{"[Content_Types].xml", "<Types/>"},
                                      {"ppt/big.xml", std::string(24u << 20, ' ')}});
       },
       "压缩炸弹"},
      {"entities.xlsx", copy("poc-xmlbomb.xlsx"), "DTD"},
  };
  QStringList paths;
  for (const BadInput& input : inputs) {
    paths << Path(input.name);
    ASSERT_TRUE(input.make(paths.back())) << input.name;
  }
  e2e::SetRows(paths);
  EXPECT_EQ(Process(0), QStringList({"处理完成"}));

  const QStringList log = e2e::LogBodies();
  ASSERT_EQ(log.size(), 2 * paths.size()) << log.join('\n').toStdString();
  for (int i = 0; i < paths.size(); ++i) {
    const BadInput& input = inputs[static_cast<size_t>(i)];
    EXPECT_EQ(log[2 * i], " [失败] 打开失败: " + paths[i]) << input.name;
    EXPECT_TRUE(log[2 * i + 1].contains(QStringLiteral("原因："))) << log[2 * i + 1].toStdString();
    EXPECT_TRUE(log[2 * i + 1].contains(QString::fromUtf8(input.reason)))
        << input.name << ": " << log[2 * i + 1].toStdString();
  }
  EXPECT_EQ(e2e::Statuses(), QStringList(QList<QString>(paths.size(), "打开失败")));
}

TEST_F(BatchOutcome, AFolderThatCannotBeMadeStopsTheWalkAndTheMessageNamesTheRow) {
  const QString first = Path("first.docx"), second = Path("second.docx");
  ASSERT_TRUE(MakeDoc(first, "foo"));
  ASSERT_TRUE(MakeDoc(second, "foo"));
  const QString blocker = Path("blocker");
  ASSERT_TRUE(WriteBytes(blocker, "a file where the folder should be"));
  e2e::SetRows({Path("missing.docx"), first, second});

  const QStringList messages = Process(2, blocker + "/out");
  ASSERT_EQ(messages.size(), 1);
  EXPECT_NE(messages[0], "处理完成");
  EXPECT_TRUE(messages[0].contains(QStringLiteral("第2行"))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(blocker + "/out")) << messages[0].toStdString();
  EXPECT_EQ(e2e::Statuses(), QStringList({"未找到", "保存目录不存在", ""}));
  const QStringList log = e2e::LogBodies();
  ASSERT_EQ(log.size(), 3) << log.join('\n').toStdString();
  EXPECT_EQ(log[1], " [失败] 保存目录不存在: " + first);
  EXPECT_TRUE(log[2].contains(blocker + "/out")) << log[2].toStdString();
  EXPECT_NE(e2e::PartText(second, "word/document.xml").find("foo"), std::string::npos);
}

// "清空" while the slow first row runs: the files in hand finish with the rules of the batch and
// are shown, no further file starts (at most sixteen files per worker get ahead of the row shown),
// and the message names the last row done.
TEST_F(BatchOutcome, ClearingTheRulesStopsTheWalkAfterTheRowsInHand) {
  SlowConverter converter(dir.path(), "foo", 1);
  const QStringList rows = SlowThenQuickRows(dir);
  e2e::SetRows(rows);

  const QStringList messages = Process(0, {}, [] {
    testsupport::AnswerNextMessageBox(nullptr, QMessageBox::Yes);
    e2e::ToolButton("清空")->click();
  });
  const int done = ExpectFirstRowsDone(rows);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("替换项已被清空"))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("第%1行").arg(done)))
      << messages[0].toStdString();
}

// A missing file's row among the rows in hand at a stop is shown as "未找到" like the rows around
// it are shown done; the rows after the last file in hand stay blank.
TEST_F(BatchOutcome, AMissingFileAmongTheRowsInHandIsShownAfterAStop) {
  SlowConverter converter(dir.path(), "foo", 1);
  QStringList rows = SlowThenQuickRows(dir);
  const QString gone = Path("gone.docx");
  rows.insert(2, gone);
  e2e::SetRows(rows);
  Process(0, {}, [] {
    testsupport::AnswerNextMessageBox(nullptr, QMessageBox::Yes);
    e2e::ToolButton("清空")->click();
  });
  const QStringList statuses = e2e::Statuses();
  const int done = static_cast<int>(statuses.size() - statuses.count(QString()));
  ASSERT_GT(done, 3) << "the quick rows after the missing one were in hand";
  ASSERT_LT(done, rows.size()) << "the work went on past its limit";
  for (int i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(statuses.value(i), i >= done ? "" : i == 2 ? "未找到" : "替换1次");
  }
  EXPECT_TRUE(e2e::LogBodies().contains(" [失败] 文件未找到: " + gone))
      << e2e::LogBodies().join('\n').toStdString();
}

// Closing the window, or the program quitting (what its main loop makes of the last window
// closing; quit() acts only in a running main loop), while the slow first row runs: the files in
// hand finish and no further file starts; no end message waits for an answer. Each test runs in
// its own process, so the quit ends nothing else.
TEST_F(BatchOutcome, ClosingTheWindowEndsTheBatchAfterTheFilesInHand) {
  SlowConverter converter(dir.path(), "foo", 1);
  const QStringList rows = SlowThenQuickRows(dir);
  e2e::SetRows(rows);
  const QStringList messages =
      Process(0, {}, [] { keystone::Get<common::IMainForm>()->GetForm()->close(); });
  EXPECT_EQ(messages, QStringList());
  ExpectFirstRowsDone(rows);
}

TEST_F(BatchOutcome, QuittingEndsTheBatchAfterTheFilesInHand) {
  SlowConverter converter(dir.path(), "foo", 1);
  const QStringList rows = SlowThenQuickRows(dir);
  e2e::SetRows(rows);
  const QStringList messages = Process(0, {}, [] { QCoreApplication::exit(0); });
  EXPECT_EQ(messages, QStringList());
  ExpectFirstRowsDone(rows);
}

// The list replaced while the batch runs: the files it started finish and are logged (their rows
// are gone), the new rows are not touched, and the message says why the batch stopped.
TEST_F(BatchOutcome, AListChangedDuringTheBatchEndsItAfterTheFilesInHand) {
  SlowConverter converter(dir.path(), "foo", 1);
  const QString slow = SlowConverter::LegacyFile(Path("slow.doc"));
  const QString next = Path("next.docx"), other = Path("other.docx");
  ASSERT_TRUE(MakeDoc(next, "foo"));
  ASSERT_TRUE(MakeDoc(other, "foo"));
  e2e::SetRows({slow, next});

  const QStringList messages = Process(0, {}, [&] { e2e::SetRows({other, slow}); });
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("列表已被修改"))) << messages[0].toStdString();
  EXPECT_EQ(e2e::Statuses(), QStringList({"", ""}));
  EXPECT_NE(e2e::PartText(other, "word/document.xml").find("foo"), std::string::npos);
  // Both files were in hand when the list changed (two workers, or one that holds two files).
  const QStringList log = e2e::LogBodies();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_EQ(log[0], " [成功] 替换1次: " + slow);
  EXPECT_EQ(log.back(), " [成功] 替换1次: " + next);
  EXPECT_EQ(messages[0].contains(QStringLiteral("第2行")), true) << messages[0].toStdString();
}

}  // namespace

// The log window service and its window: line format, cap, filter, copy, save, clear.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "../JournalForm.h"
#include "../JournalImpl.h"
#include "../JournalLine.h"
#include "ModalAnswer.h"

using namespace common;

namespace {

// A sender for the log calls; what counts is its class name, which the line shows as "[TFoo]".
class TFoo : public IInterface {
 public:
  void* QueryInterface(const QUuid& iid) override { return keystone::QueryAs<>(this, iid); }
};

const char* const kEnglish =
    R"({"info":"INFO","debug":"DEBUG","warn":"WARN","error":"ERROR","fatal":"FATAL","all":"ALL","off":"OFF"})";
const char* const kChinese =
    R"({"info":"信息","debug":"调试","warn":"警告","error":"错误","fatal":"致命错误","all":"所有","off":"关闭"})";
// Empty names are not the same as no map: they remove the bracketed level, while without a map the
// base names are shown.
const char* const kEmpty =
    R"({"info":"","debug":"","warn":"","error":"","fatal":"","all":"","off":""})";

// The service and its window are shared by the tests in this process, so SetUp has to undo
// whatever the test before left in them.
class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    serv = keystone::Supports<ILogServ>(keystone::TryGet<IJournal>());
    ASSERT_TRUE(serv);
    form = journal::JournalForm();
    // Clearing an edit that is already empty signals no change, so this alone would not reset the
    // service's filter.
    form->edt1->clear();
    serv->SetFilter("");  // a test that failed half-way may have left one set on the service
    serv->SetMaxLines(0);
    // Becomes a JSON null, which the service takes as no map.
    serv->SetLevelNames(nullptr);
    // Clear also renders at once, so a test starts with an empty window that is in step with the
    // empty store.
    serv->Clear();
  }
  // Reads the store without touching the window, so a rendering that is still due stays due.
  QStringList Stored() {
    QStringList l;
    serv->GetLines(&l);
    return l;
  }
  // Lines without their time stamp.
  static QStringList Bodies(const QStringList& lines) {
    QStringList out;
    // Anchored at the start, so just the time goes: "[time][INFO] abc" becomes "[INFO] abc", with
    // the level's brackets kept.
    static const QRegularExpression time(QStringLiteral("^\\[[^\\]]*\\]"));
    // Taken by value because remove() edits the string in place.
    for (QString l : lines) out << l.remove(time);
    return out;
  }
  ILogServPtr serv;
  journal::TJournalForm* form = nullptr;
};

struct LineCase {
  const char* name;
  const char* map;  // nullptr: none
  int level;
  bool sender;
  // Starts with a space when neither level nor sender is shown, since FormatLine puts one before
  // the message in any case.
  const char* body;  // the line after the time
};
class JournalLines : public Journal, public ::testing::WithParamInterface<LineCase> {};

// Checks the time by its pattern and the rest by its exact text, then that the window shows the
// same single line.
TEST_P(JournalLines, Format) {
  const LineCase c = GetParam();
  if (c.map) serv->SetLevelNames(Json::parse(c.map));
  serv->Log("abc", c.sender ? std::make_shared<TFoo>() : nullptr, c.level);
  const QStringList lines = Stored();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]"))
                  .match(lines[0])
                  .hasMatch());
  EXPECT_EQ(Bodies(lines)[0], QString::fromUtf8(c.body));
  EXPECT_EQ(form->VisibleLines(), lines);
}

// Level 9 has no base name, so even a full map adds no brackets. PartialMap has no "warn" member,
// so level 3 falls back to the base name WARN.
INSTANTIATE_TEST_SUITE_P(
    Table, JournalLines,
    ::testing::Values(LineCase{"EnglishInfo", kEnglish, 2, false, "[INFO] abc"},
                      LineCase{"EnglishNoBase", kEnglish, 9, false, " abc"},
                      LineCase{"ChineseWarn", kChinese, 3, false, "[警告] abc"},
                      LineCase{"EmptyMap", kEmpty, 2, false, " abc"},
                      LineCase{"NoMap", nullptr, 4, false, "[ERROR] abc"},
                      LineCase{"Sender", kEnglish, 2, true, "[INFO] [TFoo] abc"},
                      LineCase{"SenderNoLevel", kEmpty, 2, true, " [TFoo] abc"},
                      LineCase{"PartialMap", R"({"info":"i"})", 3, false, "[WARN] abc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The empty names drop the level, so the brackets left in the body belong to the message itself.
TEST_F(Journal, LogFmtFillsThePlaceholders) {
  serv->SetLevelNames(Json::parse(kEmpty));
  serv->LogFmt("[成功] 替换%d次: %s", {7, "/tmp/a.docx"}, nullptr, 2);
  EXPECT_EQ(Bodies(Stored()), QStringList({" [成功] 替换7次: /tmp/a.docx"}));
}

// The level text is fixed when a line is logged; new names do not rewrite stored lines.
TEST_F(Journal, LevelNamesChangeOnlyLaterLines) {
  serv->Log("one", nullptr, 2);
  serv->SetLevelNames(Json::parse(kChinese));
  serv->Log("two", nullptr, 2);
  EXPECT_EQ(Bodies(Stored()), QStringList({"[INFO] one", "[信息] two"}));
}

TEST_F(Journal, CapKeepsTheNewestAndDeletesForGood) {
  serv->SetMaxLines(3);
  for (int i = 1; i <= 5; ++i) serv->Log(QString::number(i), nullptr, 2);
  EXPECT_EQ(Bodies(Stored()), QStringList({"[INFO] 3", "[INFO] 4", "[INFO] 5"}));
  EXPECT_EQ(form->VisibleLines(), Stored());
  serv->SetMaxLines(0);
  serv->Log("6", nullptr, 2);
  EXPECT_EQ(Bodies(Stored()), QStringList({"[INFO] 3", "[INFO] 4", "[INFO] 5", "[INFO] 6"}));
  EXPECT_EQ(form->VisibleLines(), Stored());
}

// Under a cap the window drops its oldest lines in place; it must show what a rebuild shows.
TEST_F(Journal, CappedWindowMatchesTheStoredLines) {
  for (int i = 0; i < 10; ++i) serv->Log(QString("a%1").arg(i), nullptr, 2);
  serv->SetMaxLines(4);  // lowered below the shown count: several lines go at once
  // SetMaxLines trims nothing by itself; this Log does. Eleven stored lines against a cap of 4
  // drop seven, a0 to a6.
  serv->Log("b", nullptr, 2);
  EXPECT_EQ(Bodies(Stored()), QStringList({"[INFO] a7", "[INFO] a8", "[INFO] a9", "[INFO] b"}));
  EXPECT_EQ(form->VisibleLines(), Stored());
  // Four lines are shown at this point. c0, c1 and c2 each push out one of them, and at c3 the
  // shown count is down to 1, which is not more than the one line dropped, so the next look
  // rebuilds the text area.
  for (int i = 0; i < 30; ++i) serv->Log(QString("c%1").arg(i), nullptr, i % 8);
  EXPECT_EQ(Stored().size(), 4);
  EXPECT_EQ(form->VisibleLines(), Stored());
  EXPECT_TRUE(form->mmo1->textCursor().atEnd());
  serv->SetMaxLines(1);
  serv->Log("d", nullptr, 2);
  EXPECT_EQ(Bodies(form->VisibleLines()), QStringList({"[INFO] d"}));
  // The one stored line, d, does not match and leaves the window empty; c2x then pushes it out
  // under the cap of 1.
  serv->SetFilter("c2");
  serv->Log("c2x", nullptr, 2);
  EXPECT_EQ(Bodies(form->VisibleLines()), QStringList({"[INFO] c2x"}));
  serv->SetFilter("");
  // With room for two, e is appended after c2x and nothing is cut.
  serv->SetMaxLines(2);
  serv->Log("e", nullptr, 2);
  EXPECT_EQ(Bodies(form->VisibleLines()), QStringList({"[INFO] c2x", "[INFO] e"}));
}

// The filter is matched against the whole line, level included. All lines here are INFO; an
// "[ERROR]" in front would match "Err" whatever the message says.
TEST_F(Journal, FilterShowsMatchingLinesAndClearingItShowsAll) {
  for (const char* m : {"an err here", "fine", "ERR upper", "Error mixed", "ok"})
    serv->Log(m, nullptr, 2);
  const QStringList all = Stored();
  form->edt1->setText("Err");  // edt1Change -> SetFilter
  EXPECT_EQ(Bodies(form->VisibleLines()),
            QStringList({"[INFO] an err here", "[INFO] ERR upper", "[INFO] Error mixed"}));
  serv->Log("new err", nullptr, 2);  // filtered view gets the new matching line
  serv->Log("no match", nullptr, 2);
  // Three earlier matches and "new err"; "no match" is stored but not shown.
  EXPECT_EQ(form->VisibleLines().size(), 4);
  form->btn1->click();  // 删过滤
  EXPECT_TRUE(form->edt1->text().isEmpty());
  EXPECT_EQ(form->VisibleLines(), Stored());
  form->edt1->setText("fine");
  EXPECT_EQ(form->VisibleLines().size(), 1);
  // Escape in the filter edit empties it, with the same result as btn1.
  QTest::keyClick(form->edt1, Qt::Key_Escape);
  EXPECT_TRUE(form->edt1->text().isEmpty());
  EXPECT_EQ(form->VisibleLines(), Stored());
  // Five lines and the two logged under the filter: filtering never removes anything from the
  // store.
  EXPECT_EQ(Stored().size(), 7);
  EXPECT_EQ(Stored().mid(0, 5), all);
}

TEST_F(Journal, FilterIsKeptUntrimmedAndCaseFoldsAsciiOnly) {
  serv->Log("x Ä y", nullptr, 2);
  serv->Log("x ä y", nullptr, 2);
  // The space is part of the filter and matches the one before ä. The line with Ä stays hidden
  // because case is folded for ASCII letters alone.
  serv->SetFilter(" ä");
  EXPECT_EQ(Bodies(form->VisibleLines()), QStringList({"[INFO] x ä y"}));
  serv->SetFilter("");
}

TEST_F(Journal, CopyAndSaveTakeVisibleLinesTextAndLinesTakeAll) {
  for (const char* m : {"alpha", "beta", "alphabet"}) serv->Log(m, nullptr, 2);
  // Hides "beta", so that the visible lines and the stored lines differ for the checks below.
  form->edt1->setText("alpha");
  form->btn3->click();  // 复制
  const QStringList visible = form->VisibleLines();
  ASSERT_EQ(visible.size(), 2);
  // The clipboard text has a line feed between lines and none after the last, unlike the saved
  // file, which ends every line with CR LF.
  EXPECT_EQ(QApplication::clipboard()->text(), visible.join('\n'));

  QTemporaryDir dir;
  const QString path = dir.filePath("out.log");
  QString message;
  // Set up before the click, because the message is checked as soon as click() returns.
  testsupport::OnNextModal([&](QWidget* w) {
    // Comes before the file dialog is accepted, since accepting it leads straight on to the
    // message box.
    testsupport::AnswerNextMessageBox(&message);
    ASSERT_TRUE(testsupport::AcceptFileDialog(w, path));
  });
  form->btn4->click();  // 保存
  EXPECT_EQ(message, "保存成功");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), (visible.join("\r\n") + "\r\n").toUtf8());

  // The filter is still set, yet GetText returns all three lines, each ended by CR LF.
  EXPECT_EQ(serv->GetText(), Stored().join("\r\n") + "\r\n");
  EXPECT_EQ(Stored().size(), 3);
}

TEST_F(Journal, SaveToAnUnwritablePlaceSaysSaveFailed) {
  serv->Log("x", nullptr, 2);
  QTemporaryDir dir;
  // The folder is never created, so the file cannot be opened for writing.
  const QString path = dir.filePath("missing-folder/out.log");
  QString message, title;
  testsupport::OnNextModal([&](QWidget* w) {
    testsupport::AnswerNextMessageBox(&message, QMessageBox::Ok, &title);
    ASSERT_TRUE(testsupport::AcceptFileDialog(w, path));
  });
  form->btn4->click();
  EXPECT_EQ(message, "保存失败");
  EXPECT_EQ(title, "错误");
  EXPECT_EQ(Stored().size(), 1);
}

TEST_F(Journal, CancelledSaveWritesNothing) {
  serv->Log("x", nullptr, 2);
  // Without this flag the test would pass even if no dialog came up.
  bool seen = false;
  testsupport::OnNextModal([&](QWidget* w) {
    seen = true;
    qobject_cast<QDialog*>(w)->reject();
  });
  form->btn4->click();
  EXPECT_TRUE(seen);
}

TEST_F(Journal, ClearEmptiesStoreAndWindowButKeepsTheFilter) {
  serv->Log("abc", nullptr, 2);
  form->edt1->setText("b");
  form->btn2->click();  // 清空
  EXPECT_TRUE(Stored().isEmpty());
  EXPECT_TRUE(form->VisibleLines().isEmpty());
  EXPECT_EQ(form->edt1->text(), "b");
  // The filter is still in force on the service, not just left in the edit: this line is shown
  // because it contains "b".
  serv->Log("abc", nullptr, 2);
  EXPECT_EQ(form->VisibleLines().size(), 1);
}

TEST_F(Journal, AppendedViewEqualsARebuiltView) {
  // Levels run from 0 to 7, so lines without a level name are among them. Nothing reads the window
  // meanwhile, so all fifty are appended in one edit.
  for (int i = 0; i < 50; ++i) serv->Log(QString("line %1").arg(i), nullptr, i % 8);
  const QStringList appended = form->VisibleLines();
  serv->SetFilter("");  // forces a full rebuild
  EXPECT_EQ(form->VisibleLines(), appended);
  EXPECT_EQ(appended, Stored());
  // The newest line is in view: the caret sits at the end.
  EXPECT_TRUE(form->mmo1->textCursor().atEnd());
}

// The window keeps in step with the stored lines, with and without a filter, under a cap or none,
// read after every line or after several lines logged in a row (their rendering is one step, and
// lines may go under the cap before they were ever shown): what it shows is always what a rebuild
// from the stored lines shows.
TEST_F(Journal, AppendedViewEqualsARebuiltViewUnderFiltersAndCaps) {
  struct Case {
    const char* filter;
    int cap;
    int burst;  // lines logged between two looks at the window
  };
  for (const Case& c :
       {Case{"", 0, 1}, Case{"", 7, 1}, Case{"odd", 0, 1}, Case{"odd", 7, 1}, Case{"odd", 1, 1},
        Case{"none", 5, 1}, Case{"3", 4, 1}, Case{"", 7, 3}, Case{"", 7, 9}, Case{"odd", 7, 3},
        Case{"odd", 1, 3}, Case{"odd", 2, 1}, Case{"odd", 3, 2}, Case{"3", 4, 5}, Case{"", 0, 9}}) {
    SCOPED_TRACE(testing::Message()
                 << '"' << c.filter << "\" cap " << c.cap << " burst " << c.burst);
    // Runs under the filter and cap of the case before; SetFilter below then renders the empty
    // store again under the new ones.
    serv->Clear();
    serv->SetMaxLines(c.cap);
    serv->SetFilter(c.filter);
    for (int i = 0; i < 40; ++i) {
      serv->Log(QString("line %1 %2").arg(i).arg(i % 2 ? "odd" : "even"), nullptr, i % 8);
      if ((i + 1) % c.burst != 0) continue;
      QStringList expected;
      // Worked out from the stored lines instead of written down, because a filter such as "3" can
      // also match the time stamp.
      for (const QString& line : Stored())
        if (journal::LineMatches(line, c.filter)) expected << line;
      ASSERT_EQ(form->VisibleLines(), expected) << "after line " << i;
    }
    // Also covers the lines after the last full burst: with burst 9 the loop last looks after 36
    // of the 40 lines.
    const QStringList appended = form->VisibleLines();
    serv->SetFilter(c.filter);  // forces a full rebuild
    EXPECT_EQ(form->VisibleLines(), appended);
    EXPECT_TRUE(form->mmo1->textCursor().atEnd());
  }
  serv->SetMaxLines(0);
  serv->SetFilter("");
}

// Lines logged in a row are stored at once and shown together when the event loop next turns
// (before the window paints); a copy taken before that still has every one of them.
TEST_F(Journal, LinesLoggedInARowShowWhenTheEventLoopTurns) {
  for (int i = 0; i < 30; ++i) serv->Log(QString("row %1").arg(i), nullptr, 2);
  EXPECT_EQ(Stored().size(), 30);
  QCoreApplication::processEvents();
  // Reads the document directly, since VisibleLines would catch the window up itself and hide a
  // rendering that never came.
  const QTextDocument* text = form->mmo1->document();
  ASSERT_EQ(text->blockCount(), 30);
  EXPECT_EQ(text->lastBlock().text(), Stored().last());
  EXPECT_TRUE(form->mmo1->textCursor().atEnd());

  serv->Log("straight to the clipboard", nullptr, 2);
  form->btn3->click();  // 复制, before any event loop turn
  EXPECT_TRUE(QApplication::clipboard()->text().endsWith(Stored().last()));
  // Thirty-one lines have thirty separators between them.
  EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 30);
}

TEST_F(Journal, NamesAndServiceInformation) {
  EXPECT_EQ(serv->GetName(), "Journal");
  EXPECT_EQ(serv->GetCaption(), "Journal");
  auto info = keystone::Supports<ISvcInfo>(serv);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetTitle(), "Journal");
  EXPECT_TRUE(info->GetComments().isEmpty());
  QStringList none;
  // A null list is allowed and ignored.
  serv->GetLines(nullptr);  // nothing happens
  EXPECT_EQ(keystone::TryGet<IJournal>()->GetForm(), form);
  EXPECT_EQ(form->windowTitle(), "输出信息");
}

}  // namespace

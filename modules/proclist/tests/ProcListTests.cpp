// The processing list through its service interface, on a real offscreen form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "TestKit.h"

using common::Json;

namespace {

// Sorted by key, the columns are 文件名, 大小, 类型 and 状态, so the tests read the size as Cell(row, 1)
// and the status as Cell(row, 3).
Json Columns() {
  // Keys deliberately out of order: positions come from the keys, not from member order.
  return Json::parse(R"({"1": {"name": "大小", "align": 1, "width": 55},
                         "0": {"name": "文件名", "align": 0, "width": 385},
                         "2": {"name": "类型", "align": 0, "width": 65},
                         "3": {"name": "状态", "align": 0, "width": 75}})");
}

// Has no 状态 member, so the status cell stays empty until a walk writes one.
Json FileRow(const std::string& name) {
  return Json{{"文件名", name}, {"大小", "1.0K"}};
}

// Googletest constructs the fixture anew for each test, so every test sets up its own services and
// columns. Actions go mostly through the service interface, while the checks look at the form and
// its model behind it.
class ProcListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = services.List();
    ASSERT_TRUE(list);
    form = services.ListForm();
    list->SetColumns(Columns());
  }
  // Reads what a view would show. A row that has not been announced yet gives an invalid index and
  // therefore an empty string.
  QString Cell(int row, int column) const {
    return form->Model()->index(row, column).data().toString();
  }
  // A row without a file name gives an empty string, so positions in the result match row numbers.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Json& row : form->Rows()) names.push_back(row.value("文件名", ""));
    return names;
  }
  // Matches the exact caption and returns null when no button has it.
  QPushButton* Button(const QString& caption) const {
    for (QPushButton* b : form->findChildren<QPushButton*>())
      if (b->text() == caption) return b;
    return nullptr;
  }

  testkit::TServices services{true, false, false};
  std::shared_ptr<common::IProcessingList> list;
  proclist::TProcListForm* form = nullptr;
};

TEST_F(ProcListTest, ColumnsComeFromTheColumnObjectInKeyOrder) {
  auto* model = form->Model();
  ASSERT_EQ(model->columnCount(), 4);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "文件名");
  EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "大小");
  EXPECT_EQ(form->View()->columnWidth(0), 385);
  EXPECT_EQ(form->View()->columnWidth(1), 55);
  // Alignment is read from cells, and a cell needs a row to have a valid index.
  list->InsertRow(-1, FileRow("/a.doc"));
  const auto sizeAlign = model->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
  const auto nameAlign = model->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
  // The value also carries the vertical centring flag, so one bit is tested instead of the whole
  // value.
  EXPECT_TRUE(sizeAlign & Qt::AlignRight);
  EXPECT_TRUE(nameAlign & Qt::AlignLeft);
}

TEST_F(ProcListTest, InsertRowAppendsOrInsertsAndShowsMembersByName) {
  EXPECT_EQ(list->RowCount(), 0);
  EXPECT_EQ(list->InsertRow(-1, FileRow("/b.doc")), 0);
  EXPECT_EQ(list->InsertRow(-1, FileRow("/c.doc")), 1);
  // 其他 names no column, so the member is accepted but appears in no cell.
  EXPECT_EQ(list->InsertRow(0, Json{{"文件名", "/a.doc"}, {"其他", "x"}}), 0);
  // Three rows exist by now, so 99 lies past the end and the row is appended at index 3.
  EXPECT_EQ(list->InsertRow(99, FileRow("/d.doc")), 3);
  EXPECT_EQ(list->RowCount(), 4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"/a.doc", "/b.doc", "/c.doc", "/d.doc"}));
  EXPECT_EQ(Cell(0, 0), "/a.doc");
  EXPECT_EQ(Cell(0, 1), "");  // a missing member leaves the cell empty
  EXPECT_EQ(Cell(1, 1), "1.0K");
  EXPECT_EQ(form->Model()->rowCount(), 4);
}

TEST_F(ProcListTest, ForEachRowOnEmptyListNeverCallsTheProcedure) {
  int calls = 0;
  list->ForEachRow([&](std::uint8_t, const Json&, Json&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST_F(ProcListTest, ForEachRowWritesEveryResultMemberAndShowsProgress) {
  for (const char* name : {"/a.doc", "/b.doc", "/c.doc"}) list->InsertRow(-1, FileRow(name));
  // A first walk gives every row a status, so the second can tell overwriting a value from keeping
  // it.
  list->ForEachRow([](std::uint8_t, const Json&, Json& result) { result["状态"] = "旧"; });
  std::vector<std::string> seen;
  std::vector<QString> progress;
  auto* label = form->findChild<QLabel*>("lblProgress");
  ASSERT_TRUE(label);
  list->ForEachRow([&](std::uint8_t, const Json& row, Json& result) {
    seen.push_back(row["文件名"]);
    QCoreApplication::processEvents();  // the walk is shown when the event loop turns
    progress.push_back(label->text());
    // isVisibleTo asks whether the progress panel would show if the form did, so the form itself
    // need not be on screen.
    EXPECT_TRUE(label->parentWidget()->isVisibleTo(form));
    if (seen.size() == 1) result = Json{{"状态", "未找到"}, {"新", 7}};
    // An empty string is still a value: it replaces 旧, whereas a missing member would leave it.
    if (seen.size() == 2) result = Json{{"状态", ""}};
    // the third row's result stays empty: its status is kept
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"/a.doc", "/b.doc", "/c.doc"}));
  EXPECT_EQ(progress,
            (std::vector<QString>{"第 1 行，共 3 行", "第 2 行，共 3 行", "第 3 行，共 3 行"}));
  EXPECT_FALSE(label->parentWidget()->isVisibleTo(form));
  EXPECT_EQ(Cell(0, 3), "未找到");
  // No column is called 新, so the stored row is checked instead of a cell.
  EXPECT_EQ(form->Rows()[0]["新"], 7);
  EXPECT_EQ(Cell(1, 3), "");
  EXPECT_EQ(Cell(2, 3), "旧");
}

// A procedure that runs no events still has its walk shown: the first row at once, and a row
// that comes a tenth of a second or more after the last one shown.
TEST_F(ProcListTest, ForEachRowShowsProgressWithoutTurnsOfTheEventLoop) {
  for (const char* name : {"/a.doc", "/b.doc", "/c.doc", "/d.doc"})
    list->InsertRow(-1, FileRow(name));
  auto* label = form->findChild<QLabel*>("lblProgress");
  ASSERT_TRUE(label);
  std::vector<QString> progress;
  list->ForEachRow([&](std::uint8_t, const Json& row, Json&) {
    progress.push_back(label->text());
    // The pause falls within the second row, which makes the third one due for showing when it
    // comes.
    if (row["文件名"] == "/b.doc") std::this_thread::sleep_for(std::chrono::milliseconds(110));
  });
  // Only the first and third texts are checked. Whether the second and fourth rows are shown
  // depends on how fast the walk reaches them.
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress[0], "第 1 行，共 4 行");
  EXPECT_EQ(progress[2], "第 3 行，共 4 行");
}

TEST_F(ProcListTest, ForEachRowEndsAfterARowWhoseResultSaysQuit) {
  for (const char* name : {"/a.doc", "/b.doc", "/c.doc"}) list->InsertRow(-1, FileRow(name));
  int calls = 0;
  list->ForEachRow([&](std::uint8_t, const Json&, Json& result) {
    ++calls;
    result["状态"] = "失败";
    // The row that asks to quit still has its result written, so row 1 gets 失败 while row 2 is not
    // visited.
    if (calls == 2) result["quit"] = 1;
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Cell(1, 3), "失败");
  EXPECT_EQ(Cell(2, 3), "");
  // A second pass walks every row again.
  calls = 0;
  // The quit of the first walk must not carry over: all three rows are called again.
  list->ForEachRow(
      [&](std::uint8_t, const Json&, Json& result) { ++calls, result = Json::object(); });
  EXPECT_EQ(calls, 3);
}

TEST_F(ProcListTest, ForEachRowSurvivesRowsDeletedByTheProcedure) {
  for (const char* name : {"/a.doc", "/b.doc", "/c.doc"}) list->InsertRow(-1, FileRow(name));
  int calls = 0;
  list->ForEachRow([&](std::uint8_t, const Json&, Json& result) {
    ++calls;
    // Leaves no row to write to and none to go on to, so the walk ends after one call and the
    // result is dropped.
    list->ClearList();
    result["状态"] = "x";
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(list->RowCount(), 0);
}

// A procedure that lets events run may see rows deleted or replaced meanwhile: its result is not
// written into the row that has taken the place of its own.
TEST_F(ProcListTest, ForEachRowWritesNoResultIntoARowThatTookTheWalkedRowsPlace) {
  for (const char* name : {"/a.doc", "/b.doc", "/c.doc"}) list->InsertRow(-1, FileRow(name));
  std::vector<std::string> seen;
  list->ForEachRow([&](std::uint8_t, const Json& row, Json& result) {
    seen.push_back(row["文件名"]);
    // Removing row 0 moves /b.doc into its place. The walk continues by position with row 1, which
    // is now /c.doc, so /b.doc is passed over.
    if (seen.size() == 1) form->Model()->RemoveRows({0});
    result["状态"] = "done " + seen.back();
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"/a.doc", "/c.doc"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"/b.doc", "/c.doc"}));
  // Row 0 is now /b.doc; a status here would be the one meant for the deleted /a.doc.
  EXPECT_EQ(Cell(0, 3), "");
  EXPECT_EQ(Cell(1, 3), "done /c.doc");
}

// The walked row is current whenever the window's events run (so at every paint), and the last
// row walked is current after the walk, also when no event ran in between.
TEST_F(ProcListTest, FollowOptionMakesTheWalkedRowCurrent) {
  for (const char* name : {"/a.doc", "/b.doc", "/c.doc", "/d.doc"})
    list->InsertRow(-1, FileRow(name));
  // 2 is loFollowWalk.
  list->SetListOption(2);
  std::vector<int> current;
  list->ForEachRow([&](std::uint8_t, const Json& row, Json&) {
    // Returns before recording, so row 2 is absent from the expected {0, 1, 3}. Row 3 must become
    // current all the same.
    if (row["文件名"] == "/c.doc") return;  // no event runs while this row is walked
    QCoreApplication::processEvents();
    current.push_back(form->View()->currentIndex().row());
  });
  EXPECT_EQ(current, (std::vector<int>{0, 1, 3}));
  // This walk runs no events and quits at row 1, so only the end of the walk itself can make that
  // row current.
  list->ForEachRow([&](std::uint8_t, const Json& row, Json& result) {
    if (row["文件名"] == "/b.doc") result["quit"] = 1;
  });
  EXPECT_EQ(form->View()->currentIndex().row(), 1);
  // A showing still queued from the walk would run here; it must not move the current row.
  QCoreApplication::processEvents();
  EXPECT_EQ(form->View()->currentIndex().row(), 1);
}

TEST_F(ProcListTest, UpdatesAreDeferredUntilEndUpdate) {
  // Two nested brackets: only the EndUpdate that closes the outer one may announce the rows.
  list->BeginUpdate();
  list->BeginUpdate();
  for (int i = 0; i < 250; ++i) list->InsertRow(-1, FileRow("/f" + std::to_string(i)));
  // RowCount counts stored rows at once, while the model's rowCount counts only those announced to
  // the view.
  EXPECT_EQ(list->RowCount(), 250);
  EXPECT_EQ(form->Model()->rowCount(), 0);  // the view has not been told yet
  list->EndUpdate();
  EXPECT_EQ(form->Model()->rowCount(), 0);  // still inside the outer bracket
  list->EndUpdate();
  EXPECT_EQ(form->Model()->rowCount(), 250);
  EXPECT_EQ(Cell(249, 0), "/f249");
  // Unbalanced EndUpdate only refreshes and leaves the list usable.
  list->EndUpdate();
  list->EndUpdate();
  // After the unmatched calls an append must still be announced immediately, taking the view from
  // 250 to 251 rows.
  EXPECT_EQ(list->InsertRow(-1, FileRow("/g")), 250);
  EXPECT_EQ(form->Model()->rowCount(), 251);
}

TEST_F(ProcListTest, BatchThenEndUpdateWithoutBeginUpdateShowsEveryRow) {
  list->InsertRow(-1, FileRow("/first"));
  list->BeginBatch();
  // With no override cursor the pointer is null; the arrow stands in for it, so the test fails on
  // a mismatch instead of dereferencing null.
  EXPECT_EQ(
      QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
      Qt::WaitCursor);
  for (int i = 0; i < 100; ++i) list->InsertRow(-1, FileRow("/f" + std::to_string(i)));
  // The model cannot hold this one back: it first announces the 100 waiting rows and then inserts
  // at 0. That gives 1 + 100 + 1 = 102 rows, with /f99 last at index 101.
  list->InsertRow(0, FileRow("/front"));  // an insert inside the shown rows while deferred
  list->EndBatch();
  list->EndUpdate();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(form->Model()->rowCount(), 102);
  EXPECT_EQ(Cell(0, 0), "/front");
  EXPECT_EQ(Cell(1, 0), "/first");
  EXPECT_EQ(Cell(101, 0), "/f99");
  list->EndBatch();  // unbalanced: ignored
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ProcListTest, ButtonsKeepCallOrderAndRememberStates) {
  std::vector<QString> clicked;
  // The state must be remembered by caption and applied once the button is added.
  list->SetButtonState("导入", false);  // before the button exists
  for (const char* caption : {"增加文件", "导入", "导出"})
    list->AddButton(caption, QString("提示") + caption,
                    [&clicked, caption] { clicked.push_back(caption); });
  list->SetButtonState("导出", false);
  std::vector<QString> order;
  auto* bar = form->findChild<QWidget*>("pnlButtons");
  for (int i = 0; i < bar->layout()->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(bar->layout()->itemAt(i)->widget()))
      order.push_back(b->text());
  EXPECT_EQ(order, (std::vector<QString>{"增加文件", "导入", "导出"}));
  EXPECT_TRUE(Button("增加文件")->isEnabled());
  EXPECT_FALSE(Button("导入")->isEnabled());
  EXPECT_FALSE(Button("导出")->isEnabled());
  EXPECT_EQ(Button("导入")->toolTip(), "提示导入");
  Button("增加文件")->click();
  // Qt's click() does nothing on a disabled button, so the handler must not run.
  Button("导入")->click();  // disabled: no call
  EXPECT_EQ(clicked, (std::vector<QString>{"增加文件"}));
  list->SetButtonState("导入", true);
  Button("导入")->click();
  EXPECT_EQ(clicked, (std::vector<QString>{"增加文件", "导入"}));
}

TEST_F(ProcListTest, FileCountAndCurrentRow) {
  EXPECT_EQ(list->FileCount(), 0);
  EXPECT_TRUE(list->CurrentRow().is_null());
  list->InsertRow(-1, Json{{"状态", "x"}});  // no file name: nothing to process
  EXPECT_EQ(list->FileCount(), 0);
  EXPECT_GT(list->RowCount(), 0);
  list->InsertRow(-1, FileRow("/a.doc"));
  list->InsertRow(-1, FileRow("/b.doc"));
  EXPECT_EQ(list->FileCount(), 2);
  // Adding rows selects none of them, so there is still no current row to return.
  EXPECT_TRUE(list->CurrentRow().is_null());
  // The row without a file name is row 0, which puts /b.doc at index 2.
  form->SelectRows({2});
  EXPECT_EQ(list->CurrentRow()["文件名"], "/b.doc");
}

TEST_F(ProcListTest, DeleteSelectedRowsRemovesEverySelectedRow) {
  for (const char* name : {"/0", "/1", "/2", "/3", "/4"}) list->InsertRow(-1, FileRow(name));
  list->DeleteSelectedRows();  // nothing selected: nothing happens
  EXPECT_EQ(list->RowCount(), 5);
  // Makes two separate runs, 1 and 3 to 4, so removing one must not shift the indices of the
  // other.
  form->SelectRows({1, 3, 4});
  list->DeleteSelectedRows();
  list->EndUpdate();
  EXPECT_EQ(Names(), (std::vector<std::string>{"/0", "/2"}));
  EXPECT_EQ(form->Model()->rowCount(), 2);
  // The selection ends up on /2, which now stands where the first deleted row was.
  EXPECT_EQ(form->SelectedRows(), (std::vector<int>{1}));
}

TEST_F(ProcListTest, MoveUpAndDownMoveTheSelectionOnePlace) {
  for (const char* name : {"/0", "/1", "/2", "/3"}) list->InsertRow(-1, FileRow(name));
  form->SelectRows({2});
  list->MoveUp();
  EXPECT_EQ(Names(), (std::vector<std::string>{"/0", "/2", "/1", "/3"}));
  // The selection travels with the moved row, which is what lets repeated calls keep moving the
  // same one.
  EXPECT_EQ(list->CurrentRow()["文件名"], "/2");
  list->MoveUp();
  list->MoveUp();  // already at the top
  EXPECT_EQ(Names(), (std::vector<std::string>{"/2", "/0", "/1", "/3"}));
  list->MoveDown();
  EXPECT_EQ(Names(), (std::vector<std::string>{"/0", "/2", "/1", "/3"}));
  // Several rows move together; a block at the edge stays.
  form->SelectRows({2, 3});
  list->MoveDown();
  EXPECT_EQ(Names(), (std::vector<std::string>{"/0", "/2", "/1", "/3"}));
  list->MoveUp();
  EXPECT_EQ(Names(), (std::vector<std::string>{"/0", "/1", "/3", "/2"}));
  EXPECT_EQ(form->SelectedRows(), (std::vector<int>{1, 2}));
}

TEST_F(ProcListTest, ClearListRemovesAllRows) {
  list->ClearList();  // empty list: fine
  for (const char* name : {"/0", "/1"}) list->InsertRow(-1, FileRow(name));
  list->ClearList();
  EXPECT_EQ(list->RowCount(), 0);
  // Checked besides RowCount because the view's count is kept separately from the stored rows.
  EXPECT_EQ(form->Model()->rowCount(), 0);
}

TEST_F(ProcListTest, FileTypesAreCopiedFromPatternLines) {
  EXPECT_TRUE(list->GetFileTypes().isEmpty());
  // Of these four lines three become entries, and the line without "=" has no description.
  QStringList lines{"*.doc=Word2003", "*.docx=Word2007", "*.pdf", "=x"};
  list->SetFileTypes(lines);
  // Emptying the caller's list shows that the dictionary does not depend on it afterwards.
  lines.clear();
  const auto types = list->GetFileTypes();
  EXPECT_EQ(types.size(), 3);
  EXPECT_EQ(types.value("*.doc"), "Word2003");
  EXPECT_EQ(types.value("*.docx"), "Word2007");
  EXPECT_EQ(types.value("*.pdf"), "");
}

TEST_F(ProcListTest, ExportThenImportRestoresEveryRow) {
  QTemporaryDir dir;
  // The rows hold quotes, a tab, a line break, a very long name and a row with only an empty
  // status. The quit member is plain data here and must come back like any other.
  const std::vector<Json> rows = {Json{{"文件名", "/tmp/报告 \"最终\" 版.docx"},
                                       {"大小", "1.5M"},
                                       {"类型", "Word2007"},
                                       {"状态", "替换3次"}},
                                  Json{{"文件名", "/tmp/a\tb\nc.xls"}, {"quit", 1}},
                                  Json{{"状态", ""}},
                                  Json{{"文件名", std::string(3000, 'x') + ".pptx"}}};
  for (const Json& row : rows) list->InsertRow(-1, row);
  // The chosen name has no extension; the exported file is expected with .wblist added.
  const QString path = dir.filePath("列表");
  // Set up before the call, because the dialog has to be answered while ExportList is still
  // running.
  testsupport::OnNextModal("dlgExport",
                           [&](QWidget* d) { testsupport::AcceptFileDialog(d, path); });
  list->ExportList();
  ASSERT_TRUE(QFile::exists(path + ".wblist"));
  list->ClearList();
  // This row must be gone after the import, which shows that importing replaces the list instead
  // of adding to it.
  list->InsertRow(-1, FileRow("/to-be-replaced"));
  testsupport::OnNextModal("dlgImport",
                           [&](QWidget* d) { testsupport::AcceptFileDialog(d, path + ".wblist"); });
  list->ImportList();
  EXPECT_EQ(form->Rows(), rows);
  EXPECT_EQ(form->Model()->rowCount(), 4);
}

TEST_F(ProcListTest, MalformedImportShowsAMessageAndKeepsTheList) {
  QTemporaryDir dir;
  const QString path = dir.filePath("bad.wblist");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The first row is valid and the second is a number. The whole document must be refused, so not
  // even the valid row may arrive.
  file.write(R"({"format": "workbench-list", "version": 1, "rows": [{"a": "b"}, 3]})");
  file.close();
  list->InsertRow(-1, FileRow("/keep"));
  QString message;
  testsupport::OnNextModal("dlgImport", [&](QWidget* d) {
    // The handler for the message box is set up inside the one for the file dialog, before that
    // dialog is accepted, because the box opens during the same ImportList call.
    testsupport::OnNextModal("", [&](QWidget* box) {
      auto* mb = qobject_cast<QMessageBox*>(box);
      ASSERT_TRUE(mb);
      message = mb->text();
      mb->accept();
    });
    testsupport::AcceptFileDialog(d, path);
  });
  list->ImportList();
  EXPECT_TRUE(message.contains("bad.wblist")) << message.toStdString();
  EXPECT_EQ(Names(), (std::vector<std::string>{"/keep"}));
}

TEST_F(ProcListTest, CancelledImportAndExportChangeNothing) {
  list->InsertRow(-1, FileRow("/keep"));
  // Rejecting the dialog is what its Cancel button does; no file is chosen and the list must stay
  // as it was.
  testsupport::OnNextModal("dlgImport", [](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
  list->ImportList();
  testsupport::OnNextModal("dlgExport", [](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
  list->ExportList();
  EXPECT_EQ(Names(), (std::vector<std::string>{"/keep"}));
}

}  // namespace

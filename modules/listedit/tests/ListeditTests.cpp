// The list editing buttons on a real processing list.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

#include "ListeditMod.h"
#include "TestKit.h"

using common::Json;

namespace {

// The fixture's members are built in this order and destroyed in reverse, so the services exist
// before the module and the list pointer and go away after them.
class ListeditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = services.List();
    // The column name 文件名 is also the key under which a row stores its text; SetUp inserts with it
    // and Names reads it back.
    list->SetColumns(Json::parse(R"({"0": {"name": "文件名", "align": 0, "width": 385}})"));
    // Init must come after the list exists, because it looks the list up once and adds no buttons
    // if there is none.
    mod.Init();
    for (const char* name : {"/0", "/1", "/2", "/3"}) list->InsertRow(-1, Json{{"文件名", name}});
  }
  // Finds a button by its visible text and gives nullptr if none carries that caption.
  QPushButton* Button(const QString& caption) const {
    for (QPushButton* b : services.ListForm()->findChildren<QPushButton*>())
      if (b->text() == caption) return b;
    return nullptr;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Json& row : services.ListForm()->Rows()) names.push_back(row["文件名"]);
    return names;
  }
  testkit::TServices services{true, false, false};
  std::shared_ptr<common::IProcessingList> list;
  listedit::TListeditMod mod;
};

TEST_F(ListeditTest, AddsSixButtonsInOrderWithTheirCaptionsAsHints) {
  std::vector<QString> captions;
  for (QPushButton* b : services.ListForm()->findChildren<QPushButton*>()) {
    captions.push_back(b->text());
    EXPECT_EQ(b->toolTip(), b->text());
  }
  // The comparison covers the number of buttons as well as their order, so another push button on
  // the form would also fail it.
  EXPECT_EQ(captions, (std::vector<QString>{"删除", "上移", "下移", "导入", "导出", "清空"}));
}

TEST_F(ListeditTest, DeleteRemovesTheSelectionAndRedraws) {
  services.ListForm()->SelectRows({1, 2});
  list->BeginUpdate();  // even inside an update bracket the delete ends with a redraw
  Button("删除")->click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"/0", "/3"}));
  // Names reads the form's rows, while this reads the model behind the view, so it shows that the
  // redraw took place: 4 rows less 2 selected leaves 2.
  EXPECT_EQ(services.ListForm()->Model()->rowCount(), 2);
}

TEST_F(ListeditTest, MoveButtonsMoveTheSelectedRow) {
  services.ListForm()->SelectRows({1});
  Button("下移")->click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"/0", "/2", "/1", "/3"}));
  // The selection travels with the row. /1 went from position 1 to 2, and two clicks bring it to
  // 0; if the selection stayed behind, another row would move.
  Button("上移")->click();
  Button("上移")->click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"/1", "/0", "/2", "/3"}));
}

TEST_F(ListeditTest, ClearEmptiesTheListAndWorksOnAnEmptyList) {
  Button("清空")->click();
  EXPECT_EQ(list->RowCount(), 0);
  Button("清空")->click();
  EXPECT_EQ(list->RowCount(), 0);
}

TEST_F(ListeditTest, ImportAndExportOpenTheListsDialogs) {
  // The answer is registered before the click, since the click does not return until the modal
  // dialog closes. Rejecting it must leave the four rows alone.
  QStringList shown;
  testsupport::OnNextModal("dlgImport", [&](QWidget* w) {
    shown << w->windowTitle();
    qobject_cast<QDialog*>(w)->reject();
  });
  Button("导入")->click();
  testsupport::OnNextModal("dlgExport", [&](QWidget* w) {
    shown << w->windowTitle();
    qobject_cast<QDialog*>(w)->reject();
  });
  Button("导出")->click();
  EXPECT_EQ(shown, (QStringList{"导入", "导出"}));
  EXPECT_EQ(list->RowCount(), 4);
}

TEST_F(ListeditTest, SwitchedOffButtonsStayOffWhateverTheInitOrder) {
  testkit::TServices later(true, false, false);
  auto laterList = later.List();
  // The states are set by caption before these buttons exist, so the list has to remember them and
  // apply them once Init adds the buttons.
  laterList->SetButtonState("导入", false);
  laterList->SetButtonState("导出", false);
  listedit::TListeditMod other;
  other.Init();
  for (QPushButton* b : later.ListForm()->findChildren<QPushButton*>())
    EXPECT_EQ(b->isEnabled(), b->text() != "导入" && b->text() != "导出")
        << b->text().toStdString();
}

TEST(ListeditWithoutListTest, InitWithoutAListLeavesALaterListWithoutItsButtons) {
  listedit::TListeditMod mod;
  {
    testkit::TServices none(false, false, false);
    // No list is available at this point, so Init adds nothing, and it does not wait for one to
    // appear later.
    mod.Init();
  }
  testkit::TServices later(true, false, false);
  ASSERT_TRUE(later.ListForm());
  for (QPushButton* b : later.ListForm()->findChildren<QPushButton*>())
    for (const char* caption : {"删除", "上移", "下移", "导入", "导出", "清空"})
      EXPECT_NE(b->text(), QString::fromUtf8(caption));
}

}  // namespace

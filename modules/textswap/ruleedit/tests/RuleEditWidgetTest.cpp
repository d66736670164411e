// The rule editor driven as a user drives it, offscreen: build, edit, copy, move, delete,
// export, clear and re-import rules of the three kinds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "TextRepForms.h"
#include "rules/RuleFile.h"

using rules::FindItem;
using rules::TInspItem;
using rules::ValueOf;

namespace {

// Reads the list box and not the model, so a test that compares captions also checks that the view
// was brought up to date.
QStringList Captions(const TListBoxInspFrame& frame) {
  QStringList out;
  for (int i = 0; i < frame.lst1->count(); ++i) out << frame.lst1->item(i)->text();
  return out;
}

// Rows come out in ascending order, whatever order they were clicked in.
QList<int> SelectedRows(const TListBoxInspFrame& frame) {
  QList<int> out;
  for (int i = 0; i < frame.lst1->count(); ++i)
    if (frame.lst1->item(i)->isSelected()) out << i;
  return out;
}

// Selects rows as a user does with Ctrl+click on the list.
void ClickRows(TListBoxInspFrame& frame, const QList<int>& rows) {
  QListWidget* list = frame.lst1;
  for (int k = 0; k < rows.size(); ++k) {
    // The click needs a real position, so the row must be laid out in the viewport; the fixture
    // shows the form for this reason.
    const QRect rect = list->visualItemRect(list->item(rows[k]));
    // The first click has no modifier and drops the old selection, and the later ones add to it:
    // {1, 2} clicks row 1 plainly, then row 2 with Ctrl.
    QTest::mouseClick(list->viewport(), Qt::LeftButton,
                      k == 0 ? Qt::NoModifier : Qt::ControlModifier, rect.center());
  }
}

TInspItem* Item(TInsp* insp, const char* parent, const char* caption) {
  // An empty parent caption stands for the top level of the rule. A missing item fails the test
  // here, but nullptr is still returned.
  TInspItem* item = FindItem(*insp->Model(), QString::fromUtf8(parent), QString::fromUtf8(caption));
  EXPECT_NE(item, nullptr) << caption;
  return item;
}

// The editor of an item may be the wanted widget itself or a container around it, so both are
// tried. The result is nullptr when neither fits or the item has no editor.
template <typename W>
W* EditorWidget(TInsp* insp, TInspItem* item) {
  QWidget* editor = insp->EditorOf(item);
  if (auto* w = qobject_cast<W*>(editor)) return w;
  return editor ? editor->findChild<W*>() : nullptr;
}

void Type(TInsp* insp, TInspItem* item, const QString& text) {
  auto* edit = EditorWidget<QLineEdit>(insp, item);
  // This leaves the helper and not the calling test, which goes on after the recorded failure.
  ASSERT_NE(edit, nullptr);
  // With the old text selected, the first key replaces it. Each key is a separate edit, so the
  // rule passes through "a" and "ab" on the way to "abc".
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

class RuleEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TWordTextRepForm>();
    frame_ = form_->lbInspFm1;
    // The question and the warning are replaced before anything is clicked, because a real message
    // box would block the run. Questions are kept as "text|title" and answered with answer_, which
    // starts as No.
    frame_->AskYesNo = [this](QWidget*, const QString& text, const QString& title) {
      asked_ << text + "|" + title;
      return answer_;
    };
    frame_->Warn = [this](QWidget*, const QString& text, const QString&) { warned_ << text; };
    form_->resize(587, 274);
    form_->show();
    // Visibility checks and mouse clicks need a window that is really on screen; if it does not
    // appear, the test body is not run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  std::unique_ptr<TWordTextRepForm> form_;
  TListBoxInspFrame* frame_ = nullptr;
  QStringList asked_, warned_;
  bool answer_ = false;
};

TEST_F(RuleEditTest, ControlsCarryTheirNamesAndHints) {
  EXPECT_EQ(form_->windowTitle(), "文本替换");
  // Listed in toolbar order, which is not the order of the numbers: 7 and 8 stand before 6.
  const std::vector<std::pair<const char*, std::pair<const char*, const char*>>> buttons = {
      {"rztbtn1", {"+", "增加"}},  {"rztbtn2", {"-", "删除"}},  {"rztbtn3", {"^", "上移"}},
      {"rztbtn4", {"v", "下移"}},  {"rztbtn5", {"复", "复制"}}, {"rztbtn7", {"入", "导入"}},
      {"rztbtn8", {"出", "导出"}}, {"rztbtn6", {"清", "清空"}}};
  QStringList order;
  // findChild would find the buttons but not tell their order, so it is read from the toolbar's
  // actions.
  for (QAction* action : frame_->rztlbr1->actions())
    if (auto* w = frame_->rztlbr1->widgetForAction(action)) order << w->objectName();
  EXPECT_EQ(order, QStringList({"rztbtn1", "rztbtn2", "rztbtn3", "rztbtn4", "rztbtn5", "rztbtn7",
                                "rztbtn8", "rztbtn6"}));
  for (const auto& [name, texts] : buttons) {
    auto* button = frame_->findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->text(), QString::fromUtf8(texts.first));
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(texts.second));
    EXPECT_TRUE(button->isVisible()) << name;  // not pushed into an overflow menu
  }
  for (const char* name : {"lst1", "pnl1", "pnl2", "pnl3", "mmo1", "nxspltr1", "rztlbr1"})
    EXPECT_NE(frame_->findChild<QObject*>(name), nullptr) << name;
  // The file dialogs are made when first asked for, once.
  EXPECT_EQ(frame_->findChild<QFileDialog*>(), nullptr);
  QFileDialog* open = frame_->OpenDialog();
  QFileDialog* save = frame_->SaveDialog();
  EXPECT_EQ(frame_->findChild<QObject*>("dlgOpen1"), open);
  EXPECT_EQ(frame_->findChild<QObject*>("dlgSave1"), save);
  EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
  // A second call must give the same dialog back, not another one.
  EXPECT_EQ(frame_->OpenDialog(), open);
  EXPECT_EQ(frame_->SaveDialog(), save);
  EXPECT_EQ(frame_->FontSizeList.size(), 37);
  EXPECT_TRUE(frame_->mmo1->isReadOnly());
}

TEST_F(RuleEditTest, TheRuleListKeepsItsWidthAtTheLeftAndTheInspectorsTakeTheGrowth) {
  const int frameWidth = frame_->width(), listWidth = frame_->pnl1->width();
  const int inspectorsWidth = frame_->pnl2->width();
  // The growth of 240 pixels has to land in the inspectors alone.
  form_->resize(form_->width() + 240, form_->height());
  QApplication::processEvents();
  ASSERT_GT(frame_->width(), frameWidth);
  EXPECT_EQ(frame_->pnl1->x(), 0);
  EXPECT_EQ(frame_->pnl1->width(), listWidth);
  // Compared with the growth the frame really got, since the window system need not grant the size
  // asked for.
  EXPECT_EQ(frame_->pnl2->width(), inspectorsWidth + frame_->width() - frameWidth);
  // The inspectors must begin where the list ends, so the two never overlap.
  EXPECT_GE(frame_->pnl2->mapTo(frame_, QPoint(0, 0)).x(), listWidth);
}

TEST_F(RuleEditTest, BuildEditCopyMoveDeleteExportClearImport) {
  // Add: a default rule, listed, selected and shown.
  frame_->rztbtn1->click();
  ASSERT_EQ(Captions(*frame_), QStringList{"文本->文本"});
  TInsp* insp = frame_->Insp();
  ASSERT_NE(insp, nullptr);
  EXPECT_TRUE(insp->isVisible());
  EXPECT_TRUE(EditorWidget<QCheckBox>(insp, Item(insp, "", "启用"))->isChecked());
  EXPECT_FALSE(EditorWidget<QCheckBox>(insp, Item(insp, "", "页眉页脚"))->isChecked());

  // Edit through the editors; the caption follows.
  Type(insp, Item(insp, "", "原文本"), "abc");
  // A side with text is shown in brackets, while the empty side still shows the plain word "文本".
  EXPECT_EQ(Captions(*frame_), QStringList{"[abc]->文本"});
  Type(insp, Item(insp, "", "新文本"), "xyz");
  EXPECT_EQ(Captions(*frame_), QStringList{"[abc]->[xyz]"});
  EditorWidget<QCheckBox>(insp, Item(insp, "", "页眉页脚"))->click();
  EXPECT_EQ(ValueOf(Item(insp, "", "页眉页脚")), "true");
  auto* size = EditorWidget<QComboBox>(insp, Item(insp, "原文本带格式", "大小"));
  // The value is stored as text and as an index; both are checked below, because entry 9 of the
  // list must be the one named "小四".
  size->setCurrentIndex(9);
  EXPECT_EQ(ValueOf(Item(insp, "原文本带格式", "大小")), "小四");
  EXPECT_EQ(Item(insp, "原文本带格式", "大小")->ItemIndex, 9);
  auto* strike =
      insp->EditorOf(Item(insp, "新文本带格式", "风格"))->findChild<QToolButton*>("fsStrikeOut");
  ASSERT_NE(strike, nullptr);
  strike->click();
  EXPECT_EQ(ValueOf(Item(insp, "新文本带格式", "风格")), "fsStrikeOut");
  // Replaces the colour dialog, which would wait for a user.
  insp->PickColor = [](const QColor&) { return std::optional<QColor>(QColor(0x12, 0x34, 0x56)); };
  insp->EditorOf(Item(insp, "新文本带格式", "文本色"))->findChild<QToolButton*>("swatch")->click();
  // The stored number has blue in the high byte and red in the low one: red 0x12, green 0x34, blue
  // 0x56 becomes 0x563412, kept as the decimal text 5649426.
  EXPECT_EQ(ValueOf(Item(insp, "新文本带格式", "文本色")), QString::number(0x563412));

  // Picture kind: the "..." of 路径 opens the picture dialog with the picture filter.
  auto* kind = EditorWidget<QComboBox>(insp, Item(insp, "", "替换方式"));
  kind->setCurrentIndex(1);
  // Qt sends activated for a user's choice but not for setCurrentIndex, so the test sends it
  // itself.
  emit kind->activated(1);
  EXPECT_EQ(Captions(*frame_), QStringList{"[abc]->图片"});
  QString offered;
  // ChoosePicture is replaced twice while the same button is pressed, which works because the form
  // looks it up at each press.
  form_->ChoosePicture = [&](const QString& filters) {
    offered = filters;
    return QString();  // cancelled: nothing changes
  };
  auto* dots = insp->EditorOf(Item(insp, "新图片", "路径"))->findChild<QToolButton*>("button");
  ASSERT_NE(dots, nullptr);
  EXPECT_EQ(dots->text(), "...");
  dots->click();
  EXPECT_TRUE(offered.startsWith("支持的格式("));
  EXPECT_EQ(ValueOf(Item(insp, "新图片", "路径")), "");
  form_->ChoosePicture = [](const QString&) { return QStringLiteral("/pics/logo a.png"); };
  dots->click();
  // The chosen path goes in through the edit event, so value, editor and caption must agree; the
  // caption has the file name without its folder.
  EXPECT_EQ(ValueOf(Item(insp, "新图片", "路径")), "/pics/logo a.png");
  EXPECT_EQ(EditorWidget<QLineEdit>(insp, Item(insp, "新图片", "路径"))->text(),
            "/pics/logo a.png");
  EXPECT_EQ(Captions(*frame_), QStringList{"[abc]->[图:logo a.png]"});

  // Copy: appended with the same caption and values, selected and shown with its values.
  frame_->rztbtn5->click();
  ASSERT_EQ(Captions(*frame_), QStringList({"[abc]->[图:logo a.png]", "[abc]->[图:logo a.png]"}));
  EXPECT_EQ(SelectedRows(*frame_), QList<int>{1});
  TInsp* copy = frame_->Insp();
  // The copy is a rule of its own with its own inspector, and the stack shows one of the two at a
  // time.
  ASSERT_NE(copy, insp);
  EXPECT_TRUE(copy->isVisible());
  EXPECT_FALSE(insp->isVisible());
  EXPECT_EQ(EditorWidget<QLineEdit>(copy, Item(copy, "", "原文本"))->text(), "abc");
  EXPECT_EQ(EditorWidget<QComboBox>(copy, Item(copy, "", "替换方式"))->currentIndex(), 1);
  // The pressed style button shows that the copy's editors were filled from the copied values and
  // not from a new rule's defaults.
  EXPECT_TRUE(copy->EditorOf(Item(copy, "新文本带格式", "风格"))
                  ->findChild<QToolButton*>("fsStrikeOut")
                  ->isChecked());
  Type(copy, Item(copy, "", "原文本"), "second");
  EXPECT_EQ(Captions(*frame_)[1], "[second]->[图:logo a.png]");
  EXPECT_EQ(ValueOf(Item(insp, "", "原文本")), "abc");  // the source is untouched

  // A third rule, then move the block of the last two up.
  frame_->rztbtn1->click();
  Type(frame_->Insp(), Item(frame_->Insp(), "", "原文本"), "third");
  ClickRows(*frame_, {1, 2});
  EXPECT_EQ(SelectedRows(*frame_), QList<int>({1, 2}));
  frame_->rztbtn3->click();
  // Before the move the order was abc, second, third. The selected pair goes up by one as a block,
  // and abc drops below it.
  EXPECT_EQ(Captions(*frame_),
            QStringList({"[second]->[图:logo a.png]", "[third]->文本", "[abc]->[图:logo a.png]"}));
  // The selection travels with the entries, from rows 1 and 2 to rows 0 and 1, so pressing again
  // would move the same pair.
  EXPECT_EQ(SelectedRows(*frame_), QList<int>({0, 1}));
  frame_->rztbtn3->click();  // the first entry is selected: nothing moves
  EXPECT_EQ(Captions(*frame_)[0], "[second]->[图:logo a.png]");
  // Moving the pair down again restores the order from before the first move.
  frame_->rztbtn4->click();
  EXPECT_EQ(SelectedRows(*frame_), QList<int>({1, 2}));
  EXPECT_EQ(Captions(*frame_),
            QStringList({"[abc]->[图:logo a.png]", "[second]->[图:logo a.png]", "[third]->文本"}));

  // Export all three rules into a file.
  QTemporaryDir dir;
  const QString file = dir.filePath("规则.xml");
  frame_->ChooseExportFile = [&] { return file; };
  frame_->rztbtn8->click();
  ASSERT_TRUE(QFile::exists(file));
  // Kept for a comparison with the export made after the import further down.
  const QString exported = frame_->ExportRules();

  // Delete the focused last entry: the new last one is selected; the hint memo is emptied.
  frame_->mmo1->setPlainText("hint");
  // Clicking row 0 first takes the focus away from the end, so the focus check below proves that
  // the second click moved it.
  ClickRows(*frame_, {0});
  ClickRows(*frame_, {2});
  EXPECT_EQ(frame_->Model().ItemIndex(), 2);  // the click moved the focus as well
  frame_->rztbtn2->click();
  EXPECT_EQ(Captions(*frame_).size(), 2);
  // Of three entries the one at row 2 is gone, so the last row is now 1.
  EXPECT_EQ(SelectedRows(*frame_), QList<int>{1});
  EXPECT_EQ(frame_->mmo1->toPlainText(), "");
  // The inspector must belong to the rule now listed at row 1, not to the deleted one.
  EXPECT_EQ(frame_->Insp()->Model(), frame_->Model().Entry(1).Rule);

  // Clear asks first; No keeps everything, Yes removes everything.
  answer_ = false;
  // The answer No comes first, as a Yes would leave nothing to show that No keeps the entries.
  frame_->rztbtn6->click();
  EXPECT_EQ(asked_, QStringList{"确定清空所有项吗？|警告"});
  EXPECT_EQ(Captions(*frame_).size(), 2);
  answer_ = true;
  frame_->rztbtn6->click();
  EXPECT_TRUE(Captions(*frame_).isEmpty());
  EXPECT_EQ(frame_->Insp(), nullptr);
  frame_->rztbtn6->click();  // an empty list asks nothing
  // Three presses, two questions: the last press met an empty list.
  EXPECT_EQ(asked_.size(), 2);

  // Import the file: the three rules come back with their captions and values.
  frame_->ChooseImportFile = [&] { return file; };
  frame_->rztbtn7->click();
  EXPECT_TRUE(warned_.isEmpty());
  EXPECT_EQ(Captions(*frame_),
            QStringList({"[abc]->[图:logo a.png]", "[second]->[图:logo a.png]", "[third]->文本"}));
  // The whole text must match, which covers values that the editor checks below do not look at.
  EXPECT_EQ(frame_->ExportRules(), exported);
  TInsp* shown = frame_->Insp();
  ASSERT_NE(shown, nullptr);
  // After an import the last rule read is the one shown.
  EXPECT_EQ(EditorWidget<QLineEdit>(shown, Item(shown, "", "原文本"))->text(), "third");
  // A click on another row must bring up the inspector of that rule with its imported values.
  ClickRows(*frame_, {0});
  shown = frame_->Insp();
  EXPECT_EQ(EditorWidget<QLineEdit>(shown, Item(shown, "新图片", "路径"))->text(),
            "/pics/logo a.png");
  EXPECT_EQ(EditorWidget<QComboBox>(shown, Item(shown, "原文本带格式", "大小"))->currentText(),
            "小四");
  EXPECT_EQ(form_->lbInspFm1->Rules().size(), 3u);
}

TEST_F(RuleEditTest, BadRuleFileWarnsAndChangesNothing) {
  frame_->rztbtn1->click();
  QTemporaryDir dir;
  const QString file = dir.filePath("bad.xml");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // Well-formed XML under a root that the import does not accept, so the file is read but its
  // content refused.
  out.write("<rules><PropertyItem/></rules>");
  // Closing writes the buffered text to disk before the import opens the file.
  out.close();
  frame_->ChooseImportFile = [&] { return file; };
  frame_->rztbtn7->click();
  EXPECT_EQ(warned_.size(), 1);
  // The rule added at the start is still there with its caption, so the refused import has not
  // emptied the list.
  EXPECT_EQ(Captions(*frame_), QStringList{"文本->文本"});
  frame_->ChooseImportFile = [] { return QString(); };  // cancelled
  frame_->rztbtn7->click();
  // Cancelling is not a failure, so the count of warnings stays at 1.
  EXPECT_EQ(warned_.size(), 1);
}

TEST_F(RuleEditTest, ClearConfirmationIsAWarningBoxWithYesAndNo) {
  // The fixture's frame has its question replaced, so a separate one is made that still has the
  // default.
  TListBoxInspFrame frame;  // the frame's own question box, answered by the test
  frame.rztbtn1->click();
  frame.rztbtn1->click();
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  auto answer = [&](QMessageBox::StandardButton which) {
    // The click on the clear button does not return until the box is answered. The answer is
    // therefore queued beforehand, and the timer fires inside the box's own event loop.
    QTimer::singleShot(0, [&, which] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // Copied out while the box is open, since it may be gone once the click returns.
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      buttons = box->standardButtons();
      // Pressing the button ends the box's event loop and lets the waiting click continue.
      box->button(which)->click();
    });
  };
  answer(QMessageBox::No);
  frame.rztbtn6->click();
  EXPECT_EQ(text, "确定清空所有项吗？");
  EXPECT_EQ(title, "警告");
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
  // Two entries were added and No was answered, so two must remain.
  EXPECT_EQ(frame.lst1->count(), 2);
  answer(QMessageBox::Yes);
  frame.rztbtn6->click();
  EXPECT_EQ(frame.lst1->count(), 0);
}

TEST(RuleEditKinds, HintsFollowTheSelectedItem) {
  TExcelTextRepForm excel;
  excel.lbInspFm1->rztbtn1->click();
  TInsp* insp = excel.lbInspFm1->Insp();
  // Selecting the row is enough to bring up the hint; nothing is edited.
  insp->setCurrentItem(insp->RowOf(Item(insp, "查找范围", "特定工作表")));
  EXPECT_EQ(excel.lbInspFm1->mmo1->toPlainText(),
            "请选择\"工作表\"为\"特定工作表\",多个工作表用/隔开,//表示/本身");
  insp->setCurrentItem(insp->RowOf(Item(insp, "", "原文本")));
  // "原文本" has no hint in this kind, so the memo must lose the previous one.
  EXPECT_EQ(excel.lbInspFm1->mmo1->toPlainText(), "");

  TPPTTextRepForm ppt;
  ppt.lbInspFm1->rztbtn1->click();
  insp = ppt.lbInspFm1->Insp();
  // Focusing an editor selects its row as well.
  QWidget* styles = insp->EditorOf(Item(insp, "新文本带格式", "风格"));
  // The click goes to a button inside the editor, not to the row, and must both select the row for
  // its hint and switch the style on.
  QTest::mouseClick(styles->findChild<QToolButton*>("fsShadow"), Qt::LeftButton);
  EXPECT_EQ(ppt.lbInspFm1->mmo1->toPlainText(), "加粗 倾斜 下划线 删除线 阴影");
  EXPECT_EQ(ValueOf(Item(insp, "新文本带格式", "风格")), "fsShadow");
  EXPECT_EQ(Item(insp, "启用风格", "风格")->Buttons.size(), 4u);

  TWordTextRepForm word;
  word.lbInspFm1->rztbtn1->click();
  insp = word.lbInspFm1->Insp();
  // Text put in by hand proves that the memo is really cleared: the Word kind has no hint for
  // "风格", while PowerPoint has one.
  word.lbInspFm1->mmo1->setPlainText("old");
  insp->setCurrentItem(insp->RowOf(Item(insp, "新文本带格式", "风格")));
  EXPECT_EQ(word.lbInspFm1->mmo1->toPlainText(), "");
}

// The later places to search are check boxes under 查找范围 in the inspector, each with its own
// one-line hint, starting as a new rule's defaults say.
TEST(RuleEditKinds, LaterScopesAreShownWithTheirHints) {
  TWordTextRepForm word;
  word.lbInspFm1->rztbtn1->click();
  TPPTTextRepForm ppt;
  ppt.lbInspFm1->rztbtn1->click();
  // One line for each check box: where it is, how a new rule sets it, and the hint it must show.
  struct Row {
    TListBoxInspFrame* frame;
    const char* caption;
    bool checked;
    const char* hint;
  };
  const Row rows[] = {{word.lbInspFm1, "脚注尾注", true, "在脚注和尾注中查找"},
                      {word.lbInspFm1, "批注", false, "在批注中查找"},
                      {ppt.lbInspFm1, "表格", true, "在表格的单元格中查找"},
                      {ppt.lbInspFm1, "组合", true, "在组合内的形状中查找(任意层级)"},
                      {ppt.lbInspFm1, "备注", false, "在幻灯片的备注页中查找"}};
  for (const Row& r : rows) {
    // Puts the caption into failure messages, as the checks below are the same for each row.
    SCOPED_TRACE(r.caption);
    TInsp* insp = r.frame->Insp();
    TInspItem* item = Item(insp, "查找范围", r.caption);
    // A missing item ends the test here, before its editor and value are used.
    ASSERT_TRUE(item);
    auto* box = EditorWidget<QCheckBox>(insp, item);
    EXPECT_EQ(box->isChecked(), r.checked);
    insp->setCurrentItem(insp->RowOf(item));
    EXPECT_EQ(r.frame->mmo1->toPlainText(), QString::fromUtf8(r.hint));
    box->click();
    // A click flips the default, so a box that started checked must now store "false".
    EXPECT_EQ(ValueOf(item), r.checked ? "false" : "true");
  }
}

TEST(RuleEditKinds, OneFileHoldsAllKinds) {
  TWordTextRepForm word;
  TExcelTextRepForm excel;
  TPPTTextRepForm ppt;
  QString all;
  for (TTextRepForm* form : std::initializer_list<TTextRepForm*>{&word, &excel, &ppt}) {
    TInsp* insp = form->lbInspFm1->AddRule();
    // The kind's number goes into the text, so the rules of the three forms can be told apart
    // after the import.
    insp->EditItem(*Item(insp, "", "原文本"), QStringLiteral("find-%1").arg(int(form->Kind())));
    // The exports are joined bare and wrapped once at the import, which gives one list holding a
    // rule of each kind.
    all += form->lbInspFm1->ExportRules();
  }
  for (TTextRepForm* form : std::initializer_list<TTextRepForm*>{&word, &excel, &ppt}) {
    ASSERT_TRUE(form->lbInspFm1->ImportRules(rules::WrapRules(all)));
    // Each form already has the rule added above. The import appends the one rule of its own kind
    // and passes over the other two, so the count is 2 and not 4.
    ASSERT_EQ(form->lbInspFm1->lst1->count(), 2);
    EXPECT_EQ(form->lbInspFm1->lst1->item(1)->text(),
              QStringLiteral("[find-%1]->文本").arg(int(form->Kind())));
  }
}

TEST(RuleEditKinds, VeryLongFindTextIsShownEditedAndCaptionedWhole) {
  TPPTTextRepForm form;  // never shown: captions use the panel's width
  // The end of the text has a character made of two UTF-16 units and three that XML must escape,
  // so damage or cutting there would show. The length is 200005 units.
  const QString longText = QString(200000, QChar(0x6587)) + QString::fromUtf8("😀&\"<");
  TPPTTextRepForm source;
  TInsp* from = source.lbInspFm1->AddRule();
  from->EditItem(*Item(from, "", "原文本"), longText);
  ASSERT_TRUE(form.lbInspFm1->ImportRules(rules::WrapRules(source.lbInspFm1->ExportRules())));
  TInsp* insp = form.lbInspFm1->Insp();
  ASSERT_NE(insp, nullptr);
  auto* edit = EditorWidget<QLineEdit>(insp, Item(insp, "", "原文本"));
  // A QLineEdit holds 32767 characters unless its limit is raised, so this fails if the editor
  // keeps that default.
  EXPECT_EQ(edit->text(), longText);
  // Moves the cursor to the end without selecting, so the key is added and replaces nothing.
  edit->end(false);
  QTest::keyClicks(edit, "z");
  EXPECT_EQ(ValueOf(Item(insp, "", "原文本")), longText + "z");
  const QString caption = form.lbInspFm1->lst1->item(0)->text();
  // The caption is cut inside the brackets, so the closing bracket and the new-text side stay
  // readable.
  EXPECT_TRUE(caption.endsWith(QString::fromUtf8("…]->文本"))) << caption.left(40).toStdString();
  const QFontMetrics metrics(form.lbInspFm1->lst1->font());
  // 221 is the fixed width of the panel that holds the list.
  EXPECT_LE(metrics.horizontalAdvance(caption), 221);
  EXPECT_GT(caption.size(), 6);
}

TEST(RuleEditBase, PlainEntries) {
  TListBoxFrame frame;
  // Answers Yes at once, so the clearing at the end of the test opens no box.
  frame.AskYesNo = [](QWidget*, const QString&, const QString&) { return true; };
  frame.rztbtn1->click();
  frame.rztbtn1->click();
  EXPECT_EQ(frame.lst1->count(), 2);
  // With no rule behind it, an entry has an empty caption.
  EXPECT_EQ(frame.lst1->item(1)->text(), "");
  frame.rztbtn5->click();  // copy, import and export do nothing here
  frame.rztbtn7->click();
  frame.rztbtn8->click();
  EXPECT_EQ(frame.lst1->count(), 2);
  frame.rztbtn3->click();
  // The second entry was selected when it was added, so moving up brings it and its selection to
  // row 0.
  EXPECT_TRUE(frame.lst1->item(0)->isSelected());
  frame.rztbtn2->click();
  EXPECT_EQ(frame.lst1->count(), 1);
  frame.rztbtn6->click();
  EXPECT_EQ(frame.lst1->count(), 0);
}

TEST(RuleEditKinds, ProcessFileHandsTheCurrentRulesToTheEngine) {
  TWordTextRepForm form;
  QStringList lines;
  form.LogSink = [&](const QString& fmt, const QVariantList& args) {
    lines << run::FormatLog(fmt, args);
  };
  // The old key shows that the object is replaced, not added to.
  run::Json result = {{"old", 1}};
  // With a null row there is no file to name, and the result stays an empty object with or without
  // the engine.
  form.ProcessFile(0, nullptr, result, nullptr);
  EXPECT_EQ(result, run::Json::object());
#ifdef WB_HAVE_WORD_ENGINE
  run::Json row = {{"文件名", "/nonexistent/missing.docx"}};
  form.ProcessFile(0, &row, result, nullptr);
  EXPECT_EQ(result.value("状态", ""), "未找到");
  // One line in all, so the call without a row above logged nothing.
  EXPECT_EQ(lines, QStringList{"[失败] 文件未找到: /nonexistent/missing.docx"});
#endif
}

TEST(RuleEditScreenshot, FormWithARule) {
  TWordTextRepForm form;
  form.resize(587, 274);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TInsp* insp = form.lbInspFm1->AddRule();
  insp->EditItem(*Item(insp, "", "原文本"), "公司名称");
  insp->EditItem(*Item(insp, "", "新文本"), "新公司名称");
  form.lbInspFm1->AddRule();
  // Adding the second rule moved the selection to it. The click on row 0 then brings back the
  // filled-in rule for the picture.
  form.lbInspFm1->lst1->item(0)->setSelected(false);
  QTest::mouseClick(form.lbInspFm1->lst1->viewport(), Qt::LeftButton, Qt::NoModifier,
                    form.lbInspFm1->lst1->visualItemRect(form.lbInspFm1->lst1->item(0)).center());
  // Lets the pending layout and paint events run before the form is grabbed.
  QApplication::processEvents();
  const QString path = QDir(WB_SCREENSHOT_DIR).filePath("TWordTextRepForm.png");
  // Checks that the picture could be written; its content is not compared with anything.
  EXPECT_TRUE(form.grab().save(path));
}

}  // namespace

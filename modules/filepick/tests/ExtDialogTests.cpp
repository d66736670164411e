// The extension filter dialog, driven through its own controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>

#include "Ext.h"
#include "ListBox.h"
#include "TestKit.h"

namespace {

using filepick::TfrmExt;

// One run of the dialog: the input values, the user's steps, the closing button and what the
// caller must find afterwards. The three fields with the suffix Out are compared with the
// arguments that RunExtFilterDialog changes in place.
struct DialogCase {
  const char* name;
  QStringList entries;
  int subDir;
  // May be null when the dialog is closed without any step.
  std::function<void(TfrmExt*)> act;  // what the user does before closing
  bool accept;
  bool result;
  QStringList entriesOut;
  QStringList masksOut;
  int subDirOut;
};

// Lets the test framework print the case by its name and not as raw bytes.
std::ostream& operator<<(std::ostream& os, const DialogCase& c) {
  return os << c.name;
}

QStringList Items(const TfrmExt* f) {
  QStringList out;
  for (int i = 0; i < f->chklst1->count(); ++i) out << f->chklst1->item(i)->text();
  return out;
}

// An empty text stands for no selection, which is unambiguous here because loading and adding
// refuse empty patterns.
QString Selected(const TfrmExt* f) {
  QListWidgetItem* item = filepick::SelectedItem(f->chklst1);
  return item ? item->text() : QString();
}

// Selects from code, which does not emit itemClicked, so edt1 keeps its text.
void Select(TfrmExt* f, int row) {
  filepick::SelectItem(f->chklst1, f->chklst1->item(row));
}

// Goes through the button, so the connection to the slot is tested together with the slot.
void Add(TfrmExt* f, const QString& text) {
  f->edt1->setText(text);
  f->btn1->click();
}

class ExtDialogTest : public ::testing::TestWithParam<DialogCase> {};

// Each case starts from fresh copies, because the call overwrites its arguments.
TEST_P(ExtDialogTest, Runs) {
  const DialogCase& c = GetParam();
  QStringList entries = c.entries;
  // A marker value: a cancelled run must leave it alone, while an accepted run replaces it even
  // when no pattern is ticked.
  QStringList masks{"untouched"};
  int subDir = c.subDir;
  // Must be set up before the call below, which blocks until the dialog closes. The steps and the
  // closing click therefore run inside that call.
  testsupport::OnNextModal("frmExt", [&](QWidget* w) {
    auto* f = qobject_cast<TfrmExt*>(w);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "筛选文件");
    if (c.act) c.act(f);
    (c.accept ? f->btn3 : f->btn4)->click();
  });
  EXPECT_EQ(filepick::RunExtFilterDialog(entries, masks, subDir), c.result);
  EXPECT_EQ(entries, c.entriesOut);
  EXPECT_EQ(masks, c.masksOut);
  EXPECT_EQ(subDir, c.subDirOut);
}

// The framework builds test names from the last argument, so case names must be unique and consist
// of letters, digits and underscores. In the case with every ticked flag, the first entry is empty
// and the last has no pattern, so both vanish; "yes" is not a known flag and comes back as "|0",
// the known ones are normalised to "|1", and a sub-folder value of 2 returns as 0 because only 1
// ticks the box.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtDialogTest,
    ::testing::Values(
        DialogCase{"duplicates_ignoring_case_are_dropped",
                   {"*.doc|1", "*.DOC|0", "*.xls|0"},
                   0,
                   [](TfrmExt* f) {
                     // "*.DOC|0" is dropped because "*.doc" came first, and its flag does not
                     // change the tick of the item that stays.
                     EXPECT_EQ(Items(f), (QStringList{"*.doc", "*.xls"}));
                     EXPECT_EQ(Selected(f), "*.doc");  // the first ticked item
                     // Asks about visibility relative to the dialog, so the answer does not depend
                     // on the dialog itself being on screen.
                     EXPECT_TRUE(f->chkSubDir->isVisibleTo(f));
                     EXPECT_FALSE(f->chkSubDir->isChecked());
                   },
                   true,
                   true,
                   {"*.doc|1", "*.xls|0"},
                   {"*.doc"},
                   0},
        DialogCase{"entry_without_bar_is_unticked",
                   {"*.txt"},
                   1,
                   [](TfrmExt* f) {
                     // Loading selected "*.txt" for a moment; with no ticked item to select
                     // afterwards, nothing stays selected.
                     EXPECT_EQ(Selected(f), "");
                     EXPECT_TRUE(f->chkSubDir->isChecked());
                   },
                   true,
                   true,
                   {"*.txt|0"},
                   {},
                   1},
        DialogCase{"leading_empty_entry_and_every_ticked_flag",
                   {"", "*.a|1", "*.b|是", "*.c|y", "*.d|TRUE", "*.e|真", "*.f|yes", "*.g|0", "|1"},
                   2,
                   nullptr,
                   true,
                   true,
                   {"*.a|1", "*.b|1", "*.c|1", "*.d|1", "*.e|1", "*.f|0", "*.g|0"},
                   {"*.a", "*.b", "*.c", "*.d", "*.e"},
                   0},
        DialogCase{"add_trims_and_refuses_duplicates",
                   {"*.doc|1"},
                   0,
                   [](TfrmExt* f) {
                     // The surrounding spaces are cut before the pattern is stored, the field is
                     // cleared and the new item becomes the selected one.
                     Add(f, "  *.PDF  ");
                     EXPECT_EQ(f->edt1->text(), "");
                     EXPECT_EQ(Selected(f), "*.PDF");
                     // The same text and a variant in other case both meet the item just added, so
                     // the list keeps its two items.
                     Add(f, "*.PDF");
                     Add(f, "*.pdf");
                     Add(f, "   ");  // empty: refused
                     EXPECT_EQ(Items(f), (QStringList{"*.doc", "*.PDF"}));
                     // Added patterns start unticked, so this tick is what puts "*.PDF" into the
                     // masks.
                     f->chklst1->item(1)->setCheckState(Qt::Checked);
                   },
                   true,
                   true,
                   {"*.doc|1", "*.PDF|1"},
                   {"*.doc", "*.PDF"},
                   0},
        DialogCase{"rename_keeps_the_tick_and_allows_a_duplicate",
                   {"*.doc|1", "*.xls|0"},
                   0,
                   [](TfrmExt* f) {
                     // Row 0 is ticked and gets the text of row 1. The tick belongs to the item
                     // and not to its text, so the result is "*.xls|1" followed by "*.xls|0".
                     Select(f, 0);
                     f->edt1->setText("*.xls");
                     f->btn5->click();
                     f->edt1->clear();
                     f->btn5->click();  // empty text: nothing
                   },
                   true,
                   true,
                   {"*.xls|1", "*.xls|0"},
                   {"*.xls"},
                   0},
        DialogCase{"rename_without_selection_changes_nothing",
                   {"*.doc|1"},
                   0,
                   [](TfrmExt* f) {
                     // The ticked "*.doc" is selected when the dialog opens, so the selection has
                     // to be removed to reach the case under test.
                     filepick::DeselectAll(f->chklst1);
                     f->edt1->setText("*.x");
                     f->btn5->click();
                   },
                   true,
                   true,
                   {"*.doc|1"},
                   {"*.doc"},
                   0},
        DialogCase{"delete_selects_the_item_at_the_same_place_or_the_last",
                   {"*.a|0", "*.b|0", "*.c|0", "*.d|0"},
                   0,
                   [](TfrmExt* f) {
                     // Of a, b, c, d, row 1 goes and "*.c" moves into its place.
                     Select(f, 1);
                     f->btn2->click();
                     EXPECT_EQ(Selected(f), "*.c");
                     // Now a, c, d remain and row 2 is the last. After its deletion there is no
                     // row 2, so the selection falls back to "*.c".
                     Select(f, 2);
                     f->btn2->click();
                     EXPECT_EQ(Selected(f), "*.c");
                     filepick::DeselectAll(f->chklst1);
                     f->btn2->click();  // nothing selected: nothing deleted, last selected
                     EXPECT_EQ(Items(f), (QStringList{"*.a", "*.c"}));
                     EXPECT_EQ(Selected(f), "*.c");
                   },
                   true,
                   true,
                   {"*.a|0", "*.c|0"},
                   {},
                   0},
        DialogCase{"clicking_an_item_copies_its_text",
                   {"*.a|0", "*.b|1"},
                   0,
                   [](TfrmExt* f) {
                     // The slot is called directly, because selecting from code does not trigger
                     // it.
                     Select(f, 0);
                     f->chklst1Click();
                     EXPECT_EQ(f->edt1->text(), "*.a");
                   },
                   true,
                   true,
                   {"*.a|0", "*.b|1"},
                   {"*.b"},
                   0},
        DialogCase{"hidden_subfolder_box_returns_zero",
                   {"*.doc|1"},
                   -1,
                   [](TfrmExt* f) { EXPECT_FALSE(f->chkSubDir->isVisibleTo(f)); },
                   true,
                   true,
                   {"*.doc|1"},
                   {"*.doc"},
                   0},
        DialogCase{"ticking_the_subfolder_box_returns_one",
                   {"*.doc|1"},
                   0,
                   [](TfrmExt* f) { f->chkSubDir->setChecked(true); },
                   true,
                   true,
                   {"*.doc|1"},
                   {"*.doc"},
                   1},
        DialogCase{"cancel_empties_entries_and_keeps_the_rest",
                   {"*.doc|1"},
                   1,
                   [](TfrmExt* f) { Add(f, "*.x"); },
                   false,
                   false,
                   {},
                   {"untouched"},
                   1}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

}  // namespace

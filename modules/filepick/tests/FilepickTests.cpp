// The Filepick module on a real processing list: its buttons, dialogs, rows, settings and
// notifications.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "Ext.h"
#include "FilepickImpl.h"
#include "TestKit.h"

using common::Json;

namespace {

// 244 characters in all, a long name that still fits the 255-byte limit common to file systems.
const QString kLongName = QString(240, u'n') + ".doc";
// Spaces, both kinds of quotes and non-Latin letters must pass unchanged from the folder walk into
// the row.
const QString kOddName = QStringLiteral("报告 \"终稿\" 'v2'.doc");

// Runs the module against a real list and a temporary folder tree. Members are destroyed in
// reverse order, so the module goes first, while the list and the services it uses still exist,
// and the folder goes last.
class FilepickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixes the default locale so that formatted numbers do not depend on the machine.
    QLocale::setDefault(QLocale::c());
    list = services.List();
    // Set before the module starts; both the file dialog's filter and the seeded patterns come
    // from these two types.
    list->SetFileTypes({"*.doc=Word2003", "*.docx=Word2007"});
    mod.Init();
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("sub/deeper"));
    // A folder whose name fits "*.doc": it must not turn into a row.
    ASSERT_TRUE(root.mkpath("folder.doc"));
    Write("a.doc", 1024);
    // 1280 bytes are 1.25 K, which checks the rounding to one decimal; the upper-case name checks
    // how masks and types treat case.
    Write("B.DOC", 1280);
    Write("c.docx", 10);
    Write("d.txt", 5);
    Write(".hidden.doc", 0);
    Write(kOddName, 1);
    Write(kLongName, 2);
    Write("sub/e.doc", 3);
    Write("sub/deeper/f.docx", 4);
    // A link inside "sub" back to the top folder, so a walk that followed it would meet the same
    // files again.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("sub/loop")));
  }
  void Write(const QString& name, int size) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(QByteArray(size, 'x'));
  }
  // A set ignores order and repeated rows, so tests that care about the number of rows check it
  // separately.
  QSet<QString> RowNames() const {
    QSet<QString> names;
    for (const Json& row : services.ListForm()->Rows())
      names.insert(QDir(dir.path()).relativeFilePath(QString::fromStdString(row["文件名"])));
    return names;
  }
  Json RowOf(const QString& name) const {
    for (const Json& row : services.ListForm()->Rows())
      if (row["文件名"] == dir.filePath(name).toStdString()) return row;
    // A null value for a missing row, which fails a comparison with an expected object.
    return Json();
  }
  QPushButton* Button(const QString& caption) const {
    for (QPushButton* b : services.ListForm()->findChildren<QPushButton*>())
      if (b->text() == caption) return b;
    return nullptr;
  }
  // The fallback text tells a key that was never written from one stored as empty. SubDir does the
  // same with a number that the module does not store.
  QString Ext() const { return services.Settings()->ReadString("FileList", "ext", "<none>"); }
  int SubDir() const { return services.Settings()->ReadInteger("FileList", "extsubdir", -99); }

  // Chooses `folder` in the folder dialog, then lets `onExt` handle the filter dialog.
  void SearchFolder(const QString& folder, std::function<void(filepick::TfrmExt*)> onExt,
                    QString* initialFolder = nullptr) {
    // The two dialogs open one after the other within a single click. The handler for the second
    // is set up inside the first, before the folder is accepted, because the filter dialog opens
    // as soon as the folder dialog has closed. The captures are copies, so they do not depend on
    // the outer handler's lifetime.
    testsupport::OnNextModal("BrowseForFolder", [=](QWidget* w) {
      if (initialFolder) *initialFolder = qobject_cast<QFileDialog*>(w)->directory().path();
      EXPECT_EQ(w->windowTitle(), "选择目录");
      testsupport::OnNextModal("frmExt",
                               [=](QWidget* e) { onExt(qobject_cast<filepick::TfrmExt*>(e)); });
      testsupport::AcceptFileDialog(w, folder);
    });
    // Returns only when both dialogs are closed and the rows are in, so callers can check the
    // results straight away.
    Button("搜索文件夹")->click();
  }

  // Declared first, so the folder outlives everything that may still refer to its files.
  QTemporaryDir dir{testkit::TemporaryFolderTemplate()};
  testkit::TServices services;
  std::shared_ptr<common::IProcessingList> list;
  filepick::TFilepickMod mod;
};

TEST_F(FilepickTest, InitAddsTwoButtonsAndTheFourColumns) {
  std::vector<QString> captions;
  for (QPushButton* b : services.ListForm()->findChildren<QPushButton*>())
    captions.push_back(b->text());
  // The vector compares order as well: the buttons appear as Init added them.
  EXPECT_EQ(captions, (std::vector<QString>{"增加文件", "搜索文件夹"}));
  EXPECT_EQ(Button("增加文件")->toolTip(), "增加文件");
  auto* model = services.ListForm()->Model();
  ASSERT_EQ(model->columnCount(), 4);
  const char* names[] = {"文件名", "大小", "类型", "状态"};
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), names[c]);
  // Comparing the dumped text also fixes the order of the columns and of the members inside each
  // one.
  EXPECT_EQ(
      filepick::ListColumns().dump(),
      R"({"0":{"name":"文件名","align":0,"width":385},"1":{"name":"大小","align":1,"width":55},)"
      R"("2":{"name":"类型","align":0,"width":65},"3":{"name":"状态","align":0,"width":75}})");
}

TEST(FilepickWithoutListTest, InitDeclaresNothingAndCompletes) {
  // The first flag leaves out the list; a notifier exists, so the empty record at the end shows
  // that no row was announced.
  testkit::TServices services(false, true, true);
  filepick::TFilepickMod mod;
  mod.Init();
  EXPECT_FALSE(mod.AddFileRow("/x.doc", {"*.doc"}));
  // No list: the dialog still runs and its choice is stored, but nothing can be added.
  testsupport::OnNextModal("frmExt", [](QWidget* w) {
    auto* f = qobject_cast<filepick::TfrmExt*>(w);
    // Without a list no types are seeded, so the dialog opens empty and the pattern added here is
    // item 0.
    f->edt1->setText("*.doc");
    f->btn1->click();
    f->chklst1->item(0)->setCheckState(Qt::Checked);
    f->btn3->click();
  });
  mod.AddFiles({QDir::tempPath()});
  // Stored although nothing could be added, because AddFiles saves the choice before it checks for
  // the list.
  EXPECT_EQ(services.Settings()->ReadString("FileList", "ext", ""), "*.doc|1");
  EXPECT_TRUE(services.Notifier()->sent.empty());
}

TEST(OpenFilterTest, BuiltFromTheDictionary) {
  QMap<QString, QString> types{{"*.doc", "Word2003"}, {"*.docx", "Word2007"}};
  // The combined entry comes first, then one pair per type with the description in brackets.
  EXPECT_EQ(filepick::BuildOpenFilter(types),
            "支持类型(*.doc;*.docx)|*.doc;*.docx|*.doc(Word2003)|*.doc|*.docx(Word2007)|*.docx");
  // A description equal to the key and an empty one both fall back to the bare pattern, and the
  // empty key is left out of both parts.
  EXPECT_EQ(filepick::BuildOpenFilter({{"*.x", "*.x"}, {"*.y", ""}, {"", "z"}}),
            "支持类型(*.x;*.y)|*.x;*.y|*.x|*.x|*.y|*.y");
  EXPECT_EQ(filepick::BuildOpenFilter({}), "");
  // Four parts make two filters. Only the pattern part has its ";" replaced; the label keeps them.
  EXPECT_EQ(filepick::ToNameFilters("支持类型(*.x;*.y)|*.x;*.y|*.x|*.x"),
            (QStringList{"支持类型(*.x;*.y) (*.x *.y)", "*.x (*.x)"}));
}

TEST_F(FilepickTest, AddFilesAppendsRowsAndNotifiesEach) {
  QStringList filters;
  testsupport::OnNextModal("dlgAddFile", [&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    filters = d->nameFilters();
    EXPECT_EQ(d->selectedNameFilter(), filters.value(0));
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
    d->setDirectory(dir.path());
    // Several names are typed as quoted texts and resolved against the folder set just before.
    // "d.txt" lies outside the offered filter and is still accepted, so the module must cope with
    // an unknown type.
    testsupport::AcceptFileDialog(d, "\"a.doc\" \"c.docx\" \"d.txt\"");
  });
  Button("增加文件")->click();
  EXPECT_EQ(filters, filepick::ToNameFilters(filepick::BuildOpenFilter(list->GetFileTypes())));
  ASSERT_EQ(list->RowCount(), 3);
  // The complete object is compared, so the row must not hold a value for the state column.
  EXPECT_EQ(RowOf("a.doc"), (Json{{"文件名", dir.filePath("a.doc").toStdString()},
                                  {"大小", "1.0K"},
                                  {"类型", "Word2003"}}));
  EXPECT_EQ(RowOf("c.docx")["类型"], "Word2007");
  // An unknown type gives an empty text, not a missing member.
  EXPECT_EQ(RowOf("d.txt")["类型"], "");
  EXPECT_EQ(services.ListForm()->Model()->rowCount(), 3);  // EndUpdate ran
  const auto& sent = services.Notifier()->sent;
  ASSERT_EQ(sent.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The literal fixes the value of kMsgRowInserted, which receivers rely on.
    EXPECT_EQ(sent[i].msg, 113);
    // The parameter is the row index, so three appended rows report 0, 1 and 2.
    EXPECT_EQ(sent[i].param, i);
    // The sender arrives as a general interface and is asked for the list interface before the
    // pointers are compared.
    EXPECT_EQ(keystone::Supports<common::IProcessingList>(sent[i].sender), list);
  }
}

TEST_F(FilepickTest, CancelledOpenDialogAddsNothing) {
  testsupport::OnNextModal("dlgAddFile", [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  Button("增加文件")->click();
  EXPECT_EQ(list->RowCount(), 0);
  EXPECT_TRUE(services.Notifier()->sent.empty());
}

TEST_F(FilepickTest, ManyFilesYieldToTheEventLoopOncePer100Rows) {
  QString names;
  // 250 rows cross the hundred mark twice, so the yield at the start and two later ones can be
  // seen.
  for (int i = 0; i < 250; ++i) {
    Write(QString("m%1.doc").arg(i), 1);
    names += QString("\"m%1.doc\" ").arg(i);
  }
  // A zero timer ticks whenever the event loop gets a turn; each notification records the count.
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  std::vector<int> ticksAtRow;
  // Runs inside the insertion loop, before the module's own yield for the same row.
  services.Notifier()->onNotify = [&](const testkit::Notification&) {
    ticksAtRow.push_back(ticks);
  };
  testsupport::OnNextModal("dlgAddFile", [&](QWidget* w) {
    qobject_cast<QFileDialog*>(w)->setDirectory(dir.path());
    testsupport::AcceptFileDialog(w, names);
    // Started only after the names are accepted. Ticks counted before the first row do no harm,
    // since only changes between rows are looked at.
    ticker.start();
  });
  Button("增加文件")->click();
  ticker.stop();
  ASSERT_EQ(ticksAtRow.size(), 250u);
  std::vector<int> yieldedAfter;
  // A yield after row i first shows in the count taken at row i + 1, hence the step back by one:
  // changes seen at rows 1, 101 and 201 stand for yields after 0, 100 and 200.
  for (size_t i = 1; i < ticksAtRow.size(); ++i)
    if (ticksAtRow[i] != ticksAtRow[i - 1]) yieldedAfter.push_back(static_cast<int>(i) - 1);
  EXPECT_EQ(yieldedAfter, (std::vector<int>{0, 100, 200}));
  EXPECT_EQ(services.Notifier()->sent.back().param, 249);
}

TEST_F(FilepickTest, FirstFolderSearchSeedsTheTypesAndStoresTheDialogResult) {
  QString extWhileOpen;
  QStringList itemsWhileOpen;
  SearchFolder(dir.path(), [&](filepick::TfrmExt* f) {
    // Read while the dialog is open, to catch the seeded value before acceptance replaces it.
    extWhileOpen = Ext();
    for (int i = 0; i < f->chklst1->count(); ++i)
      itemsWhileOpen << f->chklst1->item(i)->text() +
                            (f->chklst1->item(i)->checkState() == Qt::Checked ? "+" : "-");
    f->btn3->click();
  });
  // The leading ";" comes from appending to an empty setting. Loading skips the empty entry it
  // produces, so the value stored after acceptance no longer has it.
  EXPECT_EQ(extWhileOpen, ";*.doc|1;*.docx|1");
  EXPECT_EQ(itemsWhileOpen, (QStringList{"*.doc+", "*.docx+"}));
  EXPECT_EQ(Ext(), "*.doc|1;*.docx|1");
  EXPECT_EQ(SubDir(), 0);
  // Top level only; case ignored, hidden files taken, the folder named like a file is not.
  EXPECT_EQ(RowNames(),
            (QSet<QString>{"a.doc", "B.DOC", "c.docx", ".hidden.doc", kOddName, kLongName}));
  EXPECT_EQ(RowOf("B.DOC")["大小"], "1.3K");
  EXPECT_EQ(RowOf("B.DOC")["类型"], "");  // looked up as "*.DOC", exactly as written
  EXPECT_EQ(RowOf(kOddName)["类型"], "Word2003");
  // One message per row: the six files expected above, with no repeats hidden by the set.
  EXPECT_EQ(services.Notifier()->sent.size(), 6u);
  EXPECT_EQ(services.ListForm()->Model()->rowCount(), 6);
  // No wait cursor may be left behind after the search.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FilepickTest, SubFolderChoiceWalksEveryLevelAndSkipsLoops) {
  // Stored beforehand, so the dialog opens with the box ticked and a plain acceptance is enough to
  // search the sub-folders.
  services.Settings()->WriteInteger("FileList", "extsubdir", 1);
  SearchFolder(dir.path(), [](filepick::TfrmExt* f) {
    EXPECT_TRUE(f->chkSubDir->isChecked());
    f->btn3->click();
  });
  // Had the walk followed "sub/loop", names such as "sub/loop/a.doc" would appear and the sets
  // would differ.
  EXPECT_EQ(RowNames(), (QSet<QString>{"a.doc", "B.DOC", "c.docx", ".hidden.doc", kOddName,
                                       kLongName, "sub/e.doc", "sub/deeper/f.docx"}));
  EXPECT_EQ(SubDir(), 1);
}

TEST_F(FilepickTest, StoredSubFolderValuesOtherThanOneWalkOnlyTheFolder) {
  for (int stored : {0, 2, -1}) {
    // The same list serves all three rounds, so rows of the round before must go first.
    list->ClearList();
    services.Settings()->WriteInteger("FileList", "extsubdir", stored);
    bool visible = true;
    SearchFolder(dir.path(), [&](filepick::TfrmExt* f) {
      visible = f->chkSubDir->isVisibleTo(f);
      f->btn3->click();
    });
    // Only -1 hides the box; 0 and 2 show it unticked.
    EXPECT_EQ(visible, stored != -1);
    EXPECT_FALSE(RowNames().contains("sub/e.doc")) << stored;
    // Acceptance writes the state of the box, so 2 and -1 are both replaced by 0.
    EXPECT_EQ(SubDir(), 0) << stored;
  }
}

TEST_F(FilepickTest, UncheckedPatternsStayUncheckedAndNewTypesArriveChecked) {
  // "*.doc" is already stored and keeps its 0. Only "*.xls" is unknown, so "*.xls|1" is appended.
  services.Settings()->WriteString("FileList", "ext", "*.doc|0;*.docx|1");
  list->SetFileTypes({"*.doc=Word2003", "*.docx=Word2007", "*.xls=Excel2003"});
  Write("g.xls", 1);
  QStringList ticked;
  SearchFolder(dir.path(), [&](filepick::TfrmExt* f) {
    for (int i = 0; i < f->chklst1->count(); ++i)
      if (f->chklst1->item(i)->checkState() == Qt::Checked) ticked << f->chklst1->item(i)->text();
    f->btn3->click();
  });
  EXPECT_EQ(ticked, (QStringList{"*.docx", "*.xls"}));
  EXPECT_EQ(Ext(), "*.doc|0;*.docx|1;*.xls|1");
  // "a.doc" and "B.DOC" stay out because their only fitting pattern is unticked.
  EXPECT_EQ(RowNames(), (QSet<QString>{"c.docx", "g.xls"}));
}

TEST_F(FilepickTest, CancelledFilterDialogAddsAndStoresNothing) {
  // Both types are stored already, so seeding has nothing to add before the dialog opens and the
  // setting can be compared unchanged.
  services.Settings()->WriteString("FileList", "ext", "*.doc|1;*.docx|1");
  services.Settings()->WriteInteger("FileList", "extsubdir", 1);
  SearchFolder(dir.path(), [](filepick::TfrmExt* f) {
    // Changes both controls, so a choice stored in spite of the cancel would show up below.
    f->chkSubDir->setChecked(false);
    f->chklst1->item(0)->setCheckState(Qt::Unchecked);
    f->btn4->click();
  });
  EXPECT_EQ(list->RowCount(), 0);
  EXPECT_EQ(Ext(), "*.doc|1;*.docx|1");
  EXPECT_EQ(SubDir(), 1);
}

TEST_F(FilepickTest, CancelledFolderDialogAddsNothing) {
  testsupport::OnNextModal("BrowseForFolder",
                           [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  Button("搜索文件夹")->click();
  EXPECT_EQ(list->RowCount(), 0);
  // Not even the seeding ran: AddFiles is not reached without a folder.
  EXPECT_EQ(Ext(), "<none>");
}

TEST_F(FilepickTest, NoCheckedPatternStoresTheChoiceAndAddsNothing) {
  SearchFolder(dir.path(), [](filepick::TfrmExt* f) {
    // With no ticked pattern the masks are empty and AddFiles stops, but only after it has stored
    // the flags and the sub-folder choice.
    for (int i = 0; i < f->chklst1->count(); ++i) f->chklst1->item(i)->setCheckState(Qt::Unchecked);
    f->chkSubDir->setChecked(true);
    f->btn3->click();
  });
  EXPECT_EQ(list->RowCount(), 0);
  EXPECT_EQ(Ext(), "*.doc|0;*.docx|0");
  EXPECT_EQ(SubDir(), 1);
}

TEST_F(FilepickTest, FolderDialogStartsAtTheCurrentRowsFolder) {
  // Inserted directly, since only the path in the row matters for the starting folder.
  list->InsertRow(-1, Json{{"文件名", dir.filePath("sub/e.doc").toStdString()}});
  // The folder is taken from the current row, so having a row in the list is not enough.
  services.ListForm()->SelectRows({0});
  QString initial;
  SearchFolder(
      dir.filePath("sub"), [](filepick::TfrmExt* f) { f->btn4->click(); }, &initial);
  // Compared as folders and not as texts, so a closing slash makes no difference.
  EXPECT_EQ(QDir(initial), QDir(dir.filePath("sub")));
}

TEST_F(FilepickTest, AddFileRowMatchesTheFirstMaskAndShowsMinusOneForAVanishedFile) {
  const QString gone = dir.filePath("vanished.doc");
  // The first mask fails and the second fits, so the loop has to go on after a miss. The file was
  // never created; AddFileRow looks only at the name, and the size cell then shows "-1".
  EXPECT_TRUE(mod.AddFileRow(gone, {"*.xls", "*.doc"}));
  // A mask must fit the whole name: "*.doc" does not take "a.docx".
  EXPECT_FALSE(mod.AddFileRow(dir.filePath("a.docx"), {"*.doc"}));
  ASSERT_EQ(list->RowCount(), 1);
  EXPECT_EQ(RowOf("vanished.doc")["大小"], "-1");
  EXPECT_EQ(services.Notifier()->sent.size(), 1u);
}

TEST_F(FilepickTest, UnreadableFoldersContributeNothingAndShowNoMessage) {
  // Takes all rights from "sub", so the walk meets a folder it can neither list nor enter.
  ASSERT_TRUE(QFile::setPermissions(dir.filePath("sub"), QFileDevice::Permissions()));
  services.Settings()->WriteInteger("FileList", "extsubdir", 1);
  // The files of the top folder only; those below "sub" are missing although sub-folders are
  // searched.
  const QSet<QString> expected{"a.doc", "B.DOC", "c.docx", ".hidden.doc", kOddName, kLongName};
  // Gives its verdict as a plain bool, so the same search can run here or in a child process. The
  // rows go to the error stream to explain a failure there.
  auto search = [&] {
    SearchFolder(dir.path(), [](filepick::TfrmExt* f) { f->btn3->click(); });
    const QSet<QString> names = RowNames();
    for (const QString& name : names) std::fprintf(stderr, "row %s\n", qPrintable(name));
    return names == expected;
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(search());
    return;
  }
  // The superuser reads every folder, so the search runs in a child that gives its rights up.
  testkit::ExpectWithoutRights(dir.path(), search);
}

TEST_F(FilepickTest, WithoutNotifierRowsAreStillAdded) {
  testkit::TServices bare(true, false, true);  // registered later: these answer the lookups
  auto bareList = bare.List();
  // Init is not called, as AddFileRow needs nothing from it and finds the list by itself.
  filepick::TFilepickMod other;
  EXPECT_TRUE(other.AddFileRow(dir.filePath("a.doc"), {"*.doc"}));
  EXPECT_EQ(bareList->RowCount(), 1);
  // Appending a row does not make it the current one.
  EXPECT_EQ(bareList->CurrentRow(), Json());
}

}  // namespace

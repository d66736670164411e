// The window as a Chinese desktop user meets it, in this process with every installed module:
// Qt's own buttons in Chinese, short box titles, style buttons that show their state, font names
// an office program knows, texts not cut, a window that shows a whole rule, folder searches in
// name order and sizes that follow an overwritten file.
#include <gtest/gtest.h>

#include <common/FileSize.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "ModalAnswer.h"
#include "WordFixture.h"
#include "WorkbenchHarness.h"

using rules::TRuleKind;

namespace {

QWidget* MainWindow() {
  return keystone::Get<common::IMainForm>()->GetForm();
}

QTabWidget* Pages() {
  return MainWindow()->findChild<QTabWidget*>();
}

// Brings the kind's page forward with one rule in its list, and returns the rule's inspector.
QTreeWidget* ShowOneRule(TRuleKind kind) {
  auto handle = e2e::Handle(kind);
  handle->ClearRules();
  EXPECT_TRUE(handle->ImportRules(e2e::RuleText(kind, "foo", "bar")));
  QWidget* page = handle->GetOperationForm();
  Pages()->setCurrentWidget(page);
  QApplication::processEvents();
  for (QTreeWidget* insp : page->findChildren<QTreeWidget*>(QStringLiteral("Insp")))
    if (insp->isVisible()) return insp;
  return nullptr;
}

QTreeWidgetItem* Row(QTreeWidget* insp, const QString& caption) {
  const auto rows = insp->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
  return rows.isEmpty() ? nullptr : rows.first();
}

QTableView* ListView() {
  return keystone::Get<common::IProcessingList>()->GetForm()->findChild<QTableView*>("lst1");
}

// A button's text without its keyboard accelerator ("是(&Y)" -> "是").
QString Plain(QString text) {
  text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
  return text.remove(u'&');
}

TEST(ChineseDesktop, StandardButtonsOfAMessageBoxReadChinese) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("?"),
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No |
                      QMessageBox::Save | QMessageBox::Close);
  EXPECT_EQ(Plain(box.button(QMessageBox::Ok)->text()), "确定");
  EXPECT_EQ(Plain(box.button(QMessageBox::Cancel)->text()), "取消");
  EXPECT_EQ(Plain(box.button(QMessageBox::Yes)->text()), "是");
  EXPECT_EQ(Plain(box.button(QMessageBox::No)->text()), "否");
  EXPECT_EQ(Plain(box.button(QMessageBox::Save)->text()), "保存");
  EXPECT_EQ(Plain(box.button(QMessageBox::Close)->text()), "关闭");
}

TEST(ChineseDesktop, AMessageOfTheProgramHasItsOwnShortTitleAndAChineseButton) {
  e2e::SetRows({});
  QString title, text, button;
  testsupport::OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    button = box->buttons().value(0) ? box->buttons().value(0)->text() : QString();
    box->done(QMessageBox::Ok);
  });
  e2e::ToolButton("处理")->click();
  EXPECT_EQ(text, "请增加文件到列表中！");
  EXPECT_EQ(title, "提示");
  EXPECT_EQ(Plain(button), "确定");
}

// The share of pixels two pictures of one widget do not have in common.
double DifferentShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1.0;
  qint64 differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++differ;
  return static_cast<double>(differ) / (a.width() * a.height());
}

TEST(ChineseDesktop, ACheckedStyleButtonLooksCheckedInEveryWidgetStyle) {
  QTreeWidget* insp = ShowOneRule(TRuleKind::Word);
  ASSERT_NE(insp, nullptr);
  auto* bold = insp->findChild<QToolButton*>(QStringLiteral("bold"));
  ASSERT_NE(bold, nullptr);
  const QString sheet = qApp->styleSheet();
  ASSERT_FALSE(sheet.isEmpty()) << "the program's style sheet is applied at start-up";
  const QString style = QApplication::style()->name();
  // The style sheet the program sets on top of each style the platform may choose, and each style
  // on its own.
  for (const QString& key : QStyleFactory::keys()) {
    for (bool withSheet : {true, false}) {
      QApplication::setStyle(key);
      qApp->setStyleSheet(withSheet ? sheet : QString());
      QApplication::processEvents();
      bold->setChecked(false);
      const QImage up = bold->grab().toImage();
      bold->setChecked(true);
      const QImage down = bold->grab().toImage();
      bold->setChecked(false);
      EXPECT_GT(DifferentShare(up, down), 0.2)
          << key.toStdString() << (withSheet ? " with" : " without") << " the style sheet";
    }
  }
  QApplication::setStyle(style);
  qApp->setStyleSheet(sheet);
}

TEST(ChineseDesktop, TheFontListOffersFamilyNamesAndTheCommonOfficeFonts) {
  QTreeWidget* insp = ShowOneRule(TRuleKind::Word);
  ASSERT_NE(insp, nullptr);
  int fontLists = 0;
  for (QComboBox* combo : insp->findChildren<QComboBox*>()) {
    QStringList names;
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    if (!names.contains("Times New Roman")) continue;  // a size or kind list
    ++fontLists;
    for (const char* office :
         {"宋体", "黑体", "楷体", "仿宋", "微软雅黑", "Times New Roman", "Arial", "Calibri"})
      EXPECT_TRUE(names.contains(QString::fromUtf8(office))) << office;
    QSet<QString> seen;
    for (const QString& name : names) {
      EXPECT_FALSE(name.contains(QRegularExpression(QStringLiteral("\\[.*\\]"))))
          << name.toStdString();
      EXPECT_FALSE(seen.contains(name.toCaseFolded())) << "twice: " << name.toStdString();
      seen.insert(name.toCaseFolded());
    }
  }
  EXPECT_EQ(fontLists, 2);  // 字体 of the text to find and of the replacement
}

TEST(ChineseDesktop, TheFirstSizeShowsAWholeRuleWithinTheScreen) {
  QTreeWidget* insp = ShowOneRule(TRuleKind::Word);
  ASSERT_NE(insp, nullptr);
  QTreeWidgetItem* newText = Row(insp, "新文本");
  ASSERT_NE(newText, nullptr);
  EXPECT_LE(insp->visualItemRect(newText).bottom(), insp->viewport()->height());
  EXPECT_EQ(insp->verticalScrollBar()->maximum(), 0) << "every item of the rule is in sight";
  const QRect screen = MainWindow()->screen()->availableGeometry();
  EXPECT_LE(MainWindow()->frameGeometry().height(), screen.height());
  EXPECT_LE(MainWindow()->frameGeometry().width(), screen.width());
  // The designed sizes stay the least: the list 300 high above the pages.
  EXPECT_GE(keystone::Get<common::IProcessingList>()->GetForm()->height(), 300);
}

TEST(ChineseDesktop, TheExcelSheetHintIsShownWhole) {
  QTreeWidget* insp = ShowOneRule(TRuleKind::Excel);
  ASSERT_NE(insp, nullptr);
  QTreeWidgetItem* sheets = Row(insp, "特定工作表");
  ASSERT_NE(sheets, nullptr);
  insp->setCurrentItem(sheets);
  QApplication::processEvents();
  QPlainTextEdit* memo = nullptr;
  for (auto* m : e2e::Handle(TRuleKind::Excel)
                     ->GetOperationForm()
                     ->findChildren<QPlainTextEdit*>(QStringLiteral("mmo1")))
    if (m->isVisible()) memo = m;
  ASSERT_NE(memo, nullptr);
  ASSERT_TRUE(memo->toPlainText().contains("多个工作表用/隔开"));
  EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << "the hint's last line is cut off";
}

TEST(ChineseDesktop, ListColumnsAreWideEnoughForTheirTexts) {
  auto list = keystone::Get<common::IProcessingList>();
  list->ClearList();
  common::Json row = common::Json::object();
  row["文件名"] = "/tmp/报告.xlsx";
  row["大小"] = "1023.9K";
  row["类型"] = "Excel2007";
  row["状态"] = "替换123次";
  list->InsertRow(-1, row);
  list->EndUpdate();
  QApplication::processEvents();
  QTableView* view = ListView();
  ASSERT_NE(view, nullptr);
  const QFontMetrics metrics = view->fontMetrics();
  const char* texts[] = {"", "1023.9K", "Excel2007", "替换123次"};
  for (int c = 1; c < 4; ++c)
    EXPECT_GT(view->columnWidth(c), metrics.horizontalAdvance(QString::fromUtf8(texts[c])))
        << texts[c];
  EXPECT_EQ(view->columnWidth(0), 385) << "the path column keeps its designed width";
  list->ClearList();
}

// Searches `folder` through the list's "搜索文件夹" button, taking every checked pattern.
void SearchFolder(const QString& folder) {
  testsupport::OnNextModal([folder](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    testsupport::OnNextModal([](QWidget* ext) {
      ext->findChild<QPushButton*>(QStringLiteral("btn3"))->click();  // 确定
    });
    dialog->setDirectory(folder);
    static_cast<QDialog*>(dialog)->accept();
  });
  for (QPushButton* b :
       keystone::Get<common::IProcessingList>()->GetForm()->findChildren<QPushButton*>())
    if (b->text() == "搜索文件夹") b->click();
}

QStringList ListedNames(const QString& folder) {
  QStringList names;
  keystone::Get<common::IProcessingList>()->ForEachRow(
      [&](std::uint8_t, const common::Json& row, common::Json& result) {
        result = common::Json::object();
        names << QDir(folder).relativeFilePath(QString::fromStdString(row["文件名"]));
      });
  return names;
}

TEST(ChineseDesktop, AFolderSearchListsFilesInNaturalNameOrder) {
  QTemporaryDir dir;
  // Created out of order, so the file system's own order cannot pass for the sorted one.
  for (const char* name : {"c261.docx", "c95.docx", "报告10.xlsx", "B.pptx", "c252.docx",
                           "报告9.xlsx", "a.doc", "A10.docx", "a2.docx"}) {
    QFile f(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  keystone::Get<common::IProcessingList>()->ClearList();
  SearchFolder(dir.path());
  EXPECT_EQ(ListedNames(dir.path()),
            QStringList({"a.doc", "a2.docx", "A10.docx", "B.pptx", "c95.docx", "c252.docx",
                         "c261.docx", "报告9.xlsx", "报告10.xlsx"}));
  keystone::Get<common::IProcessingList>()->ClearList();
}

// Presses "处理" and saves over the sources; every message box after it is closed.
void ProcessOverwriting() {
  auto* watch = new QTimer(qApp);
  watch->setInterval(5);
  QObject::connect(watch, &QTimer::timeout, watch, [] {
    QWidget* top = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(top)) {
      box->done(QMessageBox::Ok);
    } else if (top && top->findChild<QRadioButton*>("rb1")) {
      top->findChild<QRadioButton*>("rb1")->setChecked(true);
      top->findChild<QPushButton*>("btn1")->click();
    }
  });
  watch->start();
  e2e::ToolButton("处理")->click();
  QApplication::processEvents();
  delete watch;
}

TEST(ChineseDesktop, TheSizeColumnFollowsAnOverwrittenFile) {
  QTemporaryDir dir;
  const QString docx = dir.filePath("报告.docx");
  wordtest::TDocSpec doc;
  doc.body = wordtest::P("foo");
  ASSERT_TRUE(wordtest::MakeDocx(docx, doc));
  const QString before = common::FileSizeCellText(docx);
  // A replacement long and varied enough to change the size text even compressed.
  QString longText;
  for (int i = 0; i < 4000; ++i) longText += QString::number(i * 7919 % 10007) + u' ';
  auto word = e2e::Handle(TRuleKind::Word);
  word->ClearRules();
  ASSERT_TRUE(word->ImportRules(e2e::RuleText(TRuleKind::Word, "foo", longText)));
  auto list = keystone::Get<common::IProcessingList>();
  list->ClearList();
  common::Json row = common::Json::object();
  row["文件名"] = docx.toStdString();
  row["大小"] = before.toStdString();
  list->InsertRow(-1, row);
  list->EndUpdate();

  ProcessOverwriting();

  const QString after = common::FileSizeCellText(docx);
  ASSERT_NE(after, before) << "the fixture must change the file's size";
  QString shown;
  list->ForEachRow([&](std::uint8_t, const common::Json& r, common::Json& result) {
    result = common::Json::object();
    shown = QString::fromStdString(r["大小"].get<std::string>());
  });
  EXPECT_EQ(shown, after);
  word->ClearRules();
  list->ClearList();
}

// A screen as large as a common office monitor, so the first size is not held back by the
// offscreen platform's small default screen.
QString LargeScreenConfig(QTemporaryFile& file) {
  file.open();
  file.write(R"({"screens": [{"name": "office", "x": 0, "y": 0, "width": 1920, "height": 1080,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  return file.fileName();
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryFile screens;
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + LargeScreenConfig(screens)).toUtf8());
  return e2e::RunWithWorkbench(argc, argv, [&] {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  });
}

// The shell modules' Init against a real main window: title, style, frame, the docked button bar
// and the root-file check.
#include <common/Align.h>
#include <common/CommonIntf.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>

#include "MainForm.h"
#include "TestSupport.h"

// Loads Config, App and Toolstrip into the test process, creates a real TFrmMain, lets the module
// manager run Init on it and checks what that left on the window. The order matters: the data
// folder is written and WB_DATA_DIR set before the modules load, the window exists before Init,
// and final runs while it still does.
extern keystone::TModuleMgr* gTestModuleMgr;

namespace {

TEST(ShellInit, TitleStyleFrameBarAndRootFileCheck) {
  wbtest::Sandbox box;
  box.WriteAppDescription("[App]\nName=Demo\nVer=3\nTitle=($Name) V($Ver)\n", /*withRoot=*/false);
  qputenv("WB_DATA_DIR", box.DataDir().toUtf8());
  for (const char* m : {"Config", "App", "Toolstrip"})
    ASSERT_TRUE(gTestModuleMgr->LoadByName(QString::fromLatin1(m)));
  TFrmMain main;  // loads the Arranger
  gTestModuleMgr->Init();

  EXPECT_EQ(main.windowTitle(), QStringLiteral("Demo V3"));
  EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Demo V3"));
  EXPECT_TRUE(qApp->styleSheet().contains(QLatin1String("#ECE9D8")));  // Luna's button face
  EXPECT_FALSE(main.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(main.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(main.windowFlags().testFlag(Qt::WindowCloseButtonHint));

  QWidget* bar = keystone::Get<common::IToolstrip>()->GetForm();
  EXPECT_EQ(bar->parentWidget(), &main);
  // The bar widens the window from 117 to its own 203 and adds its height below the designed
  // client area: 16 + 34 = 50.
  EXPECT_EQ(main.size(), QSize(203, 50));
  EXPECT_EQ(bar->geometry(), QRect(0, 16, 203, 34));

  // A second bottom form docked later sits above the bar.
  auto* other = new QWidget;
  other->resize(203, 20);
  common::SetAlign(other, common::TAlign::alBottom);
  keystone::Get<common::IArranger>()->AddForm(other);
  // The window is now 16 + 20 + 34 = 70 high; the bar keeps the bottom edge and moves down by 20.
  EXPECT_EQ(bar->geometry(), QRect(0, 36, 203, 34));
  EXPECT_EQ(other->geometry(), QRect(0, 16, 203, 20));

  // Init alone must not raise the message; it appears once the window is shown and events have
  // run.
  EXPECT_EQ(main.findChild<QMessageBox*>(QStringLiteral("rootFileMessage")), nullptr);
  main.show();
  QApplication::processEvents();
  auto* box1 = main.findChild<QMessageBox*>(QStringLiteral("rootFileMessage"));
  ASSERT_NE(box1, nullptr);
  EXPECT_EQ(box1->text(), QStringLiteral("Root.dat not found!"));
  box1->close();
  QApplication::processEvents();

  gTestModuleMgr->final();
  qunsetenv("WB_DATA_DIR");
}

}  // namespace

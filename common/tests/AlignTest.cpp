// Docking by alignment inside a parent.
#include <common/Align.h>
#include <gtest/gtest.h>
#include <QWidget>

using common::TAlign;

namespace {

// The alignment is set before show(), so docking happens when the Show event reaches the host's
// filter. The parent owns the child.
QWidget* Child(QWidget* parent, TAlign align, int w, int h, bool show = true) {
  auto* c = new QWidget(parent);
  c->resize(w, h);
  common::SetAlign(c, align);
  if (show) c->show();
  return c;
}

class Align : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host goes in before any child exists, so the tests depend on ChildAdded to hook each
    // one.
    parent.resize(200, 100);
    common::TAlignHost::Install(&parent);
    parent.show();
  }
  QWidget parent;
};

TEST_F(Align, SidesThenClientFillsTheRest) {
  QWidget* top = Child(&parent, TAlign::alTop, 10, 20);
  QWidget* bottom = Child(&parent, TAlign::alBottom, 10, 15);
  QWidget* left = Child(&parent, TAlign::alLeft, 30, 10);
  QWidget* right = Child(&parent, TAlign::alRight, 25, 10);
  QWidget* client = Child(&parent, TAlign::alClient, 1, 1);
  QWidget* none = Child(&parent, TAlign::alNone, 7, 8);
  none->move(3, 4);
  // Top and bottom take the full width first, leaving 100 - 20 - 15 = 65 of height for the sides;
  // the client then gets 200 - 30 - 25 = 145 of width.
  EXPECT_EQ(top->geometry(), QRect(0, 0, 200, 20));
  EXPECT_EQ(bottom->geometry(), QRect(0, 85, 200, 15));
  EXPECT_EQ(left->geometry(), QRect(0, 20, 30, 65));
  EXPECT_EQ(right->geometry(), QRect(175, 20, 25, 65));
  EXPECT_EQ(client->geometry(), QRect(30, 20, 145, 65));
  EXPECT_EQ(none->geometry(), QRect(3, 4, 7, 8));
  parent.resize(300, 120);  // follows the parent
  EXPECT_EQ(client->geometry(), QRect(30, 20, 245, 85));
  EXPECT_EQ(bottom->geometry(), QRect(0, 105, 300, 15));
}

TEST_F(Align, BottomFormMovedFarDownSitsLowest) {
  QWidget* bar = Child(&parent, TAlign::alBottom, 10, 30);
  QWidget* log = Child(&parent, TAlign::alBottom, 10, 20);
  // Added later, the log form went to the bottom.
  bar->move(0, 1000);
  // The move puts the bar's lower edge at 1030, so it sorts first and lands at 100 - 30 = 70; the
  // log stacks above it at 70 - 20 = 50.
  EXPECT_EQ(bar->geometry(), QRect(0, 70, 200, 30));
  EXPECT_EQ(log->geometry(), QRect(0, 50, 200, 20));
}

TEST_F(Align, HiddenAndUnshownChildrenKeepTheirSize) {
  QWidget* hidden = Child(&parent, TAlign::alClient, 5, 6, /*show=*/false);
  hidden->hide();
  QWidget* unshown = Child(&parent, TAlign::alClient, 7, 8, /*show=*/false);
  QWidget* top = Child(&parent, TAlign::alTop, 10, 20);
  EXPECT_EQ(hidden->size(), QSize(5, 6));
  EXPECT_EQ(unshown->size(), QSize(7, 8));
  EXPECT_EQ(top->geometry(), QRect(0, 0, 200, 20));
  // Showing the client brings it into the layout below the top child, with 100 - 20 = 80 of
  // height; hiding the top child then frees its strip.
  hidden->show();
  EXPECT_EQ(hidden->geometry(), QRect(0, 20, 200, 80));
  top->hide();
  EXPECT_EQ(hidden->geometry(), QRect(0, 0, 200, 100));
}

TEST(AlignValue, AbsentOrBadReadsAsNone) {
  QWidget w;
  EXPECT_EQ(common::GetAlign(&w), TAlign::alNone);
  w.setProperty("wbAlign", 99);
  EXPECT_EQ(common::GetAlign(&w), TAlign::alNone);
  // Without a parent, SetAlign only stores the value and no layout runs.
  common::SetAlign(&w, TAlign::alRight);
  EXPECT_EQ(common::GetAlign(&w), TAlign::alRight);
  EXPECT_EQ(common::GetAlign(nullptr), TAlign::alNone);
}

}  // namespace

// The main window, the Arranger's docking and the button bar, in this process.
#include <common/Align.h>
#include <common/CommonIntf.h>
#include <gtest/gtest.h>
#include <keystone/Factory.h>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <cmath>

#include "MainForm.h"
#include "TestSupport.h"

// Exercises the main window, the Arranger, drag and drop and the button bar directly in the test
// process, without starting the workbench. Tests that need a window create their own TFrmMain,
// after which the Arranger can be fetched as a service. The module manager and the Toolstrip
// service outlive a single test, so the Toolstrip fixture removes its buttons and resets the
// widths after each one. Tests of the Arranger set a form's size and alignment before AddForm,
// which works from both.
extern keystone::TModuleMgr* gTestModuleMgr;

using common::TAlign;

namespace {

// The nearest whole number, halves to the even neighbour (the default floating-point rounding).
int HalfEven(double v) {
  // std::nearbyint follows the current rounding mode, so this holds while the mode is left at its
  // default: 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 and 4.
  return static_cast<int>(std::nearbyint(v));
}

// ---- Arranger: AddForm sizing ------------------------------------------------------------------

struct SizingCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  TAlign align;
  int fw, fh;  // the form's size
  int cw, ch;  // the main window's client size afterwards (it starts at 117 x 16)
};
// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const SizingCase& c, std::ostream* os) {
  *os << c.name;
}

class AddFormSizing : public ::testing::TestWithParam<SizingCase> {};

TEST_P(AddFormSizing, SizesTheMainWindowAndDocksTheForm) {
  const SizingCase& c = GetParam();
  TFrmMain main;
  ASSERT_EQ(main.size(), QSize(117, 16));
  auto arranger = keystone::Get<common::IArranger>();
  // Created without a parent; AddForm makes it a child of the main window, which then deletes it.
  auto* form = new QWidget;
  form->resize(c.fw, c.fh);
  common::SetAlign(form, c.align);
  arranger->AddForm(form);
  EXPECT_EQ(main.size(), QSize(c.cw, c.ch));
  EXPECT_EQ(form->parentWidget(), &main);
  EXPECT_FALSE(form->isWindow());
  // The main window is never shown here, so isVisible() would be false for the form in any case;
  // isHidden() tells whether the form itself was left hidden.
  EXPECT_FALSE(form->isHidden());
  // A top form keeps its height and is stretched to the window's width: TopNarrow goes in as 100 x
  // 40 and ends as 117 x 40.
  if (c.align == TAlign::alTop) {
    EXPECT_EQ(form->geometry(), QRect(0, 0, c.cw, c.fh));
  }
  // The form ends at the window's lower edge: for BottomBar y is 50 - 34 = 16, just below the
  // designed area.
  if (c.align == TAlign::alBottom) {
    EXPECT_EQ(form->geometry(), QRect(0, c.ch - c.fh, c.cw, c.fh));
  }
  if (c.align == TAlign::alClient) {
    EXPECT_EQ(form->geometry(), QRect(0, 0, c.cw, c.ch));
  }
}

// Top and bottom forms add their height and can only widen the window: 16 + 40 = 56, with the
// width the larger of 117 and the form's. Left and right forms add their width, 117 + 50 = 167,
// and can only raise the height. With alClient, alNone and alCustom the window takes the form's
// size, even when that is smaller than 117 x 16.
INSTANTIATE_TEST_SUITE_P(
    Arranger, AddFormSizing,
    ::testing::Values(SizingCase{"TopNarrow", TAlign::alTop, 100, 40, 117, 56},
                      SizingCase{"TopWide", TAlign::alTop, 300, 40, 300, 56},
                      SizingCase{"BottomBar", TAlign::alBottom, 203, 34, 203, 50},
                      SizingCase{"Left", TAlign::alLeft, 50, 10, 167, 16},
                      SizingCase{"RightTall", TAlign::alRight, 50, 30, 167, 30},
                      SizingCase{"ClientSmaller", TAlign::alClient, 80, 12, 80, 12},
                      SizingCase{"ClientLarger", TAlign::alClient, 500, 400, 500, 400},
                      SizingCase{"None", TAlign::alNone, 60, 70, 60, 70},
                      SizingCase{"Custom", TAlign::alCustom, 90, 5, 90, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Arranger, FormsAccumulateAndNullIsIgnored) {
  TFrmMain main;
  auto arranger = keystone::Get<common::IArranger>();
  arranger->AddForm(nullptr);
  EXPECT_EQ(main.size(), QSize(117, 16));
  auto* top = new QWidget;
  top->resize(100, 40);
  common::SetAlign(top, TAlign::alTop);
  auto* bottom = new QWidget;
  bottom->resize(203, 34);
  common::SetAlign(bottom, TAlign::alBottom);
  arranger->AddForm(top);
  arranger->AddForm(bottom);
  // The width is the largest of 117, 100 and 203; the height is 16 + 40 + 34 = 90. The bottom form
  // therefore starts at 90 - 34 = 56, and the top one, docked earlier at 117, is stretched again
  // to 203.
  EXPECT_EQ(main.size(), QSize(203, 90));
  EXPECT_EQ(bottom->geometry(), QRect(0, 56, 203, 34));
  EXPECT_EQ(top->geometry(), QRect(0, 0, 203, 40));
  EXPECT_EQ(arranger->GetForm(), nullptr);
  // A QPointer turns null when its widget is destroyed. No events run before the check, so
  // RemoveForm has to delete the form at once, not through deleteLater().
  QPointer<QWidget> gone = top;
  arranger->RemoveForm(top);
  EXPECT_TRUE(gone.isNull());
  // Passes by returning: a null form must be accepted here as it is in AddForm.
  arranger->RemoveForm(nullptr);
}

TEST(Arranger, WithoutMainWindowAddFormDoesNothing) {
  // No TFrmMain is created in this test, so the module has to be loaded explicitly.
  ASSERT_TRUE(gTestModuleMgr->LoadByName(QStringLiteral("Arranger")));
  auto arranger = keystone::Get<common::IArranger>();
  ASSERT_EQ(keystone::TryGet<common::IMainForm>(), nullptr);
  // On the stack, so it must not end up owned by another widget; AddForm has to leave it without a
  // parent.
  QWidget form;
  form.resize(10, 10);
  arranger->AddForm(&form);
  EXPECT_EQ(form.parentWidget(), nullptr);
}

// ---- Main window
// ---------------------------------------------------------------------------------

class TRecordingNotifier : public common::INotifier {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::INotifier>(this, iid);
  }
  // Records the call and delivers it to no module. Of the sender only a flag is kept, whether it
  // answers to IMainForm, so the record holds no reference to the window.
  void Notify(int msg, common::IInterfacePtr sender, int param) override {
    calls.push_back({msg, param, keystone::Supports<common::IMainForm>(sender) != nullptr});
  }
  struct Call {
    int msg, param;
    bool fromMainForm;
  };
  std::vector<Call> calls;
};

TEST(MainForm, SendsMessage111EveryTimeItIsShown) {
  auto notifier = std::make_shared<TRecordingNotifier>();
  // The factory hands out the same object the test keeps, so calls made through the service can be
  // read from it. It is declared before the window and is therefore destroyed after it.
  keystone::TSingletonFactory factory(
      common::INotifier::IID(), [notifier](int) -> keystone::IInterfacePtr { return notifier; });
  TFrmMain main;
  main.show();
  main.hide();
  main.show();
  // Two shows and one hide give two calls, so hiding sends nothing.
  ASSERT_EQ(notifier->calls.size(), 2u);
  for (const auto& c : notifier->calls) {
    EXPECT_EQ(c.msg, 111);
    EXPECT_EQ(c.param, 0);
    EXPECT_TRUE(c.fromMainForm);
  }
}

TEST(MainForm, IsTheMainFormServiceWhileItLives) {
  {
    TFrmMain main;
    // Declared after the window, so this reference is released before the window is destroyed at
    // the end of the block.
    auto svc = keystone::Get<common::IMainForm>();
    EXPECT_EQ(svc->GetForm(), &main);
    svc->SetCaption(QStringLiteral("标题"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("标题"));
    EXPECT_EQ(svc->GetCaption(), QStringLiteral("标题"));
    EXPECT_NE(keystone::Supports<common::ISvcInfoEx>(svc), nullptr);
  }
  EXPECT_EQ(keystone::TryGet<common::IMainForm>(), nullptr);
}

TEST(MainForm, DescribesItself) {
  struct TCollector : common::ISvcInfoCollector {
    void* QueryInterface(const QUuid& iid) override {
      return keystone::QueryAs<common::ISvcInfoCollector>(this, iid);
    }
    void AddSvcInfo(const common::TSvcInfoRec& r) override { recs.push_back(r); }
    std::vector<common::TSvcInfoRec> recs;
  } collector;
  TFrmMain main;
  main.GetSvcInfo(&collector);
  ASSERT_EQ(collector.recs.size(), 1u);
  const auto& r = collector.recs[0];
  // The window reports the running program's file as its module, which here is the test
  // executable.
  EXPECT_EQ(r.ModuleName, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  EXPECT_EQ(r.GUID, QStringLiteral("{C97BD4AF-AE1D-4B68-B5EC-BC2E809786D7}"));
  // QUuid::toString gives lower-case digits, hence toUpper(). Together with the literal above,
  // this ties the reported text to the interface's actual id.
  EXPECT_EQ(r.GUID, common::IMainForm::IID().toString(QUuid::WithBraces).toUpper());
  EXPECT_EQ(r.Title, QStringLiteral("主窗体接口(IMainForm)"));
  EXPECT_EQ(r.Version, QStringLiteral("20210404.001"));
  EXPECT_EQ(r.Comments, QStringLiteral("封装一些主窗体的操作"));
}

class TDropRecorder : public TfrmDragDrop {
 public:
  using TfrmDragDrop::dropEvent;
  void DropFiles(QWidget* control, const QStringList& files) override {
    ++drops;
    lastControl = control;
    lastFiles = files;
  }
  int drops = 0;
  // A non-null marker that is never dereferenced: a reported nullptr can then be told from
  // DropFiles not having been called.
  QWidget* lastControl = reinterpret_cast<QWidget*>(1);
  QStringList lastFiles;
};

// Outside a real drag the application hands a drop to nobody, so the event goes to the handler.
template <class Form>
void Drop(Form* target, QPoint pos, const QStringList& paths) {
  // The event only points to this object, which is enough because dropEvent is called directly and
  // returns before it goes out of scope.
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data.setUrls(urls);
  QDropEvent ev(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  target->dropEvent(&ev);
}

TEST(DragDrop, ReportsTheChildUnderThePointerOrNone) {
  TDropRecorder form;
  form.resize(200, 100);
  auto* first = new QWidget(&form);
  first->setGeometry(10, 10, 50, 50);
  auto* overlapping = new QWidget(&form);
  overlapping->setGeometry(30, 30, 50, 50);
  // The space and the non-ASCII name check that the paths survive the way through file URLs and
  // back unescaped.
  const QStringList files{QStringLiteral("/tmp/a b.docx"), QStringLiteral("/tmp/文件.xls")};

  // The children cover 10 to 59 and 30 to 79 in both directions, so this point hits neither.
  Drop(&form, QPoint(150, 80), files);
  EXPECT_EQ(form.drops, 1);
  EXPECT_EQ(form.lastControl, nullptr);
  EXPECT_EQ(form.lastFiles, files);

  // The later sibling is stacked on top, so the reported child is not the one seen at this point.
  Drop(&form, QPoint(40, 40), files);  // both contain it: the first child wins
  EXPECT_EQ(form.lastControl, first);
  Drop(&form, QPoint(70, 70), {files[0]});
  EXPECT_EQ(form.lastControl, overlapping);
  EXPECT_EQ(form.lastFiles, QStringList{files[0]});
}

class TMainDrop : public TFrmMain {
 public:
  using TFrmMain::dropEvent;
};

TEST(DragDrop, MainWindowAcceptsAndDiscards) {
  TMainDrop main;
  EXPECT_TRUE(main.acceptDrops());
  // Compared again after the drop to show that the handler created no child object.
  const auto before = main.children().size();
  Drop(&main, QPoint(5, 5), {QStringLiteral("/tmp/x.doc")});
  EXPECT_EQ(main.children().size(), before);
  EXPECT_EQ(main.size(), QSize(117, 16));
}

// ---- Button bar ------------------------------------------------------------------------------

class Toolstrip : public ::testing::Test {
 protected:
  // Runs before each test, so loading a module that is already loaded must succeed too. The bar is
  // looked up by object name inside the service's form; a failed ASSERT here keeps the test body
  // from running.
  void SetUp() override {
    ASSERT_TRUE(gTestModuleMgr->LoadByName(QStringLiteral("Toolstrip")));
    strip = keystone::Get<common::IToolstrip>();
    bar = strip->GetForm()->findChild<QWidget*>(QStringLiteral("rztlbr1"));
    ASSERT_NE(bar, nullptr);
  }
  // The service is shared with later tests, which expect an empty bar and the defaults of 85 and
  // 10; setting a width to 0 brings its default back for new controls.
  void TearDown() override {
    for (auto* h : handles) strip->RemoveButton(h);
    strip->SetButtonWidth(0);
    strip->SetSpacerWidth(0);
  }
  // Remembers the handle for TearDown. A width of 0 asks for the bar's current default width.
  common::TButtonHandle* Add(const QString& caption, int width = 0,
                             common::TClickHandler onClick = {}) {
    handles.push_back(strip->AddButton(caption, caption + QStringLiteral("!"), width, onClick));
    return handles.back();
  }
  std::shared_ptr<common::IToolstrip> strip;
  QWidget* bar = nullptr;
  // A test that removes a button itself must also drop its handle here, or TearDown would remove
  // it a second time.
  std::vector<common::TButtonHandle*> handles;
};

TEST_F(Toolstrip, DefaultWidthsAndOwnWidth) {
  auto* h = Add(QStringLiteral("处理"));
  EXPECT_EQ(h->button->width(), 85);
  EXPECT_EQ(h->spacer->width(), 10);
  EXPECT_EQ(h->button->property("tag").toInt(), 1);
  EXPECT_EQ(h->spacer->property("tag").toInt(), 2);
  auto* button = qobject_cast<QToolButton*>(h->button);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("处理"));
  EXPECT_EQ(button->toolTip(), QStringLiteral("处理!"));
  EXPECT_EQ(Add(QStringLiteral("wide"), 120)->button->width(), 120);
}

TEST_F(Toolstrip, SpacerWidthAppliesToExistingAndLaterSpacers) {
  auto* a = Add(QStringLiteral("a"));
  strip->SetSpacerWidth(5);
  EXPECT_EQ(a->spacer->width(), 5);
  EXPECT_EQ(Add(QStringLiteral("b"))->spacer->width(), 5);
  EXPECT_EQ(a->button->width(), 85);
}

TEST_F(Toolstrip, ButtonWidthRules) {
  auto* a = Add(QStringLiteral("a"));
  auto* b = Add(QStringLiteral("b"), 120);
  // Zero and negative widths leave existing buttons alone, including one with its own width.
  strip->SetButtonWidth(0);
  strip->SetButtonWidth(-3);
  EXPECT_EQ(a->button->width(), 85);
  EXPECT_EQ(b->button->width(), 120);
  // A positive width overrides even the 120 that b was given, and becomes the default for later
  // buttons; a width passed to a later AddButton still wins, as d shows.
  strip->SetButtonWidth(70);
  EXPECT_EQ(a->button->width(), 70);
  EXPECT_EQ(b->button->width(), 70);
  EXPECT_EQ(Add(QStringLiteral("c"))->button->width(), 70);
  EXPECT_EQ(Add(QStringLiteral("d"), 99)->button->width(), 99);
  EXPECT_EQ(a->spacer->width(), 10);
}

TEST_F(Toolstrip, ButtonsInCallOrderEachFollowedByItsSpacerAndCentred) {
  auto* a = Add(QStringLiteral("a"));
  auto* b = Add(QStringLiteral("b"), 60);
  auto* c = Add(QStringLiteral("c"));
  const std::vector<QWidget*> expected{a->button, a->spacer, b->button,
                                       b->spacer, c->button, c->spacer};
  // Each control must start where its left neighbour ends, so there are neither gaps nor overlaps.
  for (std::size_t i = 1; i < expected.size(); ++i)
    EXPECT_EQ(expected[i]->x(), expected[i - 1]->x() + expected[i - 1]->width()) << i;
  // Sized to its content: the groove plus every control.
  EXPECT_EQ(bar->width(), c->spacer->x() + c->spacer->width() + 2);
  // Shown inside a visible parent, so resizing reaches the form at once.
  QWidget host;
  host.show();
  QWidget* form = strip->GetForm();
  form->setParent(&host);
  // setParent() hides a widget, so the form has to be shown again.
  form->show();
  // Four widths in a row give two halves, one rounded down and one up. With a bar 260 wide, 601
  // gives 170.5 and so 170, while 603 gives 171.5 and so 172; truncating or always rounding up
  // would fail one of them.
  for (int width : {600, 601, 602, 603}) {
    form->resize(width, 34);
    EXPECT_EQ(bar->x(), HalfEven((width - bar->width()) / 2.0)) << width;
    EXPECT_EQ(bar->y(), HalfEven((34 - bar->height()) / 2.0));
  }
}

TEST_F(Toolstrip, RemoveButtonAndClicks) {
  int clicks = 0;
  auto* a = Add(QStringLiteral("a"), 0, [&clicks] { ++clicks; });
  auto* b = Add(QStringLiteral("b"));
  qobject_cast<QToolButton*>(a->button)->click();
  EXPECT_EQ(clicks, 1);
  strip->RemoveButton(nullptr);
  // Copied out of the handle before the call, since b is not read again once it has been removed.
  QPointer<QWidget> button = b->button, spacer = b->spacer;
  strip->RemoveButton(b);
  handles.pop_back();
  EXPECT_TRUE(button.isNull());
  EXPECT_TRUE(spacer.isNull());
  // The bar shrinks back to end just after the remaining button's spacer.
  EXPECT_EQ(bar->width(), a->spacer->x() + a->spacer->width() + 2);
}

TEST(ToolstripService, SameObjectForEveryLookup) {
  ASSERT_TRUE(gTestModuleMgr->LoadByName(QStringLiteral("Toolstrip")));
  EXPECT_EQ(keystone::Get<common::IToolstrip>().get(), keystone::Get<common::IToolstrip>().get());
}

}  // namespace

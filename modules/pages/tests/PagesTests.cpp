// The page container, alone and as a module loaded by the real module manager.
#include <gtest/gtest.h>

#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>

#include <common/Align.h>

#include "PagesImpl.h"
#include "TestKit.h"

namespace {

// Records what is docked into the main window.
class TRecordingArranger : public common::IArranger {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IArranger, common::IHandleList, common::IUIForm>(this, iid);
  }
  QWidget* GetForm() override { return nullptr; }
  void AddForm(QWidget* form) override { added.push_back(form); }
  void RemoveForm(QWidget*) override {}
  std::vector<QWidget*> added;
};

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TPagesImpl looks the arranger up in its constructor and returns undocked when there is none,
    // so this factory has to exist before the container is made. Handing out the same recorder on
    // every call lets the tests read what was docked.
    arrangerFactory = std::make_unique<keystone::TSingletonFactory>(
        common::IArranger::IID(), [this](int) { return keystone::IInterfacePtr(arranger); });
    pages = std::make_shared<pages::TPagesImpl>();
    // Found by the object name that TPagesForm gives its tab widget; a rename there leaves this
    // null.
    tabs = pages->GetForm()->findChild<QTabWidget*>("pgc1");
  }
  void TearDown() override {
    pages.reset();
    qDeleteAll(forms);
  }
  QWidget* NewForm(const QString& caption) {
    auto* form = new QWidget;
    form->setWindowTitle(caption);
    forms.push_back(form);
    return form;
  }

  testkit::TServices services{false, true, false};
  std::shared_ptr<TRecordingArranger> arranger = std::make_shared<TRecordingArranger>();
  // Members are destroyed in reverse order, so the factory, whose lambda reads arranger, goes
  // before it.
  std::unique_ptr<keystone::TSingletonFactory> arrangerFactory;
  std::shared_ptr<pages::TPagesImpl> pages;
  QTabWidget* tabs = nullptr;
  std::vector<QWidget*> forms;
};

TEST_F(PagesTest, DocksItselfIntoTheMainWindowAsTheFillingForm) {
  ASSERT_EQ(arranger->added.size(), 1u);
  EXPECT_EQ(arranger->added[0], pages->GetForm());
  EXPECT_EQ(common::GetAlign(pages->GetForm()), common::TAlign::alClient);
}

TEST_F(PagesTest, AddFormMakesAPageTitledWithTheCaptionThenSends115) {
  QWidget* word = NewForm("Word");
  size_t pagesWhenNotified = 0;
  // Each notification overwrites the count, so it ends at 2 after two adds; sending before addTab
  // would leave it at 1.
  services.Notifier()->onNotify = [&](const testkit::Notification&) {
    pagesWhenNotified = static_cast<size_t>(tabs->count());
  };
  pages->AddForm(word);
  pages->AddForm(NewForm("日志"));
  // A null form returns before the notification, hence two messages below and not three.
  pages->AddForm(nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "Word");
  EXPECT_EQ(tabs->tabText(1), "日志");
  EXPECT_EQ(tabs->widget(0), word);
  const auto& sent = services.Notifier()->sent;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(pagesWhenNotified, 2u);  // sent after the form was taken in
  EXPECT_EQ(sent[0].msg, 115);
  auto container = keystone::Supports<common::IHandleList>(sent[0].sender);
  ASSERT_TRUE(container);
  EXPECT_EQ(container->GetForm(), pages->GetForm());
  // The event filter installed by AddForm sees the title change during this call, so no event loop
  // has to run before the check.
  word->setWindowTitle("Word 2");
  EXPECT_EQ(tabs->tabText(0), "Word 2");
}

TEST_F(PagesTest, RemoveFormGivesTheFormBack) {
  QWidget* a = NewForm("A");
  QWidget* b = NewForm("B");
  pages->AddForm(a);
  pages->AddForm(b);
  pages->RemoveForm(a);
  pages->RemoveForm(nullptr);
  // indexOf gives -1 for a form that is no page, so RemoveForm returns before touching it and the
  // count stays at 1.
  pages->RemoveForm(NewForm("never added"));
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->widget(0), b);
  EXPECT_EQ(a->parentWidget(), nullptr);  // no main window here: handed back without a parent
  EXPECT_FALSE(a->isVisible());
}

TEST_F(PagesTest, SelectFirstPage) {
  pages->SelectFirstPage();  // no pages: nothing to do
  pages->AddForm(NewForm("A"));
  pages->AddForm(NewForm("B"));
  // Adding pages leaves the first one current, so without this step the check would pass even if
  // SelectFirstPage did nothing.
  tabs->setCurrentIndex(1);
  pages->SelectFirstPage();
  EXPECT_EQ(tabs->currentIndex(), 0);
}

// The Pages and Proclist libraries loaded by a real module manager: the notifier reaches the
// Pages module, which brings the first page to the front when the main window is shown.
TEST(PagesModuleTest, MainWindowShownSelectsTheFirstPageThroughTheNotifier) {
  // Declared before the manager, so the folder with its registry file is deleted after the manager
  // is gone.
  QTemporaryDir dir;
  keystone::TModuleMgr mgr(dir.filePath("registry.json"), WB_TEST_MODULE_DIR);
  ASSERT_TRUE(mgr.LoadByName("Proclist"));
  ASSERT_TRUE(mgr.LoadByName("Pages"));
  mgr.Init();
  auto handles = keystone::TryGet<common::IHandleList>();
  auto notifier = keystone::TryGet<common::INotifier>();
  ASSERT_TRUE(handles);
  ASSERT_TRUE(notifier);
  auto* tabs = handles->GetForm()->findChild<QTabWidget*>("pgc1");
  auto* a = new QWidget;
  auto* b = new QWidget;
  handles->AddForm(a);
  handles->AddForm(b);
  tabs->setCurrentIndex(1);
  // TPagesMod tests only the message and looks the container up itself, so a null sender will do.
  // The next check needs the tab to go from 1 to 0 before Notify returns.
  notifier->Notify(common::kMsgMainFormShown, nullptr, 0);
  EXPECT_EQ(tabs->currentIndex(), 0);
  mgr.final();
  keystone::ReleaseServices();
}

}  // namespace

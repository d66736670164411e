// The save-options dialog and service: defaults, stored choices, folder validation, cancel.
#include <gtest/gtest.h>

#include <common/CommonIntf.h>
#include <keystone/Factory.h>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <map>

#include "../ClassifyDirText.h"
#include "../OutoptsForm.h"
#include "ModalAnswer.h"

using namespace common;

namespace {

// Settings in memory that count UpdateFile calls.
class TMemorySettings : public TSettings {
 public:
  // Section and key are joined with a slash, so the cases can look up for example
  // "Outopts/outtype" directly in `values`.
  QString ReadString(const QString& s, const QString& k, const QString& def) override {
    auto it = values.find(s + "/" + k);
    return it == values.end() ? def : it->second;
  }
  void WriteString(const QString& s, const QString& k, const QString& v) override {
    values[s + "/" + k] = v;
  }
  // Text that is not a number gives the default, just as a missing key does, because `ok` then
  // stays false.
  int ReadInteger(const QString& s, const QString& k, int def) override {
    auto it = values.find(s + "/" + k);
    bool ok = false;
    const int v = it == values.end() ? def : it->second.toInt(&ok);
    return it == values.end() || !ok ? def : v;
  }
  // Numbers are kept as text, which is why the cases compare with "1" and not 1.
  void WriteInteger(const QString& s, const QString& k, int v) override {
    values[s + "/" + k] = QString::number(v);
  }
  void UpdateFile() override { ++updates; }
  std::map<QString, QString> values;
  int updates = 0;
};

// Settings hands out the address of a member, so the store must stay alive while anyone uses that
// pointer; the fixture's shared pointer sees to it.
class TTestStore : public IConfigStore {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<IConfigStore>(this, iid);
  }
  TSettings* Settings() override { return &settings; }
  QString RootFilePath() override { return {}; }
  std::unique_ptr<TSettings> NewAppSettings() override { return nullptr; }
  TMemorySettings settings;
};

class Outopts : public ::testing::Test {
 protected:
  void SetUp() override {
    store = std::make_shared<TTestStore>();
    // Returns the same store for each request, so that what the service writes can be read back
    // through `store`.
    factory = std::make_unique<keystone::TIntfFactory>(
        IConfigStore::IID(), [this](int) -> keystone::IInterfacePtr { return store; });
  }
  // Runs AskSaveOptions; `answer` acts on the dialog while it is shown.
  bool Ask(const QString& caption, Json& out, std::function<void(outopts::TOutoptsForm*)> answer) {
    // Registered before the call below, because AskSaveOptions blocks until the dialog closes. For
    // the same reason `answer` has to end by closing the dialog, or Ask would not return.
    testsupport::OnNextModal([answer](QWidget* w) {
      auto* form = qobject_cast<outopts::TOutoptsForm*>(w);
      ASSERT_TRUE(form);
      ASSERT_EQ(outopts::OutoptsForm(), form);
      answer(form);
    });
    auto outopts = keystone::Get<IOutopts>();
    return outopts->AskSaveOptions(caption, out);
  }
  std::shared_ptr<TTestStore> store;
  // Holds the registration of the store: resetting it makes the configuration store unavailable to
  // the service.
  std::unique_ptr<keystone::TIntfFactory> factory;
};

TEST_F(Outopts, EmptyConfigurationOpensWithTheSuffixChoiceAndStoresTheAnswer) {
  Json out;
  QString title;
  const bool ok = Ask("", out, [&](outopts::TOutoptsForm* f) {
    title = f->windowTitle();
    EXPECT_TRUE(f->rb2->isChecked());
    EXPECT_EQ(f->edt1->text(), "_改");
    EXPECT_EQ(f->edt2->text(), "");
    // Both fields stay editable whichever choice is selected; the suffix choice does not disable
    // the folder field.
    EXPECT_TRUE(f->edt1->isEnabled());
    EXPECT_TRUE(f->edt2->isEnabled());
    f->btn1->click();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(title, "保存文件");
  EXPECT_EQ(out, Json::parse(R"({"outtype":1,"outsuffix":"_改","outdir":""})"));
  EXPECT_EQ(store->settings.values["Outopts/outtype"], "1");
  EXPECT_EQ(store->settings.values["Outopts/outsuffix"], "_改");
  EXPECT_EQ(store->settings.values["Outopts/outdir"], "");
  EXPECT_EQ(store->settings.updates, 1);
  // The form was a local of the finished call, so the pointer must be null again.
  EXPECT_EQ(outopts::OutoptsForm(), nullptr);
}

// `checked` counts the radio buttons from 1, while the stored type counts from 0: type 2 is rb3
// and has `checked` 3.
struct StoredCase {
  const char* name;
  int stored;
  int checked;  // 1..3
  int returned;
};
class OutoptsStored : public Outopts, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(OutoptsStored, StoredTypeSelectsTheRadioButton) {
  const StoredCase c = GetParam();
  store->settings.WriteInteger("Outopts", "outtype", c.stored);
  store->settings.WriteString("Outopts", "outdir", "/tmp/out");
  store->settings.WriteString("Outopts", "outsuffix", "-x");
  Json out;
  QString title;
  ASSERT_TRUE(Ask("保存文件方式", out, [&](outopts::TOutoptsForm* f) {
    title = f->windowTitle();
    QRadioButton* rbs[] = {f->rb1, f->rb2, f->rb3};
    // Tests all three buttons, so it also proves that the other two are off.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rbs[i]->isChecked(), i + 1 == c.checked) << i;
    EXPECT_EQ(f->edt1->text(), "-x");
    EXPECT_EQ(f->edt2->text(), "/tmp/out");
    f->btn1->click();
  }));
  EXPECT_EQ(title, "保存文件方式");
  EXPECT_EQ(out["outtype"], c.returned);
  // Accepting replaces an unknown stored type: 3 opens on the suffix choice, is returned as 1 and
  // is then stored as "1".
  EXPECT_EQ(store->settings.values["Outopts/outtype"], QString::number(c.returned));
}

INSTANTIATE_TEST_SUITE_P(Table, OutoptsStored,
                         ::testing::Values(StoredCase{"Overwrite", 0, 1, 0},
                                           StoredCase{"Suffix", 1, 2, 1},
                                           StoredCase{"Folder", 2, 3, 2},
                                           StoredCase{"Three", 3, 2, 1},
                                           StoredCase{"Negative", -1, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// `returned` is the folder expected after trimming; it is compared only in accepted cases.
struct DirCase {
  const char* name;
  const char* text;
  bool accepted;
  const char* returned;
};
class OutoptsDir : public Outopts, public ::testing::WithParamInterface<DirCase> {};

TEST_P(OutoptsDir, FolderTextIsValidatedOnOk) {
  const DirCase c = GetParam();
  Json out;
  QString message;
  bool stillOpen = false;
  const bool ok = Ask("", out, [&](outopts::TOutoptsForm* f) {
    f->rb3->setChecked(true);
    f->edt2->setText(QString::fromUtf8(c.text));
    // Must be set up before the click, since the message box is modal and the click returns only
    // after it has been answered.
    if (!c.accepted) testsupport::AnswerNextMessageBox(&message);
    f->btn1->click();
    // An accepted folder has closed the dialog by now, while a refused one leaves it visible.
    stillOpen = f->isVisible();
    if (stillOpen) {
      EXPECT_EQ(f->edt2->selectedText(), f->edt2->text());
      // Ends the dialog after a refusal; without it the modal loop would go on and Ask would not
      // return.
      f->btn2->click();  // 取消
    }
  });
  EXPECT_EQ(ok, c.accepted);
  EXPECT_EQ(stillOpen, !c.accepted);
  if (c.accepted) {
    EXPECT_EQ(out["outtype"], 2);
    EXPECT_EQ(out["outdir"], c.returned);
    EXPECT_TRUE(message.isEmpty());
  } else {
    EXPECT_TRUE(out.is_null());
    EXPECT_EQ(message, "目录非法，请重新指定！");
    // A refused OK followed by cancel must leave no trace in the settings, not even the chosen
    // type.
    EXPECT_TRUE(store->settings.values.empty());
    EXPECT_EQ(store->settings.updates, 0);
  }
}

// "Blanks" loses its outer blanks but keeps the inner one: "/tmp/x y". The backslash share, the
// drive letter and the URL fail because they do not start with a slash; "//host/share" fails
// because it starts with two.
INSTANTIATE_TEST_SUITE_P(Table, OutoptsDir,
                         ::testing::Values(DirCase{"Absolute", "/tmp/out", true, "/tmp/out"},
                                           DirCase{"Root", "/", true, "/"},
                                           DirCase{"Blanks", "  /tmp/x y  ", true, "/tmp/x y"},
                                           DirCase{"Unicode", "/tmp/输出", true, "/tmp/输出"},
                                           DirCase{"Relative", "out", false, ""},
                                           DirCase{"DotRelative", "./out", false, ""},
                                           DirCase{"Share", "//host/share", false, ""},
                                           DirCase{"WindowsShare", "\\\\host\\share", false, ""},
                                           DirCase{"SmbUrl", "smb://host/share", false, ""},
                                           DirCase{"DriveLetter", "D:", false, ""},
                                           DirCase{"ColonX", ":x", false, ""},
                                           DirCase{"Empty", "", false, ""},
                                           DirCase{"OnlyBlanks", "   ", false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Outopts, SuffixIsKeptExactlyAndNotValidated) {
  for (const char* suffix : {"", "  _a b  "}) {
    Json out;
    ASSERT_TRUE(Ask("", out, [&](outopts::TOutoptsForm* f) {
      f->rb2->setChecked(true);
      f->edt1->setText(QString::fromUtf8(suffix));
      // This relative text would be refused under the folder choice. OK accepts it here because
      // the folder is checked only when rb3 is selected.
      f->edt2->setText("not checked when suffix is chosen");
      f->btn1->click();
    }));
    EXPECT_EQ(out["outsuffix"], suffix);
    EXPECT_EQ(store->settings.values["Outopts/outsuffix"], QString::fromUtf8(suffix));
  }
}

TEST_F(Outopts, CancelReturnsNothingAndLeavesTheStoredKeys) {
  store->settings.WriteInteger("Outopts", "outtype", 2);
  store->settings.WriteString("Outopts", "outdir", "/kept");
  const auto before = store->settings.values;
  // Goes through both ways of leaving without OK: the cancel button, then closing the window.
  for (int way = 0; way < 2; ++way) {
    // Starts as an object and not as null, so the null check below proves that the service reset
    // it.
    Json out = Json::object();
    const bool ok = Ask("", out, [&](outopts::TOutoptsForm* f) {
      f->rb1->setChecked(true);
      f->edt2->setText("/changed");
      if (way == 0)
        f->btn2->click();
      else
        f->close();
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(out.is_null());
  }
  EXPECT_EQ(store->settings.values, before);
  EXPECT_EQ(store->settings.updates, 0);
}

TEST_F(Outopts, WithoutAConfigurationStoreTheDefaultsOpenAndNothingIsStored) {
  // From here on the service finds no configuration store. The fixture still holds the object
  // itself, so the last check can show that nothing was written to it.
  factory.reset();
  Json out;
  ASSERT_TRUE(Ask("", out, [&](outopts::TOutoptsForm* f) {
    EXPECT_TRUE(f->rb2->isChecked());
    EXPECT_EQ(f->edt1->text(), "_改");
    f->rb1->setChecked(true);
    f->btn1->click();
  }));
  EXPECT_EQ(out, Json::parse(R"({"outtype":0,"outsuffix":"_改","outdir":""})"));
  EXPECT_TRUE(store->settings.values.empty());
}

TEST_F(Outopts, BrowseReplacesTheFolderOnlyWhenOneIsChosen) {
  Json out;
  QString seenTitle, seenInitial;
  ASSERT_TRUE(Ask("", out, [&](outopts::TOutoptsForm* f) {
    f->edt2->setText("  /start  ");
    // Captured by reference in the replacement browser: the first click gets the empty text, as
    // after a cancel, and the second gets "/chosen".
    QString answer;
    f->browseForFolder = [&](QWidget* owner, const QString& title, const QString& initial) {
      EXPECT_EQ(owner, f);
      seenTitle = title;
      seenInitial = initial;
      return answer;
    };
    f->btn3->click();
    // Compared with its blanks, since a cancelled browse must not even trim the field.
    EXPECT_EQ(f->edt2->text(), "  /start  ");
    answer = "/chosen";
    f->btn3->click();
    EXPECT_EQ(f->edt2->text(), "/chosen");
    // With the folder choice selected, OK also validates the browsed folder, and "/chosen" passes.
    f->rb3->setChecked(true);
    f->btn1->click();
  }));
  EXPECT_EQ(seenTitle, "选择保存目录");
  EXPECT_EQ(seenInitial, "/start");  // the folder text, trimmed
}

TEST(ClassifyDirText, Values) {
  EXPECT_EQ(outopts::ClassifyDirText(""), 0);
  EXPECT_EQ(outopts::ClassifyDirText(" \t"), 0);
  EXPECT_EQ(outopts::ClassifyDirText(" /a "), 1);
  EXPECT_EQ(outopts::ClassifyDirText("a"), 2);
  // Starts with a slash like the accepted folders, but the second slash makes it a share and moves
  // it from 1 to 2.
  EXPECT_EQ(outopts::ClassifyDirText("//a/b"), 2);
}

}  // namespace

#pragma once
// Test support for the file list modules: the services the modules look up (a real processing list,
// a settings store in a temporary folder, a notifier that records what it is sent).
#include <common/CommonIntf.h>
#include <keystone/Factory.h>

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "ModalAnswer.h"  // dialogs are answered through testsupport::OnNextModal
#include "ProcListImpl.h"

namespace testkit {

// Lets every user traverse `folder` and everything in it that the owner can read (sub-folders
// whose rights were taken away stay closed).
bool OpenToEveryone(const QString& folder);
// Switches this process to the unprivileged user "nobody"; false when that fails.
bool DropRights();
// Expects `check` to hold in a child process run as "nobody", over `folder` opened to everyone
// (the superuser reads every folder). The child is a death test, which runs the test again from
// its start and ends without cleaning up: a fixture whose folder is made from
// TemporaryFolderTemplate makes it inside `folder`, so that it goes with the parent's.
void ExpectWithoutRights(const QString& folder, const std::function<bool()>& check);
QString TemporaryFolderTemplate();

struct Notification {
  int msg;
  common::IInterfacePtr sender;
  int param;
};

class TRecordingNotifier : public common::INotifier {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::INotifier>(this, iid);
  }
  void Notify(int msg, common::IInterfacePtr sender, int param) override {
    sent.push_back({msg, std::move(sender), param});
    if (onNotify) onNotify(sent.back());
  }
  std::vector<Notification> sent;
  std::function<void(const Notification&)> onNotify;
};

class TTestConfigStore : public common::IConfigStore {
 public:
  explicit TTestConfigStore(const QString& path) : settings_(path) {}
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IConfigStore>(this, iid);
  }
  common::TSettings* Settings() override { return &settings_; }
  QString RootFilePath() override { return QString(); }
  std::unique_ptr<common::TSettings> NewAppSettings() override { return nullptr; }

 private:
  common::TIniSettings settings_;
};

// Registers the services for one test and unregisters them when destroyed.
class TServices {
 public:
  // Each service can be left out to test its absence.
  explicit TServices(bool withList = true, bool withNotifier = true, bool withConfig = true);
  ~TServices();

  std::shared_ptr<common::IProcessingList> List() const;
  proclist::TProcListForm* ListForm() const;
  std::shared_ptr<TRecordingNotifier> Notifier() const { return notifier_; }
  QString SettingsPath() const { return dir_.filePath(QStringLiteral("settings.ini")); }
  common::TSettings* Settings() const { return config_ ? config_->Settings() : nullptr; }

 private:
  QTemporaryDir dir_{TemporaryFolderTemplate()};
  std::shared_ptr<TRecordingNotifier> notifier_;
  std::shared_ptr<TTestConfigStore> config_;
  std::vector<std::unique_ptr<keystone::TFactory>> factories_;
};

}  // namespace testkit

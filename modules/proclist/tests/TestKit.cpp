/*
 * Sets up the services a list module's test needs and can run a check without superuser rights.
 * TServices stores its chosen factories and keeps its own pointers to the notifier and settings
 * store, so a test inspects the same objects those factories hand out. ExpectWithoutRights opens a
 * folder, names it in an environment variable, then starts a child that drops its rights and runs
 * the check; TemporaryFolderTemplate reads that variable when the child repeats the setup.
 */
#include "TestKit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testkit {

bool OpenToEveryone(const QString& folder) {
  const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                    QFileDevice::ExeOther;
  if (!QFile::setPermissions(folder, open)) return false;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    // Setting permissions through a link would change its target, which may lie outside the
    // folder.
    if (info.isSymLink() || !info.isReadable()) continue;
    // The superuser passes isReadable() whatever the mode, so the mode bits decide as well: a
    // folder of mode 000 stays closed, one of 0700 becomes 0755, and a file of 0600 becomes 0644.
    const auto modeBits = QFileDevice::Permissions(0x7077);  // owner, group, other; not "user"
    if ((info.permissions() & modeBits) == QFileDevice::Permissions()) continue;  // kept closed
    QFile::setPermissions(info.filePath(), info.isDir() ? open
                                                        : open & ~QFileDevice::ExeOwner &
                                                              ~QFileDevice::ExeGroup &
                                                              ~QFileDevice::ExeOther);
  }
  return true;
}

bool DropRights() {
  constexpr uid_t kNobody = 65534;
  // The group goes first: after setuid the process no longer has the right to change it.
  return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

namespace {
const char kChildFolders[] = "WB_TEST_CHILD_FOLDERS";
}  // namespace

void ExpectWithoutRights(const QString& folder, const std::function<bool()>& check) {
  ASSERT_TRUE(OpenToEveryone(folder));
  qputenv(kChildFolders, QFile::encodeName(folder));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 0 means the check held, 1 that it failed, 2 that the rights could not be dropped;
  // only 0 passes.
  EXPECT_EXIT(
      {
        if (!DropRights()) std::_Exit(2);
        std::_Exit(check() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  qunsetenv(kChildFolders);
}

QString TemporaryFolderTemplate() {
  const QString parent = QFile::decodeName(qgetenv(kChildFolders));
  if (!parent.isEmpty()) return parent + QStringLiteral("/child-XXXXXX");
  const QString app = QCoreApplication::applicationName();
  return QDir::tempPath() + QLatin1Char('/') + (app.isEmpty() ? QStringLiteral("qt_temp") : app) +
         QStringLiteral("-XXXXXX");
}

TServices::TServices(bool withList, bool withNotifier, bool withConfig) {
  if (withList)
    factories_.push_back(
        std::make_unique<keystone::TSingletonFactory>(common::IProcessingList::IID(), [](int) {
          return keystone::IInterfacePtr(std::make_shared<proclist::TProcessingListImpl>());
        }));
  if (withNotifier) {
    notifier_ = std::make_shared<TRecordingNotifier>();
    auto notifier = notifier_;
    factories_.push_back(std::make_unique<keystone::TSingletonFactory>(
        common::INotifier::IID(), [notifier](int) { return keystone::IInterfacePtr(notifier); }));
  }
  if (withConfig) {
    // dir_ is declared before config_, so the folder is made before the path is built from it.
    config_ = std::make_shared<TTestConfigStore>(SettingsPath());
    auto config = config_;
    factories_.push_back(std::make_unique<keystone::TSingletonFactory>(
        common::IConfigStore::IID(), [config](int) { return keystone::IInterfacePtr(config); }));
  }
}

TServices::~TServices() {
  // Last registered first, so the list goes before the services it might still look up.
  while (!factories_.empty()) factories_.pop_back();
}

std::shared_ptr<common::IProcessingList> TServices::List() const {
  return keystone::TryGet<common::IProcessingList>();
}

proclist::TProcListForm* TServices::ListForm() const {
  auto list = List();
  // Gives nullptr both when no list is registered and when the list is another implementation.
  auto* impl = list ? dynamic_cast<proclist::TProcessingListImpl*>(list.get()) : nullptr;
  return impl ? impl->Form() : nullptr;
}

}  // namespace testkit

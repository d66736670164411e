#include "ConfigImpl.h"

#include <keystone/Factory.h>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

TConfigStoreImpl::TConfigStoreImpl() = default;

void* TConfigStoreImpl::QueryInterface(const QUuid& iid) {
  return keystone::QueryAs<common::IConfigStore>(this, iid);
}

QString TConfigStoreImpl::ConfigDir() {
  const QString env = qEnvironmentVariable("WB_CONFIG_DIR");
  if (!env.isEmpty()) return env;
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("workbench"));
}

QString TConfigStoreImpl::DataDir() {
  const QString env = qEnvironmentVariable("WB_DATA_DIR");
  if (!env.isEmpty()) return env;
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                      : QDir::currentPath();
}

common::TSettings* TConfigStoreImpl::Settings() {
  // Created on first use, so a store that is only asked for the root file touches no file.
  if (!settings_)
    settings_ = std::make_unique<common::TIniSettings>(
        QDir(ConfigDir()).filePath(QStringLiteral("settings.ini")), /*writeThrough=*/true);
  return settings_.get();
}

QString TConfigStoreImpl::RootFilePath() {
  return QDir(DataDir()).filePath(QStringLiteral("Root.dat"));
}

std::unique_ptr<common::TSettings> TConfigStoreImpl::NewAppSettings() {
  // Read-only in practice: nothing writes the description, and UpdateFile alone would store it.
  return std::make_unique<common::TIniSettings>(
      QDir(DataDir()).filePath(QStringLiteral("workbench.ini")), /*writeThrough=*/false);
}

namespace {
keystone::TSingletonFactory gConfigStoreFactory(
    common::IConfigStore::IID(),
    [](int) -> keystone::IInterfacePtr { return std::make_shared<TConfigStoreImpl>(); }, false);
}

/*
 * Answers questions about the application from section "App", asking the config store for settings
 * on each read, so this code caches no values. Plain getters return the stored value, or empty
 * text or 0 when the key is absent; three texts also pass through ExpandMacros. The module path
 * alone comes from the library's own location.
 */
#include "AppImpl.h"

#include <common/QuiltModule.h>
#include <keystone/Factory.h>
#include <QRegularExpression>

namespace {

const QString kSection = QStringLiteral("App");

// Get throws when no config store is registered, so every getter that reads settings needs one.
std::unique_ptr<common::TSettings> AppSettings() {
  return keystone::Get<common::IConfigStore>()->NewAppSettings();
}

QString ReadText(const QString& key) {
  return AppSettings()->ReadString(kSection, key, QString());
}

int ReadInt(const QString& key) {
  return AppSettings()->ReadInteger(kSection, key, 0);
}

// Reads `key` and expands it; the key itself counts as being expanded.
QString ReadExpanded(const QString& key) {
  auto settings = AppSettings();
  const QString text = settings->ReadString(kSection, key, QString());
  return ExpandMacros(*settings, text, {key.toLower()}, 0);
}

}  // namespace

QString ExpandMacros(common::TSettings& settings, const QString& text, QSet<QString> active,
                     int depth) {
  if (!text.contains(QLatin1String("($"))) return text;
  static const QRegularExpression macro(QStringLiteral("\\(\\$(.*?)\\)"));
  QString work = text;
  // Matches come from `text`, not `work`, so replaced text is not scanned again. In "($A)-($A)"
  // the first match replaces both places and the second finds nothing left.
  auto it = macro.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString key = m.captured(1);
    QString value;
    // With A = "x($B)" and B = "y($A)", reading A gives "xy": inside B the key A is already active
    // and becomes empty.
    if (depth < kMaxMacroDepth && !active.contains(key.toLower())) {
      QSet<QString> inner = active;
      inner.insert(key.toLower());
      value =
          ExpandMacros(settings, settings.ReadString(kSection, key, QString()), inner, depth + 1);
    }
    work.replace(QStringLiteral("($") + key + QLatin1Char(')'), value, Qt::CaseSensitive);
  }
  return work;
}

void* TAppImpl::QueryInterface(const QUuid& iid) {
  return keystone::QueryAs<common::IApp>(this, iid);
}

QString TAppImpl::GetName() {
  return ReadText(QStringLiteral("Name"));
}
QString TAppImpl::GetTitle() {
  return ReadExpanded(QStringLiteral("Title"));
}
QString TAppImpl::GetHomePage() {
  return ReadExpanded(QStringLiteral("HomePage"));
}
QString TAppImpl::GetUpdateUrl() {
  return ReadExpanded(QStringLiteral("UpUrl"));
}
QString TAppImpl::GetModulePath() {
  return common::ThisLibraryPath();
}
int TAppImpl::GetUpdateVerType() {
  return ReadInt(QStringLiteral("UP_VerType"));
}
int TAppImpl::GetUpdateAccessType() {
  return ReadInt(QStringLiteral("UP_AccessType"));
}
QString TAppImpl::GetVersion() {
  return ReadText(QStringLiteral("Ver"));
}

namespace {
keystone::TSingletonFactory gAppFactory(
    common::IApp::IID(),
    [](int) -> keystone::IInterfacePtr { return std::make_shared<TAppImpl>(); }, false);
}

#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallChineseTranslations(QCoreApplication* app) {
  if (!app) return false;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qt_zh_CN" is the meta catalogue that pulls in qtbase_zh_CN and the other modules' catalogues;
  // qtbase alone still gives the standard buttons and dialogs.
  for (const char* name : {"qt_zh_CN", "qtbase_zh_CN"}) {
    auto* translator = new QTranslator(app);
    if (translator->load(QString::fromLatin1(name), folder) &&
        QCoreApplication::installTranslator(translator))
      return true;
    delete translator;
  }
  return false;
}

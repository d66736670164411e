#pragma once
// Qt's own texts (standard buttons, file and colour dialogs) in Chinese, like the program's own.
class QCoreApplication;

// Installs Qt's Simplified Chinese catalogues into `app`; returns whether Qt's base catalogue was
// found. Without them (the translations package missing) Qt's texts stay English and nothing else
// changes.
bool InstallChineseTranslations(QCoreApplication* app);

#pragma once
// Answers modal dialogs and message boxes in offscreen widget tests: the action runs once, inside
// the dialog's own event loop, as soon as a new modal widget is on top. Every widget test answers
// its dialogs through these functions.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

// Runs `action` on the next modal widget that comes on top (one other than the modal widget on top
// now) and, when `objectName` is not empty, carries that object name. Call before the code that
// opens the dialog. Returns the watching timer; delete it to withdraw an answer that was not
// needed.
inline QTimer* OnNextModal(const QString& objectName, std::function<void(QWidget*)> action) {
  QPointer<QWidget> before = QApplication::activeModalWidget();
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, before, objectName, action] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == before || !w->isVisible()) return;
    if (!objectName.isEmpty() && w->objectName() != objectName) return;
    timer->stop();
    timer->deleteLater();
    action(w);
  });
  timer->start();
  return timer;
}

inline QTimer* OnNextModal(std::function<void(QWidget*)> action) {
  return OnNextModal(QString(), std::move(action));
}

// Answers a file dialog as a user does: types `text` (a path, or names in quotes) into its
// file-name field and accepts. QFileDialog::selectFile() is no substitute: once the field has the
// keyboard focus the dialog leaves its text alone, and accepting then only opens the folder.
// False when `dialog` is not a file dialog with a file-name field.
inline bool AcceptFileDialog(QWidget* dialog, const QString& text) {
  auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
  auto* edit =
      fileDialog ? fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
  if (!edit) return false;
  edit->setText(text);
  static_cast<QDialog*>(fileDialog)->accept();  // public through the base class
  return true;
}

// Records the text of the next message box and presses `button` on it.
inline void AnswerNextMessageBox(QString* text,
                                 QMessageBox::StandardButton button = QMessageBox::Ok,
                                 QString* title = nullptr) {
  OnNextModal([text, button, title](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return;
    if (text) *text = box->text();
    if (title) *title = box->windowTitle();
    if (QAbstractButton* b = box->button(button))
      b->click();
    else
      box->done(button);
  });
}

}  // namespace testsupport

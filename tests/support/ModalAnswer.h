#pragma once
// Answers modal dialogs and message boxes in offscreen widget tests: the action runs once, inside
// the dialog's own event loop, as soon as a new modal widget is on top.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

// Returns the watching timer; delete it to withdraw an answer that was not needed.
inline QTimer* OnNextModal(std::function<void(QWidget*)> action) {
  QPointer<QWidget> before = QApplication::activeModalWidget();
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, before, action] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == before || !w->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    action(w);
  });
  timer->start();
  return timer;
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

/*
 * Lays a toolbar's controls out from left to right and keeps the toolbar centred in its strip.
 * Adding, removing, resizing, showing or hiding a control leads to Relayout, which sizes the
 * toolbar and then has the parent form centre it. The form also centres it when it is itself
 * resized or shown.
 */
#include "ToolstripForm.h"

#include <common/Align.h>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <cmath>

int RoundHalfEven(double v) {
  const double f = std::floor(v);
  const double diff = v - f;
  if (diff < 0.5) return static_cast<int>(f);
  if (diff > 0.5) return static_cast<int>(f) + 1;
  const int fi = static_cast<int>(f);
  return (fi % 2 == 0) ? fi : fi + 1;
}

TToolbar::TToolbar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("rztlbr1"));
  setGeometry(0, 0, 93, kHeight);
}

void TToolbar::AppendControl(QWidget* w) {
  controls_.append(w);
  w->installEventFilter(this);
  Relayout();
}

void TToolbar::RemoveControl(QWidget* w) {
  controls_.removeAll(w);
  w->removeEventFilter(this);
  Relayout();
}

void TToolbar::Relayout() {
  // The setGeometry calls below can send resize events, which the event filter turns into another
  // Relayout; the flag stops that recursion.
  if (relayouting_) return;
  relayouting_ = true;
  int x = kBorder;
  const int inner = kHeight - kBorder - 2;
  for (QWidget* w : controls_) {
    if (w->isHidden()) continue;
    w->setGeometry(x, kBorder, w->width(), inner);
    x += w->width();
  }
  // A button of 85 and a spacer of 10 give x = 2 + 85 + 10 = 97 and a width of 99. Without
  // controls the last width stays.
  if (!controls_.isEmpty()) resize(x + 2, kHeight);
  relayouting_ = false;
  if (auto* form = dynamic_cast<TToolstripForm*>(parentWidget())) form->CentreToolbar();
}

bool TToolbar::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() == QEvent::Resize || ev->type() == QEvent::Show || ev->type() == QEvent::Hide)
    Relayout();
  return QFrame::eventFilter(obj, ev);
}

void TToolbar::paintEvent(QPaintEvent* ev) {
  QFrame::paintEvent(ev);
  // Groove on the left and top sides only: a dark line with a light one inside it.
  QPainter p(this);
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(1, 1, width() - 1, 1);
  p.drawLine(1, 1, 1, height() - 1);
}

TToolstripForm::TToolstripForm(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("ToolstripForm"));
  setAutoFillBackground(true);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  resize(203, 34);
  common::SetAlign(this, common::TAlign::alBottom);
  rztlbr1 = new TToolbar(this);
}

void TToolstripForm::CentreToolbar() {
  // A 93 x 29 toolbar in a 203 x 34 strip goes to 55 and 2.5, which rounds to 2.
  rztlbr1->move(RoundHalfEven((width() - rztlbr1->width()) / 2.0),
                RoundHalfEven((height() - rztlbr1->height()) / 2.0));
}

void TToolstripForm::resizeEvent(QResizeEvent* ev) {
  QWidget::resizeEvent(ev);
  CentreToolbar();
}

void TToolstripForm::showEvent(QShowEvent* ev) {
  QWidget::showEvent(ev);
  CentreToolbar();
}

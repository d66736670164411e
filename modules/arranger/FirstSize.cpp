#include "FirstSize.h"

#include <common/Align.h>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace arranger {

using common::TAlign;

void GrowToFormHints(QWidget* window) {
  if (!window) return;
  int growWidth = 0;
  int growHeight = 0;
  for (QWidget* form : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (form->isWindow() || form->isHidden()) continue;
    const TAlign align = common::GetAlign(form);
    if (align == TAlign::alNone || align == TAlign::alCustom) continue;
    const QSize hint = form->sizeHint();
    if (!hint.isValid()) continue;
    const int dw = std::max(0, hint.width() - form->width());
    const int dh = std::max(0, hint.height() - form->height());
    switch (align) {
      case TAlign::alTop:
      case TAlign::alBottom:
        // Docked by its height: it keeps what it is given, so it takes its own share here.
        if (dh > 0) form->resize(form->width(), hint.height());
        growWidth = std::max(growWidth, dw);
        growHeight += dh;
        break;
      case TAlign::alLeft:
      case TAlign::alRight:
        if (dw > 0) form->resize(hint.width(), form->height());
        growWidth += dw;
        growHeight = std::max(growHeight, dh);
        break;
      default:  // client: fills what the others leave
        growWidth = std::max(growWidth, dw);
        growHeight += dh;
        break;
    }
  }
  if (growWidth == 0 && growHeight == 0) return;

  QSize size(window->width() + growWidth, window->height() + growHeight);
  if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
    // The frame is not known before the window is mapped; a title bar's height stands in for it.
    QSize frame = window->frameGeometry().size() - window->size();
    if (frame.isEmpty())
      frame = QSize(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    const QSize room = screen->availableGeometry().size() - frame;
    size = size.boundedTo(room).expandedTo(window->size());
  }
  window->resize(size);
}

}  // namespace arranger

/*
 * Docks child widgets against the edges of their parent in the order top, bottom, left, right, and
 * gives the remaining rectangle to the client children. A child's alignment is a dynamic property
 * on the widget itself, so it goes away with the widget. SetAlign lays the parent out at once,
 * while TAlignHost filters the events of parent and children and calls AlignChildren again when a
 * size, position or visibility changes.
 */
#include <common/Align.h>

#include <QChildEvent>
#include <QEvent>
#include <QVariant>
#include <algorithm>
#include <vector>

namespace common {

namespace {
const char* const kAlignProperty = "wbAlign";
const char* const kAligningProperty = "wbAligning";

struct Item {
  QWidget* w;
  int order;  // position among the children, breaks ties
};
}  // namespace

TAlign GetAlign(const QWidget* w) {
  if (!w) return TAlign::alNone;
  const QVariant v = w->property(kAlignProperty);
  if (!v.isValid()) return TAlign::alNone;
  const int a = v.toInt();
  // The property can be set by name from elsewhere, so an out-of-range number must not be cast to
  // the enum.
  if (a < static_cast<int>(TAlign::alNone) || a > static_cast<int>(TAlign::alCustom))
    return TAlign::alNone;
  return static_cast<TAlign>(a);
}

void SetAlign(QWidget* w, TAlign align) {
  if (!w) return;
  w->setProperty(kAlignProperty, static_cast<int>(align));
  if (w->parentWidget()) AlignChildren(w->parentWidget());
}

void AlignChildren(QWidget* parent) {
  // setGeometry below sends Move and Resize events that reach TAlignHost and lead back here; the
  // flag on the parent turns those nested calls into no-ops.
  if (!parent || parent->property(kAligningProperty).toBool()) return;
  parent->setProperty(kAligningProperty, true);

  std::vector<Item> tops, bottoms, lefts, rights, clients;
  int order = 0;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // A child takes part once it is shown, or shown explicitly while its parent is hidden; one that
    // was only created keeps its designed size until then.
    if (!w || w->isWindow() || w->isHidden()) continue;
    if (!w->isVisible() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
    switch (GetAlign(w)) {
      case TAlign::alTop:
        tops.push_back({w, order});
        break;
      case TAlign::alBottom:
        bottoms.push_back({w, order});
        break;
      case TAlign::alLeft:
        lefts.push_back({w, order});
        break;
      case TAlign::alRight:
        rights.push_back({w, order});
        break;
      case TAlign::alClient:
        clients.push_back({w, order});
        break;
      default:
        break;
    }
    ++order;
  }
  // Sorts by current position, so moving a docked child changes its place in the stack; the child
  // order settles equal positions and keeps the result deterministic.
  auto byKey = [](auto key) {
    return [key](const Item& a, const Item& b) {
      const int ka = key(a.w), kb = key(b.w);
      return ka != kb ? ka < kb : a.order < b.order;
    };
  };
  std::sort(tops.begin(), tops.end(), byKey([](QWidget* w) { return w->y(); }));
  // The form whose bottom edge is lowest sits at the very bottom.
  std::sort(bottoms.begin(), bottoms.end(),
            byKey([](QWidget* w) { return -(w->y() + w->height()); }));
  std::sort(lefts.begin(), lefts.end(), byKey([](QWidget* w) { return w->x(); }));
  std::sort(rights.begin(), rights.end(), byKey([](QWidget* w) { return -(w->x() + w->width()); }));

  // These four edges bound the free area, and each docked child shrinks it. In a 200x100 parent, a
  // top of height 20 and a bottom of 15 leave y 20 to 85, so a left child gets height 65.
  int left = 0, top = 0, right = parent->width(), bottom = parent->height();
  for (const Item& it : tops) {
    const int h = it.w->height();
    it.w->setGeometry(left, top, std::max(0, right - left), h);
    top += h;
  }
  for (const Item& it : bottoms) {
    const int h = it.w->height();
    bottom -= h;
    it.w->setGeometry(left, bottom, std::max(0, right - left), h);
  }
  for (const Item& it : lefts) {
    const int w = it.w->width();
    it.w->setGeometry(left, top, w, std::max(0, bottom - top));
    left += w;
  }
  for (const Item& it : rights) {
    const int w = it.w->width();
    right -= w;
    it.w->setGeometry(right, top, w, std::max(0, bottom - top));
  }
  // Client children do not shrink the area: several of them all get the same rectangle.
  for (const Item& it : clients)
    it.w->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));

  parent->setProperty(kAligningProperty, false);
}

// Reuses a host already among the children, so repeated calls do not stack filters. The parent
// owns the host.
TAlignHost* TAlignHost::Install(QWidget* parent) {
  for (QObject* o : parent->children())
    if (auto* h = dynamic_cast<TAlignHost*>(o)) return h;
  return new TAlignHost(parent);
}

TAlignHost::TAlignHost(QWidget* parent) : QObject(parent), parent_(parent) {
  parent->installEventFilter(this);
  // ChildAdded reports only later children, so those already present are hooked here.
  for (QObject* o : parent->children())
    if (o->isWidgetType()) o->installEventFilter(this);
}

bool TAlignHost::eventFilter(QObject* obj, QEvent* ev) {
  if (obj == parent_) {
    switch (ev->type()) {
      case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(ev)->child();
        if (child->isWidgetType() && child != this) child->installEventFilter(this);
        break;
      }
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::LayoutRequest:
      case QEvent::ChildRemoved:
        AlignChildren(parent_);
        break;
      default:
        break;
    }
  } else if (obj->isWidgetType() && static_cast<QWidget*>(obj)->parentWidget() == parent_) {
    switch (ev->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
        // Unaligned children may move freely without triggering a layout.
        if (GetAlign(static_cast<QWidget*>(obj)) != TAlign::alNone) AlignChildren(parent_);
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(obj, ev);
}

}  // namespace common

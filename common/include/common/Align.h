#pragma once
// Docking of forms inside a parent by an alignment value, the way the module forms expect it:
// top-aligned forms stack from the top, bottom-aligned from the bottom (a larger top sits lower),
// left/right likewise from the sides, and a client-aligned form fills what is left. None and
// custom leave the form where it is.
//
//   common::SetAlign(form, common::TAlign::alClient);   // also re-lays out the parent
//   common::TAlignHost::Install(mainWindow);            // parent re-lays out on resize / changes
#include <QObject>
#include <QWidget>

namespace common {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// The alignment is kept as the widget property "wbAlign" (an int of TAlign); absent = alNone.
TAlign GetAlign(const QWidget* w);
void SetAlign(QWidget* w, TAlign align);

// Places the shown direct children of `parent` that have an alignment (children that were created
// but never shown keep their size until they are shown). Needed after changes made while the
// parent is hidden, which send no events: TAlignHost cannot see them.
void AlignChildren(QWidget* parent);

// Keeps a parent's aligned children laid out: on resize, on children added, removed, shown,
// hidden, moved or resized. Owned by the parent.
class TAlignHost : public QObject {
 public:
  static TAlignHost* Install(QWidget* parent);
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  explicit TAlignHost(QWidget* parent);
  QWidget* parent_;
};

}  // namespace common

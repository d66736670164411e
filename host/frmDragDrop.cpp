/*
 * Accepts drags that carry at least one local file and, on a drop, passes the local paths and the
 * child under the pointer to the virtual DropFiles.
 */
#include "frmDragDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {
bool HasLocalFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return true;
  return false;
}
}  // namespace

TfrmDragDrop::TfrmDragDrop(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
}

void TfrmDragDrop::DropFiles(QWidget*, const QStringList&) {}

QWidget* TfrmDragDrop::ChildAtPoint(const QPoint& pos) const {
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Child windows are skipped because their geometry is in screen coordinates. isHidden, unlike
    // isVisible, does not depend on the form itself being shown.
    if (w && !w->isWindow() && !w->isHidden() && w->geometry().contains(pos)) return w;
  }
  return nullptr;
}

void TfrmDragDrop::dragEnterEvent(QDragEnterEvent* ev) {
  if (HasLocalFiles(ev->mimeData())) ev->acceptProposedAction();
}

void TfrmDragDrop::dragMoveEvent(QDragMoveEvent* ev) {
  if (HasLocalFiles(ev->mimeData())) ev->acceptProposedAction();
}

void TfrmDragDrop::dropEvent(QDropEvent* ev) {
  if (!HasLocalFiles(ev->mimeData())) return;
  QWidget* control = ChildAtPoint(ev->position().toPoint());
  QStringList files;
  for (const QUrl& url : ev->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  DropFiles(control, files);
  ev->acceptProposedAction();
}

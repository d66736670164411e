#pragma once
// A form that accepts files dropped from the desktop.
#include <QStringList>
#include <QWidget>

class TfrmDragDrop : public QWidget {
 public:
  explicit TfrmDragDrop(QWidget* parent = nullptr);

  // Called once per drop: the first direct child control whose bounds contain the pointer (or
  // nullptr) and the full paths of the dropped files in the order the desktop gave them. Does
  // nothing here.
  virtual void DropFiles(QWidget* control, const QStringList& files);

  // The direct child under `pos` (client coordinates), or nullptr.
  QWidget* ChildAtPoint(const QPoint& pos) const;

 protected:
  void dragEnterEvent(QDragEnterEvent* ev) override;
  void dragMoveEvent(QDragMoveEvent* ev) override;
  void dropEvent(QDropEvent* ev) override;
};

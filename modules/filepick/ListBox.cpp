/*
 * Converts between "pattern|flag" texts and the items of a check list, and keeps the selection
 * sensible as items come and go. The list widget holds all the state: LoadEntries appends to what
 * is there, SaveEntries and TickedTexts only read it, and the edit helpers act on the first
 * selected item.
 */
#include "ListBox.h"

#include <QListWidget>

namespace filepick {

bool IsTickedFlag(const QString& flag) {
  // The whole flag is compared, so "y" and "TRUE" tick while "yes" does not.
  static const QStringList kTicked = {QStringLiteral("1"), QStringLiteral("是"),
                                      QStringLiteral("Y"), QStringLiteral("True"),
                                      QStringLiteral("真")};
  for (const QString& t : kTicked)
    if (flag.compare(t, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QListWidgetItem* FindItem(const QListWidget* list, const QString& text) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return list->item(i);
  return nullptr;
}

QListWidgetItem* SelectedItem(const QListWidget* list) {
  const QList<QListWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

QListWidgetItem* AddUntickedItem(QListWidget* list, const QString& text) {
  // Constructing the item with the list as parent appends it and hands its ownership to the list.
  auto* item = new QListWidgetItem(text, list);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
  return item;
}

void SelectItem(QListWidget* list, QListWidgetItem* item) {
  list->clearSelection();
  // A null item leaves the list with no selection.
  if (!item) return;
  list->setCurrentItem(item);
  item->setSelected(true);
}

void LoadEntries(QListWidget* list, const QStringList& entries, bool allowDuplicates) {
  for (const QString& entry : entries) {
    if (entry.isEmpty()) continue;
    const QStringList parts = entry.split(u'|');
    const QString& pattern = parts.first();
    // Drops entries such as "|1", which have a flag but no pattern.
    if (pattern.isEmpty()) continue;
    if (!allowDuplicates && FindItem(list, pattern)) continue;
    QListWidgetItem* item = AddUntickedItem(list, pattern);
    SelectItem(list, item);
    // A missing flag, as in "*.txt", leaves the item unticked.
    if (parts.size() > 1 && IsTickedFlag(parts.at(1))) item->setCheckState(Qt::Checked);
  }
}

QStringList SaveEntries(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    out << item->text() +
               (item->checkState() == Qt::Checked ? QStringLiteral("|1") : QStringLiteral("|0"));
  }
  return out;
}

QStringList TickedTexts(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
  return out;
}

void ReplaceSelected(QListWidget* list, const QString& text) {
  if (QListWidgetItem* item = SelectedItem(list)) item->setText(text);
}

void DeselectAll(QListWidget* list) {
  list->clearSelection();
}

void DeleteSelected(QListWidget* list) {
  QListWidgetItem* selected = SelectedItem(list);
  // The row must be read before the deletion, which also takes the item out of the list. Deleting
  // null does nothing.
  const int index = selected ? list->row(selected) : -1;
  delete selected;
  if (list->count() == 0) return;
  // Deleting row 1 of 4 selects the new row 1. Deleting row 2 of 3 leaves two rows, so 2 is out of
  // range and row 1 is taken. With no selection the index is -1 and the last row is selected.
  const int target = (index < 0 || index >= list->count()) ? list->count() - 1 : index;
  SelectItem(list, list->item(target));
}

}  // namespace filepick

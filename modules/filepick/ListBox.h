#pragma once
// Operations on the check list of the extension filter dialog. An entry is "pattern|flag"; the
// flag ticks the item when it is "1", "是", "Y", "True" or "真" (case ignored).
#include <QString>
#include <QStringList>

class QListWidget;
class QListWidgetItem;

namespace filepick {

bool IsTickedFlag(const QString& flag);

// Adds one unticked item per entry, selecting each as it is added, then ticks it by its flag.
// Empty entries are skipped; without `allowDuplicates` a pattern already listed (case ignored) is.
void LoadEntries(QListWidget* list, const QStringList& entries, bool allowDuplicates);
// One entry per item in list order: text + "|1" when ticked, "|0" when not.
QStringList SaveEntries(const QListWidget* list);
// The texts of the ticked items in list order.
QStringList TickedTexts(const QListWidget* list);
// Puts `text` in place of the selected item's text; the item keeps its tick.
void ReplaceSelected(QListWidget* list, const QString& text);
void DeselectAll(QListWidget* list);
// Deletes the selected item and selects the one now at its place, or the last item.
void DeleteSelected(QListWidget* list);

// Item helpers shared with the dialog.
QListWidgetItem* FindItem(const QListWidget* list, const QString& text);  // case ignored
QListWidgetItem* SelectedItem(const QListWidget* list);
QListWidgetItem* AddUntickedItem(QListWidget* list, const QString& text);
void SelectItem(QListWidget* list, QListWidgetItem* item);

}  // namespace filepick

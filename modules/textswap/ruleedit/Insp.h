#pragma once
// TInsp: the property inspector that edits one rule. A two-column tree (caption, value editor)
// over a rules::TInspModel; the model holds the values, the widget only shows and edits them.
#include <QColor>
#include <QIcon>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "rules/RuleListModel.h"

class TInsp : public QTreeWidget {
  Q_OBJECT
 public:
  // `styleGlyphs`: glyphs of the added style buttons ("fsStrikeOut", "fsShadow"), by index.
  explicit TInsp(std::shared_ptr<rules::TInspModel> model, QWidget* parent = nullptr,
                 const QList<QIcon>& styleGlyphs = {});

  std::shared_ptr<rules::TInspModel> Model() const { return model_; }

  rules::TEditEvent OnEdit;           // an item is being edited to a value (may refuse)
  rules::TItemNotifyEvent OnSelItem;  // an item was selected
  std::function<void(rules::TInspItem&)> OnButtonClick;  // "..." of a button item
  // Chooses a colour for a colour item; by default the colour dialog. Tests replace it.
  std::function<std::optional<QColor>(const QColor& initial)> PickColor;

  // The copy of a rule: the source's values onto this inspector's items (same tree), combo
  // item indexes following the copied values.
  void Assign(const TInsp& src);

  // Edits `item` as the user does: the edit event decides, an accepted value is stored and
  // shown. Returns whether it was accepted.
  bool EditItem(rules::TInspItem& item, const QString& value);

  // Shows the model's current values (after a copy or a rule file set them).
  void Reload();

  // The editor widget of an item (for tests and for focus).
  QWidget* EditorOf(const rules::TInspItem* item) const;
  QTreeWidgetItem* RowOf(const rules::TInspItem* item) const;
  rules::TInspItem* SelectedItem() const;

  // Room for the whole rule: every row, all groups open, without scrolling.
  QSize sizeHint() const override;

  // BGR integer text <-> colour, as colour items store it.
  static QColor ColorFromValue(const QString& value);
  static QString ValueFromColor(const QColor& color);

 private:
  void Build(const QList<QIcon>& styleGlyphs);
  QWidget* MakeEditor(rules::TInspItem& item, const QList<QIcon>& styleGlyphs);
  void ShowValue(rules::TInspItem& item);
  void Commit(rules::TInspItem& item, const QString& value);

  std::shared_ptr<rules::TInspModel> model_;
  std::unordered_map<const rules::TInspItem*, QTreeWidgetItem*> rows_;
  std::unordered_map<QTreeWidgetItem*, rules::TInspItem*> items_;
  std::unordered_map<const rules::TInspItem*, QWidget*> editors_;
  bool loading_ = false;
};

/*
 * Shows a rule model as a tree whose rows carry an editor chosen by the item's kind, and sends
 * what the user enters back to the model. Build makes rows and editors once, at construction, and
 * three maps then link item, row and editor. A user's edit goes from the editor's signal to Commit
 * and on to rules::ApplyEdit with OnEdit; ShowValue then puts the model's value back into the
 * editor. loading_ is set while code fills the editors, so that the signals this raises are not
 * taken for edits.
 */
#include "Insp.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <limits>

#include "FontFamilies.h"

using rules::TInspItem;
using rules::TItemKind;

namespace {

// Keeps the row of an editor current while the user works in it, so the item-selected event
// and the hints follow the editor that has the focus.
class FocusRowFilter : public QObject {
 public:
  // Build parents the filter to the editor it watches, so both go together; the tree and the row
  // are not owned.
  FocusRowFilter(QTreeWidget* tree, QTreeWidgetItem* row, QObject* parent)
      : QObject(parent), tree_(tree), row_(row) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A press counts as well as focus, since a tool button does not take the focus from a click.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
      if (tree_->currentItem() != row_) tree_->setCurrentItem(row_);
    // The event is not consumed, so the editor still gets its focus or click.
    return QObject::eventFilter(watched, event);
  }

 private:
  QTreeWidget* tree_;
  QTreeWidgetItem* row_;
};

// An invalid colour, which is what an empty value gives, leaves just the grey frame.
QIcon Swatch(const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::gray);
  if (color.isValid()) {
    p.setBrush(color);
  } else {
    p.setBrush(Qt::NoBrush);
  }
  p.drawRect(1, 1, 13, 13);
  return QIcon(pixmap);
}

// Line edits hold rule values of any length (the default limit would cut long find texts).
QLineEdit* NewLineEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  edit->setMaxLength(std::numeric_limits<int>::max());
  return edit;
}

// The shared base of editors made of several widgets: the caller gets the box as the result and
// fills it through `layout`.
QWidget* Row(QWidget* parent, QHBoxLayout** layout) {
  auto* box = new QWidget(parent);
  *layout = new QHBoxLayout(box);
  (*layout)->setContentsMargins(0, 0, 0, 0);
  (*layout)->setSpacing(2);
  return box;
}

}  // namespace

TInsp::TInsp(std::shared_ptr<rules::TInspModel> model, QWidget* parent,
             const QList<QIcon>& styleGlyphs)
    : QTreeWidget(parent), model_(std::move(model)) {
  setColumnCount(2);
  setHeaderHidden(true);
  setColumnWidth(0, 150);  // the caption column
  header()->setStretchLastSection(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformRowHeights(false);
  // A cancelled dialog gives an invalid colour, turned into nullopt here so that the item keeps
  // its value. An item without a colour opens the dialog at black.
  PickColor = [this](const QColor& initial) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(initial.isValid() ? initial : Qt::black, this);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };
  Build(styleGlyphs);
  // Connected after Build, so filling the tree does not report selections. A current row that is
  // not in the map, null included, is reported as a null item.
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    auto it = items_.find(current);
    if (OnSelItem && model_) OnSelItem(*model_, it == items_.end() ? nullptr : it->second);
  });
}

// Empty text stays apart from black by giving an invalid colour. Red is the low byte: a ColorValue
// of 255 is pure red, 16711680 pure blue.
QColor TInsp::ColorFromValue(const QString& value) {
  if (value.trimmed().isEmpty()) return QColor();
  const int v = rules::ColorValue(value);
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

QString TInsp::ValueFromColor(const QColor& color) {
  // Red 255, green 128, blue 0 gives 255 + 128 * 256 = "33023".
  return QString::number(color.red() | (color.green() << 8) | (color.blue() << 16));
}

void TInsp::Build(const QList<QIcon>& styleGlyphs) {
  if (!model_) return;
  loading_ = true;
  for (int i = 0; i < model_->Count(); ++i) {
    TInspItem* item = model_->Item(i);
    // at() throws when the parent has no row yet, so the model must list a parent before its
    // children.
    QTreeWidgetItem* parentRow = item->Parent() ? rows_.at(item->Parent()) : nullptr;
    auto* row = parentRow ? new QTreeWidgetItem(parentRow) : new QTreeWidgetItem(this);
    row->setText(0, item->Caption);
    if (item->ReadOnly && item->Kind == TItemKind::Text && item->Value().isEmpty()) {
      QFont bold = row->font(0);
      bold.setBold(true);
      row->setFont(0, bold);  // a group heading
    }
    rows_[item] = row;
    items_[row] = item;
    if (QWidget* editor = MakeEditor(*item, styleGlyphs)) {
      // ShowValue below finds the editor through this map, so the entry has to be made first.
      editors_[item] = editor;
      setItemWidget(row, 1, editor);
      auto* filter = new FocusRowFilter(this, row, editor);
      editor->installEventFilter(filter);
      // In a composite editor the focus and the clicks go to the children, so each of them is
      // watched too. A child added later would not be.
      for (QWidget* child : editor->findChildren<QWidget*>()) child->installEventFilter(filter);
    }
    ShowValue(*item);
  }
  expandAll();
  loading_ = false;
}

QWidget* TInsp::MakeEditor(TInspItem& item, const QList<QIcon>& styleGlyphs) {
  // The connections below capture this pointer, so the item must stay at its address as long as
  // its editor lives.
  TInspItem* it = &item;
  switch (item.Kind) {
    case TItemKind::Text: {
      if (item.ReadOnly) {
        auto* label = new QLabel(this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
      }
      auto* edit = NewLineEdit(this);
      // textEdited comes from the user's typing and not from setText, so the writes of ShowValue
      // do not come back through it.
      connect(edit, &QLineEdit::textEdited, this, [this, it](const QString& t) { Commit(*it, t); });
      return edit;
    }
    case TItemKind::CheckBox: {
      auto* box = new QCheckBox(this);
      // toggled also fires on setChecked; here it is loading_ that keeps ShowValue's writes from
      // being committed.
      connect(box, &QCheckBox::toggled, this, [this, it](bool on) {
        Commit(*it, on ? QStringLiteral("true") : QStringLiteral("false"));
      });
      return box;
    }
    case TItemKind::ComboBox: {
      auto* combo = new QComboBox(this);
      combo->addItems(item.Lines);
      if (item.ComboStyle == rules::TComboStyle::DropDownList) {
        // activated comes only from a user's choice. The index is checked against the item's
        // present Lines, because the combo took its entries when it was made.
        connect(combo, &QComboBox::activated, this, [this, it](int index) {
          if (index >= 0 && index < it->Lines.size()) Commit(*it, it->Lines.at(index));
        });
      } else {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // Fires for typing, for choosing an entry and for setEditText alike; Commit drops the last
        // kind while loading_ is set.
        connect(combo, &QComboBox::editTextChanged, this,
                [this, it](const QString& t) { Commit(*it, t); });
      }
      return combo;
    }
    case TItemKind::FontName: {
      auto* combo = new QComboBox(this);
      // Editable, so a rule can name a font that the list does not offer.
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->addItems(ruleedit::OfficeFontFamilies());
      connect(combo, &QComboBox::editTextChanged, this,
              [this, it](const QString& t) { Commit(*it, t); });
      return combo;
    }
    case TItemKind::Color: {
      QHBoxLayout* layout = nullptr;
      QWidget* box = Row(this, &layout);
      auto* swatch = new QToolButton(box);
      swatch->setObjectName(QStringLiteral("swatch"));
      swatch->setAutoRaise(true);
      auto* edit = NewLineEdit(box);
      layout->addWidget(swatch);
      layout->addWidget(edit, 1);
      connect(edit, &QLineEdit::textEdited, this, [this, it](const QString& t) { Commit(*it, t); });
      connect(swatch, &QToolButton::clicked, this, [this, it] {
        // Read at the click, so a PickColor set after construction is the one used; an empty one
        // makes the click do nothing.
        if (!PickColor) return;
        if (auto color = PickColor(ColorFromValue(it->Value())))
          Commit(*it, ValueFromColor(*color));
      });
      return box;
    }
    case TItemKind::FontStyle: {
      QHBoxLayout* layout = nullptr;
      QWidget* box = Row(this, &layout);
      for (size_t b = 0; b < item.Buttons.size(); ++b) {
        const QString& name = item.Buttons[b].Name;
        auto* button = new QToolButton(box);
        // The toggle handler and ShowValue both look the button up by this name, so names must be
        // unique within an item.
        button->setObjectName(name);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolTip(name);
        QFont f = button->font();
        if (name == QLatin1String("bold")) {
          button->setText(QStringLiteral("B"));
          f.setBold(true);
        } else if (name == QLatin1String("italic")) {
          button->setText(QStringLiteral("I"));
          f.setItalic(true);
        } else if (name == QLatin1String("underline")) {
          button->setText(QStringLiteral("U"));
          f.setUnderline(true);
        } else if (name == QLatin1String("fsStrikeOut") && !styleGlyphs.value(0).isNull()) {
          button->setIcon(styleGlyphs.value(0));
        } else if (name == QLatin1String("fsShadow") && !styleGlyphs.value(1).isNull()) {
          button->setIcon(styleGlyphs.value(1));
        } else {
          // The two glyph buttons also end here when styleGlyphs is too short: value() then gives
          // a null icon instead of failing.
          button->setText(name);
        }
        button->setFont(f);
        layout->addWidget(button);
        connect(button, &QToolButton::toggled, this, [this, it, box] {
          // Each toggle stores the whole set anew: the names of the pressed buttons in the order
          // of Buttons, joined by commas. With bold and underline down, listed in that order, the
          // value is "bold,underline"; with none down it is empty.
          QStringList pressed;
          for (const auto& spec : it->Buttons) {
            auto* b = box->findChild<QToolButton*>(spec.Name);
            if (b && b->isChecked()) pressed << spec.Name;
          }
          Commit(*it, pressed.join(QLatin1Char(',')));
        });
      }
      layout->addStretch(1);
      return box;
    }
    case TItemKind::Button: {
      QHBoxLayout* layout = nullptr;
      QWidget* box = Row(this, &layout);
      auto* edit = NewLineEdit(box);
      auto* button = new QToolButton(box);
      button->setObjectName(QStringLiteral("button"));
      button->setText(item.ButtonCaption);
      layout->addWidget(edit, 1);
      layout->addWidget(button);
      connect(edit, &QLineEdit::textEdited, this, [this, it](const QString& t) { Commit(*it, t); });
      connect(button, &QToolButton::clicked, this, [this, it] {
        // The row becomes current first, so a change of selection has reached OnSelItem before
        // OnButtonClick runs.
        setCurrentItem(rows_.at(it));
        if (OnButtonClick) OnButtonClick(*it);
      });
      return box;
    }
  }
  return nullptr;
}

QSize TInsp::sizeHint() const {
  int height = 2 * frameWidth();
  for (const auto& entry : items_) height += rowHeight(indexFromItem(entry.first));
  // The caption column and an editor of a usable width.
  return {columnWidth(0) + 220 + 2 * frameWidth(), height};
}

void TInsp::ShowValue(TInspItem& item) {
  QWidget* editor = EditorOf(&item);
  if (!editor) return;
  // Saved and put back instead of cleared: Build calls this inside its own loading phase, which
  // has to go on for the items that follow.
  const bool wasLoading = loading_;
  loading_ = true;
  const QString value = item.Value();
  switch (item.Kind) {
    case TItemKind::Text:
      if (auto* label = qobject_cast<QLabel*>(editor)) label->setText(value);
      // Commit comes here after each keystroke, and setText would move the cursor to the end; text
      // that already matches is therefore left alone.
      if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && edit->text() != value)
        edit->setText(value);
      break;
    case TItemKind::CheckBox:
      static_cast<QCheckBox*>(editor)->setChecked(item.Checked());
      break;
    case TItemKind::ComboBox:
    case TItemKind::FontName: {
      auto* combo = static_cast<QComboBox*>(editor);
      if (combo->isEditable()) {
        if (combo->currentText() != value) combo->setEditText(value);
      } else {
        // A drop-down list shows its chosen entry; a value it does not list (from a rule file)
        // is still shown, as a placeholder.
        const int at = item.Lines.indexOf(value);
        combo->setCurrentIndex(at);
        combo->setPlaceholderText(at < 0 ? value : QString());
      }
      break;
    }
    case TItemKind::Color: {
      // MakeEditor gives this kind both a line edit and a swatch, so the lookups are not checked
      // for null.
      auto* edit = editor->findChild<QLineEdit*>();
      if (edit->text() != value) edit->setText(value);
      editor->findChild<QToolButton*>(QStringLiteral("swatch"))
          ->setIcon(Swatch(ColorFromValue(value)));
      break;
    }
    case TItemKind::FontStyle:
      // A setChecked that changes a button fires toggled, whose handler reads a row that is only
      // half updated; loading_ makes Commit discard that mixed set.
      for (const auto& spec : item.Buttons)
        if (auto* b = editor->findChild<QToolButton*>(spec.Name)) b->setChecked(spec.Down);
      break;
    case TItemKind::Button: {
      auto* edit = editor->findChild<QLineEdit*>();
      if (edit->text() != value) edit->setText(value);
      break;
    }
  }
  loading_ = wasLoading;
}

// The editors' signals end here. Returning while loading_ is set breaks the circle of ShowValue,
// signal, Commit and ShowValue again.
void TInsp::Commit(TInspItem& item, const QString& value) {
  if (loading_ || !model_) return;
  rules::ApplyEdit(OnEdit, *model_, item, value);
  ShowValue(item);  // shows a refused edit's old value again
}

// Unlike Commit, this is not held back by loading_. The editor is refreshed after a refusal too,
// and without a model the answer is false.
bool TInsp::EditItem(TInspItem& item, const QString& value) {
  if (!model_) return false;
  const bool accept = rules::ApplyEdit(OnEdit, *model_, item, value);
  ShowValue(item);
  return accept;
}

// Rows and editors stay as they are; the values change in the model and Reload makes them visible.
// This inspector's OnEdit is not asked about them.
void TInsp::Assign(const TInsp& src) {
  if (!model_ || !src.model_) return;
  model_->Assign(*src.model_);
  Reload();
}

// Nothing here listens to the model, so whoever changes it directly has to call this, or the
// editors keep the old values.
void TInsp::Reload() {
  if (!model_) return;
  for (int i = 0; i < model_->Count(); ++i) ShowValue(*model_->Item(i));
}

// Null for an item that has no editor or belongs to another inspector's model.
QWidget* TInsp::EditorOf(const TInspItem* item) const {
  auto it = editors_.find(item);
  return it == editors_.end() ? nullptr : it->second;
}

QTreeWidgetItem* TInsp::RowOf(const TInspItem* item) const {
  auto it = rows_.find(item);
  return it == rows_.end() ? nullptr : it->second;
}

// Goes by the current row, not by the highlight; null when no row is current.
TInspItem* TInsp::SelectedItem() const {
  auto it = items_.find(currentItem());
  return it == items_.end() ? nullptr : it->second;
}

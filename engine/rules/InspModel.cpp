/*
 * Keeps the settings of a rule as a tree of typed items stored in one flat list, each parent
 * directly followed by its descendants. AddItem keeps this order and renumbers the list, and Clone
 * and the insertion search rely on it. Values go in and out as text, which SetValue and Value
 * convert according to the item's kind. The free functions at the end look items up by caption and
 * read them in a form that tolerates a missing item.
 */
#include "rules/InspModel.h"

#include <algorithm>
#include <limits>

namespace rules {

QString TInspItem::Value() const {
  switch (Kind) {
    case TItemKind::CheckBox:
      return checked_ ? QStringLiteral("true") : QStringLiteral("false");
    case TItemKind::FontStyle: {
      QStringList names;
      for (const auto& b : Buttons)
        if (b.Down) names << b.Name;
      return names.join(QLatin1Char(','));
    }
    default:
      return value_;
  }
}

void TInspItem::SetValue(const QString& value) {
  switch (Kind) {
    case TItemKind::CheckBox:
      // Exactly "true" ticks the box; other texts, "True" included, untick it.
      checked_ = value == QLatin1String("true");
      break;
    case TItemKind::FontStyle:
      // A button goes down when its name occurs anywhere in the text, letter case counting. Empty
      // names are excluded because every string contains the empty one.
      for (auto& b : Buttons) b.Down = !b.Name.isEmpty() && value.contains(b.Name);
      break;
    default:
      value_ = value;
      break;
  }
}

void TInspItem::SetValueAndIndex(const QString& value) {
  SetValue(value);
  if (Kind == TItemKind::ComboBox) {
    const int i = Lines.indexOf(value);
    // A value that is not in the list leaves ItemIndex as it was.
    if (i >= 0) ItemIndex = i;
  }
}

// An index outside the buttons counts as not pressed, so callers may ask for a style that an item
// does not offer.
bool TInspItem::ButtonDown(int index) const {
  return index >= 0 && index < static_cast<int>(Buttons.size()) && Buttons[index].Down;
}

// Copies content but not the place in the tree: parent, level, index and child count stay. A new
// content field has to be added here, or Assign and Clone will lose it.
void TInspItem::AssignState(const TInspItem& src) {
  Caption = src.Caption;
  Kind = src.Kind;
  ReadOnly = src.ReadOnly;
  ComboStyle = src.ComboStyle;
  Lines = src.Lines;
  ItemIndex = src.ItemIndex;
  Buttons = src.Buttons;
  ButtonCaption = src.ButtonCaption;
  ValueWhenUnlisted = src.ValueWhenUnlisted;
  value_ = src.value_;
  checked_ = src.checked_;
}

TInspModel::TInspModel() = default;
TInspModel::~TInspModel() = default;

TInspItem* TInspModel::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

// For the list A, A1, B, a new child of A starts at position 1, passes the deeper A1 and lands at
// 2, before B. The parent must belong to this model, since its index is used here. The returned
// pointer survives later insertions, as the list moves owning pointers and not the items.
TInspItem* TInspModel::AddItem(TInspItem* parent, TItemKind kind, const QString& caption,
                               const QString& value) {
  auto item = std::make_unique<TInspItem>();
  item->Caption = caption;
  item->Kind = kind;
  item->parent_ = parent;
  item->level_ = parent ? parent->level_ + 1 : 0;
  item->SetValue(value);
  size_t pos = items_.size();
  if (parent) {
    // After the parent's last descendant: the first later item that is not deeper than it.
    pos = static_cast<size_t>(parent->index_) + 1;
    while (pos < items_.size() && items_[pos]->level_ > parent->level_) ++pos;
    ++parent->childCount_;
  }
  TInspItem* raw = item.get();
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(item));
  Reindex();
  return raw;
}

TInspItem* TInspModel::AddText(TInspItem* parent, const QString& caption, const QString& value,
                               bool readOnly) {
  TInspItem* item = AddItem(parent, TItemKind::Text, caption, value);
  item->ReadOnly = readOnly;
  return item;
}

TInspItem* TInspModel::AddCheckBox(TInspItem* parent, const QString& caption, bool checked) {
  TInspItem* item = AddItem(parent, TItemKind::CheckBox, caption);
  item->SetChecked(checked);
  return item;
}

TInspItem* TInspModel::AddComboBox(TInspItem* parent, const QString& caption,
                                   const QStringList& lines, TComboStyle style,
                                   const QString& value) {
  TInspItem* item = AddItem(parent, TItemKind::ComboBox, caption);
  item->Lines = lines;
  item->ComboStyle = style;
  // Needs the lines set above, because the index is searched in them.
  item->SetValueAndIndex(value);
  return item;
}

TInspItem* TInspModel::AddFontStyle(TInspItem* parent, const QString& caption,
                                    const QStringList& buttons) {
  TInspItem* item = AddItem(parent, TItemKind::FontStyle, caption);
  // The order given here is the numbering that ButtonDown uses; new buttons start unpressed.
  for (const QString& name : buttons) item->Buttons.push_back({name, false});
  return item;
}

// Destroys the items, so pointers obtained from Item, FindItem or the Add methods must not be used
// afterwards.
void TInspModel::Clear() {
  items_.clear();
}

void TInspModel::Reindex() {
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->index_ = static_cast<int>(i);
}

// Pairs items by position and does not look at captions, so both models should have the same
// layout. Surplus items of the longer model are ignored.
void TInspModel::Assign(const TInspModel& src) {
  if (&src == this) return;
  const int n = std::min(Count(), src.Count());
  for (int i = 0; i < n; ++i) {
    TInspItem* d = Item(i);
    const TInspItem* s = src.Item(i);
    // Saved first, because AssignState overwrites the lines. If the copied value stands second in
    // this list, the index becomes 1 whatever it was in the source.
    const QStringList ownLines = d->Lines;
    d->AssignState(*s);
    if (d->Kind == TItemKind::ComboBox) {
      // The entry list is the destination's own; the index follows the copied value in it.
      d->Lines = ownLines;
      const int at = ownLines.indexOf(s->Value());
      if (at >= 0) d->ItemIndex = at;
    }
  }
}

std::shared_ptr<TInspModel> TInspModel::Clone() const {
  auto copy = std::make_shared<TInspModel>();
  for (const auto& item : items_) {
    // A parent comes before its children, so its copy already exists under the same index.
    TInspItem* parent = item->parent_ ? copy->Item(item->parent_->index_) : nullptr;
    TInspItem* c = copy->AddItem(parent, item->Kind, item->Caption);
    c->AssignState(*item);
  }
  return copy;
}

// "<nil>" as parent accepts top-level items only, an empty parent caption accepts any item, and
// other texts must match the direct parent's caption. The first match from `start` on wins.
TInspItem* FindItem(const TInspModel& rule, const QString& parentCaption, const QString& caption,
                    int start) {
  const bool topOnly = parentCaption == QLatin1String("<nil>");
  for (int i = std::max(start, 0); i < rule.Count(); ++i) {
    TInspItem* item = rule.Item(i);
    // Texts of different lengths never compare equal, also ignoring case (folding keeps a
    // character's length); the length is the cheap test.
    if (item->Caption.size() != caption.size() ||
        item->Caption.compare(caption, Qt::CaseInsensitive) != 0)
      continue;
    if (topOnly) {
      if (item->Parent()) continue;
    } else if (!parentCaption.isEmpty()) {
      if (!item->Parent() ||
          item->Parent()->Caption.compare(parentCaption, Qt::CaseInsensitive) != 0)
        continue;
    }
    return item;
  }
  return nullptr;
}

bool IsChecked(const TInspItem* item) {
  return item && item->Kind == TItemKind::CheckBox && item->Checked();
}

QString ValueOf(const TInspItem* item) {
  return item ? item->Value() : QString();
}

// "$FF" and "0xFF" give 255, "-1" gives -1. Text that is no number or lies out of range gives 0,
// the same as a real 0.
int ColorValue(const QString& value) {
  // Decimal as the editor writes it; "$FF" and "0xFF" as integer texts elsewhere are written.
  QString text = value.trimmed();
  int base = 10;
  bool negative = false;
  if (text.startsWith(QLatin1Char('-'))) {
    negative = true;
    text.remove(0, 1);
  }
  if (text.startsWith(QLatin1Char('$'))) {
    base = 16;
    text.remove(0, 1);
  } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    text.remove(0, 2);
  }
  // toLongLong would take a sign of its own, so "--5" or "$-5" is turned away here.
  if (text.isEmpty() || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
    return 0;
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok, base);
  if (!ok) return 0;
  const qlonglong signedValue = negative ? -v : v;
  if (signedValue < std::numeric_limits<int>::min() ||
      signedValue > static_cast<qlonglong>(std::numeric_limits<uint>::max()))
    return 0;
  // Values above the int range keep their 32 bits: 4294967295 becomes -1.
  return static_cast<int>(static_cast<uint>(signedValue));
}

}  // namespace rules

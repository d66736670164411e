/*
 * Keeps the rule list of one document kind: its entries, selection, focus and the rule shown last.
 * Editing operations change the entries, then ShowSelectedRule picks the rule to show and Changed
 * tells the view. They share selectionFloor_, a lower bound for the selected indexes, which has to
 * be lowered whenever an entry below it becomes selected. SetupRuleList connects the list to a
 * kind and should run before rules are added, since AddRule and CopyRule take their items from its
 * events. Item edits pass through ApplyEdit, whose handler refreshes the caption before the value
 * is stored.
 */
#include "rules/RuleListModel.h"

#include <algorithm>

namespace rules {

// Positions here can differ from list indexes: with a rule, a plain entry and a rule, the entry at
// index 2 is returned at position 1.
TRuleList TRuleListModel::Rules() const {
  TRuleList out;
  out.reserve(entries_.size());
  for (const auto& e : entries_)
    if (e.Rule) out.push_back(e.Rule);
  return out;
}

bool TRuleListModel::IsSelected(int index) const {
  return index >= 0 && index < Count() && entries_[static_cast<size_t>(index)].Selected;
}

void TRuleListModel::SetSelected(int index, bool selected) {
  if (index < 0 || index >= Count()) return;
  entries_[static_cast<size_t>(index)].Selected = selected;
  // Without lowering the floor, FirstSelected and SelCount would start above this entry and miss
  // it: with floor 5, selecting 2 brings it to 2. Deselecting needs no such step, as the floor may
  // be too low but not too high.
  if (selected) Selected(index);
  Changed();
}

void TRuleListModel::DeselectAll() {
  for (int i = std::max(selectionFloor_, 0); i < Count(); ++i)
    entries_[static_cast<size_t>(i)].Selected = false;
  // With nothing selected the floor can go to the end, which is exactly the index the next
  // appended entry gets.
  selectionFloor_ = Count();
}

// An index out of range clears the selection but leaves the focus where it was.
void TRuleListModel::SelectOnly(int index) {
  DeselectAll();
  if (index >= 0 && index < Count()) {
    entries_[static_cast<size_t>(index)].Selected = true;
    Selected(index);
    itemIndex_ = index;
  }
  Changed();
}

void TRuleListModel::ClearSelection() {
  DeselectAll();
  Changed();
}

int TRuleListModel::SelCount() const {
  return static_cast<int>(std::count_if(entries_.begin() + std::min(selectionFloor_, Count()),
                                        entries_.end(),
                                        [](const TRuleEntry& e) { return e.Selected; }));
}

// Although const, this raises the floor past the unselected entries it has scanned, so the next
// search starts at the entry found.
int TRuleListModel::FirstSelected() const {
  for (int i = std::max(selectionFloor_, 0); i < Count(); ++i)
    if (entries_[static_cast<size_t>(i)].Selected) {
      selectionFloor_ = i;
      return i;
    }
  selectionFloor_ = Count();
  return -1;
}

void TRuleListModel::SetItemIndex(int index) {
  itemIndex_ = (index >= 0 && index < Count()) ? index : -1;
  Changed();
}

void TRuleListModel::SetCaption(int index, const QString& caption) {
  if (index < 0 || index >= Count()) return;
  entries_[static_cast<size_t>(index)].Caption = caption;
  Changed();
}

void TRuleListModel::Changed() {
  if (OnChanged && !quiet_) OnChanged();
}

std::shared_ptr<TInspModel> TRuleListModel::NewRuleModel() {
  auto rule = std::make_shared<TInspModel>();
  if (OnInitNxInspect) OnInitNxInspect(*rule);
  return rule;
}

std::shared_ptr<TInspModel> TRuleListModel::AddRule() {
  auto rule = NewRuleModel();
  const QString caption = OnGetDefaultText ? OnGetDefaultText() : QString();
  // Must come before the append, both to release the old selection and to place the floor at the
  // new entry's index.
  DeselectAll();
  entries_.push_back({caption, rule, true});
  itemIndex_ = Count() - 1;
  ShowSelectedRule();
  return rule;
}

void TRuleListModel::AddEntry(const QString& caption) {
  DeselectAll();
  entries_.push_back({caption, nullptr, true});
  itemIndex_ = Count() - 1;
  ShowSelectedRule();
}

void TRuleListModel::CopyRule() {
  const int source = FirstSelected();
  if (source < 0) return;
  // Copied by value because the append below may reallocate entries_ and invalidate a reference
  // into it.
  const TRuleEntry src = entries_[static_cast<size_t>(source)];
  auto rule = NewRuleModel();
  DeselectAll();
  entries_.push_back({src.Caption, rule, true});
  itemIndex_ = Count() - 1;
  // Assign matches items by flat position, which works because NewRuleModel has just built the
  // tree with the list's own event. The copy has its own items, so editing it leaves the source
  // alone.
  if (src.Rule) rule->Assign(*src.Rule);
  ShowSelectedRule();
}

// When nothing is selected, or the entry has no rule, the rule shown before stays in place.
void TRuleListModel::ShowSelectedRule() {
  const int first = FirstSelected();
  if (first >= 0 && entries_[static_cast<size_t>(first)].Rule)
    insp_ = entries_[static_cast<size_t>(first)].Rule;
  Changed();
}

void TRuleListModel::DeleteSelected() {
  int focused = itemIndex_;
  // Runs backwards so that an erase shifts only entries already visited.
  for (int i = Count() - 1; i >= std::max(selectionFloor_, 0); --i)
    if (entries_[static_cast<size_t>(i)].Selected) {
      // A deleted rule is no longer shown (it would otherwise stay on screen, detached).
      if (entries_[static_cast<size_t>(i)].Rule == insp_) insp_.reset();
      entries_.erase(entries_.begin() + i);
    }
  if (Count() > 0) {
    // The focus is kept as a position: deleting entries 1 and 2 of five with the focus on 2 leaves
    // three, and index 2 is now the former entry 4. A focus past the end moves to the last entry.
    if (focused < 0 || focused >= Count()) focused = Count() - 1;
    entries_[static_cast<size_t>(focused)].Selected = true;
    // The flag was set directly, so the floor has to be lowered here.
    selectionFloor_ = std::min(selectionFloor_, focused);
    itemIndex_ = focused;
  } else {
    itemIndex_ = -1;
  }
  ShowSelectedRule();
}

// Leaves the Selected flags in place; MoveUp and MoveDown move them themselves.
void TRuleListModel::Swap(int a, int b) {
  auto& x = entries_[static_cast<size_t>(a)];
  auto& y = entries_[static_cast<size_t>(b)];
  std::swap(x.Caption, y.Caption);
  std::swap(x.Rule, y.Rule);
  // The focus follows the entry it was on.
  if (itemIndex_ == a)
    itemIndex_ = b;
  else if (itemIndex_ == b)
    itemIndex_ = a;
}

// Works from the top so each entry moves into a place already vacated: with 2 and 3 selected, 2
// swaps with 1, then 3 swaps with 2. A selected entry 0 is met first, so the loop ends before
// anything has moved.
void TRuleListModel::MoveUp() {
  for (int i = 0; i < Count(); ++i) {
    if (!entries_[static_cast<size_t>(i)].Selected) continue;
    if (i == 0) break;
    Swap(i - 1, i);
    entries_[static_cast<size_t>(i - 1)].Selected = true;
    Selected(i - 1);
    entries_[static_cast<size_t>(i)].Selected = false;
  }
  Changed();
}

// Works from the bottom; going down the list instead would meet the entry just moved again and
// carry it to the end. Selected indexes only grow here, so the floor stays valid.
void TRuleListModel::MoveDown() {
  for (int i = Count() - 1; i >= 0; --i) {
    if (!entries_[static_cast<size_t>(i)].Selected) continue;
    if (i == Count() - 1) break;
    Swap(i, i + 1);
    entries_[static_cast<size_t>(i + 1)].Selected = true;
    entries_[static_cast<size_t>(i)].Selected = false;
  }
  Changed();
}

void TRuleListModel::ClearRules() {
  while (!entries_.empty()) entries_.pop_back();
  selectionFloor_ = 0;
  insp_.reset();
  itemIndex_ = -1;
  Changed();
}

bool ApplyEdit(const TEditEvent& onEdit, TInspModel& rule, TInspItem& item, const QString& value) {
  bool accept = true;
  // The handler runs before the value is stored, so it sees the old value in the item and the new
  // one in `value`. Without a handler the edit is accepted.
  if (onEdit) onEdit(rule, item, value, accept);
  if (accept) item.SetValueAndIndex(value);
  return accept;
}

bool TRuleListModel::EditItem(TInspModel& rule, TInspItem& item, const QString& value) {
  const bool accept = ApplyEdit(OnInspEdit, rule, item, value);
  // Notifies after storing, since any notification from the handler came while the item still held
  // its old value.
  if (accept) Changed();
  return accept;
}

bool RecaptionOnEdit(TRuleListModel& list, const TInspItem& item, const QString& value) {
  const int index = list.FirstSelected();
  if (index < 0) return false;
  const std::shared_ptr<TInspModel> rule = list.Entry(index).Rule;
  if (!rule) return false;
  const TInspItem* kindItem = FindItem(*rule, QString(), QStringLiteral("替换方式"));
  // The index still reflects the state before the edit; -1 matches neither kind and leaves the
  // caption alone.
  const int kind = kindItem ? kindItem->ItemIndex : -1;
  const QString find = ValueOf(FindItem(*rule, QString(), QStringLiteral("原文本")));
  const QString replacement = ValueOf(FindItem(*rule, QString(), QStringLiteral("新文本")));
  const QString picture =
      FileNameOf(ValueOf(FindItem(*rule, QStringLiteral("新图片"), QStringLiteral("路径"))));
  const TCaptionMetrics metrics = list.CaptionMetrics ? list.CaptionMetrics() : TCaptionMetrics{};

  QString caption;
  bool handled = false;
  auto set = [&](const QString& text) {
    caption = text;
    handled = true;
  };
  const QString& name = item.Caption;
  if (name == QStringLiteral("原文本")) {
    if (kind == 0) set(CaptionTextRule(value, replacement, metrics));
    if (kind == 1) set(CaptionPictureRule(value, picture, metrics));
  } else if (name == QStringLiteral("新文本")) {
    // A picture rule's caption does not contain the replacement text, so editing that text changes
    // nothing there.
    if (kind == 0) set(CaptionTextRule(find, value, metrics));
  } else if (name == QStringLiteral("路径") && item.Parent() &&
             item.Parent()->Caption == QStringLiteral("新图片")) {
    if (kind == 1) set(CaptionPictureRule(find, FileNameOf(value), metrics));
  } else if (name == QStringLiteral("替换方式")) {
    // Compares the new text rather than `kind`, because the combo box has not taken its new index
    // yet.
    if (value == QString::fromUtf8(kKindText)) set(CaptionTextRule(find, replacement, metrics));
    if (value == QString::fromUtf8(kKindPicture)) set(CaptionPictureRule(find, picture, metrics));
  }
  if (!handled) return false;
  list.SetCaption(index, caption);
  list.SetSelected(index, true);
  return true;
}

void SetupRuleList(TRuleListModel& list, TRuleKind kind) {
  list.OnInitNxInspect = [kind](TInspModel& rule) { BuildRule(kind, rule); };
  list.OnGetDefaultText = [] { return QString::fromUtf8(kKindText); };
  // Captures the list by reference, so the list must outlive this handler and stay at its address;
  // a copied list would still re-caption the original.
  list.OnInspEdit = [&list](TInspModel&, TInspItem& item, const QString& value, bool& accept) {
    RecaptionOnEdit(list, item, value);
    accept = true;
  };
  list.OnGetExportInfo = [kind] { return RuleHeader(kind); };
  list.OnGetImportInfo = [kind] { return RuleHeader(kind); };
}

QString HintFor(TRuleKind kind, const TInspItem* item) {
  if (!item) return QString();
  if (kind == TRuleKind::Excel && item->Caption == QString::fromUtf8(kSomeSheets))
    return QStringLiteral("请选择\"工作表\"为\"特定工作表\",多个工作表用/隔开,//表示/本身");
  if (kind == TRuleKind::PPT && item->Caption == QStringLiteral("风格") && item->Parent() &&
      item->Parent()->Caption == QStringLiteral("新文本带格式"))
    return QStringLiteral("加粗 倾斜 下划线 删除线 阴影");
  // Requires the scope heading as parent, so an item with the same caption elsewhere gets no scope
  // hint.
  if (item->Parent() && item->Parent()->Caption == kScope) {
    struct ScopeHint {
      TRuleKind kind;
      const QString& caption;
      const char* hint;
    };
    static const ScopeHint kHints[] = {
        {TRuleKind::Word, kScopeNotes, "在脚注和尾注中查找"},
        {TRuleKind::Word, kScopeComments, "在批注中查找"},
        {TRuleKind::PPT, kScopeTables, "在表格的单元格中查找"},
        {TRuleKind::PPT, kScopeGroups, "在组合内的形状中查找(任意层级)"},
        {TRuleKind::PPT, kScopeSpeakerNotes, "在幻灯片的备注页中查找"},
    };
    for (const ScopeHint& h : kHints)
      if (h.kind == kind && item->Caption == h.caption) return QString::fromUtf8(h.hint);
  }
  return QString();
}

}  // namespace rules

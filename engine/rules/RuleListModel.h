#pragma once
// The rule list of one document kind without widgets: entries (caption + rule), selection and
// focus, the editing operations of the rule list editor and the rule list text. The editor frame
// shows this model; the command-line runner and the tests use it directly.
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "rules/Captions.h"
#include "rules/InspModel.h"

namespace rules {

struct TRuleEntry {
  QString Caption;
  std::shared_ptr<TInspModel> Rule;  // null for a plain entry of the base list
  bool Selected = false;
};

// Events of the list, set by the form that owns it (the kind).
using TInitRuleEvent = std::function<void(TInspModel& rule)>;
using TOnGetDefaultText = std::function<QString()>;
using TEditEvent =
    std::function<void(TInspModel& sender, TInspItem& item, const QString& value, bool& accept)>;
using TItemNotifyEvent = std::function<void(TInspModel& sender, TInspItem* item)>;
using TGetInfoObject = std::function<Json()>;

// A rule list text (root "propertyitems") as parsed XML: read once into the lists of every kind.
class TRuleListText;
// Null when the text is not XML or has another root.
std::shared_ptr<const TRuleListText> ParseRuleList(const QString& text);

class TRuleListModel {
 public:
  TInitRuleEvent OnInitNxInspect;      // builds the items of every new rule
  TOnGetDefaultText OnGetDefaultText;  // caption of a newly added rule
  TEditEvent OnInspEdit;               // an item of a rule is being edited to a value
  TItemNotifyEvent OnInspSelItem;      // an item of the shown rule was selected
  TGetInfoObject OnGetExportInfo;      // header written into every exported rule
  TGetInfoObject OnGetImportInfo;      // header an imported rule must match

  // Called after any change of entries, captions, selection or the shown rule, so a view can
  // follow.
  std::function<void()> OnChanged;
  // Room for captions; empty measures mean captions are never cut.
  std::function<TCaptionMetrics()> CaptionMetrics;

  int Count() const { return static_cast<int>(entries_.size()); }
  const TRuleEntry& Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }
  // The rules in list order (plain entries left out), as ProcessFile receives them.
  TRuleList Rules() const;

  // Selection and focus, as the list box keeps them.
  bool IsSelected(int index) const;
  void SetSelected(int index, bool selected);
  void SelectOnly(int index);
  void ClearSelection();
  int SelCount() const;
  int FirstSelected() const;  // -1 when nothing is selected
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  void SetCaption(int index, const QString& caption);

  // The rule shown last (nullptr before any or after it was deleted).
  std::shared_ptr<TInspModel> Insp() const { return insp_; }

  // Adds a rule built by OnInitNxInspect with the default caption, selected and shown.
  std::shared_ptr<TInspModel> AddRule();
  // Adds a plain entry without a rule (the base list's "+").
  void AddEntry(const QString& caption);
  // Appends a copy of the lowest selected rule with its caption, selected and shown.
  void CopyRule();
  // Shows the lowest selected entry's rule.
  void ShowSelectedRule();
  // Deletes the selected entries; then selects the focused entry (or the last one).
  void DeleteSelected();
  // Moves the selected block up / down by one; nothing moves when it touches the end.
  void MoveUp();
  void MoveDown();
  // Removes every entry without asking.
  void ClearRules();

  // Edits an item of a rule as the inspector does: the edit event decides (and re-captions);
  // an accepted value is stored (a combo box also takes the index of a listed value).
  bool EditItem(TInspModel& rule, TInspItem& item, const QString& value);

  // The rule elements of every rule, without declaration or root element.
  QString ExportRules() const;
  // Appends the rules of a rule list text (root "propertyitems"); false when it is not XML or
  // has another root, and nothing is added then.
  bool ImportRules(const QString& text);
  // Reads the rules of a rule list text one at a time, as ImportRules would add them, handing
  // each to `take` and dropping it before the next is built: no entry is added. For a
  // reader that needs the rules' settings, not thousands of editable trees. False as ImportRules.
  bool ImportEach(const QString& text, const std::function<void(const TInspModel&)>& take);
  // The same for a rule list text parsed once (ParseRuleList), which lists of several kinds read.
  void ImportEach(const TRuleListText& text, const std::function<void(const TInspModel&)>& take);

 private:
  // ImportRules, or ImportEach with `take`.
  bool Import(const QString& text, const std::function<void(const TInspModel&)>* take);
  void Import(const TRuleListText& text, const std::function<void(const TInspModel&)>* take);

  std::vector<TRuleEntry> entries_;
  int itemIndex_ = -1;
  std::shared_ptr<TInspModel> insp_;
  // No entry below this index is selected. Adding a rule deselects the previous one and shows
  // the new one; looking from here instead of from the top keeps importing a long rule file
  // linear instead of scanning the whole list for every imported rule.
  mutable int selectionFloor_ = 0;
  bool quiet_ = false;  // a batch (import) is running: views are told once at its end
  void Selected(int index) { selectionFloor_ = std::min(selectionFloor_, index); }
  void DeselectAll();
  void Changed();
  std::shared_ptr<TInspModel> NewRuleModel();
  void Swap(int a, int b);
};

// An edit as an inspector makes it: the edit event decides (Accept starts true); an accepted
// value is stored, a combo box also taking the index of a listed value.
bool ApplyEdit(const TEditEvent& onEdit, TInspModel& rule, TInspItem& item, const QString& value);

// Re-captions the first selected entry after `item` of its rule was edited to `value` (the
// handler the three kinds give OnInspEdit). Returns whether the caption was set.
bool RecaptionOnEdit(TRuleListModel& list, const TInspItem& item, const QString& value);

// Sets the list's events for a kind: its rule, default caption "文本->文本", re-captioning on
// edit and its rule file header.
void SetupRuleList(TRuleListModel& list, TRuleKind kind);

// The hint the kind shows when `item` of a shown rule is selected (empty for none).
QString HintFor(TRuleKind kind, const TInspItem* item);

// Version matching of rule headers: `attribute` may start with "<=", ">=", "<", ">" or "=".
bool VersionMatches(const QString& ownVersion, const QString& attribute);

}  // namespace rules

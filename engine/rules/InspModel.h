#pragma once
// The replacement rule as a tree of inspector items, without any widget: the editor, the rule
// files, the engines, the command-line runner and the tests all read and write rules through it.
#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace rules {

using Json = nlohmann::ordered_json;  // same type as run::Json

enum class TItemKind {
  Text,       // free text; read-only with an empty value it is a group heading
  CheckBox,   // value "true" / "false"
  ComboBox,   // value = chosen entry or typed text; see ComboStyle
  Color,      // value = integer text, red in the low byte (BGR), empty = none
  FontName,   // value = a font family name
  FontStyle,  // value = names of the pressed buttons joined by ","
  Button,     // free text, with a button ("...") whose press goes to the owner
};

enum class TComboStyle {
  DropDown,      // editable: typed text is accepted
  DropDownList,  // only the listed entries can be chosen in the editor
};

struct TStyleButton {
  QString Name;  // "bold", "italic", "underline", "fsStrikeOut", "fsShadow"
  bool Down = false;
};

class TInspModel;

class TInspItem {
 public:
  QString Caption;
  TItemKind Kind = TItemKind::Text;
  bool ReadOnly = false;

  // Combo box state. ItemIndex is -1 while no entry is chosen.
  TComboStyle ComboStyle = TComboStyle::DropDown;
  QStringList Lines;
  int ItemIndex = -1;

  // Font style buttons, by index (0 bold, 1 italic, 2 underline, 3 fsStrikeOut, 4 fsShadow).
  std::vector<TStyleButton> Buttons;

  // Caption of the button of a button item.
  QString ButtonCaption;

  // The value a rule read from a rule file takes for this item when the file does not list it.
  // Set on items added after rule files were first written, so that every stored file keeps its
  // meaning while a rule made new in the editor starts with the item's own default.
  std::optional<QString> ValueWhenUnlisted;

  // The value text as rule files store it and engines compare it. Check boxes answer
  // "true"/"false", font styles the pressed button names joined by ",".
  QString Value() const;
  // Sets the value text: a check box becomes checked only for exactly "true"; a font style
  // presses each button whose name occurs anywhere in the text and releases the others.
  // Combo boxes keep ItemIndex (see SetValueAndIndex).
  void SetValue(const QString& value);
  // As SetValue; for a combo box also sets ItemIndex to the entry equal to the value when the
  // value is listed (ItemIndex is left alone otherwise).
  void SetValueAndIndex(const QString& value);

  bool Checked() const { return checked_; }
  void SetChecked(bool on) { checked_ = on; }
  // Whether style button `index` exists and is pressed.
  bool ButtonDown(int index) const;

  TInspItem* Parent() const { return parent_; }
  int Level() const { return level_; }
  int Index() const { return index_; }  // position in the flat item sequence
  bool HasChildren() const { return childCount_ > 0; }

  // Copies caption, value and state (the platform item assignment), not the tree position.
  void AssignState(const TInspItem& src);

 private:
  friend class TInspModel;
  QString value_;
  bool checked_ = false;
  TInspItem* parent_ = nullptr;
  int level_ = 0;
  int index_ = 0;
  int childCount_ = 0;
};

// One rule: the flat item sequence (parents before their children, children in the order they
// were added).
class TInspModel {
 public:
  TInspModel();
  ~TInspModel();
  TInspModel(const TInspModel&) = delete;
  TInspModel& operator=(const TInspModel&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  TInspItem* Item(int index) const;  // nullptr when out of range

  // Appends an item after the last descendant of `parent` (at the end for a top-level item).
  TInspItem* AddItem(TInspItem* parent, TItemKind kind, const QString& caption,
                     const QString& value = QString());
  // Convenience builders for the kinds the rules use.
  TInspItem* AddText(TInspItem* parent, const QString& caption, const QString& value = QString(),
                     bool readOnly = false);
  TInspItem* AddCheckBox(TInspItem* parent, const QString& caption, bool checked);
  TInspItem* AddComboBox(TInspItem* parent, const QString& caption, const QStringList& lines,
                         TComboStyle style, const QString& value = QString());
  TInspItem* AddFontStyle(TInspItem* parent, const QString& caption, const QStringList& buttons);

  void Clear();

  // The copy used by the editor: item i of `src` onto item i of this model for every flat
  // position both have (same tree expected); a combo box also gets the item index of the copied
  // value in its own entry list when it is listed there.
  void Assign(const TInspModel& src);
  // A new model with the same tree and values.
  std::shared_ptr<TInspModel> Clone() const;

 private:
  std::vector<std::unique_ptr<TInspItem>> items_;
  void Reindex();
};

// The rules of one kind in list order, as ProcessFile receives them.
using TRuleList = std::vector<std::shared_ptr<TInspModel>>;

// Finds the first item at or after `start` (negative counts as 0) whose caption equals `caption`
// (case ignored) and whose parent matches `parentCaption`: "<nil>" = top-level items only,
// "" = any parent, otherwise the parent's caption (case ignored). nullptr when none matches.
TInspItem* FindItem(const TInspModel& rule, const QString& parentCaption, const QString& caption,
                    int start = 0);

// The font-size table: 37 "name=points" entries, the Chinese size names first.
const QStringList& FontSizeList();
// The names of the table (the part before "="), in order: what the size combo boxes list.
const QStringList& FontSizeNames();
// Trimmed value; a table name (case ignored) becomes its points; a decimal number with "." that
// is greater than 0 is the size. Otherwise no size.
std::optional<double> ResolveFontSize(const QString& value);

// Null-safe readers for the engines.
bool IsChecked(const TInspItem* item);   // a check box that is checked
QString ValueOf(const TInspItem* item);  // the value text, empty for nullptr
int ColorValue(const QString& value);    // integer text of a colour item, 0 when not one

// Which format group of a rule a font format object is built from.
enum class TFormatSide {
  Find,  // "原文本带格式": styles only when its "启用风格" is checked, from the "风格" under it
  Replace,  // "新文本带格式": the style members always, from its "风格"
};

// The font format object of a rule ("font_color", "font_size", "font_name", "font_bold",
// "font_italic", "font_underline" (1/0), "font_strike" and, with `withShadow`, "font_shadow"),
// built from the items under the side's "…带格式" check box. nullopt when that box is not
// checked (or missing): no format. PowerPoint passes withShadow for the Replace side.
std::optional<Json> BuildFontFormat(const TInspModel& rule, TFormatSide side,
                                    bool withShadow = false);

enum class TRuleKind { Word, Excel, PPT };

// Item captions and combo entries shared by the builders, editor and engines.
inline constexpr const char* kKindText = "文本->文本";
inline constexpr const char* kKindPicture = "文本->图片";
inline constexpr const char* kAllSheets = "所有工作表";
inline constexpr const char* kSomeSheets = "特定工作表";
// "查找范围" and the places it names beyond the ones every rule file has always had: Word's
// footnotes and endnotes and its comments, PowerPoint's table cells, grouped shapes and notes.
inline const QString kScope = QStringLiteral("查找范围");
inline const QString kScopeNotes = QStringLiteral("脚注尾注");
inline const QString kScopeComments = QStringLiteral("批注");
inline const QString kScopeTables = QStringLiteral("表格");
inline const QString kScopeGroups = QStringLiteral("组合");
inline const QString kScopeSpeakerNotes = QStringLiteral("备注");

// Build a kind's rule items, with their defaults, into an empty model.
void BuildWordRule(TInspModel& rule);
void BuildExcelRule(TInspModel& rule);
void BuildPPTRule(TInspModel& rule);
void BuildRule(TRuleKind kind, TInspModel& rule);
// A new model holding a kind's default rule.
std::shared_ptr<TInspModel> NewRule(TRuleKind kind);

// The rule file header of a kind: {"Version": "1.0", "ID": "Word"|"Excel"|"PPT"}.
Json RuleHeader(TRuleKind kind);

}  // namespace rules

#pragma once
// TListBoxInspFrame: the rule list of one document kind. The list of rule captions on the left,
// the inspector of the shown rule on the right, a hint memo under it. The owning form sets the
// events of Model() (the kind's rule, captions, headers) and OnInspSelItem for hints.
#include <QFileDialog>
#include <QIcon>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedLayout>
#include <map>
#include <set>

#include "Insp.h"
#include "ListBoxFrame.h"

class TListBoxInspFrame : public TListBoxFrame {
  Q_OBJECT
 public:
  explicit TListBoxInspFrame(QWidget* parent = nullptr);
  ~TListBoxInspFrame() override;

  // The font-size table ("name=points").
  QStringList FontSizeList;
  // The inspector of the rule shown last (nullptr when none is shown).
  TInsp* Insp() const;
  // The inspector widget of a rule of the list, made when first needed.
  TInsp* InspOf(const std::shared_ptr<rules::TInspModel>& rule);

  // Called when the "..." of a button item of any rule is pressed.
  std::function<void(TInsp& insp, rules::TInspItem& item)> OnInspButtonClick;

  // Chooses the file "入" reads / "出" writes; empty = cancelled. By default the dialogs
  // dlgOpen1 / dlgSave1. Tests replace them.
  std::function<QString()> ChooseImportFile;
  std::function<QString()> ChooseExportFile;

  // Room for the rule list beside a whole rule of this kind and the hint under it, so the first
  // size of the window shows every item of a rule (the form's events build the rule measured).
  QSize sizeHint() const override;

  // The operations of the rule list.
  TInsp* AddRule();
  void CopyRule();
  void ShowSelectedRule();
  void ClearRules();
  bool ImportRules(const QString& text);
  QString ExportRules() const;
  // The current rules in list order, read afresh by every file of a run.
  rules::TRuleList Rules() const { return model_.Rules(); }

  // Reads / writes a rule file (the rule list text in the root "propertyitems").
  bool ImportRuleFile(const QString& path, QString* error);
  bool ExportRuleFile(const QString& path, QString* error);

  QWidget* pnl2;
  QSplitter* nxspltr1;
  QWidget* pnl3;
  QPlainTextEdit* mmo1;
  // The file dialogs dlgOpen1 and dlgSave1, made when first asked for: each one made with the
  // frame cost the program's start some 10 ms (a file-system model, icons).
  QFileDialog* OpenDialog();
  QFileDialog* SaveDialog();
  QList<QIcon> il1;  // glyphs: 0 strike-through, 1 shadow

 public slots:
  void rztbtn1Click() override;  // ListBoxFrame1rztbtn1Click: add a rule
  void rztbtn2Click() override;  // ListBoxFrame1rztbtn2Click: delete, empty the memo
  void rztbtn5Click() override;  // copy
  void rztbtn6Click() override;  // clear after confirmation
  void rztbtn7Click() override;  // import a rule file
  void rztbtn8Click() override;  // export a rule file
  void lst1Click() override;     // ListBoxFrame1lst1Click: show the selected rule

 protected:
  void SyncView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Size of a whole rule's inspector in this frame's font; empty before the form's events exist.
  QSize WholeRuleSize() const;
  // Gives the hint memo the lines its text needs, so a two-line hint is not cut to one.
  void FitHintMemo();

  mutable QSize wholeRuleSize_;
  QStackedLayout* stack_;
  std::map<const rules::TInspModel*, TInsp*> insps_;
  QWidget* blank_;
  QFileDialog* dlgOpen1_ = nullptr;
  QFileDialog* dlgSave1_ = nullptr;
};

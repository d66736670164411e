#pragma once
// The handle services of the three kinds: stateless objects that forward to the kind's operation
// form, which is created on first use, owned by the main window and kept for the program's life.
#include <common/CommonIntf.h>

#include "OPForm.h"

namespace textswap {

// The kind's operation form, created on first call (owned by the main window when there is one);
// nullptr once its owner has freed it.
TOPForm* OperationForm(rules::TRuleKind kind);

template <class IHandle, rules::TRuleKind kKind>
class THandleImpl : public IHandle {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<IHandle, common::IOfficeHandle>(this, iid);
  }
  QWidget* GetOperationForm() override { return OperationForm(kKind); }
  bool CanExecute() override { return true; }
  void ExecuteFile(std::uint8_t flag, const common::Json& row, common::Json& result,
                   const common::Json* saveOptions) override {
    if (TOPForm* form = OperationForm(kKind)) form->ExecuteFile(flag, row, result, saveOptions);
  }
  bool ImportRules(const QString& text) override {
    TTextRepForm* form = TextRep();
    return form ? form->lbInspFm1->ImportRules(text) : false;
  }
  void ExportRules(QString& text) override {
    text.clear();
    if (TTextRepForm* form = TextRep()) text = form->lbInspFm1->ExportRules();
  }
  void ClearRules() override {
    if (TTextRepForm* form = TextRep()) form->lbInspFm1->ClearRules();
  }

 private:
  static TTextRepForm* TextRep() {
    TOPForm* form = OperationForm(kKind);
    return form ? form->TextRepForm() : nullptr;
  }
};

using TWordHandleImpl = THandleImpl<common::IWordHandle, rules::TRuleKind::Word>;
using TExcelHandleImpl = THandleImpl<common::IExcelHandle, rules::TRuleKind::Excel>;
using TPPTHandleImpl = THandleImpl<common::IPPTHandle, rules::TRuleKind::PPT>;

// ITextswap: the three operation forms through their handles.
class THandFileImpl : public common::ITextswap {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::ITextswap>(this, iid);
  }
  QWidget* GetWordForm() override;
  QWidget* GetExcelForm() override;
  QWidget* GetPPTForm() override;
};

}  // namespace textswap

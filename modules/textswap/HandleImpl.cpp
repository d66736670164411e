/*
 * Holds one operation form per document kind and registers the services that lead to it. A handle
 * asks OperationForm for its kind's form, which is built on the first request, and THandFileImpl
 * reaches the same forms by looking up the handles. The state sits in the two arrays below, so
 * handle objects can come and go without affecting a form.
 */
#include "HandleImpl.h"

#include <keystone/Factory.h>
#include <QPointer>

#include "BatchSupport.h"

namespace textswap {
namespace {

// QPointer turns null by itself when the form is deleted, so a form freed by its owner leaves no
// dangling pointer here.
QPointer<TOPForm> g_forms[3];
bool g_made[3] = {false, false, false};  // made once; after the main window freed them, none

template <class F>
TOPForm* Make(QWidget* owner) {
  auto* form = new F(owner);
  // Owned by the main window but shown only once a container takes it.
  form->hide();
  return form;
}

}  // namespace

TOPForm* OperationForm(rules::TRuleKind kind) {
  // The kind is used as an unchecked index, so its numeric value must stay within 0 to 2; a
  // further kind needs larger arrays.
  QPointer<TOPForm>& slot = g_forms[static_cast<int>(kind)];
  bool& made = g_made[static_cast<int>(kind)];
  if (!slot && !made) {
    // Set before the form is built, so a nested request from its constructor gets nullptr instead
    // of building a second form.
    made = true;
    QWidget* owner = MainWindow();
    switch (kind) {
      case rules::TRuleKind::Word:
        slot = Make<TWordOPForm>(owner);
        break;
      case rules::TRuleKind::Excel:
        slot = Make<TExcelOPForm>(owner);
        break;
      case rules::TRuleKind::PPT:
        slot = Make<TPPTOPForm>(owner);
        break;
    }
  }
  return slot;
}

QWidget* THandFileImpl::GetWordForm() {
  return keystone::Get<common::IWordHandle>()->GetOperationForm();
}
QWidget* THandFileImpl::GetExcelForm() {
  return keystone::Get<common::IExcelHandle>()->GetOperationForm();
}
QWidget* THandFileImpl::GetPPTForm() {
  return keystone::Get<common::IPPTHandle>()->GetOperationForm();
}

// These static objects register the services while the program initializes its statics, before
// anything here is called by name.
static keystone::TIntfFactory gTextswapFactory(common::ITextswap::IID(),
                                               [](int) -> keystone::IInterfacePtr {
                                                 return std::make_shared<THandFileImpl>();
                                               });
static keystone::TIntfFactory gWordHandleFactory(common::IWordHandle::IID(),
                                                 [](int) -> keystone::IInterfacePtr {
                                                   return std::make_shared<TWordHandleImpl>();
                                                 });
static keystone::TIntfFactory gExcelHandleFactory(common::IExcelHandle::IID(),
                                                  [](int) -> keystone::IInterfacePtr {
                                                    return std::make_shared<TExcelHandleImpl>();
                                                  });
static keystone::TIntfFactory gPPTHandleFactory(common::IPPTHandle::IID(),
                                                [](int) -> keystone::IInterfacePtr {
                                                  return std::make_shared<TPPTHandleImpl>();
                                                });

}  // namespace textswap

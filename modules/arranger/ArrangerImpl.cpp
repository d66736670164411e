#include "ArrangerImpl.h"

#include <common/Align.h>
#include <keystone/Factory.h>
#include <QFrame>

using common::TAlign;

void* TArrangerImpl::QueryInterface(const QUuid& iid) {
  return keystone::QueryAs<common::IArranger, common::IHandleList, common::IUIForm>(this, iid);
}

void TArrangerImpl::AddForm(QWidget* form) {
  if (!form) return;
  auto mainForm = keystone::TryGet<common::IMainForm>();
  QWidget* m = mainForm ? mainForm->GetForm() : nullptr;
  if (!m) return;

  // No border: a docked form is a plain child, never a window of its own.
  if (auto* frame = qobject_cast<QFrame*>(form)) frame->setFrameShape(QFrame::NoFrame);

  const TAlign align = common::GetAlign(form);
  const int fw = form->width();
  const int fh = form->height();
  int cw = m->width();
  int ch = m->height();
  if (align == TAlign::alNone || align == TAlign::alClient || align == TAlign::alCustom) {
    cw = fw;
    ch = fh;
  }
  if (align == TAlign::alLeft || align == TAlign::alRight)
    cw += fw;
  else if (cw < fw)
    cw = fw;
  if (align == TAlign::alTop || align == TAlign::alBottom)
    ch += fh;
  else if (ch < fh)
    ch = fh;
  m->resize(cw, ch);

  form->setParent(m, Qt::Widget);  // also drops any window frame
  form->show();
  common::AlignChildren(m);  // a hidden main window gets no events that would do it
}

void TArrangerImpl::RemoveForm(QWidget* form) {
  delete form;
}

namespace {
keystone::TSingletonFactory gArrangerFactory(
    common::IArranger::IID(),
    [](int) -> keystone::IInterfacePtr { return std::make_shared<TArrangerImpl>(); }, false);
}

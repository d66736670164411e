/*
 * Provides the toolstrip service, which puts pairs of a button and a spacer on one shared form.
 * The form is made on first use, under the main window if there is one. Its pointer turns null
 * when the form is deleted, and Form then makes a new one. The service owns the handles, while the
 * widgets are children of the toolbar.
 */
#include "ToolstripImpl.h"

#include <keystone/Factory.h>
#include <QPointer>
#include <QToolButton>

#include "ToolstripForm.h"

namespace {
QPointer<TToolstripForm> gToolstripForm;
constexpr int kDefaultSpacerWidth = 10;
}  // namespace

TToolstripForm* ToolstripFormInstance() {
  return gToolstripForm.data();
}

TToolstripImpl::TToolstripImpl() = default;

TToolstripImpl::~TToolstripImpl() {
  handles_.clear();
  // Owned by the main window while there is one; otherwise nobody else frees it.
  if (!keystone::TryGet<common::IMainForm>() && gToolstripForm) delete gToolstripForm.data();
}

void* TToolstripImpl::QueryInterface(const QUuid& iid) {
  return keystone::QueryAs<common::IToolstrip, common::IUIForm>(this, iid);
}

TToolstripForm* TToolstripImpl::Form() {
  if (!gToolstripForm) {
    auto mainForm = keystone::TryGet<common::IMainForm>();
    gToolstripForm = new TToolstripForm(mainForm ? mainForm->GetForm() : nullptr);
  }
  return gToolstripForm.data();
}

QWidget* TToolstripImpl::GetForm() {
  return Form();
}

common::TButtonHandle* TToolstripImpl::AddButton(const QString& caption, const QString& hint,
                                                 int width, common::TClickHandler onClick) {
  TToolstripForm* form = Form();
  TToolbar* bar = form->rztlbr1;

  auto* button = new QToolButton(bar);
  button->setText(caption);
  button->setToolTip(hint);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setProperty("tag", 1);
  // The button is also the connection's context, so the handler goes away with it.
  if (onClick) QObject::connect(button, &QToolButton::clicked, button, [onClick] { onClick(); });
  // A width given here wins, then the one from SetButtonWidth, then 85: width 0 with a stored 60
  // gives 60.
  const int w = width > 0 ? width : (buttonWidth_ > 0 ? buttonWidth_ : bar->ButtonWidth());
  button->resize(w, button->height());
  // Relayout skips hidden controls, so both widgets are shown before they are appended.
  button->show();

  auto* spacer = new QWidget(bar);
  spacer->setObjectName(QStringLiteral("spacer"));
  spacer->setProperty("tag", 2);
  spacer->resize(spacerWidth_ > 0 ? spacerWidth_ : kDefaultSpacerWidth, spacer->height());
  spacer->show();

  bar->AppendControl(button);
  bar->AppendControl(spacer);

  handles_.push_back(std::make_unique<common::TButtonHandle>());
  handles_.back()->button = button;
  handles_.back()->spacer = spacer;
  return handles_.back().get();
}

void TToolstripImpl::RemoveButton(common::TButtonHandle* handle) {
  if (!handle) return;
  TToolbar* bar = gToolstripForm ? gToolstripForm->rztlbr1 : nullptr;
  for (QWidget* w : {handle->button.data(), handle->spacer.data()}) {
    if (!w) continue;
    // Must come before the delete, or the toolbar would keep a dangling pointer for its next
    // Relayout.
    if (bar) bar->RemoveControl(w);
    delete w;
  }
  // Frees the handle itself, so the caller's pointer is invalid from here on.
  handles_.remove_if([handle](const auto& h) { return h.get() == handle; });
}

void TToolstripImpl::SetButtonWidth(int width) {
  buttonWidth_ = width;
  ApplyWidths();
}

void TToolstripImpl::SetSpacerWidth(int width) {
  spacerWidth_ = width;
  ApplyWidths();
}

// Also replaces widths that were given to AddButton. A stored value of 0 or less leaves existing
// widgets as they are. The toolbar's event filter picks up the resizes, so Relayout is not called
// here.
void TToolstripImpl::ApplyWidths() {
  for (const auto& h : handles_) {
    if (buttonWidth_ > 0 && h->button) h->button->resize(buttonWidth_, h->button->height());
    if (spacerWidth_ > 0 && h->spacer) h->spacer->resize(spacerWidth_, h->spacer->height());
  }
}

namespace {
keystone::TSingletonFactory gToolstripFactory(
    common::IToolstrip::IID(),
    [](int) -> keystone::IInterfacePtr { return std::make_shared<TToolstripImpl>(); }, false);
}

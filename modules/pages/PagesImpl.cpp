#include "PagesImpl.h"

#include <common/Align.h>

#include <QEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pages {

TPagesForm::TPagesForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPages"));
  pgc1 = new QTabWidget(this);
  pgc1->setObjectName(QStringLiteral("pgc1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pgc1);
  resize(620, 360);
}

bool TPagesForm::eventFilter(QObject* watched, QEvent* event) {
  // A page follows its form's caption.
  if (event->type() == QEvent::WindowTitleChange) {
    if (auto* page = qobject_cast<QWidget*>(watched)) {
      const int index = pgc1->indexOf(page);
      if (index >= 0) pgc1->setTabText(index, page->windowTitle());
    }
  }
  return QWidget::eventFilter(watched, event);
}

namespace {
QWidget* MainWindow() {
  auto main = keystone::TryGet<common::IMainForm>();
  return main ? main->GetForm() : nullptr;
}
}  // namespace

TPagesImpl::TPagesImpl() : form_(new TPagesForm) {
  auto arranger = keystone::TryGet<common::IArranger>();
  if (!arranger) return;
  // The container fills what the other docked forms leave. A client-aligned form gives the main
  // window its own size, so it asks for the room already taken plus its own share, whatever the
  // order in which the forms arrive.
  if (QWidget* main = MainWindow())
    form_->resize(std::max(main->width(), form_->width()), main->height() + form_->height());
  common::SetAlign(form_, common::TAlign::alClient);
  arranger->AddForm(form_);
}

TPagesImpl::~TPagesImpl() {
  if (form_ && !form_->parent()) delete form_.data();
}

void TPagesImpl::AddForm(QWidget* form) {
  if (!form || !form_) return;
  form_->Tabs()->addTab(form, form->windowTitle());
  form->installEventFilter(form_);
  form->show();
  if (auto notifier = keystone::TryGet<common::INotifier>())
    notifier->Notify(common::kMsgHandleListReady, shared_from_this(), 0);
}

void TPagesImpl::RemoveForm(QWidget* form) {
  if (!form || !form_) return;
  const int index = form_->Tabs()->indexOf(form);
  if (index < 0) return;
  form_->Tabs()->removeTab(index);
  form->removeEventFilter(form_);
  form->hide();
  form->setParent(MainWindow());
}

void TPagesImpl::SelectFirstPage() {
  if (form_ && form_->Tabs()->count() > 0) form_->Tabs()->setCurrentIndex(0);
}

}  // namespace pages

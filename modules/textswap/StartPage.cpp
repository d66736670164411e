/*
 * Chooses a page by whether any rule exists, then climbs its parents to the nearest QTabWidget and
 * selects it there.
 */
#include "StartPage.h"

#include <common/CommonIntf.h>
#include <QTabWidget>

#include "HandleImpl.h"
#include "RuleStore.h"

namespace textswap {
namespace {

// The page container that holds `page`, or nullptr.
QTabWidget* TabsOf(QWidget* page) {
  for (QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) return tabs;
  return nullptr;
}

}  // namespace

void ShowStartPage() {
  QWidget* wordPage = OperationForm(rules::TRuleKind::Word);
  QWidget* page = wordPage;
  if (!RuleListsEmpty()) {
    auto journal = keystone::TryGet<common::IJournal>();
    page = journal ? journal->GetForm() : nullptr;
  }
  QTabWidget* tabs = TabsOf(page);
  // A page nested deeper inside a tab has index -1, and the current tab then stays as it is.
  if (tabs && tabs->indexOf(page) >= 0) tabs->setCurrentWidget(page);
}

}  // namespace textswap

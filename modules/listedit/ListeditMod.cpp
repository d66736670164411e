/*
 * Adds six captioned buttons to the processing list at start-up and turns a click on one into
 * calls on that list. The list is looked up in Init and again at each click, so no pointer to it
 * is kept between the two. The button callbacks hold a plain `this`, so the module must live as
 * long as its buttons can be clicked.
 */
#include "ListeditMod.h"

namespace listedit {

namespace {
// The buttons exist only on the list, so it is there whenever one is clicked; the guard only
// keeps a late click during shutdown harmless.
template <class Op>
void WithList(Op op) {
  if (auto list = keystone::TryGet<common::IProcessingList>()) op(*list);
}
}  // namespace

void TListeditMod::Init() {
  if (auto list = keystone::TryGet<common::IProcessingList>()) {
    const struct {
      const char* caption;
      void (TListeditMod::*handler)();
    } buttons[] = {{"删除", &TListeditMod::DeleteClick},   {"上移", &TListeditMod::MoveUpClick},
                   {"下移", &TListeditMod::MoveDownClick}, {"导入", &TListeditMod::ImportClick},
                   {"导出", &TListeditMod::ExportClick},   {"清空", &TListeditMod::ClearClick}};
    for (const auto& button : buttons) {
      const QString caption = QString::fromUtf8(button.caption);
      // The caption is passed twice, as the button's text and as its hint.
      list->AddButton(caption, caption, [this, handler = button.handler] { (this->*handler)(); });
    }
  }
  common::TQuiltModule::Init();
}

void TListeditMod::DeleteClick() {
  WithList([](common::IProcessingList& list) {
    list.DeleteSelectedRows();
    // Ends with a redraw, even if the list is inside an open update bracket.
    list.EndUpdate();
  });
}

void TListeditMod::MoveUpClick() {
  WithList([](common::IProcessingList& list) { list.MoveUp(); });
}

void TListeditMod::MoveDownClick() {
  WithList([](common::IProcessingList& list) { list.MoveDown(); });
}

void TListeditMod::ImportClick() {
  WithList([](common::IProcessingList& list) { list.ImportList(); });
}

void TListeditMod::ExportClick() {
  WithList([](common::IProcessingList& list) { list.ExportList(); });
}

void TListeditMod::ClearClick() {
  WithList([](common::IProcessingList& list) { list.ClearList(); });
}

}  // namespace listedit

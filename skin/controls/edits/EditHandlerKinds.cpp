/*
 * Fills the registry that maps a control's kind to the function building its handler. TacEditWnd
 * and TacComboBoxWnd go through the shared MakeAdaptedHandler template, while tpwwEdit has a maker
 * of its own because its handler is built from the control object.
 */
#include "skin/controls/edits/EditHandlerKinds.h"

#include "skin/controls/edits/WWComboBoxHandler.h"
#include "skin/engine/library/ThirdPartyKinds.h"

namespace tervane {

namespace edit_handler_kinds {

TacAdaptedHandlerPtr MakeWWComboBox(TControl& control, TsCommonData& skinData, TacSkinTables* manager,
                                    const AnsiString& section) {
  // A control with no allocated window has nothing to hook, so it gets no handler.
  auto* windowed = dynamic_cast<TWinControl*>(&control);
  if (!windowed || !windowed->HandleAllocated()) return nullptr;
  return TacAdaptedHandlerPtr(TacWWComboBoxWnd::CreateFor(*windowed, &skinData, manager, section, true).release());
}

}  // namespace edit_handler_kinds

void RegisterEditHandlerKinds() {
  RegisterHandlerKind(tpEdit, &MakeAdaptedHandler<TacEditWnd>);
  RegisterHandlerKind(tpComboBox, &MakeAdaptedHandler<TacComboBoxWnd>);
  RegisterHandlerKind(tpwwEdit, &edit_handler_kinds::MakeWWComboBox);
  RegisterHandlerKind(tpScrollControl, &MakeAdaptedHandler<TacEditWnd>);
}

}  // namespace tervane

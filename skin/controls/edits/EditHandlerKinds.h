#pragma once
// The edit-like handlers registered for the control adapter's kinds (Windows): edits, memos and
// list boxes (tpEdit) and scrolling controls (tpScrollControl, "PANEL_LOW" unless a section is
// named) get TacEditWnd, combo boxes (tpComboBox) TacComboBoxWnd, and another library's combo
// boxes (tpwwEdit) TacWWComboBoxWnd, made from the control.

namespace tervane {

void RegisterEditHandlerKinds();

}  // namespace tervane

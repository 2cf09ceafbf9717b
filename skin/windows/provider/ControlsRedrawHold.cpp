#include "skin/windows/provider/ControlsRedrawHold.h"

#include <utility>

namespace tervane {

TacControlsRedrawHold::TacControlsRedrawHold(TWinControl& container) {
  // Controls without a window of their own (speed buttons, labels) have no drawing to hold.
  for (Integer i = 0; i < container.ControlCount(); ++i) {
    auto* control = dynamic_cast<TWinControl*>(container.Controls(i));
    if (!control || !control->Visible() || !control->HandleAllocated()) continue;
    held_.push_back(control->Handle());
    ::SendMessageA(control->Handle(), WM_SETREDRAW, FALSE, 0);
  }
}

void TacControlsRedrawHold::Release() {
  for (const HWND window : std::exchange(held_, {})) {
    if (!::IsWindow(window)) continue;
    const TWinControl* control = TWinControl::FindControl(window);
    if (control && !control->Visible()) continue;
    ::SendMessageA(window, WM_SETREDRAW, TRUE, 0);
  }
}

}  // namespace tervane

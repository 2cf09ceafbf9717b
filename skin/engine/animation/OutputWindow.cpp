/*
 * Sets up a hidden control, picks its window style when the handle is created, and swallows the
 * messages that would paint its background and frame.
 */
#include "skin/engine/animation/OutputWindow.h"

#include "platform/ui/windows/Application.h"

namespace tervane {

TOutputWindow::TOutputWindow(TComponent* owner) : TCustomControl(owner) {
  SetVisible(false);
  SetText("acOutputWindow");
  SetColor(static_cast<TColor>(0xFF00FF));
  SetTag(-98);
}

void TOutputWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (Parent() != nullptr || ParentWindow() != nullptr) return;
  // Replaces the inherited style outright rather than adding to it, so no child, caption or border
  // bits remain.
  params.Style = WS_POPUP;
  auto* owner = dynamic_cast<TWinControl*>(Owner());
  if (owner != nullptr && owner->HandleAllocated() &&
      (::GetWindowLongPtrA(owner->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0)
    params.ExStyle |= WS_EX_TOPMOST;
  if (Application != nullptr) params.WndParent = Application->Handle();
}

void TOutputWindow::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_ERASEBKGND:
      // A result of 1 tells Windows the background is already erased.
      message.Result = 1;
      return;
    case WM_NCPAINT:
      message.Result = 0;
      return;
    default:
      TCustomControl::Dispatch(message);
  }
}

}  // namespace tervane

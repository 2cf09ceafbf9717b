#include "skin/controls/commoncontrols/TransparentPanelHandler.h"

#include "skin/controls/commoncontrols/LentDC.h"
#include "skin/engine/commondata/CommonMessages.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane {

void TacTransPanelWnd::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_ERASEBKGND:
      PaintWindow(message);
      message.Result = 1;
      return;
    case WM_NCPAINT:
      message.Result = 0;
      return;
    default:
      TacMainWnd::WndProc(message);
  }
}

void TacTransPanelWnd::PaintWindow(TMessage& message) {
  RECT bounds{};
  ::GetWindowRect(Handle(), &bounds);
  WindowRect = TRect{bounds.left, bounds.top, bounds.right, bounds.bottom};
  WindowSize = TSize{WindowRect.Width(), WindowRect.Height()};
  // No BeginPaint here: erasing runs inside the window's own painting (or a redraw that erases
  // first), and validating the update region would take the window's own paint away.
  const TLentDC dc(Handle(), message.WParam, TLentDC::TArea::Window);
  if (!dc.Handle()) return;
  TsCommonData& data = *SkinData();
  data.BackgroundChanged = true;
  SendSkinCommand(Handle(), scRebuildCache, 0);
  if (!data.CacheBitmap) return;
  const TRect all{0, 0, WindowSize.cx, WindowSize.cy};
  PaintWindowChildrenBackground(Handle(), data, all, false, dc.Handle(), all);
}

}  // namespace tervane

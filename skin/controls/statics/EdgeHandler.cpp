/*
 * Lays a skinned frame over a static control's border after the control has painted itself.
 */
#include "skin/controls/statics/EdgeHandler.h"

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/commoncontrols/LentDC.h"
#include "skin/engine/ui/DcPainting.h"

namespace tervane {

void TacEdgeWnd::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT:
      // The control paints its text and inside; the skinned frame goes over its border.
      CallSavedProc(message);
      PaintWindow(message);
      return;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      // Neither message reaches the control, so its own border is not drawn over the skinned
      // frame.
      message.Result = 0;
      return;
    default:
      TacStaticWnd::WndProc(message);
  }
}

void TacEdgeWnd::PaintWindow(TMessage& message) {
  ReadGeometry();
  // The DC covers the whole window, since the border lies outside the client area.
  const TLentDC dc(Handle(), message.WParam, TLentDC::TArea::Window);
  if (!dc.Handle()) return;
  const TSavedDC saved(dc.Handle());
  RebuildBackground();
  TacStaticWnd::PaintText();
  CopyDCRect(dc.Handle(), 0, 0, kFrameWidth, 0, 0, CacheDC(), WindowSize.cy, WindowSize.cx);
}

}  // namespace tervane

/*
 * Ties the colours of GridColours to the life of a hooked grid and adapts how the grid scrolls,
 * erases, paints and prints. Each of the three parameter overrides runs its base class first and
 * then adds its own step, so TacGridEhWnd stacks on TacGridWnd, which stacks on the edit handler.
 * What SaveStdParams reads is held in the handler until RestoreStdParams writes it back.
 */
#include "skin/controls/lists/GridHandlers.h"

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/lists/SystemLook.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/utilities/SkinProperties.h"

namespace tervane {

// ---- TacGridWnd ---------------------------------------------------------------------------------

TObject* TacGridWnd::Grid() const { return SkinData() ? SkinData()->OwnerControl : nullptr; }

// Writing properties runs the component's setters, which must not happen once its destruction has
// begun. Restoring therefore goes through here and not through Grid.
TObject* TacGridWnd::LivingGrid() const {
  TControl* owner = SkinData() ? SkinData()->OwnerControl : nullptr;
  return owner && !owner->ComponentState().Contains(csDestroying) ? owner : nullptr;
}

void TacGridWnd::SaveStdParams() {
  TacEditWnd::SaveStdParams();
  saved_.Save(Grid());
}

void TacGridWnd::SetSkinParams() {
  TacEditWnd::SetSkinParams();
  if (Unhooked() || !SkinData()) return;
  TacSkinTables* manager = DataManager();
  if (!manager) return;
  TacGridSavedColours::Apply(Grid(), GridSkinColoursOf(manager, DefaultManager(), SkinData()->SectionIndex));
}

void TacGridWnd::RestoreStdParams() {
  TacEditWnd::RestoreStdParams();
  if (TObject* grid = LivingGrid()) saved_.Restore(grid);
}

void TacGridWnd::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_ERASEBKGND:
      // The message ends here without reaching the edit handler or the grid, so neither erases;
      // only the updating flag is refreshed.
      if (SkinData()) SkinData()->Updating = SkinData()->IsUpdating();
      message.Result = 0;
      return;
    case WM_VSCROLL:
      // Done before the message goes on, so that a grid asking Windows for its scroll position
      // already finds the new one.
      DataBoundScroll(message);
      break;
    case WM_PRINT:
      TacEditWnd::WndProc(message);
      PrintClient(message);
      return;
    default:
      break;
  }
  TacEditWnd::WndProc(message);
  switch (message.Msg) {
    case WM_PAINT:
      ReloadScrollInfo(true);
      break;
    case WM_WINDOWPOSCHANGED:
      if (::IsWindowVisible(Handle())) ::SendMessageA(Handle(), WM_NCPAINT, 0, 0);
      break;
    default:
      break;
  }
}

// While the thumb is dragged, the tracked position is copied over the current one. With nPos 80
// and nTrackPos 120, the window's bar is set to 120. `info` is a copy, so VertBar keeps its own
// values, and FALSE stops Windows from redrawing the bar.
void TacGridWnd::DataBoundScroll(const TMessage& message) {
  TObject* grid = Grid();
  if (!VertBar || !HasPublishedProperty(grid, "DataSource")) return;
  switch (message.WParamLo()) {
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO info = VertBar->ScrollInfo;
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      info.nPos = info.nTrackPos;
      ::SetScrollInfo(Handle(), SB_VERT, &info, FALSE);
      break;
    }
    case SB_ENDSCROLL:
      // A grid derived from that class keeps its ancestor's own ending of a thumb drag.
      if (!grid->IsClassByName("TwwDBGrid"))
        SendScrollMessage(Handle(), WM_VSCROLL, SB_THUMBPOSITION, VertBar->ScrollInfo.nTrackPos);
      break;
    default:
      break;
  }
}

// Draws the client area into the given context by sending WM_PAINT with it, clipped so that it
// cannot cover the frame or bars printed before. A cache 200 wide with a border of 2 and a
// vertical bar of 17 leaves 200 - 4 - 17 = 179.
void TacGridWnd::PrintClient(const TMessage& message) {
  auto dc = reinterpret_cast<HDC>(message.WParam);
  if (!dc || !SkinData() || !SkinData()->CacheBitmap) return;
  const TBitmap& cache = *SkinData()->CacheBitmap;
  const LONG_PTR style = ::GetWindowLongPtrA(Handle(), GWL_STYLE);
  const Integer vertical = VertBar && (style & WS_VSCROLL) ? GetScrollMetric(*VertBar, 1, false) : 0;
  const Integer horizontal = HorzBar && (style & WS_HSCROLL) ? GetScrollMetric(*HorzBar, 1, false) : 0;
  TSavedDC saved(dc);
  MoveWindowOrg(dc, BorderLeft, BorderLeft);
  ::IntersectClipRect(dc, 0, 0, cache.Width() - 2 * BorderLeft - vertical, cache.Height() - 2 * BorderLeft - horizontal);
  ::SendMessageA(Handle(), WM_PAINT, message.WParam, message.LParam);
}

// ---- TacGridEhWnd -------------------------------------------------------------------------------

void TacGridEhWnd::SaveStdParams() {
  TacGridWnd::SaveStdParams();
  // Saved under the same condition that RestoreStdParams tests, so a state that was never read is
  // not written back.
  if (Fixed3DLookApplies(SystemLook(), Grid())) SavedFixed3D = Fixed3DOf(Grid());
}

void TacGridEhWnd::SetSkinParams() {
  TacGridWnd::SetSkinParams();
  if (!Unhooked() && Fixed3DLookApplies(SystemLook(), Grid())) SetFixed3D(Grid(), false);
}

void TacGridEhWnd::RestoreStdParams() {
  TacGridWnd::RestoreStdParams();
  if (TObject* grid = LivingGrid(); grid && Fixed3DLookApplies(SystemLook(), grid)) SetFixed3D(grid, SavedFixed3D);
}

}  // namespace tervane

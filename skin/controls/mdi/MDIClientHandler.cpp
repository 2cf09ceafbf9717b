/*
 * Paints and scrolls an MDI form's client window with pictures taken from the form skinner's
 * cache. WndProc answers some messages itself, passes some straight to the saved procedure, and
 * leaves the others to Inherited, which calls the base and then follows up on scroll ranges and
 * the window menu. The painters depend on Form, FormSkinData and FormSkinner, borrowed pointers
 * that BeforeRelease clears, so they test them before use. Moves, tiling and a new menu only mark
 * the form's background as changed; the painters then ask the skinner for its current cache.
 */
#include "skin/controls/mdi/MDIClientHandler.h"

#include <algorithm>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/scrolling/ScrollGeometry.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/windows/mdi/MDIForm.h"
#include "skin/windows/mdi/MenuArea.h"
#include "skin/windows/nonclient/FrameCopy.h"

namespace tervane {

namespace mdi_client_handler {

// The system asks an MDI client to compute its scroll ranges again.
constexpr Cardinal kCalcScroll = 0x3F;
// The width of a client edge (WS_EX_CLIENTEDGE).
constexpr Integer kEdge = 2;

bool ClientEdge(HWND window) { return (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0; }

TacAdaptedHandlerPtr MakeHandler(HWND client, TsSkinProvider& formSkinner, TacSkinTables* manager) {
  // A message that reaches the handler before the references below are set finds no FormSkinData
  // and gets the base's treatment.
  TacHandlerPtr<TacMDIWnd> handler = TacMainWnd::Create<TacMDIWnd>(client, nullptr, manager, "CHECKBOX", true);
  handler->Form = formSkinner.Form();
  handler->FormSkinData = formSkinner.SkinData();
  handler->FormSkinner = &formSkinner;
  return TacAdaptedHandlerPtr(handler.release());
}

}  // namespace mdi_client_handler

namespace mdi_handler = mdi_client_handler;

void RegisterMDIClientHandler() { SetMDIClientHandlerFactory(&mdi_handler::MakeHandler); }

TacMDIWnd::~TacMDIWnd() {
  FormSkinData = nullptr;
  FormSkinner = nullptr;
}

void TacMDIWnd::BeforeRelease() {
  // Nothing of the skinner is touched once the handler lets go (the skinner may be going).
  FormSkinData = nullptr;
  FormSkinner = nullptr;
  Form = nullptr;
  // The base lets go last, so messages caused by its release already find the references cleared.
  TacBaseWnd::BeforeRelease();
}

bool TacMDIWnd::FormSkinned() const { return FormSkinData && FormSkinData->Skinned(); }

bool TacMDIWnd::ChildMaximized() const {
  // A form under destruction is not asked for its active child, which may be half gone.
  if (!Form || Form->ComponentState().Contains(csDestroying) || Form->FormStyle() != fsMDIForm) return false;
  TForm* active = Form->ActiveMDIChild();
  // HandleAllocated comes first because reading Handle would create a window that does not exist
  // yet.
  return active && active->HandleAllocated() && ::IsZoomed(active->Handle());
}

bool TacMDIWnd::HasMDIArea() const {
  TacSkinTables* manager = FormSkinData ? FormSkinData->GetSkinManager() : nullptr;
  return manager && SectionIndexValid(manager, SectionIndexOf(manager, "MDIAREA"));
}

bool TacMDIWnd::BarBackgroundOrigin(const TsBackgroundQuery& answer, TPoint& origin) const {
  if (!Form || !Form->HandleAllocated() || !FormSkinData || !FormSkinData->CacheBitmap) return false;
  // The picture is recognised by its address: only for the form's own cache is the client window's
  // place in it known. For another picture the answer is false and `origin` stays untouched.
  if (answer.Kind != bqBitmap || answer.Bmp != &FormSkinData->CacheBitmap->Dib()) return false;
  RECT client{}, form{};
  if (!::GetWindowRect(Handle(), &client) || !::GetWindowRect(Form->Handle(), &form)) return false;
  // Both rectangles are in screen coordinates, so a client window at (108, 150) in a form at (100,
  // 100) gives (8, 50).
  origin = {client.left - form.left, client.top - form.top};
  return true;
}

TRect TacMDIWnd::MDIClientLocalRect() const {
  RECT place{};
  ::GetWindowRect(Handle(), &place);
  return {0, 0, place.right - place.left, place.bottom - place.top};
}

void TacMDIWnd::PaintMDIArea(HDC dc, bool printing) {
  if (!FormSkinner || !FormSkinData || !dc || FormSkinner->ShowAnimating) return;
  const TRect cacheRect = MDIClientCacheRect(*FormSkinner);
  const TRect local = MDIClientLocalRect();
  // The plain colour is used only when both fail: the form's data needs no state repaint and the
  // skin has no "MDIAREA" section. The cache is not needed for that case.
  if (!FormSkinData->NeedsStateRepaint() && !HasMDIArea()) {
    FillRectSolid(dc, local, FormSkinner->CaptionColor());
    return;
  }
  TBitmap* cache = FormSkinner->CurrentCache();
  if (!cache || cacheRect.IsEmpty()) return;
  cache->FreeContext();
  // A client DC starts inside the window's edge, so for a cache rectangle at (8, 50) reading
  // starts at (10, 52) when there is an edge. Printing starts at the window's corner and takes the
  // rectangle as it is.
  const Integer edge = printing ? 0 : (mdi_handler::ClientEdge(Handle()) ? mdi_handler::kEdge : 0);
  CopyCacheRect(dc, cache->Dib(), Bounds(cacheRect.Left + edge, cacheRect.Top + edge, cacheRect.Width(), cacheRect.Height()),
                local.TopLeft());
}

void TacMDIWnd::PaintMDIFrame(HDC windowDC) {
  if (!FormSkinner || !FormSkinData || !windowDC) return;
  // The cache as it is now: a flagged one is painted first, or the edge keeps the old skin.
  TBitmap* cache = FormSkinner->CurrentCache();
  if (!cache) return;
  const TRect c = MDIClientCacheRect(*FormSkinner);
  const Integer w = c.Width();
  const Integer h = c.Height();
  if (FormSkinData->NeedsStateRepaint() || HasMDIArea()) {
    cache->FreeContext();
    const Integer e = mdi_handler::kEdge;
    // For a window of 100 by 60 these are the rows 0 to 2 and 58 to 60 at full width, then the
    // columns 0 to 2 and 98 to 100 between them. The side strips leave out the corners, so no
    // pixel is copied twice.
    const TRect strips[] = {{0, 0, w, e}, {0, h - e, w, h}, {0, e, e, h - e}, {w - e, e, w, h - e}};
    for (const TRect& strip : strips)
      CopyCacheRect(windowDC, cache->Dib(), Bounds(c.Left + strip.Left, c.Top + strip.Top, strip.Width(), strip.Height()),
                    strip.TopLeft());
    return;
  }
  // Without a client edge the width is 0 and the fill has nothing to cover.
  const Integer e = mdi_handler::ClientEdge(Handle()) ? mdi_handler::kEdge : 0;
  FillFrameSolid(windowDC, {0, 0, w, h}, e, FormSkinner->CaptionColor(), e, e, e);
}

void TacMDIWnd::Inherited(TMessage& message) {
  TacBaseWnd::WndProc(message);
  // The base may have let the handler go while it dealt with the message; then bars and skinner
  // are left alone.
  if (Unhooked()) return;
  switch (message.Msg) {
    case mdi_handler::kCalcScroll:
    case WM_PARENTNOTIFY: {
      const LONG_PTR style = ::GetWindowLongPtrA(Handle(), GWL_STYLE);
      // Read after the base call, when the system has settled which bars the window has. The style
      // bits decide whether each skinned bar takes part in the frame, and only then are the ranges
      // loaded again.
      if (VertBar) VertBar->InFrame = (style & WS_VSCROLL) != 0;
      if (HorzBar) HorzBar->InFrame = (style & WS_HSCROLL) != 0;
      ReloadScrollInfo(true);
      break;
    }
    case WM_MDIREFRESHMENU:
      if (FormSkinner) FormSkinner->RepaintTitleNow();
      break;
    default:
      break;
  }
}

void TacMDIWnd::AfterTileOrCascade() {
  if (!FormSkinner || !Form || Form->ComponentState().Contains(csDestroying)) return;
  // Marked before the redraws below, which would otherwise copy the picture made for the old
  // arrangement.
  if (FormSkinData) FormSkinData->BackgroundChanged = true;
  FormSkinner->ForgetMenuLines();
  if (Form->FormStyle() == fsMDIForm) {
    if (TForm* active = Form->ActiveMDIChild(); active && active->HandleAllocated()) {
      const HWND child = active->Handle();
      ::SetWindowLongPtrA(child, GWL_STYLE, ::GetWindowLongPtrA(child, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_SYSMENU));
    }
  }
  if (FormSkinner->MDISupport()) FormSkinner->InvalidateNonClient();
  ::InvalidateRect(Handle(), nullptr, TRUE);
  ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
  if (FormSkinner->SkinnedSysMenu()) FormSkinner->SkinnedSysMenu()->UpdateItems(false);
}

void TacMDIWnd::ScrollChildrenTo(TMessage& message) {
  // The children move by what the thumb moved and the bar takes the new position, as the system's
  // own scrolling of the client does; that handling is not asked, for systems read the position
  // from different places (Wine's from lParam's low word, and only for a wParam of the bare
  // request), none from where the skinned bar puts the whole of it.
  const int bar = message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  // Set ahead of the early returns, so the request counts as handled even when there is nothing to
  // scroll.
  message.Result = 0;
  if (!::GetScrollInfo(Handle(), bar, &info)) return;
  const Integer wanted = ThumbTrackPosition(message.WParam, message.LParam);
  const TacScrollRange range{info.nMin, info.nMax, static_cast<Integer>(info.nPage), info.nPos};
  // Keeps a thumb position beyond either end within the range. std::clamp requires that the last
  // scroll position is not below nMin.
  const Integer position = std::clamp<Integer>(wanted, info.nMin, LastScrollPosition(range));
  // Content moves against the thumb: going from 100 to 160 gives -60, which shifts the children up
  // or left by 60. The bar and the children must change by the same amount, or later requests
  // would start from a wrong position.
  const Integer shift = info.nPos - position;
  if (shift == 0) return;
  ::SetScrollPos(Handle(), bar, position, TRUE);
  ::ScrollWindowEx(Handle(), bar == SB_HORZ ? shift : 0, bar == SB_VERT ? shift : 0, nullptr, nullptr, nullptr,
                   nullptr, SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
}

void TacMDIWnd::WndProc(TMessage& message) {
  if (Unhooked()) {
    TacBaseWnd::WndProc(message);
    return;
  }
  if (IsSkinCommand(message)) {
    switch (SkinCommandOf(message)) {
      // Passed on to the form, unless it is being destroyed, without involving the base.
      case scChildPaintNotice:
        if (Form && !Form->ComponentState().Contains(csDestroying)) SendSkinCommandToControl(Form, scChildPaintNotice, 0);
        return;
      case scScrollBegin: {
        // The thumb's requests are this handler's: a drag scrolls nothing until the thumb is let go.
        const Word request = LOWORD(message.LParam);
        if (request == SB_THUMBPOSITION || request == SB_THUMBTRACK) message.Result = 1;
        return;
      }
      case scScrollEnd:
        ReloadScrollInfo(true);
        return;
      default:
        Inherited(message);
        return;
    }
  }
  // Without the form's skin data there is nothing to paint from, so the remaining messages get the
  // base's behaviour.
  if (!FormSkinData) {
    Inherited(message);
    return;
  }
  switch (message.Msg) {
    case WM_PAINT:
      if (AnimationPlaying()) {
        message.Result = 0;
        return;
      }
      break;
    case WM_ERASEBKGND:
      if (!FormSkinned() || message.WParam == 0) break;
      message.Result = 1;
      if (AnimationPlaying()) {
        message.Result = 0;
        return;
      }
      // A maximized child covers the area, so nothing is painted, yet the result stays 1: the
      // background counts as erased and the system does not fill it either.
      if (!ChildMaximized()) {
        const auto dc = reinterpret_cast<HDC>(message.WParam);
        const TSavedDC saved(dc);
        PaintMDIArea(dc, false);
      }
      return;
    case WM_WINDOWPOSCHANGING:
      // The mark is set before the move takes place, so that the frame redraw requested in
      // WM_WINDOWPOSCHANGED works with a renewed background.
      if (TsSkinProvider* parent = MDIParentProvider(); parent && parent->SkinData())
        parent->SkinData()->BackgroundChanged = true;
      break;
    case WM_WINDOWPOSCHANGED:
      if (Form && Form->HandleAllocated() && !Form->ComponentState().Contains(csDestroying))
        ::RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
      break;
    case WM_STYLECHANGED:
      // Goes straight to the saved procedure, past both the base handler and Inherited.
      CallSavedProc(message);
      return;
    case WM_NCPAINT:
      if (!FormSkinned()) break;
      if (!ChildMaximized() && !AnimationPlaying()) {
        const TWindowDC dc(Handle());
        PaintMDIFrame(dc.Handle());
        PaintScrollBars(dc.Handle(), -1);
      }
      // Answered even when nothing was painted, and the saved procedure is not called, so the
      // system's own edge and bars do not show up over the skin's.
      message.Result = 1;
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Tracking is swallowed and the children move once, on SB_THUMBPOSITION. Line and page
      // requests pass both tests and go on to Inherited.
      if (LOWORD(message.WParam) == SB_THUMBTRACK) {
        message.Result = 0;
        return;
      }
      if (LOWORD(message.WParam) == SB_THUMBPOSITION) {
        ScrollChildrenTo(message);
        return;
      }
      if (LOWORD(message.WParam) == SB_ENDSCROLL) {
        // The end carries no position for the client, as a system bar sends it: the client's own
        // scrolling under Wine reads the whole wParam, and the last thumb position there made it
        // move the children back to the top.
        TMessage end{message.Msg, SB_ENDSCROLL, 0, 0};
        CallSavedProc(end);
        message.Result = end.Result;
        return;
      }
      break;
    case WM_MDITILE:
    case WM_MDICASCADE:
      // The children have to be arranged first; the follow-up then invalidates the client and its
      // children in their new places.
      CallSavedProc(message);
      AfterTileOrCascade();
      return;
    case WM_MDISETMENU:
      CallSavedProc(message);
      // The menu line belongs to the parent's frame, so the new menu makes the background, the
      // line and what the skinner remembers of its lines stale together.
      if (TsSkinProvider* parent = MDIParentProvider(); parent && parent->SkinData()) {
        parent->SkinData()->BackgroundChanged = true;
        parent->MenuLineDirty = true;
        parent->ForgetMenuLines();
      }
      return;
    case WM_PRINT:
      if (!FormSkinned() || message.WParam == 0) break;
      message.Result = 0;
      // The request still counts as handled in these cases, with nothing drawn by this handler.
      if ((FormSkinner && FormSkinner->ExtBorderForm()) || ChildMaximized()) return;
      {
        const auto dc = reinterpret_cast<HDC>(message.WParam);
        const TSavedDC saved(dc);
        // The area goes first and the bars over it. The saved DC gives the caller's DC back in its
        // former state.
        PaintMDIArea(dc, true);
        PaintScrollBars(dc, -1);
      }
      return;
    default:
      break;
  }
  // Reached by messages without a case of their own and by the cases that left the switch, some
  // after marking the parent or asking for a redraw.
  Inherited(message);
}

}  // namespace tervane

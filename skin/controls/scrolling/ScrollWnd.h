#pragma once
// TacScrollWnd: the handler of a window whose scroll bars the skin draws in the window's
// non-client area (Windows). It owns the window's two skinned bars and routes the non-client and
// mouse messages that concern them to the bars' code; everything else goes to the window's own
// routine. Edit-like, popup-menu and dialog handlers derive from it.
//
// Room: at WM_NCCALCSIZE the window computes its client area as if it had no scroll bars (its
// style bits are hidden meanwhile); the handler notes the window's own border on each side and
// takes each bar's thickness off the client area when it fits. Hit testing answers HTHSCROLL and
// HTVSCROLL on the bars (0 on a disabled one) and HTBOTTOMRIGHT in the corner between them when
// that corner meets the corner of its top-level parent's client area, or the window has no parent.
//
// Input: a press on an arrow or the track sends one scroll request at once, then one per repeat
// tick while the pointer stays on that part (kScrollDelayTimer, then kScrollRepeatTimer); a press
// on the thumb drags it, sending SB_THUMBTRACK with each new position and, on release,
// SB_THUMBPOSITION and SB_ENDSCROLL. A dragged position never leaves min .. max − page + 1.
//
// A handler that has let go of its window (Unhooked) passes every message that still reaches it
// on to the window's own routine.

#include <memory>

#include "skin/controls/base/MainWnd.h"
#include "skin/controls/scrolling/ScrollBars.h"
#include "skin/engine/commands/BackgroundQuery.h"

namespace tervane {

class TacScrollWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // ---- fields ----
  std::unique_ptr<TacScrollBar> HorzBar;
  std::unique_ptr<TacScrollBar> VertBar;
  bool ThumbDragging = false;
  bool BarOnLeft = false;  // WS_EX_LEFTSCROLLBAR: the vertical bar lies on the left
  Integer BorderLeft = 0;  // the window's own non-client border, measured at WM_NCCALCSIZE
  Integer BorderTop = 0;
  Integer BorderRight = 0;
  Integer BorderBottom = 0;
  bool StyleGuard = false;  // the handler itself changes the window's style

  // The bar of a kind (SB_HORZ, SB_VERT), null for another value or when it is gone.
  TacScrollBar* Bar(Integer kind) const;

  // `ReloadScrollInfo`: nothing once the handler let go, while the window is hidden, its skin data
  // updating or a bar gone; reads both bars' information and, with repaint and no form animation
  // running, paints them.
  void ReloadScrollInfo(bool repaint);

  // The bars' rectangles in screen coordinates (`GetHScrollRect`, `GetVScrollRect`); `GetBarRect`
  // by kind, false for a kind other than SB_HORZ and SB_VERT.
  TRect GetHScrollRect() const;
  TRect GetVScrollRect() const;
  bool GetBarRect(Integer kind, TRect& rect) const;
  // `CornerAtParentCorner`: the corner (screen coordinates) meets the bottom-right (bottom-left with
  // BarOnLeft) corner of the client area of a top-level parent; true without a parent.
  bool CornerAtParentCorner(const TRect& corner) const;

  // `PaintScrollBars`: both bars and the corner between them into `dc` (null: the window's DC);
  // thumbOverride other than -1 places the thumb there.
  void PaintScrollBars(HDC dc, Integer thumbOverride);

  // The non-client and mouse messages of the bars; each answers in the message.
  void HandleNCCalcSize(TMessage& message);
  void HitTest(TMessage& message);
  void HandleNCMouseMove(TMessage& message);
  void HandleNCLButtonDown(TMessage& message);
  void HandleMouseMove(TMessage& message);
  void HandleLButtonUp(TMessage& message);
  // WM_CAPTURECHANGED and WM_CANCELMODE: a press that lost the mouse ends.
  void HandleCaptureLoss(TMessage& message);
  void HandleTimer(TMessage& message);
  void HandleStyleChanged(TMessage& message);
  void HandleNotify(TMessage& message) { CallSavedProc(message); }
  void HandleSetCursor(TMessage& message) { CallSavedProc(message); }

  // Frees the bars (their back references cleared first).
  void FreeBars();

 protected:
  ~TacScrollWnd() override;
  // `HookScrollWindow`: prepares both bars, hooks the window, and with repaint makes the window
  // compute its non-client area again.
  void HookHandler(bool repaint) override;
  void WndProc(TMessage& message) override;
  // A handler let go in the middle of a press or a hover stops the bars' timers on its window and
  // gives the mouse back.
  void BeforeRelease() override;
  // After a press on a skinned bar: whether the release lets the mouse capture go, and whether the
  // window sees the release (a press it never saw). A control of the image-view classes
  // ("TImageEnView", "TImageEnVect") does not see it; a combo box's drop-down list (TacComboListWnd)
  // keeps its combo box's capture and sees nothing, so it neither closes nor changes its choice.
  virtual bool ReleasesCaptureAfterBarPress() const { return true; }
  virtual bool PassesBarReleaseOn() const;

 public:
  // Where the bars' background lies in the picture their window answered with, when it is not where
  // the answer says (an MDI client's bars, in the form's picture); false: as answered.
  virtual bool BarBackgroundOrigin(const TsBackgroundQuery& /*answer*/, TPoint& /*origin*/) const { return false; }

 protected:

 private:
  bool HandleSkinCommand(TMessage& message);
  void HandleOwnMessage(TMessage& message);
  void DefaultHandling(TMessage& message);
  // The window's scroll information differs from what the bars last read.
  bool ScrollInfoChanged() const;
  // Repaints one bar into the window's DC with `pressed` drawn pressed.
  void RepaintBar(TacScrollBar& bar, Integer pressed);
  // The pressed part follows the pointer (screen coordinates): drawn pressed while on it.
  void TrackPressAt(TPoint screen);
  // Ends the press or drag under way: the last scroll requests, the repeat stopped, the state
  // cleared and both bars repainted.
  void EndPress();
  void DragThumb(TacScrollBar& bar, TPoint screen);
  // The bar with its thumb pressed, starting at `thumbStart` (screen coordinates along the bar).
  void PaintDraggedThumb(TacScrollBar& bar, Integer thumbStart);
  // Sends a scroll request with ScrollMessageBusy set around it.
  void SendBusy(UINT message, Integer code, Integer position);
  // Forgets the mouse state that names this window (it is going).
  void ForgetTrackState();
};

// `UnhookScrollWindow`: unhooks the scrolling handler in `handler` (nothing for null), freeing its
// bars once it let go, and with `free` frees it; the variable is then null.
template <class Handler>
void UnhookScrollWindow(bool free, bool frameChange, TacHandlerPtr<Handler>& handler) {
  if (!handler) return;
  if (!handler->Unhooked() && handler->UnhookWindow(frameChange)) handler->FreeBars();
  if (free) handler.reset();
}

// `UpdateScrollWndHandler`: keeps a scroll window handler for the skin data's owner control in step
// with whether it is skinned (nothing while the control loads, goes or is designed): skinned, the
// common controls' flat bars are switched off on its window and a handler that let go is replaced
// by a new one (its window, the skin data, its manager and section, repainting), an existing one
// kept; not skinned, the handler goes and the flat bars are switched on again.
void UpdateScrollWndHandler(TsCommonData& skinData, TacHandlerPtr<TacScrollWnd>& handler);

// `SendScrollMessage`: scScrollBegin to the window; when it answers 1 the request goes with the
// full position in lParam; otherwise the window's own position is set first for SB_THUMBTRACK.
// wParam's high word carries the position held at 0xFFFF above it, a negative one as its low 16
// bits. scScrollEnd last.
void SendScrollMessage(HWND window, UINT message, Integer code, Integer position);

}  // namespace tervane

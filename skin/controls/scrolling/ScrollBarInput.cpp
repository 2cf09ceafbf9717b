// The non-client messages, mouse and timers of the skinned scroll bars (TacScrollWnd's part).

#include <algorithm>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/scrolling/ScrollBarPainting.h"
#include "skin/controls/scrolling/ScrollWnd.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane {

namespace scroll_bar_input {

TPoint PointOf(LPARAM value) {
  return {static_cast<SmallInt>(value & 0xFFFF), static_cast<SmallInt>((value >> 16) & 0xFFFF)};
}

TRect WindowBoundsOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

// The part of a bar at a screen point: along the bar, or none off its rows (columns).
Integer PartAt(const TacScrollBar& bar, const TRect& rect, TPoint point, bool checkAcross) {
  const bool vertical = bar.Vertical();
  const Integer across = vertical ? point.X : point.Y;
  const Integer low = vertical ? rect.Left : rect.Top, high = vertical ? rect.Right : rect.Bottom;
  if (checkAcross && (across < low || across >= high)) return sbpNone;
  return BarPartAt(bar.Range(), vertical ? rect.Top : rect.Left, vertical ? rect.Bottom : rect.Right,
                   GetScrollMetric(bar, 0, false), bar.MinThumbLength, vertical ? point.Y : point.X);
}

}  // namespace scroll_bar_input

void SendScrollMessage(HWND window, UINT message, Integer code, Integer position) {
  const NativeInt request = static_cast<NativeInt>(MAKELONG(static_cast<WORD>(code), static_cast<WORD>(message)));
  // The high word holds 16 bits: a position above 0xFFFF is held at 0xFFFF (cut, not wrapped to a
  // small one; the whole position goes in lParam to a window that takes the scrolling over), and a
  // negative one goes as its low 16 bits, which a window whose range goes below 0 reads back as a
  // signed word.
  const WORD cut = static_cast<WORD>(position > 0xFFFF ? 0xFFFF : position & 0xFFFF);
  const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(code), cut);
  if (SendSkinCommand(window, scScrollBegin, request) == 1) {
    ::SendMessageA(window, message, wParam, static_cast<LPARAM>(position));
  } else {
    const int kind = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ::GetScrollInfo(window, kind, &info);
    if (code == SB_THUMBTRACK) {
      info.fMask = SIF_POS;
      info.nPos = position;
      ::SetScrollInfo(window, kind, &info, FALSE);
    }
    ::SendMessageA(window, message, wParam, 0);
  }
  SendSkinCommand(window, scScrollEnd, request);
}

void TacScrollWnd::SendBusy(UINT message, Integer code, Integer position) {
  ScrollMessageBusy = true;
  SendScrollMessage(Handle(), message, code, position);
  ScrollMessageBusy = false;
}

void TacScrollWnd::RepaintBar(TacScrollBar& bar, Integer pressed) {
  TRect rect;
  if (!GetBarRect(bar.Kind, rect)) return;
  const TRect bounds = scroll_bar_input::WindowBoundsOf(Handle());
  rect.Offset(-bounds.Left, -bounds.Top);
  TWindowDC dc(Handle());
  PaintScrollBar(bar, Handle(), dc.Handle(), -1, pressed, rect);
}

void TacScrollWnd::HandleNCCalcSize(TMessage& message) {
  auto* proposed = reinterpret_cast<RECT*>(message.LParam);
  const RECT before = proposed ? *proposed : RECT{};
  const LONG_PTR style = ::GetWindowLongPtrA(Handle(), GWL_STYLE);
  if (style & (WS_HSCROLL | WS_VSCROLL)) {
    // The window computes its client area as if it had no scroll bars.
    StyleGuard = true;
    ::SetWindowLongPtrA(Handle(), GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_HSCROLL | WS_VSCROLL));
    CallSavedProc(message);
    ::SetWindowLongPtrA(Handle(), GWL_STYLE, style);
    StyleGuard = false;
  } else {
    CallSavedProc(message);
  }
  if (!proposed) return;
  RECT& after = *proposed;
  BorderLeft = after.left - before.left;
  BorderRight = before.right - after.right;
  BorderTop = after.top - before.top;
  BorderBottom = before.bottom - after.bottom;
  if (HorzBar) {
    HorzBar->BarFlags = (style & WS_HSCROLL) ? kBarShown : 0;
    const Integer thickness = GetScrollMetric(*HorzBar, 1, false);
    HorzBar->InFrame = HorzBar->BarFlags != 0 && thickness <= after.bottom - after.top;
    if (HorzBar->InFrame) after.bottom -= thickness;
  }
  if (VertBar) {
    VertBar->BarFlags = (style & WS_VSCROLL) ? kBarShown : 0;
    const Integer thickness = GetScrollMetric(*VertBar, 1, false);
    VertBar->InFrame = VertBar->BarFlags != 0 && thickness <= after.right - after.left;
    if (VertBar->InFrame) {
      if (BarOnLeft)
        after.left += thickness;
      else
        after.right -= thickness;
    }
  }
}

void TacScrollWnd::HitTest(TMessage& message) {
  const TPoint point = scroll_bar_input::PointOf(message.LParam);
  const TRect horizontal = GetHScrollRect(), vertical = GetVScrollRect();
  if (HorzBar && HorzBar->InFrame && horizontal.Contains(point)) {
    message.Result = ScrollBarEnabled(*HorzBar) ? HTHSCROLL : 0;
    return;
  }
  if (VertBar && VertBar->InFrame && vertical.Contains(point)) {
    message.Result = ScrollBarEnabled(*VertBar) ? HTVSCROLL : 0;
    return;
  }
  // The corner between the bars sizes the parent when it meets the parent's corner. There is a
  // corner only while both bars are shown (with one hidden the rectangle below is empty anyway):
  // the test says so rather than leaving it to the rectangles.
  const TRect corner{horizontal.Right, horizontal.Top, vertical.Right, horizontal.Bottom};
  if (HorzBar && VertBar && HorzBar->InFrame && VertBar->InFrame && corner.Contains(point) &&
      CornerAtParentCorner(corner)) {
    message.Result = HTBOTTOMRIGHT;
    return;
  }
  CallSavedProc(message);
}

void TacScrollWnd::HandleNCMouseMove(TMessage& message) {
  TacScrollTrackState& track = ScrollTrackState();
  track.HotWindow = Handle();
  const Integer kind = message.WParam == HTHSCROLL ? SB_HORZ : message.WParam == HTVSCROLL ? SB_VERT : -1;
  if (kind != -1 && (track.HoverKind != kind || track.HoverWindow != Handle())) {
    // The hover moves on from another window's bar: that window's timer stops, and its bars lose
    // the hot look.
    const HWND previous = track.HoverWindow;
    if (previous && previous != Handle()) {
      if (track.HoverTimer) ScrollTimers().Kill(previous, track.HoverTimer);
      ::RedrawWindow(previous, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
    track.HoverLastPart = sbpNone;
    track.HoverPart = sbpNone;
    GetBarRect(kind, track.HoverRect);
    track.HoverKind = kind;
    track.HoverTimer = ScrollTimers().Set(Handle(), kScrollHoverTimer, kScrollHoverMs);
    track.HoverWindow = Handle();
    PaintScrollBars(nullptr, -1);
  }
  // Over a skinned bar the window's own handling stays out: it would draw the system's bar with
  // its hover look over the skinned one.
  const TacScrollBar* bar = Bar(kind);
  if (bar && bar->InFrame) {
    message.Result = 0;
    return;
  }
  CallSavedProc(message);
}

void TacScrollWnd::HandleNCLButtonDown(TMessage& message) {
  TacScrollTrackState& track = ScrollTrackState();
  track.HotWindow = Handle();
  const TPoint point = scroll_bar_input::PointOf(message.LParam);
  TacScrollBar* bar = nullptr;
  TRect rect;
  if (message.WParam == HTHSCROLL && HorzBar) {
    track.ScrollMessageCode = WM_HSCROLL;
    track.TrackKind = SB_HORZ;
    bar = HorzBar.get();
  } else if (message.WParam == HTVSCROLL && VertBar) {
    track.ScrollMessageCode = WM_VSCROLL;
    track.TrackKind = SB_VERT;
    bar = VertBar.get();
  }
  if (!bar) {
    track.PressedPart = sbpNone;
    CallSavedProc(message);
    return;
  }
  GetBarRect(bar->Kind, rect);
  bar->ReadScrollInfo(Handle());
  track.PressedPart = scroll_bar_input::PartAt(*bar, rect, point, true);
  message.Result = 0;
  switch (track.PressedPart) {
    case sbpFirstArrow:
    case sbpSecondArrow:
    case sbpTrackBefore:
    case sbpTrackAfter:
      if (ScrollBarEnabled(*bar)) {
        track.PaintedPart = scroll_bar_input::PartAt(*bar, rect, point, false);
        RepaintBar(*bar, track.PaintedPart);
        SendScrollMessage(Handle(), track.ScrollMessageCode, track.PressedPart, 0);
        track.PaintedPart = track.PressedPart;
        track.RepeatTimer = ScrollTimers().Set(Handle(), kScrollDelayTimer, kScrollDelayMs);
      }
      break;
    case sbpThumb: {
      if (!ScrollBarEnabled(*bar)) return;
      const bool vertical = bar->Vertical();
      const TacThumbGeometry thumb = ThumbGeometry(bar->Range(), vertical ? rect.Top : rect.Left,
                                                   vertical ? rect.Height() : rect.Width(),
                                                   GetScrollMetric(*bar, 0, false), bar->MinThumbLength);
      track.DragThumbLength = thumb.Length;
      track.DragBarRect = rect;
      ThumbDragging = true;
      bar->ScrollInfo.nTrackPos = bar->ScrollInfo.nPos;
      track.DragGrabOffset = (vertical ? point.Y : point.X) - thumb.Position;
      track.LastThumbPosition = bar->ScrollInfo.nPos;
      PaintDraggedThumb(*bar, thumb.Position);
      break;
    }
    default:
      CallSavedProc(message);
      return;
  }
  ::SetCapture(Handle());
}

void TacScrollWnd::TrackPressAt(TPoint screen) {
  TacScrollTrackState& track = ScrollTrackState();
  TacScrollBar* bar = Bar(track.TrackKind == SB_VERT ? SB_VERT : SB_HORZ);
  if (!bar) return;
  TRect rect;
  GetBarRect(bar->Kind, rect);
  const Integer part = scroll_bar_input::PartAt(*bar, rect, screen, true);
  switch (track.PressedPart) {
    case sbpFirstArrow:
    case sbpSecondArrow:
    case sbpTrackBefore:
    case sbpTrackAfter:
    case sbpThumb:
      if (part == track.PressedPart) {
        track.PaintedPart = track.PressedPart;
        RepaintBar(*bar, track.PaintedPart);
      } else {
        track.PaintedPart = sbpNone;
        RepaintBar(*bar, sbpNone);
      }
      break;
    default:
      break;
  }
}

void TacScrollWnd::HandleMouseMove(TMessage& message) {
  TacScrollTrackState& track = ScrollTrackState();
  if (ThumbDragging) {
    const DWORD position = ::GetMessagePos();
    const TPoint screen{static_cast<SmallInt>(position & 0xFFFF), static_cast<SmallInt>((position >> 16) & 0xFFFF)};
    if (TacScrollBar* bar = Bar(track.TrackKind == SB_VERT ? SB_VERT : SB_HORZ)) DragThumb(*bar, screen);
    message.Result = 0;
    return;
  }
  if (track.PressedPart == sbpNone) {
    CallSavedProc(message);
    return;
  }
  // The pointer in client coordinates (captured, it may lie left of or above the client area).
  POINT screen{static_cast<SmallInt>(message.LParam & 0xFFFF), static_cast<SmallInt>((message.LParam >> 16) & 0xFFFF)};
  ::ClientToScreen(Handle(), &screen);
  TrackPressAt({screen.x, screen.y});
  message.Result = 0;
}

void TacScrollWnd::DragThumb(TacScrollBar& bar, TPoint screen) {
  TacScrollTrackState& track = ScrollTrackState();
  const bool vertical = bar.Vertical();
  const TRect& rect = track.DragBarRect;
  const Integer arrow = GetScrollMetric(bar, 0, false);
  const Integer trackStart = (vertical ? rect.Top : rect.Left) + arrow;
  const Integer trackEnd = (vertical ? rect.Bottom : rect.Right) - arrow;
  const Integer thumbStart =
      DragThumbStart(vertical ? screen.Y : screen.X, track.DragGrabOffset, trackStart, trackEnd, track.DragThumbLength);

  bar.ReadScrollInfo(Handle());
  const Integer position = DragPosition(bar.Range(), thumbStart, trackStart, trackEnd, track.DragThumbLength);
  if (position != track.LastThumbPosition) {
    bar.ScrollInfo.nTrackPos = position;
    SendBusy(track.ScrollMessageCode, SB_THUMBTRACK, position);
  }
  // The bar at once, the thumb pressed where the pointer put it (after the request: the window
  // may have drawn its own bar meanwhile).
  PaintDraggedThumb(bar, thumbStart);
  track.LastThumbPosition = position;
}

void TacScrollWnd::PaintDraggedThumb(TacScrollBar& bar, Integer thumbStart) {
  TRect barRect;
  GetBarRect(bar.Kind, barRect);
  const TRect bounds = scroll_bar_input::WindowBoundsOf(Handle());
  const Integer barStart = bar.Vertical() ? barRect.Top : barRect.Left;
  barRect.Offset(-bounds.Left, -bounds.Top);
  TacBarLook look;
  look.ShowThumb = true;
  look.ThumbStart = thumbStart - barStart;
  look.ThumbLength = ScrollTrackState().DragThumbLength;
  look.Thumb = sbsPressed;
  look.Dragged = true;
  TWindowDC dc(Handle());
  PaintBarLook(bar, Handle(), dc.Handle(), barRect, GetScrollMetric(bar, 0, true), look);
}

void TacScrollWnd::HandleLButtonUp(TMessage& message) {
  if (ScrollTrackState().PressedPart == sbpNone) {
    CallSavedProc(message);
    return;
  }
  EndPress();
  // Ending the press sent the window its end of the scroll, whose handling (the program's code) may
  // have freed the form skinner and the skin data lent to this handler: one that let go hands the
  // release on as it is.
  if (Unhooked()) {
    if (::GetCapture() == Handle()) ::ReleaseCapture();
    CallSavedProc(message);
    return;
  }
  // After the press has ended: the capture's loss that the release brings finds nothing pressed.
  if (ReleasesCaptureAfterBarPress() && ::GetCapture() == Handle()) ::ReleaseCapture();
  if (PassesBarReleaseOn()) {
    CallSavedProc(message);
  } else {
    message.Result = 0;
  }
}

void TacScrollWnd::EndPress() {
  TacScrollTrackState& track = ScrollTrackState();
  if (track.PressedPart == sbpThumb) {
    if (ThumbDragging) SendBusy(track.ScrollMessageCode, SB_THUMBPOSITION, track.LastThumbPosition);
    ThumbDragging = false;
    SendBusy(track.ScrollMessageCode, SB_ENDSCROLL, track.LastThumbPosition);
  } else {
    ScrollTimers().Kill(Handle(), track.RepeatTimer);
    ThumbDragging = false;
    SendBusy(track.ScrollMessageCode, SB_ENDSCROLL, 0);
  }
  track.PressedPart = sbpNone;
  track.PaintedPart = sbpNone;
  track.RepeatTimer = 0;
  track.ScrollMessageCode = 0;
  track.TrackKind = -1;
  // Both bars: the window may have drawn its own over either while it scrolled.
  PaintScrollBars(nullptr, -1);
}

void TacScrollWnd::HandleCaptureLoss(TMessage& message) {
  // A modal loop, another window's capture or a change of foreground took the mouse in the middle
  // of a press: the release will never come here, so the press ends now (the last request, the
  // timers stopped, the bars drawn normal), or the repeat would go on scrolling with no button
  // down and every skinned bar would keep taking the mouse moves.
  const TacScrollTrackState& track = ScrollTrackState();
  const bool lost = message.Msg == WM_CANCELMODE || reinterpret_cast<HWND>(message.LParam) != Handle();
  // Only a press of this window's bars (the state is shared: a window giving its capture to another
  // window's new press must not end that press).
  const bool pressedHere = ThumbDragging || (track.PressedPart != sbpNone && track.HotWindow == Handle());
  if (lost && pressedHere) {
    EndPress();
    if (message.Msg == WM_CANCELMODE && ::GetCapture() == Handle()) ::ReleaseCapture();
  }
  DefaultHandling(message);
}

bool TacScrollWnd::PassesBarReleaseOn() const {
  const TControl* owner = SkinData() ? SkinData()->OwnerControl : nullptr;
  if (!owner) return true;
  const AnsiString name = owner->ClassName();
  return name != "TImageEnView" && name != "TImageEnVect";
}

void TacScrollWnd::HandleTimer(TMessage& message) {
  TacScrollTrackState& track = ScrollTrackState();
  if (track.RepeatTimer == 0 && track.HoverTimer == 0) {
    // Nothing runs: a tick queued before its timer was killed must not start the repeat again
    // with nothing pressed, nor end a hover that is over.
    CallSavedProc(message);
    return;
  }
  switch (message.WParam) {
    case kScrollHoverTimer: {
      if (track.HoverWindow != Handle()) {
        // A tick of a hover that has moved on to another window's bar.
        ScrollTimers().Kill(Handle(), kScrollHoverTimer);
        break;
      }
      if (ThumbDragging) break;
      POINT cursor{};
      ::GetCursorPos(&cursor);
      const TPoint at{cursor.x, cursor.y};
      TacScrollBar* hovered = Bar(track.HoverKind);
      if (hovered && track.HoverRect.Contains(at)) {
        track.HoverPart = scroll_bar_input::PartAt(*hovered, track.HoverRect, at, true);
        if (track.HoverPart != track.HoverLastPart) RepaintBar(*hovered, sbpNone);
        track.HoverLastPart = track.HoverPart;
      } else {
        ScrollTimers().Kill(Handle(), track.HoverTimer);
        track.HoverTimer = 0;
        track.HoverWindow = nullptr;
        track.HoverKind = -1;
        track.HoverLastPart = sbpNone;
        track.HoverPart = sbpNone;
        PaintScrollBars(nullptr, -1);
      }
      break;
    }
    case kScrollDelayTimer:
      if (track.PressedPart == sbpNone || track.RepeatTimer != kScrollDelayTimer) {
        // A tick with no held arrow or page behind it (posted, or queued before a release): the
        // repeat it would start has nobody to stop it.
        ScrollTimers().Kill(Handle(), kScrollDelayTimer);
        break;
      }
      ScrollTimers().Kill(Handle(), track.RepeatTimer);
      track.RepeatTimer = ScrollTimers().Set(Handle(), kScrollRepeatTimer, kScrollRepeatMs);
      break;
    case kScrollRepeatTimer: {
      if (track.PressedPart == sbpNone) break;
      // The screen point goes whole (no 16-bit packing, so nothing negative to clamp): a point
      // clamped to the client's edge would put a pointer left of or above the window on it.
      POINT cursor{};
      ::GetCursorPos(&cursor);
      TrackPressAt({cursor.x, cursor.y});
      if (track.PaintedPart != sbpNone) SendBusy(track.ScrollMessageCode, track.PaintedPart, 0);
      break;
    }
    default:
      CallSavedProc(message);
      return;
  }
  message.Result = 0;
}

}  // namespace tervane

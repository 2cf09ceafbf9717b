/*
 * Puts skinned scroll bars on a window by intercepting its messages. HookHandler creates the two
 * bars, and WndProc then sorts messages into skin commands, the window messages the bars care
 * about, and the rest, which go to the window's own routine. After that routine has run, the
 * stored scroll information is compared with the window's and the bars are repainted if it moved.
 * BeforeRelease must clear timers and shared mouse state before the handler lets go, and
 * UpdateScrollWndHandler decides when a handler exists at all.
 */
#include "skin/controls/scrolling/ScrollWnd.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/controls/scrolling/ScrollBarPainting.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/windows/composition/FlatScrollBars.h"

namespace tervane {

namespace scroll_wnd {

TRect WindowBounds(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

TRect Moved(TRect rect, Integer dx, Integer dy) {
  rect.Offset(dx, dy);
  return rect;
}

}  // namespace scroll_wnd

TacScrollWnd::~TacScrollWnd() {
  // A window that keeps living gets its own scroll bars' room back.
  const bool inFrame = (HorzBar && HorzBar->InFrame) || (VertBar && VertBar->InFrame);
  // The flag above is read first because this destroys the bars that hold it.
  FreeBars();
  if (inFrame && ::IsWindow(Handle())) RedrawWindowFrame(Handle(), true);
}

// Leaves both pointers null, which Bar, ReloadScrollInfo and PaintScrollBars take to mean that
// there are no bars.
void TacScrollWnd::FreeBars() {
  if (HorzBar) HorzBar->Owner = nullptr;
  if (VertBar) VertBar->Owner = nullptr;
  HorzBar.reset();
  VertBar.reset();
}

TacScrollBar* TacScrollWnd::Bar(Integer kind) const {
  if (kind == SB_HORZ) return HorzBar.get();
  if (kind == SB_VERT) return VertBar.get();
  return nullptr;
}

// Both bars exist and hold the window's current scroll information before HookWindow, because
// messages may reach WndProc as soon as the window is hooked.
void TacScrollWnd::HookHandler(bool repaint) {
  const HWND window = Handle();
  ScrollMessageBusy = false;
  HorzBar = std::make_unique<TacScrollBar>(this, static_cast<Word>(SB_HORZ));
  VertBar = std::make_unique<TacScrollBar>(this, static_cast<Word>(SB_VERT));
  HorzBar->ReadScrollInfo(window);
  VertBar->ReadScrollInfo(window);
  BarOnLeft = (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
  const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
  HorzBar->BarFlags = (style & WS_HSCROLL) ? kBarShown : 0;
  VertBar->BarFlags = (style & WS_VSCROLL) ? kBarShown : 0;
  StyleGuard = false;
  HookWindow();
  // This finds the handler through the window, so it has to come after HookWindow.
  SetScrollBarMinThumb(window, 3, static_cast<Word>(kDefaultMinThumbLength));
  if (repaint) RedrawWindowFrame(window, true);
}

void TacScrollWnd::ReloadScrollInfo(bool repaint) {
  // Called after the window's own routine, whose program code (a key's OnKeyDown, say) may have
  // freed the form skinner and with it the skin data lent to this handler, which let go then.
  if (Unhooked()) return;
  if (!::IsWindowVisible(Handle()) || !HorzBar || !VertBar) return;
  // While the skin data is updating, the snapshot is left as it was; a later ScrollInfoChanged
  // still sees the difference.
  if (SkinData() && SkinData()->Updating) return;
  HorzBar->ReadScrollInfo(Handle());
  VertBar->ReadScrollInfo(Handle());
  if (repaint && !AnimationPlaying()) PaintScrollBars(nullptr, -1);
}

// Works in screen coordinates from the window's outer edge inwards. For a window from 100 to 400
// across with borders of 2 and a vertical bar of 17 on the right, the bar runs from 102 to 381. A
// bar without room in the frame counts as 0 thick, so the rectangle is then empty.
TRect TacScrollWnd::GetHScrollRect() const {
  TRect r = scroll_wnd::WindowBounds(Handle());
  const Integer vertical = VertBar && VertBar->InFrame ? GetScrollMetric(*VertBar, 1, false) : 0;
  const Integer horizontal = HorzBar && HorzBar->InFrame ? GetScrollMetric(*HorzBar, 1, false) : 0;
  if (BarOnLeft) {
    r.Left += vertical + BorderLeft;
    r.Right -= BorderRight;
  } else {
    r.Left += BorderLeft;
    r.Right -= vertical + BorderRight;
  }
  r.Bottom -= BorderBottom;
  r.Top = r.Bottom - horizontal;
  return r;
}

// Stops short of the horizontal bar just as GetHScrollRect stops short of this one, which leaves
// the square corner that PaintScrollBars fills separately.
TRect TacScrollWnd::GetVScrollRect() const {
  TRect r = scroll_wnd::WindowBounds(Handle());
  const Integer vertical = VertBar && VertBar->InFrame ? GetScrollMetric(*VertBar, 1, false) : 0;
  const Integer horizontal = HorzBar && HorzBar->InFrame ? GetScrollMetric(*HorzBar, 1, false) : 0;
  r.Top += BorderTop;
  r.Bottom -= horizontal + BorderBottom;
  if (BarOnLeft) {
    r.Left += BorderLeft;
    r.Right = r.Left + vertical;
  } else {
    r.Right -= BorderRight;
    r.Left = r.Right - vertical;
  }
  return r;
}

bool TacScrollWnd::GetBarRect(Integer kind, TRect& rect) const {
  if (kind == SB_HORZ) {
    rect = GetHScrollRect();
    return true;
  }
  if (kind == SB_VERT) {
    rect = GetVScrollRect();
    return true;
  }
  return false;
}

bool TacScrollWnd::CornerAtParentCorner(const TRect& corner) const {
  // The parent must be a top-level window (GetParent of a popup form names its owner, so the
  // style tells).
  const HWND parent = ::GetParent(Handle());
  // A window that is not a child has no parent to size, so its own corner qualifies.
  if (!parent || !(::GetWindowLongPtrA(Handle(), GWL_STYLE) & WS_CHILD)) return true;
  if (::GetWindowLongPtrA(parent, GWL_STYLE) & WS_CHILD) return false;
  RECT client{};
  ::GetClientRect(parent, &client);
  POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
  ::ClientToScreen(parent, &topLeft);
  ::ClientToScreen(parent, &bottomRight);
  // The border is added back because the corner lies inside it, while the comparison is between
  // the window's outer edge and the parent's client edge.
  if (BarOnLeft) return corner.Left - BorderLeft == topLeft.x && corner.Bottom + BorderBottom == bottomRight.y;
  return corner.Right + BorderRight == bottomRight.x && corner.Bottom + BorderBottom == bottomRight.y;
}

// Draws both bars and the corner between them, into the given device context or, for null, into
// one for the whole window. It gives up quietly when the handler is unhooked, the skin data is
// updating or the window is not to be seen, so callers need not check first.
void TacScrollWnd::PaintScrollBars(HDC dc, Integer thumbOverride) {
  // Also called after the window's own routine ran a scroll request (the program's code may have
  // freed the form skinner with the skin data lent to this handler).
  if (Unhooked()) return;
  const HWND window = Handle();
  if (!HorzBar || !VertBar) return;
  if (TsCommonData* data = SkinData()) {
    // The flag is worked out afresh on each paint, so a finished update does not keep blocking the
    // bars.
    data->Updating = data->IsUpdating();
    if (data->Updating) return;
    if (TControl* owner = data->OwnerControl) {
      if (owner->ControlState().Contains(csCreating)) return;
      const auto* windowed = dynamic_cast<TWinControl*>(owner);
      // A window the system still calls hidden is painted all the same when its control reports
      // that it is showing.
      if (!::IsWindowVisible(window) && !(windowed && windowed->Showing())) return;
    } else if (!::IsWindowVisible(window)) {
      return;
    }
    // The cache is brought up to date before the bars are painted.
    if (data->BackgroundChanged) SendSkinCommand(window, scRebuildCache, 0);
  } else if (!::IsWindowVisible(window)) {
    return;
  }
  const TRect bounds = scroll_wnd::WindowBounds(window);
  std::unique_ptr<TWindowDC> own;
  if (!dc) {
    // Held by `own` until the function returns, so each early return below releases it as well.
    own = std::make_unique<TWindowDC>(window);
    dc = own->Handle();
  }
  // Only the bar being tracked gets a pressed part; the other is given sbpNone.
  const TacScrollTrackState& track = ScrollTrackState();
  if (HorzBar->InFrame)
    PaintHorzScrollBar(*HorzBar, window, dc, thumbOverride, track.TrackKind == SB_HORZ ? track.PaintedPart : sbpNone,
                       scroll_wnd::Moved(GetHScrollRect(), -bounds.Left, -bounds.Top));
  if (VertBar && VertBar->InFrame)
    PaintVertScrollBar(*VertBar, window, dc, thumbOverride, track.TrackKind == SB_VERT ? track.PaintedPart : sbpNone,
                       scroll_wnd::Moved(GetVScrollRect(), -bounds.Left, -bounds.Top));
  // The corner exists only when both bars have room. The pointers are tested again because the
  // painters have run since the first test.
  if (!HorzBar || !VertBar || !HorzBar->InFrame || !VertBar->InFrame) return;

  // The corner between the bars: what lies behind the window, and the size grip where the corner
  // sizes the parent.
  const Integer across = GetScrollMetric(*HorzBar, 1, false), wide = GetScrollMetric(*VertBar, 1, false);
  // Window coordinates, matching the device context, whose origin is the window's top left; hence
  // the moves by the window's bounds around here.
  TRect corner{0, 0, bounds.Width(), bounds.Height()};
  corner.Bottom -= BorderBottom;
  corner.Top = corner.Bottom - across;
  if (BarOnLeft) {
    corner.Left += BorderLeft;
    corner.Right = corner.Left + wide;
  } else {
    corner.Right -= BorderRight;
    corner.Left = corner.Right - wide;
  }
  if (corner.IsEmpty()) return;
  TsBackgroundQuery query;
  query.PaintThrough = 0;
  QueryWindowBackground(query, window, false);
  TBitmap picture(corner.Width(), corner.Height(), pf32bit);
  TDib& bitmap = picture.Dib();
  // The query's offset places the window within the background bitmap, and the corner's own offset
  // is added to it. If there is no bitmap or the copy fails, the plain colour is used.
  const bool copied = query.Kind == bqBitmap && query.Bmp &&
                     CopyBackgroundPixels(*query.Bmp, {query.X + corner.Left, query.Y + corner.Top}, bitmap);
  if (!copied) FillBitmapRect32(bitmap, {0, 0, corner.Width(), corner.Height()}, ColorToRGB(query.Color));
  TacSkinTables* manager = SkinManager ? SkinManager : (SkinData() ? SkinData()->GetSkinManager() : nullptr);
  // Moved back to screen coordinates, which CornerAtParentCorner compares.
  if (manager && CornerAtParentCorner(scroll_wnd::Moved(corner, bounds.Left, bounds.Top))) {
    const Integer grip = manager->CommonIndexes().GripImage;
    if (ImageIndexValid(manager, grip)) {
      const TsMaskData& image = manager->ImageTable()[static_cast<std::size_t>(grip)];
      const Integer gw = MaskFrameWidth(image), gh = MaskFrameHeight(image);
      if (gw > 0 && gh > 0)
        DrawMaskImage(bitmap, {bitmap.Width() - gw, bitmap.Height() - gh}, 0, MakeBackgroundInfo(&bitmap, 0, 0),
                      image, mbNormal);
    }
  }
  // The corner is composed off screen and copied in one step, so the background does not flash
  // before the grip. The lock covers the use of the canvas handle.
  TCanvasLock lock(*picture.Canvas());
  ::BitBlt(dc, corner.Left, corner.Top, corner.Width(), corner.Height(), picture.Canvas()->Handle(), 0, 0, SRCCOPY);
}

// The order of the stages matters: destruction first, then a few messages handled whatever the
// skin, then the tests for an unhooked handler and an unskinned window. Code after those tests may
// rely on SkinData() being present and skinned.
void TacScrollWnd::WndProc(TMessage& message) {
  // Messages handled before anything else.
  switch (message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY:
      // ForgetTrackState compares the shared state with Handle(), so it runs before the base class
      // deals with the window's last message.
      if (message.Msg == WM_NCDESTROY) ForgetTrackState();
      TacMainWnd::WndProc(message);
      return;
    case WM_CONTEXTMENU:
      HookContextPopup();
      break;
    // Dropped here, so it never reaches the window's own routine.
    case WM_UPDATEUISTATE:
      return;
    case CM_RECREATEWND:
      if (!::IsWindowVisible(Handle()) && SkinData()) {
        auto* combo = dynamic_cast<TCustomComboBox*>(SkinData()->OwnerControl);
        // A hidden combo box without a name does not have its window recreated.
        if (combo && combo->Name().empty()) return;
      }
      break;
    default:
      break;
  }
  // A handler that let go of its window stays out of the way: whatever still reaches it goes on
  // to the window's own routine.
  if (Unhooked()) {
    CallSavedProc(message);
    return;
  }
  TsCommonData* data = SkinData();
  if (!data || !data->Skinned()) {
    // The one command acted on without a skin, and only from this handler's own manager:
    // refreshing the indexes is what lets an unskinned window pick up a skin applied later.
    if (data && IsSkinCommand(message) && SkinCommandOf(message) == scSkinApplied &&
        message.LParam == reinterpret_cast<NativeInt>(DataManager()))
      data->UpdateIndexes();
    CallSavedProc(message);
    return;
  }
  if (IsSkinCommand(message)) {
    if (!HandleSkinCommand(message)) DefaultHandling(message);
    return;
  }
  HandleOwnMessage(message);
}

// True means the command is answered. False sends it on to DefaultHandling, even where the case
// has already acted on it, so the window's own routine sees it too.
bool TacScrollWnd::HandleSkinCommand(TMessage& message) {
  TsCommonData& data = *SkinData();
  // Commands that carry a manager in LParam concern this window only when it is the same one;
  // those for another skin manager pass through.
  const NativeInt ownManager = reinterpret_cast<NativeInt>(DataManager());
  const bool trusted = SkinCommandIsTrusted(message);
  switch (SkinCommandOf(message)) {
    case scSkinApplied:
      if (message.LParam == ownManager) {
        data.UpdateIndexes();
        // Sent on only after the own indexes are refreshed.
        BroadcastSkinMessage(data.OwnerControl, Handle(), message);
      }
      return false;
    case scSkinRemoved:
      if (message.LParam == ownManager) RestoreStdParams();
      return false;
    case scReloadLook:
      if (message.LParam == ownManager) {
        data.UpdateIndexes();
        data.BackgroundChanged = true;
      }
      return false;
    case scUpdateFinished:
      if (data.Updating) {
        data.Updating = false;
        data.Updating = data.IsUpdating();
        // Redrawn only when nothing else holds the update back. RDW_FRAME brings a WM_NCPAINT, and
        // with it the bars.
        if (!data.Updating)
          ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
      }
      return false;
    case scQueryHandled:
      message.Result = 1;
      return true;
    case scSetUpdatingFlag:
      data.SetUpdating(message.WParamLo() == 1);
      return false;
    case scAssignSection:
      // LParam is read as a pointer only after both tests, as in scQueryBackground below.
      if (message.LParam != 0 && trusted)
        data.SetSkinSection(reinterpret_cast<const TacSectionInfo*>(message.LParam)->Name);
      return false;
    case scQueryBackgroundColour:
      // The window's own routine answers first; the skin's colour fills in only for a result of 0.
      CallSavedProc(message);
      if (message.Result == 0) message.Result = static_cast<NativeInt>(data.GetBackgroundColour(0, Handle()));
      return true;
    case scQueryBackground:
      CallSavedProc(message);
      if (message.LParam != 0 && trusted) {
        auto& query = *reinterpret_cast<TsBackgroundQuery*>(message.LParam);
        // An answer already given by the window's own routine is kept.
        if (query.Kind == bqNoAnswer) data.AnswerBackgroundQuery(query, 0, Handle());
      }
      return true;
    case scQueryAppObject:
      // Converted to TObject* before it becomes a number, so the receiver can turn it back into
      // that same type.
      message.Result = reinterpret_cast<NativeInt>(static_cast<TObject*>(Application));
      return true;
    default:
      return false;
  }
}

// A case that returns has dealt with the message fully; one that breaks lets it go on to
// DefaultHandling.
void TacScrollWnd::HandleOwnMessage(TMessage& message) {
  switch (message.Msg) {
    case WM_NOTIFY:
      HandleNotify(message);
      return;
    case WM_STYLECHANGED:
      // While the guard is set, the change is hidden from the window's own routine as well.
      if (StyleGuard) {
        message.Result = 0;
        return;
      }
      HandleStyleChanged(message);
      return;
    case WM_NCCALCSIZE:
      HandleNCCalcSize(message);
      return;
    case WM_NCHITTEST:
      HitTest(message);
      return;
    case WM_NCPAINT:
      // The window paints its own frame first; the bars go over the room it left for them.
      CallSavedProc(message);
      if (::IsWindowVisible(Handle())) {
        SkinData()->Updating = SkinData()->IsUpdating();
        // During a scroll message sent by the bars, painting is left to the sender.
        if (!SkinData()->Updating && !ScrollMessageBusy) PaintScrollBars(nullptr, -1);
      }
      return;
    case WM_NCMOUSEMOVE:
      HandleNCMouseMove(message);
      return;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      // WParam holds the hit-test code, so presses on borders or the caption go on as usual.
      if (message.WParam == HTHSCROLL || message.WParam == HTVSCROLL) {
        HandleNCLButtonDown(message);
        return;
      }
      break;
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
      if (message.WParam == HTHSCROLL || message.WParam == HTVSCROLL) {
        // Right and middle buttons on a bar end here, and the system's own handling of them does
        // not run.
        message.Result = 0;
        return;
      }
      break;
    case WM_SYSCOMMAND:
      // The system starts its own mouse tracking of a vertical bar with this command, which would
      // compete with the skinned one.
      if ((message.WParam & 0xFFFF) == (SC_VSCROLL | HTVSCROLL)) return;
      break;
    case WM_TIMER:
      HandleTimer(message);
      // A tick may have scrolled the window, so the bars are read again. During a drag this is
      // left out, since a repaint from the window's position could pull the thumb away from the
      // pointer.
      if (!ScrollMessageBusy && !ThumbDragging) ReloadScrollInfo(true);
      return;
    case WM_MOUSEMOVE:
      HandleMouseMove(message);
      return;
    case WM_LBUTTONUP:
      HandleLButtonUp(message);
      return;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      HandleCaptureLoss(message);
      return;
    default:
      break;
  }
  DefaultHandling(message);
}

// The window's own routine runs first because the checks look for its effects. Wheel and focus
// messages reload without comparing, while other messages do so only when the scroll information
// differs from the snapshot.
void TacScrollWnd::DefaultHandling(TMessage& message) {
  CallSavedProc(message);
  // While the bars themselves send a scroll message, the sender repaints them when it is done.
  if (((message.Msg == WM_MOUSEWHEEL || message.Msg == CM_MOUSEWHEEL) && !ScrollMessageBusy) ||
      message.Msg == CM_FOCUSCHANGED || (!ScrollMessageBusy && ScrollInfoChanged()))
    ReloadScrollInfo(true);
}

bool TacScrollWnd::ScrollInfoChanged() const {
  // The system draws its own bar into the frame whenever the window changes its scroll
  // information with a redraw; such a change is painted over at once.
  const auto changed = [this](const TacScrollBar* bar) {
    if (!bar || !bar->InFrame) return false;
    SCROLLINFO now{};
    now.cbSize = sizeof now;
    // The track position is not asked for, so its changes alone do not cause a repaint.
    now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // No answer counts as unchanged, which avoids a repaint after every message.
    if (!::GetScrollInfo(Handle(), bar->Kind, &now)) return false;
    const SCROLLINFO& was = bar->ScrollInfo;
    return now.nMin != was.nMin || now.nMax != was.nMax || now.nPage != was.nPage || now.nPos != was.nPos;
  };
  return changed(HorzBar.get()) || changed(VertBar.get());
}

void TacScrollWnd::HandleStyleChanged(TMessage& message) {
  if (static_cast<int>(message.WParam) == GWL_EXSTYLE && message.LParam != 0) {
    const auto* change = reinterpret_cast<const STYLESTRUCT*>(message.LParam);
    // Updated before the window's own routine runs, so any layout or painting it sets off already
    // uses the new side.
    BarOnLeft = (change->styleNew & WS_EX_LEFTSCROLLBAR) != 0;
  }
  CallSavedProc(message);
}

// Timers and capture are released while the shared state still holds their ids; ForgetTrackState
// wipes them, so it must come after.
void TacScrollWnd::BeforeRelease() {
  TacScrollTrackState& track = ScrollTrackState();
  if (track.HoverWindow == Handle() && track.HoverTimer && ::IsWindow(Handle()))
    ScrollTimers().Kill(Handle(), track.HoverTimer);
  // Tested apart from the hover timer, because the hover window and the hot window are separate
  // fields and may differ.
  if (track.HotWindow == Handle() && ::IsWindow(Handle())) {
    if (track.RepeatTimer) ScrollTimers().Kill(Handle(), track.RepeatTimer);
    // Capture is given up only if this window still holds it, so another window's capture is not
    // broken.
    if (track.PressedPart != sbpNone && ::GetCapture() == Handle()) ::ReleaseCapture();
  }
  ThumbDragging = false;
  ForgetTrackState();
  TacMainWnd::BeforeRelease();
}

void TacScrollWnd::ForgetTrackState() {
  TacScrollTrackState& track = ScrollTrackState();
  if (track.HoverWindow == Handle()) {
    track.HoverWindow = nullptr;
    track.HoverTimer = 0;
    track.HoverKind = -1;
  }
  // An interaction on another window is left untouched; the state is shared by all handlers.
  if (track.HotWindow != Handle()) return;
  track = TacScrollTrackState{};
}

// Brings the handler into line with the skin data: creates one when skinned, drops it when not.
// Calling it again without a change keeps the existing handler. During loading, destruction or
// design it does nothing, so the handler stays as it is.
void UpdateScrollWndHandler(TsCommonData& skinData, TacHandlerPtr<TacScrollWnd>& handler) {
  auto* owner = dynamic_cast<TWinControl*>(skinData.OwnerControl);
  if (owner) {
    const TComponentState state = owner->ComponentState();
    if (state.Contains(csLoading) || state.Contains(csDestroying) || state.Contains(csDesigning)) return;
  }
  const HWND window = owner && owner->HandleAllocated() ? owner->Handle() : nullptr;
  if (skinData.Skinned()) {
    // The two kinds of bar take turns: flat bars go off before a handler is created, and come back
    // below only after the handler is gone.
    SwitchFlatScrollBars(window, false);
    // A handler that has let go of its window is replaced by a new one rather than hooked again.
    if (handler && handler->Unhooked()) handler.reset();
    // Without a window there is nothing to hook yet, so a later call has to create the handler.
    if (handler || !window) return;
    handler = TacMainWnd::Create<TacScrollWnd>(window, &skinData, skinData.GetSkinManager(), skinData.SkinSection,
                                               true);
  } else {
    handler.reset();
    SwitchFlatScrollBars(window, true);
  }
}

}  // namespace tervane

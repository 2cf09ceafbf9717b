/*
 * Paints the frame and scroll bars of a combo box's list window and decides who gets the mouse
 * messages that fall on them. CreateFor makes the handler and, for a list that drops down, has the
 * window's frame computed again. For a frame paint, PrepareCache fills the cache bitmap, the edge
 * strips are copied from it and the scroll bars go over them. Button messages are first turned
 * into a hit code, which tells a bar from the list itself.
 */
#include "skin/controls/edits/ComboListHandler.h"

#include <cstring>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/ui/DcPainting.h"

namespace tervane {

namespace combo_list_handler {

// The list messages a combo box sends around showing its list.
constexpr UINT kListActivated = 0x1AE;
constexpr UINT kListDeactivated = 0x1AF;

TRect WindowBounds(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

// The halves are signed: on a screen left of the main one, 0xFFF6 means -10, and without the cast
// it would be read as 65526.
TPoint SignedPoint(LPARAM value) {
  return {static_cast<Integer>(static_cast<SmallInt>(LOWORD(value))),
          static_cast<Integer>(static_cast<SmallInt>(HIWORD(value)))};
}

}  // namespace combo_list_handler

TacHandlerPtr<TacComboListWnd> TacComboListWnd::CreateFor(HWND list, TsCommonData* skinData, TacSkinTables* manager,
                                                          const AnsiString& section, bool repaint, bool simple) {
  TacHandlerPtr<TacComboListWnd> handler(new TacComboListWnd(list, skinData, manager));
  // Set before Initialize, so that painting set off there already knows the kind of list.
  handler->SimpleStyle = simple;
  handler->Initialize(section, repaint);
  if (!simple) {
    // The frame computed again with the handler in place, at the list's own size: a pixel wider
    // would show on the first drop only, for the combo box sizes its list again at every drop.
    const TRect bounds = combo_list_handler::WindowBounds(list);
    ::SetWindowPos(list, nullptr, 0, 0, bounds.Width(), bounds.Height(),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOCOPYBITS | SWP_NOOWNERZORDER |
                       SWP_NOSENDCHANGING);
  }
  return handler;
}

void TacComboListWnd::Created(const AnsiString& /*section*/) {
  ListActive = false;
  WindowRect = combo_list_handler::WindowBounds(Handle());
}

// HookList passes false for a box without items, so an empty list keeps its visual style whatever
// the base class would answer.
bool TacComboListWnd::KeepsVisualStyle(bool repaint) const {
  return !repaint || TacEditWnd::KeepsVisualStyle(repaint);
}

bool TacComboListWnd::ReleasesCaptureAfterBarPress() const {
  return SimpleStyle || (SkinData() && SkinData()->OwnerControl);
}

bool TacComboListWnd::PassesBarReleaseOn() const {
  if (SkinData() && SkinData()->OwnerControl) return TacEditWnd::PassesBarReleaseOn();
  return SimpleStyle;
}

// A simple list leaves its cache to the rebuild command. One that drops down is drawn here as a
// flat rectangle with a border, at the window's present size, since the combo box may size it anew
// at each drop.
void TacComboListWnd::PrepareCache() {
  ReadGeometry();
  if (SimpleStyle) {
    SendSkinCommand(Handle(), scRebuildCache);
    return;
  }
  TsCommonData& data = *SkinData();
  const TRect bounds = combo_list_handler::WindowBounds(Handle());
  data.UpdateIndexes();
  SetSkinParams();
  data.PrepareCacheBitmap();
  TBitmap& cache = *data.CacheBitmap;
  cache.SetSize(bounds.Width(), bounds.Height());
  {
    TCanvas& canvas = *cache.Canvas();
    const TCanvasLock lock(canvas);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(EditColor);
    canvas.Pen()->SetColor(BorderPenColor);
    canvas.Rectangle(0, 0, bounds.Width(), bounds.Height());
  }
  // The cache now matches the list, so the mark is lowered here by hand; no rebuild command does
  // it on this path.
  data.BackgroundChanged = false;
}

// Fills in a hit test message and hands it straight to HitTest, so nothing is sent to the window.
// The casts to Word keep the low 16 bits, and negative coordinates survive the packing.
LRESULT TacComboListWnd::HitCode(TPoint screen) {
  TMessage test{};
  test.Msg = WM_NCHITTEST;
  test.LParam = MAKELPARAM(static_cast<Word>(screen.X), static_cast<Word>(screen.Y));
  HitTest(test);
  return test.Result;
}

void TacComboListWnd::WndProc(TMessage& message) {
  TsCommonData* data = SkinData();
  if (Unhooked() || !data || !data->Skinned()) {
    TacEditWnd::WndProc(message);
    return;
  }
  switch (message.Msg) {
    case WM_ERASEBKGND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      CallSavedProc(message);
      return;
    case WM_NCCALCSIZE:
      HandleNCCalcSize(message);
      return;
    case WM_NCPAINT:
      // During a scroll message the frame paint is left to the base class.
      if (ScrollMessageBusy) break;
      HandleNCPaint(message);
      return;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      HandleNCButtonDown(message);
      return;
    case combo_list_handler::kListActivated:
      ListActive = true;
      break;
    // The flag only steers HandlePrint; the message itself still goes on to the base class, as the
    // activating one does.
    case combo_list_handler::kListDeactivated:
      ListActive = false;
      data->BackgroundChanged = true;
      break;
    case WM_LBUTTONUP:
      HandleButtonUp(message);
      return;
    case WM_PRINT:
    case WM_PRINTCLIENT:
      HandlePrint(message);
      return;
    default:
      break;
  }
  TacEditWnd::WndProc(message);
  // After the base class, so that the scroll data is read for the window's new size.
  if (message.Msg == WM_WINDOWPOSCHANGED) ReloadScrollInfo(true);
}

void TacComboListWnd::HandleNCPaint(TMessage& message) {
  ReadGeometry();
  PrepareCache();
  if (!DialogMode) RestoreCornerBackground(SkinData(), 0, *this);
  const TWindowDC dc(Handle());
  // Puts the DC's settings back once the strips and bars are painted.
  const TSavedDC saved(dc.Handle());
  TBitmap& cache = *SkinData()->CacheBitmap;
  {
    const TCanvasLock lock(*cache.Canvas());
    CopyDCRect(dc.Handle(), 0, 0, kFrameWidth, 0, 0, cache.Canvas()->Handle(), cache.Height(), cache.Width());
  }
  PaintScrollBars(dc.Handle(), -1);
  if (SimpleStyle) PaintStripBelow();
  message.Result = 0;
}

// Here lParam holds screen coordinates and can be tested as it is, while HandleButtonUp gets
// client ones and converts them first.
void TacComboListWnd::HandleNCButtonDown(TMessage& message) {
  // A press on the frame is not passed on; one on a skinned bar scrolls.
  message.WParam = static_cast<WPARAM>(HitCode(combo_list_handler::SignedPoint(message.LParam)));
  message.Result = 0;
  if (message.WParam == HTHSCROLL || message.WParam == HTVSCROLL) HandleNCLButtonDown(message);
}

void TacComboListWnd::HandleButtonUp(TMessage& message) {
  ReadGeometry();
  const TPoint client = combo_list_handler::SignedPoint(message.LParam);
  const TPoint screen{client.X + WindowRect.Left, client.Y + WindowRect.Top};
  const LPARAM clientParam = message.LParam;
  message.WParam = static_cast<WPARAM>(HitCode(screen));
  if (message.WParam != HTNOWHERE && message.WParam != HTCLIENT) {
    // Off the client area the release is handed on in screen coordinates, as a message for the
    // frame would carry them.
    message.LParam = MAKELPARAM(static_cast<Word>(screen.X), static_cast<Word>(screen.Y));
    HandleLButtonUp(message);
    if (SimpleStyle) ::ReleaseCapture();
    return;
  }
  // Over the client area the list sees the release once, with the hit code as its wParam; a press
  // on a bar under way ends first.
  message.LParam = clientParam;
  // Read before HandleLButtonUp, which ends the press; afterwards it could not be told that a bar
  // had been held.
  const bool barPressed = ScrollTrackState().PressedPart != sbpNone;
  HandleLButtonUp(message);
  // Passed on here only if the bar's release was not passed on already, else the list would see it
  // twice.
  if (barPressed && !PassesBarReleaseOn()) CallSavedProc(message);
}

void TacComboListWnd::HandlePrint(TMessage& message) {
  const HDC dc = reinterpret_cast<HDC>(message.WParam);
  if (!dc || !::IsWindowVisible(Handle())) return;
  PrepareCache();
  CallSavedProc(message);
  // A client print is complete once the list has painted itself, and an empty list gets neither
  // frame nor bars.
  if (message.Msg == WM_PRINTCLIENT || ::SendMessageA(Handle(), LB_GETCOUNT, 0, 0) < 1) return;
  const TRect bounds = combo_list_handler::WindowBounds(Handle());
  // While a bar is held or the list is active the frame strips are left out; the bars are painted
  // either way.
  if (ScrollTrackState().PressedPart == sbpNone && !ListActive) {
    TBitmap& cache = *SkinData()->CacheBitmap;
    const TCanvasLock lock(*cache.Canvas());
    CopyDCRect(dc, 0, 0, kPrintFrameWidth, 0, 0, cache.Canvas()->Handle(), bounds.Height(), bounds.Width());
  }
  PaintScrollBars(dc, -1);
}

// Fills the part of a simple combo box that its list leaves free at the bottom with the parent's
// background.
void TacComboListWnd::PaintStripBelow() {
  const HWND combo = ::GetParent(Handle());
  const HWND parent = combo ? ::GetParent(combo) : nullptr;
  if (!parent) return;
  TsBackgroundQuery query;
  query.PaintThrough = 0;
  QueryWindowBackground(query, parent, false);
  if (query.Kind != bqBitmap || !query.Bmp) return;
  const TRect comboRect = combo_list_handler::WindowBounds(combo);
  const TRect parentRect = combo_list_handler::WindowBounds(parent);
  // With the combo box ending at 300 and the list at 292, a strip 8 high is left; 0 or less means
  // there is nothing to fill.
  const Integer below = comboRect.Bottom - WindowRect.Bottom;
  if (below <= 0) return;
  // The answer's bitmap is a picture of the parent; it is copied through a DIB of its own.
  TBitmap strip(comboRect.Width(), below, pf32bit);
  const TPoint source{comboRect.Left - parentRect.Left + query.X,
                      comboRect.Top - parentRect.Top + WindowSize.cy + query.Y};
  if (!CopyBackgroundPixels(*query.Bmp, source, strip.Dib())) return;
  const TWindowDC comboDC(combo);
  const TCanvasLock lock(*strip.Canvas());
  ::BitBlt(comboDC.Handle(), 0, comboRect.Height() - below, comboRect.Width(), below, strip.Canvas()->Handle(), 0, 0,
           SRCCOPY);
}

}  // namespace tervane

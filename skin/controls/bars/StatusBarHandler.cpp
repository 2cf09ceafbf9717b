/*
 * Paints a status bar from a cache bitmap that holds the whole window, frame included.
 * WM_ERASEBKGND does the real work: PaintWindow rebuilds the cache through PrepareCache,
 * background first and panels on top, and copies it out. Coordinates in the cache count from the
 * window's corner, so panel rectangles, which arrive in client coordinates, are shifted before
 * use. ReadGeometry runs ahead of PrepareCache on each path, since the cache is sized from
 * WindowSize. The layout is asked of the window, while texts, styles and fonts come from the
 * StatusBar control, which may be null.
 */
#include "skin/controls/bars/StatusBarHandler.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/sections/SkinItems.h"

namespace tervane {

namespace status_bar_handler {

// Copies an area between two 32-bit bitmaps, clipped to both.
void CopyPixels(TDib& target, TPoint at, const TDib& source, const TRect& area) {
  // Pixels outside either bitmap are skipped, not moved: with area.Left -2 and at.X 0, two columns
  // are dropped and source column 0 lands in target column 2.
  for (Integer y = 0; y < area.Height(); ++y) {
    const Integer sy = area.Top + y, ty = at.Y + y;
    if (sy < 0 || sy >= source.Height() || ty < 0 || ty >= target.Height()) continue;
    for (Integer x = 0; x < area.Width(); ++x) {
      const Integer sx = area.Left + x, tx = at.X + x;
      if (sx < 0 || sx >= source.Width() || tx < 0 || tx >= target.Width()) continue;
      std::copy_n(source.ScanLine(sy) + 4 * sx, 4, target.ScanLine(ty) + 4 * tx);
    }
  }
}

TRect Shrunk(TRect rect, Integer by) {
  rect.Inflate(-by, -by);
  return rect;
}

}  // namespace status_bar_handler

using namespace status_bar_handler;

void TacStatusBarWnd::Created(const AnsiString& section) {
  if (section.empty()) SkinData()->SetSkinSection("STATUSBAR");
  // The cast gives null when the owner is not a status bar, so later code has to test StatusBar
  // before using it.
  StatusBar = dynamic_cast<TStatusBar*>(SkinData()->OwnerControl);
}

bool TacStatusBarWnd::IsSimple() const { return ::SendMessageA(Handle(), SB_ISSIMPLE, 0, 0) == 1; }

// This counts the window's parts, which need not match the control's Panels collection; ValidPanel
// tests against the latter.
Integer TacStatusBarWnd::PanelCount() const {
  return static_cast<Integer>(::SendMessageA(Handle(), SB_GETPARTS, 0, 0));
}

TRect TacStatusBarWnd::PanelRect(Integer index) const {
  // Zeroed first, so a request the window does not answer still yields an empty rectangle.
  RECT rect{};
  if (index < 0 || index >= PanelCount()) return {};
  ::SendMessageA(Handle(), SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
  return {rect.left, rect.top, rect.right, rect.bottom};
}

// Also turns down the index -1 that PaintPanels passes in simple mode.
bool TacStatusBarWnd::ValidPanel(Integer index) const {
  return StatusBar && index >= 0 && index < StatusBar->Panels()->Count();
}

AnsiString TacStatusBarWnd::PanelText(Integer index) const {
  if (PanelCount() == 0) return {};
  // The system answers WM_GETTEXT with the first panel's text even in simple mode, so a status
  // bar control's own simple text is taken; a bare window has only its window text to give.
  if (IsSimple()) return StatusBar ? StatusBar->SimpleText() : ReadWindowCaptionAnsi(Handle());
  if (!StatusBar) return {};
  // A control without panel objects has one text to offer, so it is given for whatever index was
  // asked.
  if (StatusBar->Panels()->Count() == 0) return StatusBar->SimpleText();
  return ValidPanel(index) ? StatusBar->Panels()->Items(index)->Text() : AnsiString();
}

void TacStatusBarWnd::WndProc(TMessage& message) {
  TsCommonData& data = *SkinData();
  // The bar may be on its way out: the handler, which may outlive the window, lets go of it.
  if (message.Msg == WM_DESTROY || message.Msg == WM_NCDESTROY) StatusBar = nullptr;
  if (data.Skinned()) {
    switch (message.Msg) {
      // Invalidating with the erase flag makes BeginPaint send WM_ERASEBKGND, and that message
      // paints the bar. The BeginPaint and EndPaint pair also validates the window; without it
      // WM_PAINT would keep coming.
      case WM_PAINT: {
        ::InvalidateRect(Handle(), nullptr, TRUE);
        PAINTSTRUCT paint{};
        ::BeginPaint(Handle(), &paint);
        ::EndPaint(Handle(), &paint);
        message.Result = 0;
        return;
      }
      case WM_ERASEBKGND:
        PaintWindow(reinterpret_cast<HDC>(message.WParam));
        message.Result = 1;
        return;
      case WM_NCPAINT:
        // While an animation plays the frame is left alone, but the message still counts as
        // handled, so the system's frame does not appear.
        if (!AnimationPlaying()) PaintBorder(nullptr);
        message.Result = 0;
        return;
      case WM_PRINT: {
        // A print's DC holds the whole window.
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (!dc) return;
        ReadGeometry();
        PrepareCache();
        ::BitBlt(dc, 0, 0, WindowSize.cx, WindowSize.cy, data.CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
        return;
      }
      default:
        break;
    }
  }
  TacMainWnd::WndProc(message);
  // The base call may leave the handler unhooked, so that is asked first. RDW_ERASE is needed
  // because the painting hangs on WM_ERASEBKGND.
  if (message.Msg == WM_SIZE && !Unhooked() && data.Skinned())
    ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void TacStatusBarWnd::PaintWindow(HDC given) {
  ReadGeometry();
  PrepareCache();
  TBitmap& cache = *SkinData()->CacheBitmap;
  if (given) {
    // The client area's DC: the cache holds the whole window.
    const TRect client = ClientRectInWindow(Handle());
    ::BitBlt(given, 0, 0, client.Width(), client.Height(), cache.Canvas()->Handle(), client.Left, client.Top,
             SRCCOPY);
    return;
  }
  TWindowDC dc(Handle());
  ::BitBlt(dc.Handle(), 0, 0, WindowSize.cx, WindowSize.cy, cache.Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TacStatusBarWnd::PrepareCache() {
  TsCommonData& data = *SkinData();
  data.PrepareCacheBitmap();
  // The reference is taken after PrepareCacheBitmap, which has to provide the bitmap.
  TBitmap& cache = *data.CacheBitmap;
  cache.SetSize(WindowSize.cx, WindowSize.cy);
  TsBackgroundInfo background;
  data.GetParentBackgroundInfo(background);
  PaintControlItem(data, background, true, cache.Dib(), ParentOffset, {0, 0, WindowSize.cx, WindowSize.cy}, 0);
  PaintPanels();
  // Cleared last, when the picture is complete: PaintBorder reuses the cache as it stands while
  // this flag is false.
  data.BackgroundChanged = false;
}

void TacStatusBarWnd::PaintPanels() {
  if (IsSimple()) {
    // One area for the whole bar: a window of 200 by 22 gives {0, 1, 199, 21}.
    PaintPanel(-1, {0, 1, WindowSize.cx - 1, WindowSize.cy - 1});
    return;
  }
  const TRect client = ClientRectInWindow(Handle());
  const Integer count = PanelCount();
  for (Integer i = 0; i < count; ++i) {
    TRect rect = PanelRect(i);
    // With the client area at (1, 1), a panel {0, 2, 100, 22} becomes {1, 3, 101, 23} here and {2,
    // 4, 100, 22} once shrunk.
    rect.Offset(client.Left, client.Top);
    PaintPanel(i, Shrunk(rect, 1));
  }
}

void TacStatusBarWnd::PaintPanel(Integer index, TRect rect) {
  TsCommonData& data = *SkinData();
  TacSkinTables* manager = DataManager();
  TBitmap& cache = *data.CacheBitmap;
  const bool simple = IsSimple();
  TRect text = Shrunk(rect, 1);
  // Without a manager or a valid section the panel gets no frame, but its text is still written
  // below.
  if (manager && SectionIndexValid(manager, data.SectionIndex)) {
    const Integer mask = InheritedImageIndexOf(manager, data.SectionIndex, data.SkinSection, "STATUSPANELMASK");
    if (ImageIndexValid(manager, mask)) {
      const TRect frame = simple ? TRect{0, 0, WindowSize.cx, WindowSize.cy} : rect;
      PaintMaskNineSlice(cache.Dib(), frame, false, 0, manager->ImageTable()[static_cast<std::size_t>(mask)],
                         TsBackgroundInfo{});
    } else if (!simple && index < PanelCount() - 1) {
      PaintDivider(rect);
    }
  }
  if (ValidPanel(index)) {
    TStatusPanel* panel = StatusBar->Panels()->Items(index);
    if (panel->Style() == psOwnerDraw) {
      if (StatusBar->OnDrawPanel) {
        // The bar's own canvas is pointed at the cache while the event runs, so what the event
        // draws there is copied out with the rest.
        TCanvasOnDC onCache(*StatusBar->Canvas(), cache.Canvas()->Handle());
        StatusBar->OnDrawPanel(StatusBar, panel, rect);
      }
      // Returns even when no event is set; an owner-drawn panel never gets the standard text.
      return;
    }
  }
  // For a rect of {2, 4, 100, 22} the text area ends up as {5, 5, 95, 20}, so the caption is cut
  // to 90 pixels.
  text.Bottom -= 1;
  text.Left += 2;
  text.Right -= 4;
  if (!StatusBar) return;
  TCanvas& canvas = *cache.Canvas();
  // The font must be set before the cut, because the text is measured on this canvas.
  canvas.Font()->Assign(StatusBar->Font());
  const AnsiString shown = CutTextWithEllipsis(canvas, PanelText(index), text.Width());
  const bool ownAlignment = !StatusBar->SimplePanel() && ValidPanel(index);
  const UINT flags = ControlTextFlags(*StatusBar, ownAlignment ? StatusBar->Panels()->Items(index)->Alignment()
                                                              : taLeftJustify);
  ::SetBkMode(canvas.Handle(), TRANSPARENT);
  WriteControlText(canvas, shown.c_str(), true, false, data, flags | DT_VCENTER | DT_SINGLELINE, text);
}

void TacStatusBarWnd::PaintDivider(const TRect& rect) {
  TacSkinTables* manager = DataManager();
  const Integer section = SectionIndexOf(manager, "DIVIDER");
  if (!SectionIndexValid(manager, section)) return;
  const Integer mask = InheritedImageIndexOf(manager, section, "DIVIDER", "BORDERSMASK");
  if (!ImageIndexValid(manager, mask)) return;
  // A frame 4 pixels wide gives a divider of 3; with rect.Right at 100 it covers columns 97 to 99,
  // inside the panel's right end.
  const Integer width = MaskFrameWidth(manager->ImageTable()[static_cast<std::size_t>(mask)]) - 1;
  const Integer height = WindowSize.cy - 2;
  if (width <= 0 || height <= 0) return;
  TDib& cache = SkinData()->CacheBitmap->Dib();
  const Integer left = rect.Right - width;
  // Painted on a bitmap of its own, because the cache serves as the background being read
  // meanwhile. In a bar 22 high it goes back to rows 1 to 20.
  auto divider = CreateBitmap32(width, height);
  CopyPixels(*divider, {0, 0}, cache, Bounds(left, rect.Top, width, height));
  PaintSkinItemByIndex(section, "DIVIDER", MakeBackgroundInfo(&cache, 0, 0), -1, -1, manager, *divider, {left, 1},
                       {0, 0, width, height}, 0);
  CopyPixels(cache, {left, 1}, *divider, {0, 0, width, height});
}

void TacStatusBarWnd::PaintBorder(HDC given) {
  ReadGeometry();
  if (!StatusBar) return;
  const Integer border = StatusBar->BorderWidth();
  TsCommonData& data = *SkinData();
  // Comes before the border test, so a bar without a border also leaves here with a current cache.
  if (data.BackgroundChanged || !data.CacheBitmap) PrepareCache();
  if (border <= 0) return;
  HDC dc = given ? given : ::GetWindowDC(Handle());
  if (!dc) return;
  {
    // The block ends before ReleaseDC, so the clip is undone while the DC is still held.
    TSavedDC saved(dc);
    ::ExcludeClipRect(dc, border, border, WindowSize.cx - border, WindowSize.cy - border);
    ::BitBlt(dc, 0, 0, WindowSize.cx, WindowSize.cy, data.CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
  }
  // A DC passed in stays the caller's to release.
  if (!given) ::ReleaseDC(Handle(), dc);
}

}  // namespace tervane

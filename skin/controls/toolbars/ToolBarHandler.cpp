/*
 * Paints a system toolbar from the skin by answering its paint, border and print messages and
 * leaving the others to TacMainWnd. PaintBorder and PaintContent both go through UpdateCache,
 * which rebuilds the background bitmap only while the skin data's BackgroundChanged is set. The
 * buttons are drawn over a copy of that bitmap, each in a small piece of its own, and the result
 * reaches the window in one blit. Button rectangles are therefore in cache coordinates, which
 * start at the window's corner and not at the client area's.
 */
#include "skin/controls/toolbars/ToolBarHandler.h"

#include <commctrl.h>

#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/controls/toolbars/ToolButtonLayout.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/sections/SkinItems.h"
#include "skin/engine/ui/DcPainting.h"

namespace tervane {

namespace tool_bar_handler {

// A window's DC (whole window or client area), its state saved and given back, released on every
// path.
class TWindowDCScope {
 public:
  // Members are initialised in the order they are declared, so dc_ must stay declared before
  // saved_, which reads it. Get gives null when no DC could be had, and callers test for that.
  TWindowDCScope(HWND window, bool wholeWindow)
      : window_(window), dc_(wholeWindow ? ::GetWindowDC(window) : ::GetDC(window)), saved_(dc_ ? ::SaveDC(dc_) : 0) {}
  ~TWindowDCScope() {
    if (!dc_) return;
    ::RestoreDC(dc_, saved_);
    ::ReleaseDC(window_, dc_);
  }
  TWindowDCScope(const TWindowDCScope&) = delete;
  TWindowDCScope& operator=(const TWindowDCScope&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  int saved_;
};


const TsMaskData* ImageAt(const TacSkinTables* tables, Integer index) {
  if (!ImageIndexValid(tables, index)) return nullptr;
  return &tables->ImageTable()[static_cast<std::size_t>(index)];
}

TSize FrameOf(const TsMaskData& mask) {
  return ToolImageFrame(TSize{mask.SourceRect.Width(), mask.SourceRect.Height()}, mask.FrameCount, mask.MaskLayout);
}

}  // namespace tool_bar_handler

// The first call has no buffer and gives the length without the terminating zero, hence the extra
// byte: "Open" gives 4 and a buffer of 5. An unknown command gives -1, which ends as an empty
// string.
AnsiString ReadToolButtonText(HWND toolbar, Integer commandId) {
  const LRESULT length = ::SendMessageA(toolbar, TB_GETBUTTONTEXTA, static_cast<WPARAM>(commandId), 0);
  if (length <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied =
      ::SendMessageA(toolbar, TB_GETBUTTONTEXTA, static_cast<WPARAM>(commandId), reinterpret_cast<LPARAM>(buffer.data()));
  if (copied <= 0) return {};
  return AnsiString(buffer.data(), static_cast<std::size_t>(std::min<LRESULT>(copied, length)));
}

void TacToolBarWnd::WndProc(TMessage& message) {
  TsCommonData& data = *SkinData();
  if (IsSkinCommand(message)) {
    // The flag the painters set is cleared too when the skin data alone would no longer say so.
    if (SkinCommandOf(message) == scUpdateFinished && (data.Updating || data.IsUpdating())) {
      // The flag goes first because RDW_UPDATENOW paints before RedrawWindow returns.
      data.SetUpdating(false);
      ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      return;
    }
    return TacMainWnd::WndProc(message);
  }
  switch (message.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      // Set before the inherited handling, so that painting it causes, and the WM_NCPAINT sent
      // after it, rebuild the cache for the new size.
      data.BackgroundChanged = true;
      TacMainWnd::WndProc(message);
      ::SendMessageA(Handle(), WM_NCPAINT, 0, 0);
      return;
    case WM_PAINT:
      if (!::IsWindowVisible(Handle())) break;
      return PaintToolBar(message);
    // Nothing is erased: the content blit brings background and buttons together, and erasing
    // first would only flicker.
    case WM_ERASEBKGND:
      return;
    case WM_NCPAINT:
      return PaintBorder();
    // A print request carries its DC in WParam, where PaintContent looks for it; unlike WM_PAINT
    // it does not ask UpdatingNow.
    case WM_PRINT:
      return PaintContent(message);
    default:
      break;
  }
  TacMainWnd::WndProc(message);
  // The toolbar's own routine may have handed the hover to another window (a tooltip): the
  // toolbar under the mouse takes it back.
  if (message.Msg == WM_MOUSEMOVE)
    if (TsSkinManager* manager = DefaultManager();
        manager && !manager->Designing() && ::IsWindowEnabled(Handle()))
      manager->SetActiveControl(Handle());
}

// A yes from the parent is enough. The answer is also stored, and WndProc looks at it when
// scUpdateFinished arrives.
bool TacToolBarWnd::UpdatingNow() {
  TsCommonData& data = *SkinData();
  const HWND parent = ::GetParent(Handle());
  data.Updating = (parent && SendSkinQuery(parent, scQueryUpdating)) || data.IsUpdating();
  return data.Updating;
}

void TacToolBarWnd::UpdateCache() {
  TsCommonData& data = *SkinData();
  // Read even when the cache is kept: the window may have moved, and PaintToolButton needs
  // WindowRect to place the cursor.
  ReadGeometry();
  if (!data.BackgroundChanged) return;
  RECT client{};
  ::GetClientRect(Handle(), &client);
  ClientArea = TRect{client.left, client.top, client.right, client.bottom};
  PaintWindowBackgroundCache(&data, Handle(), false);
  RestoreCornerBackground(&data, 0, *this);
  // This takes the top and bottom borders as equal: a window 40 high with a client area 36 high
  // gives 2. The painters of the content use it for both axes.
  BorderWidth = (WindowSize.cy - ClientArea.Height()) / 2;
  data.BackgroundChanged = false;
}

void TacToolBarWnd::PaintBorder() {
  if ((::GetWindowLongPtrA(Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) == 0 || UpdatingNow()) return;
  UpdateCache();
  TBitmap* cache = SkinData()->CacheBitmap.get();
  if (!cache) return;
  tool_bar_handler::TWindowDCScope dc(Handle(), true);
  if (!dc.Get()) return;
  CopyDCRect(dc.Get(), 0, 0, (WindowSize.cx - ClientArea.Width()) / 2, 0, 0, cache->Canvas()->Handle(),
                  cache->Height(), cache->Width());
}

void TacToolBarWnd::PaintToolBar(TMessage& message) {
  const tervane::TPaintDC paint(Handle());
  if (!UpdatingNow()) PaintContent(message);
}

void TacToolBarWnd::PaintContent(TMessage& message) {
  UpdateCache();
  TBitmap* cache = SkinData()->CacheBitmap.get();
  if (!cache || cache->Empty()) return;
  // Buttons go onto a copy, so the cache stays plain background for later paints, for separators
  // and for faded buttons.
  TBitmap buttons(cache->Width(), cache->Height());
  PaintButtons(buttons);
  // The cache includes the border, the client DC does not: from a cache of 204 by 40 with a border
  // of 2, 200 by 36 pixels are copied, starting at (2, 2).
  const Integer width = cache->Width() - 2 * BorderWidth, height = cache->Height() - 2 * BorderWidth;
  if (auto given = reinterpret_cast<HDC>(message.WParam)) {
    ::BitBlt(given, 0, 0, width, height, buttons.Canvas()->Handle(), BorderWidth, BorderWidth, SRCCOPY);
    return;
  }
  tool_bar_handler::TWindowDCScope dc(Handle(), false);
  if (dc.Get()) ::BitBlt(dc.Get(), 0, 0, width, height, buttons.Canvas()->Handle(), BorderWidth, BorderWidth, SRCCOPY);
}

void TacToolBarWnd::PaintButtons(TBitmap& target) {
  TBitmap& cache = *SkinData()->CacheBitmap;
  ::BitBlt(target.Canvas()->Handle(), 0, 0, cache.Width(), cache.Height(), cache.Canvas()->Handle(), 0, 0, SRCCOPY);
  const LRESULT count = ::SendMessageA(Handle(), TB_BUTTONCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    RECT item{};
    if (!::SendMessageA(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
    TRect rect{item.left, item.top, item.right, item.bottom};
    // From client to cache coordinates: with a border of 2, a button at (0, 0) lies at (2, 2).
    rect.Offset(BorderWidth, BorderWidth);
    PaintToolButton(static_cast<Integer>(i), rect, target);
  }
}

void TacToolBarWnd::PaintSeparator(const TRect& rect, TBitmap& target) {
  TacSkinTables* skin = DefaultSkinTables();
  const Integer section = SectionIndexOf(skin, "DIVIDER");
  // Without a border image for the divider, the background already in target stays as it is.
  if (!ImageIndexValid(skin, InheritedImageIndexOf(skin, section, "DIVIDER", "BORDERSMASK"))) return;
  TBitmap& cache = *SkinData()->CacheBitmap;
  TBitmap piece(rect.Width(), rect.Height());
  ::BitBlt(piece.Canvas()->Handle(), 0, 0, rect.Width(), rect.Height(), cache.Canvas()->Handle(), rect.Left, rect.Top,
           SRCCOPY);
  const Integer middle = rect.Width() / 2;
  // Four pixels wide about the middle and two short at top and bottom: a separator of 8 by 22
  // gives columns 3 to 6 and rows 2 to 19.
  const TRect strip{middle - 1, 2, middle + 3, rect.Height() - 2};
  PaintSkinItemByIndex(section, "DIVIDER", MakeBackgroundInfo(&cache.Dib(), 0, 0), -1, -1, skin, piece.Dib(),
                       TPoint{rect.Left + strip.Left, rect.Top + strip.Top}, strip, 0);
  ::BitBlt(target.Canvas()->Handle(), rect.Left, rect.Top, rect.Width(), rect.Height(), piece.Canvas()->Handle(), 0, 0,
           SRCCOPY);
}

void TacToolBarWnd::PaintToolButton(Integer index, const TRect& rect, TBitmap& target) {
  TBBUTTON button{};
  if (!::SendMessageA(Handle(), TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button))) return;
  if (rect.IsEmpty()) return;  // a hidden button has no place
  if ((button.fsStyle & BTNS_SEP) != 0) return PaintSeparator(rect, target);

  TacSkinTables* skin = DefaultSkinTables();
  TBitmap& cache = *SkinData()->CacheBitmap;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  // Adding the window's corner turns cache coordinates into the screen coordinates GetCursorPos
  // uses: with the window at (100, 50), a button at (2, 2) is tested at (102, 52).
  TRect onScreen = rect;
  onScreen.Offset(WindowRect.Left, WindowRect.Top);
  const TacToolButtonLook look = ToolButtonLook(button.fsState, onScreen.Contains(TPoint{cursor.x, cursor.y}));

  TBitmap piece(rect.Width(), rect.Height());
  const Integer toolSection = SectionIndexOf(skin, "TOOLBUTTON");
  PaintSkinItemByIndex(toolSection, "TOOLBUTTON", MakeBackgroundInfo(&cache.Dib(), 0, 0), -1, -1, skin, piece.Dib(),
                       rect.TopLeft(), TRect{0, 0, rect.Width(), rect.Height()}, look.State);

  // The image, when the button names one the toolbar's list holds.
  int cx = 0, cy = 0;
  auto list = reinterpret_cast<HIMAGELIST>(::SendMessageA(Handle(), TB_GETIMAGELIST, 0, 0));
  // A negative iBitmap is no place in the list, and an index past its end names no image; both
  // leave the button with its caption alone.
  if (button.iBitmap >= 0 && list && button.iBitmap < ::ImageList_GetImageCount(list)) {
    ::ImageList_GetIconSize(list, &cx, &cy);
    ::ImageList_SetBkColor(list, CLR_NONE);
    // Stays 0 when no arrow is drawn; otherwise ToolImageLeft moves the image left by half the
    // arrow's width.
    Integer arrowWidth = 0;
    const TsMaskData* arrow = nullptr;
    if ((button.fsStyle & BTNS_WHOLEDROPDOWN) != 0 && skin)
      arrow = tool_bar_handler::ImageAt(skin, skin->CommonIndexes().ScrollBtnGlyphs[1]);
    if (arrow) {
      // The arrow ends two pixels from the right edge: 8 wide in a button 40 wide, it starts at
      // 30, or at 31 when pressed.
      const TSize frame = tool_bar_handler::FrameOf(*arrow);
      DrawMaskImage(piece.Dib(),
                    TPoint{rect.Width() - 2 - frame.cx + look.Shift, (rect.Height() - frame.cy) / 2 + look.Shift},
                    look.State, MakeBackgroundInfo(&piece.Dib(), 0, 0), *arrow, mbNormal);
      arrowWidth = frame.cx;
    }
    ::ImageList_Draw(list, button.iBitmap, piece.Canvas()->Handle(), ToolImageLeft(rect.Width(), cx, arrowWidth, look.Shift),
                     look.Shift + 4, ILD_NORMAL);
  } else {
    // A height of 0 tells ToolTextArea that no image stands above the caption.
    cx = cy = 0;
  }

  const AnsiString caption = ReadToolButtonText(Handle(), button.idCommand);
  if (!caption.empty()) DrawCaption(piece, rect, cy, look.Shift, look.State, caption);

  // Done last so that image and caption fade with the button's face. ToolButtonLook gives a
  // disabled button the normal state, so this blend is what sets it apart.
  if ((button.fsState & TBSTATE_ENABLED) == 0)
    BlendWithKeyColour(piece.Dib(), 0, 0, KeyPixel, 0.4, rect, cache.Dib());  // the bar shows through
  ::BitBlt(target.Canvas()->Handle(), rect.Left, rect.Top, rect.Width(), rect.Height(), piece.Canvas()->Handle(), 0, 0,
           SRCCOPY);
}

void TacToolBarWnd::DrawCaption(TBitmap& button, const TRect& rect, Integer imageHeight, Integer shift, Integer state,
                                const AnsiString& caption) {
  TacSkinTables* skin = DefaultSkinTables();
  TCanvas& canvas = *button.Canvas();
  auto font = reinterpret_cast<HFONT>(::SendMessageA(Handle(), WM_GETFONT, 0, 0));
  LOGFONTA logFont{};
  if (font && ::GetObjectA(font, sizeof logFont, &logFont)) canvas.Font()->SetLogFont(logFont);
  HDC dc = canvas.Handle();
  // The font must be in the DC before the metrics are read and SplitToolCaption measures, or the
  // lines would be worked out for another font.
  TSelectedObject selected(dc, canvas.Font()->Handle());
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(dc, &metrics);
  const TRect area = ToolTextArea(TSize{rect.Width(), rect.Height()}, imageHeight, shift);
  canvas.Brush()->SetStyle(bsClear);
  ::SetBkMode(dc, TRANSPARENT);

  const Integer toolSection = SectionIndexOf(skin, "TOOLBUTTON");
  Integer colours = toolSection;
  // Only a button in the normal state can take its colours from the toolbar's own section, and
  // only if that section sets GiveOwnFont; hot and pressed ones keep those of TOOLBUTTON.
  if (state == 0) {
    const TsGeneralData* own = SkinData()->Section();
    if (own && own->GiveOwnFont) colours = SkinData()->SectionIndex;
  }
  const TacCaptionLines lines = SplitToolCaption(caption, rect.Width(), [&](std::string_view text) {
    return DCTextExtent(dc, AnsiString(text)).cx;
  });
  const bool hot = state != 0;
  // Both parts are filled only when the caption was divided. In an area from 22 to 50 with text 13
  // high, the first line takes 22 to 35 and the second 35 to 50. The second was never measured and
  // may be too wide, hence its ellipsis.
  if (!lines.First.empty() && !lines.Second.empty()) {
    WriteSectionText(canvas, lines.First.c_str(), true, skin, hot, colours, DT_CENTER,
                     TRect{area.Left, area.Top, area.Right, area.Top + metrics.tmHeight});
    WriteSectionText(canvas, lines.Second.c_str(), true, skin, hot, colours, DT_END_ELLIPSIS,
                     TRect{area.Left, area.Top + metrics.tmHeight, area.Right, area.Bottom});
  } else {
    WriteSectionText(canvas, caption.c_str(), true, skin, hot, colours,
                     DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS, area);
  }
}

}  // namespace tervane

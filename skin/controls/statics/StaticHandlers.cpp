#include "skin/controls/statics/StaticHandlers.h"

#include <algorithm>
#include <cstddef>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/controls/commoncontrols/ControlLayout.h"
#include "skin/controls/commoncontrols/LentDC.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/output/SkinnedText.h"

namespace tervane {

namespace static_handlers {

constexpr UINT kRedrawErased = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;

LONG_PTR StyleOf(HWND window) { return ::GetWindowLongPtrA(window, GWL_STYLE); }
LONG_PTR ExStyleOf(HWND window) { return ::GetWindowLongPtrA(window, GWL_EXSTYLE); }

// The canvas draws in a font of its own made from the window's: the control keeps its font.
void UseWindowFont(TCanvas& canvas, HWND window) {
  auto font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
  // A static without a font of its own writes in the system font, as the control itself draws it.
  if (!font) font = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
  LOGFONTA logFont{};
  if (font && ::GetObjectA(font, sizeof logFont, &logFont)) canvas.Font()->SetLogFont(logFont);
}

}  // namespace static_handlers

// ---- TacStaticWnd ----------------------------------------------------------------------------------

bool TacStaticWnd::KeepsOwnLook() const {
  return (static_handlers::StyleOf(Handle()) & WS_TABSTOP) != 0 ||
         (static_handlers::ExStyleOf(Handle()) & WS_EX_STATICEDGE) != 0;
}

void TacStaticWnd::RedrawNow() { ::RedrawWindow(Handle(), nullptr, nullptr, static_handlers::kRedrawErased); }

void TacStaticWnd::SetTextQuietly(TMessage& message) {
  ::SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
  CallSavedProc(message);
  WindowText = ReadWindowCaptionAnsi(Handle());
  SkinData()->BackgroundChanged = true;
  ::SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
  RedrawNow();
}

void TacStaticWnd::WndProc(TMessage& message) {
  if (KeepsOwnLook()) return TacMainWnd::WndProc(message);
  const bool visible = ::IsWindowVisible(Handle()) != FALSE;
  switch (message.Msg) {
    case WM_MOVE:
    case WM_ENABLE:
      if (!visible) break;
      SkinData()->BackgroundChanged = true;
      CallSavedProc(message);
      RedrawNow();
      return;
    case WM_SETTEXT:
      if (!visible) break;
      SetTextQuietly(message);
      return;
    case WM_PAINT: {
      {
        const TPaintDC paint(Handle());  // EndPaint however the painting ends
        if (visible) PaintWindow(message);
      }
      message.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      if (!visible) break;
      message.Result = 1;
      return;
    case WM_NCPAINT:
      message.Result = 0;
      return;
    case WM_PRINT:
      PaintWindow(message);
      return;
    default:
      break;
  }
  TacMainWnd::WndProc(message);
}

HDC TacStaticWnd::CacheDC() { return SkinData()->CacheBitmap->Canvas()->Handle(); }

void TacStaticWnd::RebuildBackground() {
  TsCommonData& data = *SkinData();
  data.BackgroundChanged = true;
  data.PrepareCacheBitmap();
  data.CacheBitmap->SetSize(WindowSize.cx, WindowSize.cy);
  PaintWindowBackgroundCache(&data, Handle(), false);
}

void TacStaticWnd::PaintWindow(TMessage& message) {
  ReadGeometry();
  const TLentDC dc(Handle(), message.WParam, TLentDC::TArea::Window);
  if (!dc.Handle()) return;
  const TSavedDC saved(dc.Handle());
  RebuildBackground();
  if (PaintText()) ::BitBlt(dc.Handle(), 0, 0, WindowSize.cx, WindowSize.cy, CacheDC(), 0, 0, SRCCOPY);
}

UINT TacStaticWnd::TextFlags() const {
  // The alignment styles are read: a dialog's centred or right-aligned label written from the left
  // would no longer line up with what it labels, as the system itself draws it.
  const LONG_PTR style = static_handlers::StyleOf(Handle());
  UINT flags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: flags |= DT_CENTER; break;
    case SS_RIGHT: flags |= DT_RIGHT; break;
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE: flags &= ~static_cast<UINT>(DT_WORDBREAK); break;
    default: break;
  }
  if ((style & SS_NOPREFIX) != 0) flags |= DT_NOPREFIX;
  if ((static_handlers::ExStyleOf(Handle()) & WS_EX_RIGHT) != 0) flags |= DT_RIGHT;
  if (Application && Application->BiDiMode() == bdRightToLeft) flags |= DT_RTLREADING;
  return flags;
}

bool TacStaticWnd::PaintText() {
  if (WindowText.empty()) return true;
  TCanvas& canvas = *SkinData()->CacheBitmap->Canvas();
  canvas.Brush()->SetStyle(bsClear);
  ::SetBkMode(canvas.Handle(), TRANSPARENT);
  static_handlers::UseWindowFont(canvas, Handle());
  WriteControlText(canvas, WindowText.c_str(), true, false, *SkinData(), TextFlags(),
                   TRect{0, 0, WindowSize.cx, WindowSize.cy});
  return true;
}

// ---- TacLinkWnd ------------------------------------------------------------------------------------

void TacLinkWnd::WndProc(TMessage& message) {
  if ((static_handlers::ExStyleOf(Handle()) & WS_EX_STATICEDGE) != 0) return TacStaticWnd::WndProc(message);
  switch (message.Msg) {
    case WM_MOVE:
      SkinData()->BackgroundChanged = true;
      CallSavedProc(message);
      RedrawNow();
      return;
    case WM_SETTEXT:
      CallSavedProc(message);
      WindowText = ReadWindowCaptionAnsi(Handle());
      SkinData()->BackgroundChanged = true;
      RedrawNow();
      return;
    case WM_PAINT: {
      // A link is painted while it is erased.
      { const TPaintDC paint(Handle()); }
      message.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      if (!::IsWindowVisible(Handle())) break;
      PaintWindow(message);
      message.Result = 1;
      return;
    case WM_NCPAINT:
      message.Result = 0;
      return;
    default:
      break;
  }
  TacStaticWnd::WndProc(message);
}

bool TacLinkWnd::PaintText() {
  TCanvas& canvas = *SkinData()->CacheBitmap->Canvas();
  canvas.Brush()->SetStyle(bsClear);
  ::SetBkMode(canvas.Handle(), TRANSPARENT);
  // The metrics as the oldest systems that have them know them (without the padded border).
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
  HFONT font = nullptr;
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
    metrics.lfMessageFont.lfUnderline = TRUE;
    font = ::CreateFontIndirectW(&metrics.lfMessageFont);
  }
  if (font) {
    // The canvas font owns the new font and frees it when it is replaced or goes.
    canvas.Font()->SetHandle(font);
  } else {
    canvas.Font()->SetStyle(canvas.Font()->Style().Include(fsUnderline));
  }
  // Tags with attributes or in small letters ("<a href=...>") are left out too: a link control's
  // text usually has them, and they would otherwise show as raw markup.
  const AnsiString text = StripLinkTags(WindowText);
  WriteControlText(canvas, text.c_str(), true, false, *SkinData(), DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP,
                   TRect{0, 0, WindowSize.cx + 4, WindowSize.cy});
  return true;
}

// ---- TacIconWnd ------------------------------------------------------------------------------------

TacIconWnd::~TacIconWnd() = default;

void TacIconWnd::Created(const AnsiString& /*section*/) {
  isBitmap_ = (static_handlers::StyleOf(Handle()) & 3) != SS_ICON;
}

bool TacIconWnd::PaintText() {
  HDC cache = CacheDC();
  if (!isBitmap_) {
    auto icon = reinterpret_cast<HICON>(::SendMessageA(Handle(), STM_GETICON, 0, 0));
    if (!icon) return false;
    ::DrawIconEx(cache, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    return true;
  }
  auto image = reinterpret_cast<HBITMAP>(::SendMessageA(Handle(), STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (!image || ::GetObjectType(image) != OBJ_BITMAP) return false;
  // The control may have been given another image (and freed the old one) since the last paint.
  if (!bitmap_ || image != shared_) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->ShareHandle(image);
    shared_ = image;
  }
  if (bitmap_->Empty()) return false;
  const Integer width = std::min(WindowSize.cx, bitmap_->Width());
  const Integer height = std::min(WindowSize.cy, bitmap_->Height());
  ::BitBlt(cache, 0, 0, width, height, bitmap_->Canvas()->Handle(), 0, 0, SRCCOPY);
  // The control selects its bitmap into a DC of its own when it paints: ours lets go of it.
  bitmap_->FreeContext();
  return true;
}

}  // namespace tervane

/*
 * Paints push and bitmap buttons from skin data and keeps that look in step with window messages.
 * Focus, enable, text and push changes go to the button's own routine with redrawing off, mark the
 * cached look stale and ask for a paint. HandlePaint then has PaintButton rebuild the cache in a
 * fixed order (geometry, body, caption, glyph, dimming) and copies it over in one go. The layout
 * methods measure text with the font left in the cache canvas. Hover is shared through the skin
 * manager's hover window, which painting and mouse tracking both consult.
 */
#include "skin/controls/buttons/ButtonHandlers.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/graphics/Colors.h"
#include "platform/ui/controls/BitBtn.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/controls/base/ReadableGlyph.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/copies/GlyphDrawing.h"
#include "skin/engine/copies/GlyphLayout.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/pixels/ColourBlends.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/windows/adapter/HandlerKinds.h"

namespace tervane {

namespace {

constexpr UINT kRedrawNow = RDW_INVALIDATE | RDW_UPDATENOW;

bool HasStyle(HWND window, LONG_PTR bits) { return (::GetWindowLongPtrA(window, GWL_STYLE) & bits) != 0; }


}  // namespace

// ---- TacBtnWnd -------------------------------------------------------------------------------------

void TacBtnWnd::Created(const AnsiString& section) {
  if (section.empty()) SkinData()->SetSkinSection("BUTTON");
}

bool TacBtnWnd::IsPushed() const { return (::SendMessageA(Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

// The order of the tests is the priority: pushed beats disabled, and disabled beats hot, so a
// disabled default button still yields 0. The call has a side effect, since a pushed button drops
// its glow here.
Integer TacBtnWnd::ButtonState() {
  if (IsPushed()) {
    ReleaseAllGlowEffects(false);
    return 2;
  }
  if (!::IsWindowEnabled(Handle())) return 0;
  TsSkinManager* manager = DefaultManager();
  if (::GetFocus() == Handle() || (manager && manager->HoverWindow() == Handle())) return 1;
  const LONG_PTR style = ::GetWindowLongPtrA(Handle(), GWL_STYLE);
  const bool isDefault = SkinData()->OwnerControl ? (style & 0xF) == BS_DEFPUSHBUTTON : (style & 1) != 0;
  return isDefault ? 1 : 0;
}

void TacBtnWnd::Redraw() { ::RedrawWindow(Handle(), nullptr, nullptr, kRedrawNow); }

// The body passes the message to the button's own routine, which would paint the system look at
// once if redrawing stayed on. Nothing is repainted here, so the caller asks for the redraw
// itself.
template <class Body>
void TacBtnWnd::WithoutRedraw(Body body) {
  ::SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
  body();
  ::SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
  // The body passed the message on: the program's code it ran may have freed the skin data.
  if (!Unhooked()) SkinData()->BackgroundChanged = true;
}

UINT TacBtnWnd::CaptionFlags() const {
  UINT flags = DT_CENTER | DT_EXPANDTABS;
  if (!HasStyle(Handle(), BS_MULTILINE)) flags |= DT_WORDBREAK;
  if ((::GetWindowLongPtrA(Handle(), GWL_EXSTYLE) & WS_EX_RTLREADING) != 0) flags |= DT_RTLREADING;
  return flags;
}

// Draws the hot look once: MouseAbove blocks a second run until scHoverEnd clears it. The command
// still reaches the base routine afterwards, except when the cursor has already gone.
void TacBtnWnd::HoverStart(TMessage& message) {
  TsCommonData& data = *SkinData();
  TsSkinManager* manager = DefaultManager();
  if (!data.MouseAbove && manager && manager->HoverWindow() == Handle()) {
    RECT bounds{};
    ::GetWindowRect(Handle(), &bounds);
    const TPoint cursor = ReadCursorPos();
    // The mouse already left: no hot look is left behind.
    if (!TRect{bounds.left, bounds.top, bounds.right, bounds.bottom}.Contains(cursor)) return;
    data.MouseAbove = true;
    data.BackgroundChanged = true;
    // The update state has to end before Redraw, because HandlePaint leaves the window alone while
    // IsUpdating holds.
    data.SetUpdating(false);
    Redraw();
    data.UpdateGlow(false, Handle());
  }
  TacMainWnd::WndProc(message);
}

// Compares the cursor with the window rectangle, both in screen coordinates, and calls the manager
// only when the answer changes. The hover window is cleared just when it is this button, so a late
// move message cannot take the hover from another control.
void TacBtnWnd::TrackHover() {
  TsSkinManager* manager = DefaultManager();
  if (!manager || manager->Designing() || !::IsWindowEnabled(Handle())) return;
  RECT bounds{};
  ::GetWindowRect(Handle(), &bounds);
  const bool inside = TRect{bounds.left, bounds.top, bounds.right, bounds.bottom}.Contains(ReadCursorPos());
  if (inside && manager->HoverWindow() != Handle())
    manager->SetActiveControl(Handle());
  else if (!inside && manager->HoverWindow() == Handle())
    manager->SetActiveControl(nullptr);
}

void TacBtnWnd::WndProc(TMessage& message) {
  TsCommonData& data = *SkinData();
  if (IsSkinCommand(message)) {
    switch (SkinCommandOf(message)) {
      case scUpdateFinished:
        // The flag is cleared and then asked for again, as the update may still be going on. In
        // that case the command ends here without a repaint.
        if (!data.Updating) break;
        data.Updating = false;
        data.Updating = data.IsUpdating();
        if (!data.Updating)
          ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        return;
      case scHoverStart:
        return HoverStart(message);
      case scHoverEnd:
        if (data.MouseAbove) {
          ReleaseAllGlowEffects(false);
          data.MouseAbove = false;
          data.SetUpdating(false);
          data.BackgroundChanged = true;
          Redraw();
        }
        break;
      default:
        break;
    }
    return TacMainWnd::WndProc(message);
  }

  switch (message.Msg) {
    case WM_MOVE:
      // A see-through button shows the parent's pixels beneath it, so a move makes the cached look
      // stale. Hot transparency counts only while the button is highlighted.
      if (const TsGeneralData* section = data.Section();
          section && (section->Transparency > 0 || (section->HotTransparency > 0 && data.IsHighlighted()))) {
        data.BackgroundChanged = true;
        Redraw();
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (!::IsWindowEnabled(Handle())) break;
      WithoutRedraw([&] { TacMainWnd::WndProc(message); });
      // OnEnter/OnExit ran: the form or its skinner freed there took the skin data along.
      if (Unhooked()) return;
      data.Focused = message.Msg == WM_SETFOCUS;
      ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
      return;
    case WM_ENABLE:
    case WM_SETTEXT:
      // A hidden button is passed straight on: WM_SETREDRAW with 1 would give it the WS_VISIBLE
      // style and make it appear.
      if (!::IsWindowVisible(Handle())) break;
      WithoutRedraw([&] { TacMainWnd::WndProc(message); });
      Redraw();
      return;
    case BM_SETSTATE:
      if (!::IsWindowVisible(Handle())) break;
      WithoutRedraw([&] { CallSavedProc(message); });
      Redraw();
      return;
    case WM_PAINT:
      if (!::IsWindowVisible(Handle()) && (data.SkinState & ssPrinting) == 0) break;
      if (!SkinParamsApplied) SetSkinParams();
      HandlePaint(message);
      return;
    case WM_PRINT:
      HandlePaint(message);
      return;
    // Swallowed with a result of 1: the painted cache covers the button, so a system erase before
    // it would only flicker.
    case WM_ERASEBKGND:
    case WM_NCPAINT:
    case WM_UPDATEUISTATE:
      message.Result = 1;
      return;
    case WM_MOUSEHOVER:
      SendSkinCommand(Handle(), scHoverStart, 0);
      break;
    case WM_MOUSELEAVE:
      if (TsSkinManager* manager = DefaultManager(); manager && manager->HoverWindow() == Handle())
        manager->SetActiveControl(nullptr);
      break;
    case WM_MOUSEMOVE:
      TacMainWnd::WndProc(message);
      TrackHover();
      return;
    default:
      break;
  }
  TacMainWnd::WndProc(message);
}

void TacBtnWnd::HandlePaint(TMessage& message) {
  TsCommonData& data = *SkinData();
  ReadGeometry();
  const TPaintDC paint(Handle());  // EndPaint however the painting ends
  // While an animation plays nothing is drawn here, unless there is a print target. BeginPaint has
  // still validated the window, so WM_PAINT does not repeat for the same area.
  if (!AnimationPlaying() || data.PrintTarget) {
    data.Updating = data.IsUpdating() && !AnimationPlaying();
    if (!data.Updating) {
      std::optional<TClientDC> own;
      HDC dc = reinterpret_cast<HDC>(message.WParam);
      if (!dc) dc = own.emplace(Handle()).Handle();
      data.BackgroundChanged = true;
      PaintButton();
      TBitmap& cache = *data.CacheBitmap;
      ::BitBlt(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas()->Handle(), 0, 0, SRCCOPY);
    }
  }
}

void TacBtnWnd::PaintButton() {
  TsCommonData& data = *SkinData();
  ReadGeometry();
  TsBackgroundInfo background;
  GetWindowParentBackgroundInfo(Handle(), background);
  data.PrepareCacheBitmap();
  TBitmap& cache = *data.CacheBitmap;
  cache.SetSize(WindowSize.cx, WindowSize.cy);
  const Integer state = ButtonState();
  PaintControlItem(data, background, true, cache.Dib(), ParentOffset, TRect{0, 0, WindowSize.cx, WindowSize.cy}, state);
  // PrepareFont comes before DrawGlyph because it leaves the caption's font in the cache canvas,
  // and a glyph placed beside the text measures the text with that font.
  PrepareFont();
  DrawGlyph();
  if (!::IsWindowEnabled(Handle())) {
    if (background.Ready && background.Bmp) {
      TRect source{0, 0, WindowSize.cx, WindowSize.cy};
      // The source is moved to where the button lies in the parent's bitmap: a button at (20, 10)
      // with a background offset of (3, 5) reads from (23, 15).
      source.Offset(ParentOffset.X + background.X, ParentOffset.Y + background.Y);
      BlendWithKeyColour(cache.Dib(), 0, 0, KeyPixel, 0.4, source, *background.Bmp);
    } else {
      TintBitmap(cache.Dib(), background.Color, 0.4);
    }
  }
  data.BackgroundChanged = false;
}

void TacBtnWnd::PrepareFont() {
  TsCommonData& data = *SkinData();
  TBitmap& cache = *data.CacheBitmap;
  TCanvas& canvas = *cache.Canvas();
  HFONT windowFont = nullptr;
  if (TControl* owner = data.OwnerControl) {
    canvas.Font()->Assign(owner->Font());
  } else {
    windowFont = reinterpret_cast<HFONT>(::SendMessageA(Handle(), WM_GETFONT, 0, 0));
    LOGFONTA logFont{};
    if (windowFont && ::GetObjectA(windowFont, sizeof logFont, &logFont)) canvas.Font()->SetLogFont(logFont);
  }
  TRect rect = CaptionRect();
  DrawCaption(rect, CaptionFlags());
  const TsGeneralData* section = data.Section();
  if (::IsWindowEnabled(Handle()) && (::SendMessageA(Handle(), BM_GETSTATE, 0, 0) & BST_FOCUS) != 0 &&
      !WindowText.empty() && section && section->ShowFocus) {
    rect.Left -= 1;
    rect.Top -= 1;
    rect.Right += 1;
    rect.Bottom += 1;
    DrawDottedGrip(canvas, rect, clBtnFace, clBlack);
  }
}

void TacBtnWnd::DrawCaption(const TRect& rect, UINT flags) {
  TCanvas& canvas = *SkinData()->CacheBitmap->Canvas();
  canvas.Brush()->SetStyle(bsClear);
  // The canvas sets the mode only when its brush changes; a cache painted before may have left
  // the DC opaque, which would box the caption in the background colour.
  ::SetBkMode(canvas.Handle(), TRANSPARENT);
  WriteControlText(canvas, WindowText.c_str(), true, ButtonState() != 0, *SkinData(), flags, rect);
}

TSize TacBtnWnd::TextSize() {
  // The width limits where lines break, and DT_CALCRECT then fits the rectangle to the text
  // without drawing. WindowSize and the cache canvas's font must be set first.
  TRect rect{0, 0, MaxCaptionWidth(), 0};
  UINT flags = DT_CENTER | DT_EXPANDTABS | DT_CALCRECT | DT_NOPREFIX;
  if (!HasStyle(Handle(), BS_MULTILINE)) flags |= DT_WORDBREAK;
  TCanvas& canvas = *SkinData()->CacheBitmap->Canvas();
  HDC dc = canvas.Handle();
  TSelectedObject font(dc, canvas.Font()->Handle());
  DrawTextOnDC(dc, WindowText, rect, flags);
  return {rect.Width(), rect.Height()};
}

Integer TacBtnWnd::MaxCaptionWidth() {
  if (WindowText.empty()) return 0;
  const Integer glyphWidth = GlyphSize().cx;
  return glyphWidth == 0 ? WindowSize.cx - 2 : std::max<Integer>(0, WindowSize.cx - glyphWidth);
}

TRect TacBtnWnd::CaptionRect() {
  const TSize text = TextSize();
  // Centres the measured text. In a 100 by 30 button a text of 40 by 14 gives xo 30 and yo 8, so
  // the rectangle is (29, 8, 72, 22), and (30, 9, 73, 23) while pushed.
  const Integer xo = (WindowSize.cx - text.cx) / 2;
  const Integer yo = (WindowSize.cy - text.cy) / 2;
  TRect rect{xo - 1, yo, WindowSize.cx - xo + 2, WindowSize.cy - yo};
  if (IsPushed()) rect.Offset(1, 1);
  return rect;
}

// ---- TacBitBtnWnd ----------------------------------------------------------------------------------

namespace {
TBitBtn* BitBtnOf(const TsCommonData& data) { return dynamic_cast<TBitBtn*>(data.OwnerControl); }
}  // namespace

TSize TacBitBtnWnd::GlyphSize() {
  if (TBitBtn* owner = BitBtnOf(*SkinData())) {
    TBitmap* glyph = owner->Glyph();
    if (!glyph || glyph->Empty()) return {};
    // NumGlyphs images stand side by side in one bitmap, so 32 by 16 with two of them is a 16 by
    // 16 glyph. The lower limit of 1 avoids a division by zero.
    return {glyph->Width() / std::max<Integer>(1, owner->NumGlyphs()), glyph->Height()};
  }
  auto image = reinterpret_cast<HBITMAP>(::SendMessageA(Handle(), BM_GETIMAGE, IMAGE_BITMAP, 0));
  SIZE size{};
  if (!image || !::GetBitmapDimensionEx(image, &size)) return {};
  return {size.cx, size.cy};
}

Integer TacBitBtnWnd::MaxCaptionWidth() {
  TBitBtn* owner = BitBtnOf(*SkinData());
  if (!owner) return TacBtnWnd::MaxCaptionWidth();
  if (owner->Text().empty()) return 0;
  // Margins come off both sides, and a glyph beside the text takes its width and the spacing: 100
  // with a margin of 4, a glyph of 16 and a spacing of 4 leaves 72. A glyph above or below costs
  // no width.
  Integer width = owner->Width() - 2 * owner->Margin();
  const TSize glyph = GlyphSize();
  if ((owner->Layout() == blGlyphLeft || owner->Layout() == blGlyphRight) && glyph.cy != 0)
    width -= glyph.cx + owner->Spacing();
  return width;
}

TRect TacBitBtnWnd::CaptionRect() {
  TBitBtn* owner = BitBtnOf(*SkinData());
  if (!owner) {
    TRect rect = TacBtnWnd::CaptionRect();
    // Moving the caption by half the glyph keeps the pair roughly centred: with a glyph of 16 a
    // left edge of 29 becomes 38, and GlyphRect then puts the glyph at 20 to 36.
    if (const Integer glyphWidth = GlyphSize().cx; glyphWidth != 0) rect.Offset(glyphWidth / 2 + 1, 0);
    return rect;
  }
  TRect text;
  TPoint glyphPos;
  CalcGlyphTextLayout(TRect{0, 0, WindowSize.cx, WindowSize.cy}, GlyphSize(), TextSize(), 1, text, glyphPos, 0, 0, 2,
                      owner->Layout());
  if (ButtonState() == 2) text.Offset(1, 1);
  return text;
}

TRect TacBitBtnWnd::GlyphRect() {
  const TSize glyph = GlyphSize();
  const Integer gw = glyph.cx, gh = glyph.cy, w = WindowSize.cx, h = WindowSize.cy;
  TBitBtn* owner = BitBtnOf(*SkinData());
  if (!owner) {
    if (gw <= 0) return {};
    TRect rect;
    // The glyph ends two pixels before the caption. CaptionRect has already moved with a pushed
    // button, so only the vertical position needs the extra pixel below.
    rect.Right = CaptionRect().Left - 2;
    rect.Left = rect.Right - gw;
    rect.Top = (h - gh) / 2 + (IsPushed() ? 1 : 0);
    rect.Bottom = rect.Top + gh;
    return rect;
  }
  // Spacing counts only between a glyph and a text. With w 100, glyph 16, text 40 and spacing 4, a
  // glyph on the left starts at 20 and one on the right at 64, so the block of 60 is centred
  // either way.
  const Integer sp = gw > 0 && !WindowText.empty() ? owner->Spacing() : 0;
  const TSize text = TextSize();
  Integer x = 0, y = 0;
  switch (owner->Layout()) {
    case blGlyphLeft: x = (w - gw - text.cx - sp) / 2, y = (h - gh) / 2; break;
    case blGlyphRight: x = (w - gw + sp + text.cx) / 2, y = (h - gh) / 2; break;
    case blGlyphTop: x = (w - gw) / 2 + 1, y = (h - gh - text.cy - sp) / 2; break;
    case blGlyphBottom: x = (w - gw) / 2 + 1, y = h - (h - gh - text.cy - sp) / 2 - gh; break;
  }
  if (ButtonState() == 2) ++x, ++y;
  return {x, y, x + gw, y + gh};
}

void TacBitBtnWnd::DrawGlyph() {
  TBitBtn* owner = BitBtnOf(*SkinData());
  if (!owner) return;
  TBitmap* glyph = owner->Glyph();
  if (!glyph || glyph->Empty()) return;
  const TRect rect = GlyphRect();
  TDib& target = SkinData()->CacheBitmap->Dib();
  // The copy made for a device-format glyph lives in this object, which must stay until the
  // drawing is done. Such a copy has 24 bits and so takes the blended path below.
  TReadableGlyph readable(*glyph);
  glyph = &readable.Bitmap();
  if (owner->NumGlyphs() == 1 && glyph->PixelFormat() == pf32bit) {
    // One 32-bit image: drawn over the look by its alpha channel.
    DrawAlphaGlyph(glyph->Dib(), target, {rect.Left, rect.Top});
    return;
  }
  DrawBlendedGlyph(glyph->Dib(), target, rect, IsPushed() ? 1 : 0, 0, ButtonState(), 1, owner->Enabled(),
                   owner->NumGlyphs());
}

void RegisterButtonHandlerKinds() {
  RegisterHandlerKind(tpButton, &MakeAdaptedHandler<TacBtnWnd>);
  RegisterHandlerKind(tpBitBtn, &MakeAdaptedHandler<TacBitBtnWnd>);
}

}  // namespace tervane

/*
 * Skins check boxes, radio buttons and group boxes by drawing the whole look into the skin data's
 * cache and copying it to the window, while the system's own drawing is held back. For a check
 * box, PaintCheckBox reads geometry and style first, and PaintCache then lays down background,
 * text, box image and dimming, relying on the saved style. A group box takes its parent's
 * background, draws the frame from the middle of the caption band down and writes the caption over
 * it. BackgroundChanged stays set when that cache could not be rebuilt, and the erase handling
 * depends on this.
 */
#include "skin/controls/buttons/CheckBoxHandlers.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/Colors.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/buttons/CheckBoxLayout.h"
#include "skin/engine/commondata/CommonMessages.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/controltree/GraphicChildren.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/pixels/ColourBlends.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/windows/adapter/HandlerKinds.h"

namespace tervane {

namespace check_box_handlers {

LongWord StyleOf(HWND window) { return static_cast<LongWord>(::GetWindowLongPtrA(window, GWL_STYLE)); }
bool RightToLeft(HWND window) { return (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0; }
LRESULT ButtonStateOf(HWND window) { return ::SendMessageA(window, BM_GETSTATE, 0, 0); }

// A DC from GetDC or GetWindowDC when the message brought none, released with the object.
class TPaintDC {
 public:
  TPaintDC(HWND window, HDC given, bool wholeWindow)
      : window_(window), dc_(given ? given : (wholeWindow ? ::GetWindowDC(window) : ::GetDC(window))), own_(!given) {}
  ~TPaintDC() {
    // Only a DC obtained here is released; one that came with the message belongs to its sender.
    if (own_ && dc_) ::ReleaseDC(window_, dc_);
  }
  TPaintDC(const TPaintDC&) = delete;
  TPaintDC& operator=(const TPaintDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  bool own_;
};


// The canvas takes the owner control's font, or, without one, the window's own (when it has one).
void TakeFont(TCanvas& canvas, TControl* owner, HWND window) {
  if (owner) {
    canvas.Font()->Assign(owner->Font());
    return;
  }
  auto font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
  LOGFONTA logFont{};
  if (font && ::GetObjectA(font, sizeof logFont, &logFont)) canvas.Font()->SetLogFont(logFont);
}

// DrawText's measure of the text with the canvas's font.
TSize MeasureText(TCanvas& canvas, const AnsiString& text, Integer width, UINT flags) {
  // The height starts at 0 and DT_CALCRECT fills it in. Without word breaking the width grows to
  // the text as well, so a caller may pass 0.
  TRect rect{0, 0, width, 0};
  HDC dc = canvas.Handle();
  HGDIOBJ previous = ::SelectObject(dc, canvas.Font()->Handle());
  DrawTextOnDC(dc, text, rect, flags | DT_CALCRECT);
  ::SelectObject(dc, previous);
  return {rect.Width(), rect.Height()};
}

// The pixels of a rectangle of a 32-bit bitmap copied from another at `from`; only what lies inside
// both bitmaps is copied.
void CopyPixels(TDib& target, const TRect& rect, const TDib& source, TPoint from) {
  if (target.BitsPerPixel() != 32 || source.BitsPerPixel() != 32) return;
  for (Integer y = std::max<Integer>(rect.Top, 0); y < std::min<Integer>(rect.Bottom, target.Height()); ++y) {
    const Integer sy = from.Y + (y - rect.Top);
    if (sy < 0 || sy >= source.Height()) continue;
    for (Integer x = std::max<Integer>(rect.Left, 0); x < std::min<Integer>(rect.Right, target.Width()); ++x) {
      // Each pixel keeps its distance from the rectangle's corner, so clipping shifts nothing:
      // with a left edge of 0 and from.X of -5, columns 0 to 4 stay untouched and column 5 takes
      // source column 0.
      const Integer sx = from.X + (x - rect.Left);
      if (sx < 0 || sx >= source.Width()) continue;
      std::memcpy(target.ScanLine(y) + x * 4, source.ScanLine(sy) + sx * 4, 4);
    }
  }
}

// 40 per cent of the background shows through a disabled control's look, or it is tinted toward
// the background's colour.
void DimDisabled(TDib& cache, const TsBackgroundInfo& background, TPoint offset, TSize size) {
  if (background.Ready && background.Bmp) {
    // The source is where the control lies in the parent's bitmap: an offset of (12, 40) with a
    // background offset of (3, 5) gives (15, 45).
    TRect source{0, 0, size.cx, size.cy};
    source.Offset(offset.X + background.X, offset.Y + background.Y);
    BlendWithKeyColour(cache, 0, 0, KeyPixel, 0.4, source, *background.Bmp);
  } else {
    TintBitmap(cache, background.Color, 0.4);
  }
}


}  // namespace check_box_handlers

// ---- TacCheckBoxWnd --------------------------------------------------------------------------------

void TacCheckBoxWnd::Created(const AnsiString& section) {
  // All bits must match, because other button types share some of them: BS_AUTOCHECKBOX (3) has
  // two of the three bits of BS_OWNERDRAW (11). The style is read for this once, at creation.
  OwnerDraw = (check_box_handlers::StyleOf(Handle()) & BS_OWNERDRAW) == BS_OWNERDRAW;
  if (section.empty()) SkinData()->SetSkinSection("CHECKBOX");
}

void TacCheckBoxWnd::WndProc(TMessage& message) {
  TsCommonData& data = *SkinData();
  if (IsSkinCommand(message)) {
    if (SkinCommandOf(message) == scHoverStart || SkinCommandOf(message) == scHoverEnd) {
      // The update state ends first, since PaintCheckBox draws nothing while IsUpdating holds. The
      // base routine still gets the command afterwards.
      data.SetUpdating(false);
      RepaintNow();
    }
    return TacMainWnd::WndProc(message);
  }
  switch (message.Msg) {
    case WM_ENABLE:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case CM_TEXTCHANGED:
      // A hidden control takes the plain route, because WM_SETREDRAW with 1 would give it the
      // WS_VISIBLE style.
      if (!::IsWindowVisible(Handle())) break;
      // The button's own painting of the new state stays off the screen.
      ::SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
      TacMainWnd::WndProc(message);
      ::SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
      RepaintNow();
      return;
    case WM_PAINT:
      return PaintCheckBox(message);
    case WM_ERASEBKGND:
      // An owner-drawn box gets only its parent's background here, and PaintCheckBox draws nothing
      // for it. For other boxes nothing is erased, as the painted cache covers the client area.
      if (OwnerDraw) {
        ReadGeometry();
        TsBackgroundInfo background;
        GetWindowParentBackgroundInfo(Handle(), background);
        check_box_handlers::TPaintDC dc(Handle(), reinterpret_cast<HDC>(message.WParam), false);
        if (background.Ready && background.Bmp) {
          TBitmap copy;
          copy.SetPixelFormat(pf32bit);
          copy.SetSize(WindowSize.cx, WindowSize.cy);
          check_box_handlers::CopyPixels(copy.Dib(), TRect{0, 0, WindowSize.cx, WindowSize.cy}, *background.Bmp,
                                         TPoint{ParentOffset.X + background.X, ParentOffset.Y + background.Y});
          ::BitBlt(dc.Get(), 0, 0, WindowSize.cx, WindowSize.cy, copy.Canvas()->Handle(), 0, 0, SRCCOPY);
        } else {
          FillRectSolid(dc.Get(), TRect{0, 0, WindowSize.cx, WindowSize.cy}, background.Color);
        }
      }
      message.Result = 0;
      return;
    case WM_NCPAINT:
      return;
    default:
      break;
  }
  // The button's own routine comes first, so that the repaints below show the state it has just
  // set.
  TacMainWnd::WndProc(message);
  switch (message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      RepaintNow();
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (LOWORD(message.WParam) == VK_SPACE) RepaintNow();  // the pressed look follows the space bar
      break;
    case WM_NCHITTEST:
      // Hit tests arrive with each mouse movement, so the manager is called only when another
      // window, or none, holds the hover.
      if (TsSkinManager* manager = DefaultManager();
          manager && ::IsWindowEnabled(Handle()) && manager->HoverWindow() != Handle())
        manager->SetActiveControl(Handle());
      break;
    default:
      break;
  }
}

void TacCheckBoxWnd::PaintCheckBox(TMessage& message) {
  TsCommonData& data = *SkinData();
  ReadGeometry();
  // The qualified name picks the BeginPaint object, not the helper class above. It validates the
  // window even when the method returns early for an update or an owner-drawn box, which keeps
  // WM_PAINT from repeating.
  const tervane::TPaintDC paint(Handle());
  data.Updating = data.IsUpdating();
  if (data.Updating || OwnerDraw) return;
  // Saved for this painting: StateImageIndex, CheckImageRect, ImageRect and DrawCheckText all read
  // it, so it must be set before PaintCache.
  paintStyle_ = check_box_handlers::StyleOf(Handle());
  auto given = reinterpret_cast<HDC>(message.WParam);
  if (!::IsWindowVisible(Handle()) && !given) return;
  ReadGeometry();
  check_box_handlers::TPaintDC dc(Handle(), given, false);
  PaintCache();
  TBitmap& cache = *data.CacheBitmap;
  ::BitBlt(dc.Get(), 0, 0, cache.Width(), cache.Height(), cache.Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TacCheckBoxWnd::PaintCache() {
  TsCommonData& data = *SkinData();
  data.PrepareCacheBitmap();
  if (OwnerDraw) return;
  TBitmap& cache = *data.CacheBitmap;
  cache.SetSize(WindowSize.cx, WindowSize.cy);
  check_box_handlers::TakeFont(*cache.Canvas(), data.OwnerControl, Handle());
  TsBackgroundInfo background;
  GetWindowParentBackgroundInfo(Handle(), background);
  PaintControlItem(data, background, false, cache.Dib(), ParentOffset, TRect{0, 0, WindowSize.cx, WindowSize.cy},
                   data.IsHighlighted() ? 1 : 0);
  // Text and box go over the painted background, and the image takes the cache itself as its
  // background, so neither can come earlier. Dimming is last so that all of it fades together.
  DrawCheckText();
  DrawCheckImage(StateImageIndex());
  if (!::IsWindowEnabled(Handle())) check_box_handlers::DimDisabled(cache.Dib(), background, ParentOffset, WindowSize);
}

Integer TacCheckBoxWnd::GlobalImage(const char* name) const {
  const TacSkinTables* manager = DataManager();
  if (!manager) return -1;
  return InheritedImageIndexOf(manager, manager->CommonIndexes().GlobalInfo, "GLOBALINFO", name);
}

Integer TacCheckBoxWnd::StateImageIndex() {
  const LRESULT state = check_box_handlers::ButtonStateOf(Handle());
  const bool radio = IsRadioButtonStyle(paintStyle_);
  // Indeterminate is tested before checked and has one image for both kinds, while the other two
  // states differ between radio buttons and check boxes.
  if ((state & BST_INDETERMINATE) != 0) return GlobalImage("BOXGRAYED");
  if ((state & BST_CHECKED) != 0) return GlobalImage(radio ? "RADIOCHECKED" : "BOXCHECKED");
  return GlobalImage(radio ? "RADIOUNCHECKED" : "BOXUNCHECKED");
}

Integer TacCheckBoxWnd::PaintState() {
  const LRESULT state = check_box_handlers::ButtonStateOf(Handle());
  // Pushed comes before focused or hovered. The result goes to DrawMaskImage as the state to draw.
  if ((state & BST_PUSHED) != 0) return 2;
  TsSkinManager* manager = DefaultManager();
  if ((state & BST_FOCUS) != 0 || (manager && manager->HoverWindow() == Handle())) return 1;
  return 0;
}

TRect TacCheckBoxWnd::CheckImageRect(Integer imageIndex) {
  const TacSkinTables* manager = DataManager();
  if (imageIndex < 0 || !ImageIndexValid(manager, imageIndex)) return {};
  const TsMaskData& mask = manager->ImageTable()[static_cast<std::size_t>(imageIndex)];
  TacStateImage image;
  if (mask.Image) image.OwnWidth = mask.Image->Width(), image.OwnHeight = mask.Image->Height();
  image.SourceWidth = mask.SourceRect.Width();
  image.SourceHeight = mask.SourceRect.Height();
  image.FrameCount = mask.FrameCount;
  image.MaskLayout = mask.MaskLayout;
  return tervane::CheckImageRect(CheckFrameSize(image), WindowSize, (paintStyle_ & BS_LEFTTEXT) != 0);
}

TRect TacCheckBoxWnd::ImageRect() {
  // The checked image stands for all states, so the text keeps its place when the box is ticked or
  // cleared. Without that image a square of 16 is assumed.
  const Integer checked = GlobalImage(IsRadioButtonStyle(paintStyle_) ? "RADIOCHECKED" : "BOXCHECKED");
  if (!ImageIndexValid(DataManager(), checked)) return {0, 0, 16, 16};
  return CheckImageRect(checked);
}

void TacCheckBoxWnd::DrawCheckImage(Integer imageIndex) {
  TsCommonData& data = *SkinData();
  const TacSkinTables* manager = DataManager();
  TBitmap& cache = *data.CacheBitmap;
  if (cache.Width() < 1 || imageIndex < 0 || !ImageIndexValid(manager, imageIndex)) return;
  const TRect rect = CheckImageRect(imageIndex);
  DrawMaskImage(cache.Dib(), rect.TopLeft(), PaintState(), MakeBackgroundInfo(&cache.Dib(), 0, 0),
                manager->ImageTable()[static_cast<std::size_t>(imageIndex)], mbNormal);
}

void TacCheckBoxWnd::DrawCheckText() {
  if (WindowText.empty()) return;
  TsCommonData& data = *SkinData();
  TCanvas& canvas = *data.CacheBitmap->Canvas();
  const Integer imageWidth = ImageRect().Width();
  // The text may use what the image and a gap of 2 leave: 120 wide with an image of 16 gives 102.
  const Integer room = WindowSize.cx - (imageWidth + 2);
  const bool multi = (paintStyle_ & BS_MULTILINE) != 0;
  const bool focus = (check_box_handlers::ButtonStateOf(Handle()) & BST_FOCUS) != 0;
  if (data.OwnerControl) canvas.Font()->Assign(data.OwnerControl->Font());
  // Measuring and drawing share these flags; with different ones the lines would break differently
  // and the measured size would not fit.
  const UINT lines = multi ? DT_WORDBREAK : DT_SINGLELINE;
  const TSize text = check_box_handlers::MeasureText(canvas, WindowText, room, lines);
  const TacCheckText place = CheckTextPlace(WindowSize, imageWidth, text, multi, (paintStyle_ & BS_LEFTTEXT) != 0,
                                            check_box_handlers::RightToLeft(Handle()));
  canvas.Brush()->SetStyle(bsClear);
  ::SetBkMode(canvas.Handle(), TRANSPARENT);
  WriteControlText(canvas, WindowText.c_str(), true, data.IsHighlighted(), data, place.Flags | lines, place.Rect);
  canvas.Pen()->SetStyle(psClear);
  canvas.Brush()->SetStyle(bsSolid);
  if (focus) {
    TRect frame = place.Rect;
    frame.Left -= 1;
    frame.Right += 1;
    DrawDottedGrip(canvas, frame, clBtnFace, clBlack);
  }
}

// ---- TacGroupBoxWnd --------------------------------------------------------------------------------

void TacGroupBoxWnd::Created(const AnsiString& section) {
  if (section.empty()) SkinData()->SetSkinSection("GROUPBOX");
}

void TacGroupBoxWnd::SelectWindowFont(HDC dc) {
  // The font stays selected in the DC afterwards; a window that reports no font leaves the DC
  // alone.
  if (auto font = reinterpret_cast<HFONT>(::SendMessageA(Handle(), WM_GETFONT, 0, 0))) ::SelectObject(dc, font);
}

// Has side effects: it rereads the geometry and, when there is a caption to measure, readies the
// cache and changes its canvas's font.
TRect TacGroupBoxWnd::CaptionRect() {
  TSize text;
  if (!WindowText.empty()) {
    TsCommonData& data = *SkinData();
    data.PrepareCacheBitmap();
    TCanvas& canvas = *data.CacheBitmap->Canvas();
    // Measured in the font the caption is written in (the owner control's when there is one), so
    // the band fits the text drawn.
    check_box_handlers::TakeFont(canvas, data.OwnerControl, Handle());
    text = check_box_handlers::MeasureText(canvas, WindowText, 0, DT_CENTER);
  }
  ReadGeometry();
  return GroupCaptionRect(WindowSize.cx, text, check_box_handlers::RightToLeft(Handle()));
}

void TacGroupBoxWnd::WndProc(TMessage& message) {
  TsCommonData& data = *SkinData();
  TControl* owner = data.OwnerControl;
  if (IsSkinCommand(message)) {
    switch (SkinCommandOf(message)) {
      case scSkinRemoved:
        // Hooking made the control opaque, and that ends when the skin goes. The base routine
        // still gets the command.
        if (owner) owner->SetControlStyle(TControlStyle(owner->ControlStyle()).Exclude(csOpaque));
        break;
      case scQueryHostInfo:
        message.Result = CaptionRect().Height();
        return;
      case scQueryBackground:
        // Without a section of its own the box shows its parent's background (PaintCache): that,
        // not the control's own colour, lies behind the buttons inside it.
        if (data.Skinned(false) || message.LParam == 0 || !ParentHwnd || !SkinCommandIsTrusted(message)) break;
        // LParam is read as a pointer only after all the tests above; when one fails the base
        // routine gets the query instead.
        AnswerWithParentBackground(*reinterpret_cast<TsBackgroundQuery*>(message.LParam));
        message.Result = 1;
        return;
      case scQueryBackgroundColour:
        if (data.Skinned(false) || !ParentHwnd) break;
        message.Result = static_cast<NativeInt>(WindowBackgroundColour(ParentHwnd));
        return;
      default:
        break;
    }
    return TacMainWnd::WndProc(message);
  }
  constexpr UINT kRedrawFrame = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
  switch (message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ::SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
      TacMainWnd::WndProc(message);
      ::SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
      data.BackgroundChanged = true;
      ::RedrawWindow(Handle(), nullptr, nullptr, kRedrawFrame);
      return;
    case WM_SETTEXT:
      // The base routine goes first so that the new caption is in place before the cache is marked
      // stale and redrawn.
      TacMainWnd::WndProc(message);
      data.BackgroundChanged = true;
      ::RedrawWindow(Handle(), nullptr, nullptr, kRedrawFrame);
      return;
    case WM_PAINT:
      // In a dialog too (where the inside is left to the dialog): the button's own painting runs
      // after the non-client phase, which its BeginPaint starts, and would draw the system's group
      // frame and caption over the skinned ones.
      PaintGroupBox(message);
      message.Result = 0;
      return;
    case WM_ERASEBKGND:
      if (DialogMode) break;
      // Only an erase that hands the same DC in both parameters paints.
      if (message.LParam == static_cast<NativeInt>(message.WParam)) {
        if (data.BackgroundChanged) PaintCache();
        // PaintCache leaves the flag set when it cannot place the box in its parent. Nothing is
        // copied then, but the erase still counts as handled.
        if (!data.BackgroundChanged) {
          auto dc = reinterpret_cast<HDC>(message.WParam);
          if (data.NeedsStateRepaint())
            ::BitBlt(dc, 0, 0, WindowSize.cx, WindowSize.cy, data.CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
          else
            FillRectSolid(dc, TRect{0, 0, WindowSize.cx, WindowSize.cy}, WindowBackgroundColour(Handle()));
        }
      }
      message.Result = 1;
      return;
    case WM_NCPAINT:
      if (!DialogMode) break;
      {
        // The WParam of a real WM_NCPAINT is a region, not a DC. A message of zeros makes
        // PaintGroupBox open a window DC itself.
        TMessage paint{WM_NCPAINT, 0, 0, 0};
        PaintGroupBox(paint);
      }
      message.Result = 1;
      return;
    case WM_PARENTNOTIFY:
      if (LOWORD(message.WParam) != WM_CREATE && LOWORD(message.WParam) != WM_DESTROY) break;
      TacMainWnd::WndProc(message);
      if (LOWORD(message.WParam) == WM_CREATE && owner) NotifyParentFormOfChange(owner);  // the new child gets hooked
      return;
    case WM_PRINT:
      data.BackgroundChanged = true;
      // An LParam of 1 is the sign PaintGroupBox looks for before it takes WParam as a DC; the
      // print flags that were there are overwritten.
      message.LParam = 1;
      PaintGroupBox(message);
      return;
    default:
      break;
  }
  TacMainWnd::WndProc(message);
}

void TacGroupBoxWnd::AnswerWithParentBackground(TsBackgroundQuery& query) {
  ReadGeometry();
  query.PaintThrough = 0;
  QueryWindowBackground(query, ParentHwnd, false);
  if (query.Kind != bqBitmap) return;
  // The parent answers for its own client area, so a bitmap answer is moved by the box's place in
  // it: a box at (30, 50) and an answer at (5, 0) give (35, 50). A colour needs no such move.
  POINT origin{WindowRect.Left, WindowRect.Top};
  ::ScreenToClient(ParentHwnd, &origin);
  query.X += origin.x;
  query.Y += origin.y;
}

void TacGroupBoxWnd::PaintGroupBox(TMessage& message) {
  TsCommonData& data = *SkinData();
  ReadGeometry();
  const tervane::TPaintDC paint(Handle());
  data.Updating = data.IsUpdating();
  if (data.Updating) return;
  // WParam counts as a DC only together with the mark in LParam; otherwise a DC for the whole
  // window is opened.
  const bool given = message.WParam != 0 && message.LParam == 1;
  check_box_handlers::TPaintDC dc(Handle(), given ? reinterpret_cast<HDC>(message.WParam) : nullptr, true);
  PaintCache();
  if (!data.CacheBitmap) return;
  const Integer w = WindowSize.cx, h = WindowSize.cy;
  if (DialogMode) {
    TacSkinTables* defaults = DefaultSkinTables();
    const Integer mask = data.BorderMaskIndex;
    // The inside is cut out of the clip region so that only caption and border reach the DC. A 200
    // by 100 box with border widths of 3 and a band of 16 excludes (3, 16) to (197, 97). Without a
    // valid border mask nothing is cut out.
    if (defaults && ImageIndexValid(defaults, mask)) {
      ::ExcludeClipRect(dc.Get(), MaskLeftWidth(*defaults, mask), CaptionRect().Height(),
                        w - MaskRightWidth(*defaults, mask), h - MaskBottomWidth(*defaults, mask));
    }
  }
  PaintWindowChildrenBackground(Handle(), data, TRect{0, 0, w, h}, false, dc.Get(), TRect{0, 0, w, h});
  if (auto* container = dynamic_cast<TWinControl*>(data.OwnerControl))
    PaintChildrenForAnimation(dc.Get(), container, TPoint{0, 0}, false);
  RepaintChildWindows(Handle());
}

void TacGroupBoxWnd::PaintCache() {
  TsCommonData& data = *SkinData();
  ReadGeometry();
  data.PrepareCacheBitmap();
  TBitmap& cache = *data.CacheBitmap;
  cache.SetSize(WindowSize.cx, WindowSize.cy);
  check_box_handlers::TakeFont(*cache.Canvas(), data.OwnerControl, Handle());
  const TRect band = CaptionRect();

  TsBackgroundQuery query;
  query.PaintThrough = 0;
  QueryWindowBackground(query, ParentHwnd, false);
  // The box's screen position is turned into the parent's client coordinates; a missing parent or
  // a failed call leaves placed false.
  POINT origin{WindowRect.Left, WindowRect.Top};
  const bool placed = ParentHwnd && ::ScreenToClient(ParentHwnd, &origin);
  // The parent's background under the caption band; under the whole box too when the skin has
  // no group box section, whose item would otherwise paint the inside.
  const bool sectioned = data.Skinned(false);
  const Integer groundHeight = sectioned ? band.Height() : WindowSize.cy;
  if (query.Kind == bqBitmap && query.Bmp) {
    // Without the box's place in its parent the old look stays, flagged as changed.
    if (!placed) return;
    check_box_handlers::CopyPixels(cache.Dib(), TRect{0, 0, WindowSize.cx, groundHeight}, *query.Bmp,
                                   TPoint{origin.x + query.X, origin.y + query.Y});
  } else {
    FillBitmapRect32(cache.Dib(), TRect{0, 0, WindowSize.cx, std::max(band.Bottom, groundHeight)},
                     ColorToRGB(query.Color));
  }
  // The frame starts halfway down the band so that its top line runs behind the caption: a band of
  // 16 puts it at row 8.
  const Integer half = band.Height() / 2;
  if (sectioned) {
    // The item's place in the parent moves down by the same half, so source and target stay
    // aligned.
    PaintControlItem(data, BackgroundQueryToInfo(query), true, cache.Dib(), TPoint{origin.x, origin.y + half},
                     TRect{0, half, WindowSize.cx, WindowSize.cy}, 0);
  } else {
    // The system's etched frame in place of the skin's.
    const TCanvasLock lock(*cache.Canvas());
    RECT frame{0, half, WindowSize.cx, WindowSize.cy};
    ::DrawEdge(cache.Canvas()->Handle(), &frame, EDGE_ETCHED, BF_RECT);
  }
  // Written after the frame, because DrawCaption first lays the parent's background over the band
  // and so wipes the frame line behind the text.
  if (!WindowText.empty()) DrawCaption(band);
  // Cleared only once the cache is complete; the early return above keeps it set, so a later erase
  // tries again.
  data.BackgroundChanged = false;
}

void TacGroupBoxWnd::DrawCaption(const TRect& band) {
  TsCommonData& data = *SkinData();
  TBitmap& cache = *data.CacheBitmap;
  TsBackgroundQuery query;
  query.PaintThrough = 0;
  QueryWindowBackground(query, ParentHwnd, false);
  // The band's corner is added to the box's offset: an offset of (30, 50), a band starting at (8,
  // 0) and a query offset of 0 read from (38, 50).
  if (query.Kind == bqBitmap && query.Bmp)
    check_box_handlers::CopyPixels(cache.Dib(), band, *query.Bmp,
                                   TPoint{ParentOffset.X + band.Left + query.X, ParentOffset.Y + band.Top + query.Y});
  else
    FillBitmapRect32(cache.Dib(), band, ColorToRGB(query.Color));
  TCanvas& canvas = *cache.Canvas();
  canvas.Brush()->SetStyle(bsClear);
  ::SetBkMode(canvas.Handle(), TRANSPARENT);
  UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (check_box_handlers::RightToLeft(Handle())) flags |= DT_RTLREADING;
  WriteControlText(canvas, WindowText.c_str(), true, false, data, flags, band);
}

void RegisterCheckBoxHandlerKinds() {
  // Radio buttons need no class of their own, as TacCheckBoxWnd tells them apart by the button
  // style.
  RegisterHandlerKind(tpCheckBox, &MakeAdaptedHandler<TacCheckBoxWnd>);
  RegisterHandlerKind(tpGroupBox, &MakeAdaptedHandler<TacGroupBoxWnd>);
}

}  // namespace tervane

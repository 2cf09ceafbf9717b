/*
 * Paints a track bar entirely from the skin, taking only geometry from the control: the channel,
 * thumb and tick count are asked for by message at paint time. WM_PAINT leads to PaintWindow,
 * which sizes the cache bitmap, has PaintTrackBar fill it and copies it out. The layers go
 * background item, channel, ticks, thumb, then the dimming of a disabled control, each drawn over
 * the ones before. TrackBarSection is looked up before the channel, because the image lookups that
 * follow depend on it.
 */
#include "skin/controls/commoncontrols/TrackBarHandler.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Win32Extras.h"
#include "platform/graphics/Colors.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/commoncontrols/ControlLayout.h"
#include "skin/controls/commoncontrols/LentDC.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/filters/Resample.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/pixels/ColourBlends.h"
#include "skin/engine/ui/DcPainting.h"

namespace tervane {

namespace track_bar_handler {

constexpr Integer kResampleFilter = 6;

// The rectangle of `from` at `area`'s top-left, copied into `to` at (x, y); both 32-bit, the area
// already inside both.
void CopyPixels(const TDib& from, const TRect& area, TDib& to, Integer x, Integer y) {
  // Copies row by row through ScanLine, so the two bitmaps may differ in width. A pixel takes 4
  // bytes: an area starting at column 3 is read from byte 12 of its row. Nothing is clipped here,
  // so the caller must have cut the area to both bitmaps.
  for (Integer row = 0; row < area.Height(); ++row)
    std::memcpy(to.ScanLine(y + row) + x * 4, from.ScanLine(area.Top + row) + area.Left * 4,
                static_cast<std::size_t>(area.Width()) * 4);
}

}  // namespace track_bar_handler

bool TacTrackWnd::IsVertical() const { return (::GetWindowLongPtrA(Handle(), GWL_STYLE) & kTrackVertical) != 0; }

TRect TacTrackWnd::ChannelRect() const {
  // Starts as one pixel, so a window that does not answer the message still yields a defined,
  // non-empty rectangle. ThumbRect does the same.
  RECT rect{0, 0, 1, 1};
  ::SendMessageA(Handle(), TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&rect));
  return TrackChannelRect(TRect{rect.left, rect.top, rect.right, rect.bottom}, IsVertical());
}

TRect TacTrackWnd::ThumbRect() const {
  RECT rect{0, 0, 1, 1};
  ::SendMessageA(Handle(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&rect));
  return TRect{rect.left, rect.top, rect.right, rect.bottom};
}

Integer TacTrackWnd::TickCount() const { return static_cast<Integer>(::SendMessageA(Handle(), TBM_GETNUMTICS, 0, 0)); }

bool TacTrackWnd::TicksShown() const {
  return (::GetWindowLongPtrA(Handle(), GWL_STYLE) & kTrackNoTicks) == 0;
}

Integer TacTrackWnd::TickSide() const {
  return TrackTickSide(static_cast<LongWord>(::GetWindowLongPtrA(Handle(), GWL_STYLE)));
}

void TacTrackWnd::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT:
      PaintWindow(message);
      message.Result = 0;
      return;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      message.Result = 0;
      return;
    // The flag changes before the base handler runs, so a paint during the control's own mouse
    // handling already shows the new state.
    case WM_LBUTTONDOWN:
      ThumbPressed = true;
      break;
    case WM_LBUTTONUP:
      ThumbPressed = false;
      break;
    default:
      break;
  }
  TacMainWnd::WndProc(message);
}

void TacTrackWnd::PaintWindow(TMessage& message) {
  ReadGeometry();
  // EndPaint however the painting ends.
  const TPaintDC paint(Handle());
  TsCommonData& data = *SkinData();
  data.Updating = data.IsUpdating();
  if (!data.Updating) {
    ReadGeometry();
    if (ParentHwnd) SendSkinCommand(ParentHwnd, scChildPaintNotice, 0);
    // A hidden window is still painted when the message brings its own DC, as when it is printed
    // into a bitmap.
    if (::IsWindowVisible(Handle()) || message.WParam != 0) {
      const TLentDC dc(Handle(), message.WParam, TLentDC::TArea::Client);
      if (dc.Handle()) {
        data.PrepareCacheBitmap();
        // Every painting step below draws at window coordinates in this bitmap, so it must have
        // the window's size before PaintTrackBar runs.
        data.CacheBitmap->SetSize(WindowSize.cx, WindowSize.cy);
        PaintTrackBar();
        ::GdiFlush();
        ::BitBlt(dc.Handle(), 0, 0, WindowSize.cx, WindowSize.cy, data.CacheBitmap->Canvas()->Handle(), 0, 0,
                 SRCCOPY);
      }
    }
  }
}

// Valid only once PrepareCacheBitmap has made the bitmap, as PaintWindow does before it calls
// PaintTrackBar.
TDib& TacTrackWnd::Cache() { return SkinData()->CacheBitmap->Dib(); }

Integer TacTrackWnd::TrackImage(const char* key) const {
  const TacSkinTables* manager = SkinData()->GetSkinManager();
  const Integer index = InheritedImageIndexOf(manager, TrackBarSection, "TRACKBAR", key);
  return ImageIndexValid(manager, index) ? index : -1;
}

void TacTrackWnd::PaintTrackBar() {
  TsCommonData& data = *SkinData();
  const Integer width = WindowSize.cx, height = WindowSize.cy;
  if (width <= 0 || height <= 0) return;
  TsBackgroundInfo background;
  GetWindowParentBackgroundInfo(Handle(), background);
  PaintControlItem(data, background, true, Cache(), ParentOffset, TRect{0, 0, width, height}, ThumbPressed ? 1 : 0);
  TrackBarSection = SectionIndexOf(data.GetSkinManager(), "TRACKBAR");
  // A skin without the section shows the background item alone: no channel, ticks or thumb, and no
  // dimming when disabled.
  if (TrackBarSection < 0) return;
  PaintChannel();
  PaintThumb();
  if (::IsWindowEnabled(Handle())) return;
  if (background.Ready && background.Bmp) {
    TRect source{0, 0, width, height};
    // Moves the control's rectangle into the coordinates of the background bitmap: with
    // background.X = 5, a parent offset of 10 and a width of 100, columns 15 to 114 are blended
    // in. Without a bitmap the background colour is used instead.
    source.Offset(background.X + ParentOffset.X, background.Y + ParentOffset.Y);
    BlendWithKeyColour(Cache(), 0, 0, KeyPixel, 0.4, source, *background.Bmp);
  } else {
    TintBitmap(Cache(), background.Color, 0.4);
  }
}

void TacTrackWnd::PaintChannel() {
  TRect channel = ChannelRect();
  if (const Integer image = TrackImage("SLIDERCHANNEL"); image >= 0) {
    TacSkinTables* manager = SkinData()->GetSkinManager();
    const TsMaskData& mask = manager->ImageTable()[static_cast<std::size_t>(image)];
    const TSize frame = ImageFrameSize(mask);
    if (IsVertical()) {
      // The channel keeps its length, but its thickness becomes the frame's less one, centred on
      // what the control reports. For a horizontal bar with a channel from 10 to 18 and a frame 5
      // high, c = 4 and the channel runs from 12 to 16.
      const Integer c = frame.cx - 1;
      channel.Left += (channel.Width() - c) / 2;
      channel.Right = channel.Left + c;
    } else {
      const Integer c = frame.cy - 1;
      channel.Top += (channel.Height() - c) / 2;
      channel.Bottom = channel.Top + c;
    }
    PaintMaskNineSlice(Cache(), channel, true, SkinData()->IsHighlighted() ? 1 : 0, mask,
                       MakeBackgroundInfo(&Cache(), 0, 0));
  }
  // Drawn even when the skin has no channel image, and before PaintThumb, so that the thumb covers
  // any tick it overlaps.
  PaintTicks();
}

std::vector<TPoint> TacTrackWnd::TickPositions() {
  return TrackTickPositions(ChannelRect(), ThumbRect(), TickCount(), IsVertical(), TickStep);
}

void TacTrackWnd::PaintTicks() {
  if (!TicksShown()) return;
  const bool vertical = IsVertical();
  const TRect channel = ChannelRect(), thumb = ThumbRect();
  const Integer side = TickSide();
  // How far the thumb reaches past the channel on one side, plus 2 pixels of air. With a
  // horizontal channel from 14 to 22 and a thumb 20 high, gap = 6 + 2 = 8: the lower ticks start
  // at 30, the upper ones at 14 - 8 - 4 = 2 and end at 6, each 2 pixels clear of a thumb spanning
  // 8 to 28.
  const Integer gap =
      vertical ? (thumb.Width() - channel.Width()) / 2 + 2 : (thumb.Height() - channel.Height()) / 2 + 2;
  for (const TPoint& p : TickPositions()) {
    if (vertical) {
      if (side != 0) PaintTick(TPoint{channel.Left - gap - TickLength, p.Y}, false);
      if (side != 1) PaintTick(TPoint{channel.Right + gap, p.Y}, false);
    } else {
      if (side != 0) PaintTick(TPoint{p.X, channel.Top - gap - TickLength}, true);
      if (side != 1) PaintTick(TPoint{p.X, channel.Bottom + gap}, true);
    }
  }
}

// `horizontal` is the direction of the bar, not of the tick: on a horizontal bar the drawn tick is
// 2 wide and TickLength high. A skin image is shifted back along the bar by its whole frame, so
// that it ends at the given position: 3 wide at x = 50, it covers columns 47 to 49.
void TacTrackWnd::PaintTick(TPoint point, bool horizontal) {
  if (const Integer image = TrackImage(horizontal ? "TICKHORZ" : "TICKVERT"); image >= 0) {
    const TsMaskData& mask = SkinData()->GetSkinManager()->ImageTable()[static_cast<std::size_t>(image)];
    const TSize frame = ImageFrameSize(mask);
    if (horizontal)
      point.X -= frame.cx;
    else
      point.Y -= frame.cy;
    DrawMaskImage(Cache(), point, ThumbPressed ? 1 : 0, MakeBackgroundInfo(&Cache(), 0, 0), mask, mbNormal);
    return;
  }
  TRect rect = horizontal ? TRect{point.X, point.Y, point.X + 2, point.Y + TickLength}
                          : TRect{point.X, point.Y, point.X + TickLength, point.Y + 2};
  Integer lines = 1;
  DrawRectFrameLines(SkinData()->CacheBitmap->Canvas()->Handle(), rect, ColorToRGB(clBtnShadow), lines, clWhite);
}

void TacTrackWnd::PaintThumb() {
  const bool vertical = IsVertical();
  Integer image = vertical ? TrackImage("SLIDERVMASK") : -1;
  // A vertical bar prefers its own image and falls back to the common one; a horizontal bar goes
  // straight to the common one.
  if (image < 0) image = TrackImage("SLIDERMASK");
  if (image < 0) return;
  const TsMaskData& mask = SkinData()->GetSkinManager()->ImageTable()[static_cast<std::size_t>(image)];
  const TSize frame = ImageFrameSize(mask);
  if (frame.cx <= 0 || frame.cy <= 0) return;
  TDib& cache = Cache();
  const Integer state = ThumbPressed ? 1 : 0;
  const TRect thumb = ThumbRect();
  const bool mirrored = TickSide() == 1;
  // Cut to the cache, since CopyPixels checks no bounds and the thumb may stick out of the
  // control.
  const TRect inside = Intersection(thumb, TRect{0, 0, cache.Width(), cache.Height()});
  // A thumb of under 2 × 2 pixels on the control cannot be resampled: the image goes straight on.
  const bool resampled = (TrackThumbResampled(thumb, frame.cx, frame.cy, vertical) || mirrored) &&
                         inside.Width() >= 2 && inside.Height() >= 2;
  if (!resampled) {
    const TPoint place{thumb.Left + (thumb.Width() - frame.cx) / 2, thumb.Top + (thumb.Height() - frame.cy) / 2};
    DrawMaskImage(cache, place, state, MakeBackgroundInfo(&cache, 0, 0), mask, mbNormal);
    return;
  }
  // The image is drawn at its own size over what lies under the thumb, turned to face the ticks
  // above it, then resized back to the thumb.
  const std::unique_ptr<TDib> under = CreateBitmap32(inside.Width(), inside.Height());
  track_bar_handler::CopyPixels(cache, inside, *under, 0, 0);
  const std::unique_ptr<TDib> picture = CreateBitmap32(frame.cx, frame.cy);
  // The background is stretched to the image's size, so that the image can be drawn unscaled and
  // both are resized together afterwards.
  ResampleBitmap(*under, *picture, frame.cx, track_bar_handler::kResampleFilter, frame.cy);
  // Mirroring twice turns only the image: the background is flipped here and flipped back after
  // the drawing, while the image, drawn in between, is flipped once.
  if (mirrored) MirrorBitmap32(*picture, vertical);
  DrawMaskImage(*picture, TPoint{0, 0}, state, MakeBackgroundInfo(picture.get(), 0, 0), mask, mbNormal);
  if (mirrored) MirrorBitmap32(*picture, vertical);
  if (picture->Width() < 2 || picture->Height() < 2) return;
  const std::unique_ptr<TDib> back = CreateBitmap32(inside.Width(), inside.Height());
  ResampleBitmap(*picture, *back, inside.Width(), track_bar_handler::kResampleFilter, inside.Height());
  track_bar_handler::CopyPixels(*back, TRect{0, 0, inside.Width(), inside.Height()}, cache, inside.Left,
                                inside.Top);
}

}  // namespace tervane

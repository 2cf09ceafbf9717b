/*
 * Turns the state of a scroll bar into pixels in a device context. PaintAlongBar refuses the bars
 * it must not draw, reads the scroll info and the shared track state, and fills a TacBarLook;
 * ComposeBarLook then draws that look off-screen in layers, each taking the one below as its
 * background, so the drawing order matters. A caller that already has a look enters at
 * PaintBarLook and skips the first stage. Parts and tracks are both found through index arrays in
 * the skin manager's common indexes.
 */
#include "skin/controls/scrolling/ScrollBarPainting.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/graphics/Bitmaps.h"
#include "skin/controls/scrolling/ScrollWnd.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/sections/SkinItems.h"
#include "skin/engine/ui/SoftShadow.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

namespace scroll_bar_painting {

// What paints one part: its section, border mask, patterns and glyph.
struct TPartIndexes {
  // The index functions fill these fields by position and all are plain integers, so a changed
  // order would still compile and mix up masks and patterns. -1 stands for none, as in the glyph
  // of a track.
  Integer Section = -1;
  Integer Mask = -1;
  Integer Pattern = -1;
  Integer HotPattern = -1;
  Integer Glyph = -1;
};

enum class TPart { Left, Right, Top, Bottom, HorzThumb, VertThumb };

// The button arrays run top, bottom, left, right, which is not the order of TPart, so the enum
// value cannot serve as the index.
TPartIndexes IndexesOf(const TacSkinTables& manager, TPart part) {
  const TacCommonIndexes& c = manager.CommonIndexes();
  auto button = [&](std::size_t i) {
    return TPartIndexes{c.ScrollBtnSections[i], c.ScrollBtnMasks[i], c.ScrollBtnPatterns[i],
                        c.ScrollBtnHotPatterns[i], c.ScrollBtnGlyphs[i]};
  };
  switch (part) {
    case TPart::Top: return button(0);
    case TPart::Bottom: return button(1);
    case TPart::Left: return button(2);
    case TPart::Right: return button(3);
    // Sliders hold the vertical entry first, while the track arrays start with the horizontal one.
    case TPart::VertThumb:
      return {c.SliderSections[0], c.SliderMasks[0], c.SliderVertPattern, c.SliderVertHotPattern, c.SliderGlyphs[0]};
    case TPart::HorzThumb:
      return {c.SliderSections[1], c.SliderMasks[1], c.SliderHorzPattern, c.SliderHorzHotPattern, c.SliderGlyphs[1]};
  }
  return {};
}

// SCROLLBAR1H, SCROLLBAR1V, SCROLLBAR2H, SCROLLBAR2V in the common indexes.
TPartIndexes TrackIndexes(const TacSkinTables& manager, bool vertical, bool afterThumb) {
  const TacCommonIndexes& c = manager.CommonIndexes();
  // The after-thumb pair starts at 2 and the vertical entry comes second in each pair: a vertical
  // track after the thumb is 2 + 1 = 3, SCROLLBAR2V.
  const std::size_t i = (afterThumb ? 2 : 0) + (vertical ? 1 : 0);
  return {c.ScrollBarSections[i], c.ScrollBarMasks[i], c.ScrollBarPatterns[i], c.ScrollBarHotPatterns[i], -1};
}

// A rectangle from `from` to `to` along the bar, `across` thick.
TRect Along(bool vertical, Integer from, Integer to, Integer across) {
  // With from 17, to 83 and across 17, a vertical bar gives {0, 17, 17, 83} and a horizontal one
  // {17, 0, 83, 17}.
  return vertical ? TRect{0, from, across, to} : TRect{from, 0, to, across};
}

// Copies all of `source` into `target` at (x, y), clipped; both 32-bit.
void CopyPixels(TDib& target, const TDib& source, Integer x, Integer y) {
  // The copy below counts 4 bytes to a pixel, so any other format is left uncopied.
  if (!Is32Bit(target) || !Is32Bit(source)) return;
  // The bounds are in source coordinates. A source 10 wide placed at x = -3 in a target 5 wide
  // gives left 3 and right min(10, 5 + 3) = 8, so columns 3 to 7 land on target columns 0 to 4.
  const Integer left = std::max<Integer>(0, -x), top = std::max<Integer>(0, -y);
  const Integer right = std::min(source.Width(), target.Width() - x);
  const Integer bottom = std::min(source.Height(), target.Height() - y);
  // Without this a negative width would become a huge byte count in the cast to size_t. Rows need
  // no such test, as the loop does not run when bottom is not above top.
  if (right <= left) return;
  for (Integer row = top; row < bottom; ++row)
    std::memcpy(target.ScanLine(row + y) + (left + x) * 4, source.ScanLine(row) + left * 4,
                static_cast<std::size_t>(right - left) * 4);
}

// Paints the part in a bitmap of its own, with the target's pixels at rect as background, and then
// copies the whole rectangle back. The track must therefore already be in the target. A null
// manager, an empty rect or an invalid section leaves the target as it was.
void PaintPart(TPart part, const TRect& rect, Integer state, TDib& target, TacSkinTables* manager) {
  if (!manager || rect.IsEmpty()) return;
  const TPartIndexes indexes = IndexesOf(*manager, part);
  if (!SectionIndexValid(manager, indexes.Section)) return;
  const Integer width = rect.Width(), height = rect.Height();
  std::unique_ptr<TDib> piece = CreateBitmap32(width, height);
  PaintSkinItemFast(indexes.Section, indexes.Mask, indexes.Pattern, manager, *piece, {0, 0}, {0, 0, width, height},
                    state, MakeBackgroundInfo(&target, rect.Left, rect.Top), indexes.HotPattern);
  // Arrows centre their glyph in a square of the system's button length at the outer end.
  const Integer side = ScrollButtonLength();
  // Thumbs keep this full rectangle. A right arrow 30 wide with a button length of 17 uses columns
  // 13 to 30; one squeezed to 10 uses -7 to 10, so its glyph stays tied to the outer end.
  TRect glyph{0, 0, width, height};
  switch (part) {
    case TPart::Left: glyph = {0, 0, side, height}; break;
    case TPart::Right: glyph = {width - side, 0, width, height}; break;
    case TPart::Top: glyph = {0, 0, width, side}; break;
    case TPart::Bottom: glyph = {0, height - side, width, height}; break;
    default: break;
  }
  DrawCentredGlyph(*piece, indexes.Glyph, state, glyph, manager);
  CopyPixels(target, *piece, rect.Left, rect.Top);
}

// What a bar's background query is for: the bar, a dragged thumb's bar, the dimming of a disabled
// bar.
enum class TBarQuery { Bar, Drag, Dim };

// The background query a bar sends to its own window. An MDI client's bars (not while a thumb is
// dragged) lie in the form's picture where the client window lies in the form; a form skinner's
// form with an extended border answers with its whole picture, where the window starts after the
// border's shadow (the dimming reads it from its corner).
TsBackgroundInfo QueryBarBackground(TacScrollWnd& owner, HWND window, TsBackgroundQuery& query, TBarQuery use) {
  // The caller reads this query after the call too: the dimming takes its kind, bitmap, offset and
  // colour from it.
  query = TsBackgroundQuery{};
  query.PaintThrough = 0;
  QueryWindowBackground(query, window, false);
  // The use is tested first, so the owner is not asked for an origin during a drag or for the
  // dimming.
  if (TPoint origin; use == TBarQuery::Bar && owner.BarBackgroundOrigin(query, origin)) {
    query.X = origin.X;
    query.Y = origin.Y;
  }
  const TsCommonData* data = owner.SkinData();
  // Runs after the MDI step because it replaces that offset: the window of a form skinner starts
  // again from 0, 0. The cast gives null for an owner object of another kind.
  if (auto* provider = data ? dynamic_cast<TsSkinProvider*>(data->OwnerObject) : nullptr) {
    query.X = query.Y = 0;
    if (use != TBarQuery::Dim && provider->ExtBorderForm()) {
      const TacFrameMetrics metrics = provider->FrameMetrics();
      const TRect margins = metrics.ShadowMargins();
      query.X = metrics.BorderFormSideShadow() + margins.Left;
      query.Y = metrics.BorderFormTopShadow() + margins.Top;
    }
  }
  // Converted last, once the offset is final.
  return BackgroundQueryToInfo(query);
}

// `part` is in bitmap coordinates; adding windowOrigin gives the place in the window where the
// background is read. Unlike PaintPart this draws straight into the bitmap and does not test the
// manager, which must not be null.
void PaintTrack(TacSkinTables* manager, bool vertical, bool afterThumb, TDib& bitmap, const TRect& part,
                TPoint windowOrigin, Integer state, const TsBackgroundInfo& background) {
  if (part.IsEmpty()) return;
  const TPartIndexes indexes = TrackIndexes(*manager, vertical, afterThumb);
  PaintSkinItemFast(indexes.Section, indexes.Mask, indexes.Pattern, manager, bitmap,
                    {windowOrigin.X + part.Left, windowOrigin.Y + part.Top}, part, state, background,
                    indexes.HotPattern);
}

// The owner's own manager wins over the one from its skin data; null when it has neither.
TacSkinTables* ManagerOf(const TacScrollWnd& owner) {
  if (owner.SkinManager) return owner.SkinManager;
  return owner.SkinData() ? owner.SkinData()->GetSkinManager() : nullptr;
}

// The enabled look of a bar: its own state, and the owner control's.
bool BarEnabled(const TacScrollBar& bar) {
  // Missing skin data or a missing owner control counts as enabled. The bar's Owner must not be
  // null.
  if (!ScrollBarEnabled(bar)) return false;
  const TsCommonData* data = bar.Owner->SkinData();
  return !(data && data->OwnerControl && !data->OwnerControl->Enabled());
}

// PaintBarLook comes here directly, so the owner, size and manager are tested again. Everything is
// drawn relative to the bar's own corner; rect's position matters only for the background and the
// final copy.
void ComposeBarLook(TacScrollBar& bar, HWND window, HDC dc, const TRect& rect, Integer arrow, const TacBarLook& look) {
  TacScrollWnd* owner = bar.Owner;
  if (!owner || rect.IsEmpty()) return;
  TacSkinTables* manager = ManagerOf(*owner);
  if (!manager) return;
  const bool vertical = bar.Vertical();
  const Integer width = rect.Width(), height = rect.Height();
  const Integer length = vertical ? height : width, across = vertical ? width : height;

  TBitmap picture(width, height, pf32bit);
  TDib& bitmap = picture.Dib();
  TsBackgroundQuery query;
  const TsBackgroundInfo background =
      QueryBarBackground(*owner, window, query, look.Dragged ? TBarQuery::Drag : TBarQuery::Bar);
  const TPoint origin{rect.Left, rect.Top};
  const TPart first = vertical ? TPart::Top : TPart::Left;
  const TPart second = vertical ? TPart::Bottom : TPart::Right;

  // With arrows of 17, a bar of 34 takes the short form below, and one of 35 keeps a single pixel
  // of track between them.
  if (2 * arrow < length) {
    // A thumb at 40 with length 31 splits the track at 55. The clamp keeps both track parts inside
    // the bar when the thumb position lies outside it; a part left empty is skipped by PaintTrack.
    const Integer middle = std::clamp<Integer>(look.ThumbStart + look.ThumbLength / 2, 0, length);
    PaintTrack(manager, vertical, false, bitmap, Along(vertical, 0, middle, across), origin, look.TrackBefore,
               background);
    PaintTrack(manager, vertical, true, bitmap, Along(vertical, middle, length, across), origin, look.TrackAfter,
               background);
    PaintPart(first, Along(vertical, 0, arrow, across), look.FirstArrow, bitmap, manager);
    PaintPart(second, Along(vertical, length - arrow, length, across), look.SecondArrow, bitmap, manager);
    if (look.ShowThumb)
      PaintPart(vertical ? TPart::VertThumb : TPart::HorzThumb,
                Along(vertical, look.ThumbStart, look.ThumbStart + look.ThumbLength, across), look.Thumb, bitmap,
                manager);
  } else {
    // No room for two arrows: each takes half the bar, over its half of the track.
    const Integer half = length / 2;
    // An odd pixel goes to the second half: a length of 25 splits into 12 and 13. The track states
    // of the look are not used here.
    PaintTrack(manager, vertical, false, bitmap, Along(vertical, 0, half, across), origin, sbsNormal, background);
    PaintTrack(manager, vertical, true, bitmap, Along(vertical, half, length, across), origin, sbsNormal, background);
    PaintPart(first, Along(vertical, 0, half, across), look.FirstArrow, bitmap, manager);
    PaintPart(second, Along(vertical, half, length, across), look.SecondArrow, bitmap, manager);
  }

  if (look.Dimmed) {
    // A second query is needed because the dimming can read from a different offset than the bar's
    // background did.
    TsBackgroundQuery dim;
    QueryBarBackground(*owner, window, dim, TBarQuery::Dim);
    // A bitmap answer is read at the bar's own place, the query's offset plus rect; otherwise the
    // query's plain colour is used.
    if (dim.Kind == bqBitmap && dim.Bmp) {
      const TRect source{dim.X + rect.Left, dim.Y + rect.Top, dim.X + rect.Right - 1, dim.Y + rect.Bottom - 1};
      BlendWithKeyColour(bitmap, 0, 0, KeyPixel, 0.4, source, *dim.Bmp);
    } else {
      PaintSoftShadow(bitmap, {0, 0, width + 1, height + 1}, 60, 0, 0, ColorToRGB(dim.Color));
    }
  }
  // Held until the function returns, so the canvas stays locked throughout the copy.
  TCanvasLock lock(*picture.Canvas());
  ::BitBlt(dc, rect.Left, rect.Top, width, height, picture.Canvas()->Handle(), 0, 0, SRCCOPY);
}

// False means nothing was painted here. thumbOverride and rect share window coordinates, while the
// look built below counts from the start of the bar.
bool PaintAlongBar(TacScrollBar& bar, HWND window, HDC dc, Integer thumbOverride, Integer pressed, const TRect& rect) {
  TacScrollWnd* owner = bar.Owner;
  // A dragged bar is painted by the drag; the other one goes on being painted (the window may draw
  // its own bars over both while it scrolls).
  if (!owner || !bar.InFrame || (owner->ThumbDragging && ScrollTrackState().TrackKind == bar.Kind)) return false;
  const bool vertical = bar.Vertical();
  // Only the vertical bar is held back while the owner's flag is set; the horizontal one is still
  // painted.
  if (vertical && owner->ScrollMessageBusy) return false;
  TacSkinTables* manager = ManagerOf(*owner);
  // Only the track before the thumb is probed. A skin without an arrow or thumb section still gets
  // its bar, as PaintPart skips that part.
  if (!manager || !SectionIndexValid(manager, TrackIndexes(*manager, vertical, false).Section)) return false;
  const Integer length = vertical ? rect.Height() : rect.Width();
  if (length < 2) return false;

  // Refreshes the bar first, so that the range and enabled state used below are not taken before
  // the new scroll info is read.
  bar.ReadScrollInfo(owner->Handle());
  const Integer arrow = GetScrollMetric(bar, 0, true);
  const bool enabled = BarEnabled(bar);

  TacScrollTrackState& track = ScrollTrackState();
  // The track state is shared between windows. Clearing `pressed` for a window that is not the hot
  // one also keeps its track parts normal.
  const bool hot = window == track.HotWindow;
  if (!hot) pressed = sbpNone;
  // Pressed comes before hot. The hover must match the bar's kind as well as the part, since both
  // bars of a window use the same part numbers.
  auto arrowState = [&](Integer part) {
    if (!hot) return sbsNormal;
    if (pressed == part) return sbsPressed;
    return track.HoverPart == part && track.HoverKind == bar.Kind && enabled ? sbsHot : sbsNormal;
  };

  TacBarLook look;
  look.FirstArrow = arrowState(sbpFirstArrow);
  look.SecondArrow = arrowState(sbpSecondArrow);
  look.TrackBefore = pressed == sbpTrackBefore ? sbsPressed : sbsNormal;
  look.TrackAfter = pressed == sbpTrackAfter ? sbsPressed : sbsNormal;
  look.Dimmed = !enabled;
  const Integer start = vertical ? rect.Top : rect.Left;
  TacThumbGeometry thumb = ThumbGeometry(bar.Range(), start, length, GetScrollMetric(bar, 0, false),
                                         bar.MinThumbLength);
  // Only the position is replaced; the length still follows from the range.
  if (thumbOverride != -1) thumb.Position = thumbOverride;
  // Makes the position relative to the bar: a bar starting at 50 with its thumb at 90 gives 40.
  look.ThumbStart = thumb.Position - start;
  look.ThumbLength = thumb.Length;
  if (2 * arrow < length) {
    const TacScrollRange range = bar.Range();
    // The thumb's least length is the page's share of the space between the arrows, but not below
    // the bar's minimum. With 100 pixels of space and a range of 0 to 100, a page of 10 needs 10
    // pixels, while a page of 150 needs 150 and hides the thumb.
    const Integer least = std::max(ScrollMulDiv(range.Page, length - 2 * arrow, range.Max - range.Min),
                                   bar.MinThumbLength);
    look.ShowThumb = enabled && least > 0 && length - 2 * arrow >= least;
    // The thumb is drawn hot or normal here, whatever `pressed` says.
    const bool thumbHot = hot && track.HoverPart == sbpThumb && track.HoverKind == bar.Kind && enabled;
    look.Thumb = thumbHot ? sbsHot : sbsNormal;
  }
  ComposeBarLook(bar, window, dc, rect, arrow, look);
  return true;
}

}  // namespace scroll_bar_painting

// None of PaintAlongBar's refusals apply here, so a bar whose thumb is being dragged can still be
// painted.
void PaintBarLook(TacScrollBar& bar, HWND window, HDC dc, const TRect& rect, Integer arrow, const TacBarLook& look) {
  scroll_bar_painting::ComposeBarLook(bar, window, dc, rect, arrow, look);
}

bool PaintScrollBar(TacScrollBar& bar, HWND window, HDC dc, Integer thumbOverride, Integer pressed, const TRect& rect) {
  return bar.Vertical() ? PaintVertScrollBar(bar, window, dc, thumbOverride, pressed, rect)
                        : PaintHorzScrollBar(bar, window, dc, thumbOverride, pressed, rect);
}

// The direction comes from the bar itself, not from which of the two functions is called.
bool PaintHorzScrollBar(TacScrollBar& bar, HWND window, HDC dc, Integer thumbOverride, Integer pressed,
                        const TRect& rect) {
  return scroll_bar_painting::PaintAlongBar(bar, window, dc, thumbOverride, pressed, rect);
}

bool PaintVertScrollBar(TacScrollBar& bar, HWND window, HDC dc, Integer thumbOverride, Integer pressed,
                        const TRect& rect) {
  return scroll_bar_painting::PaintAlongBar(bar, window, dc, thumbOverride, pressed, rect);
}

// This and the painters below need a 32-bit bitmap, since CopyPixels drops any other.
void PaintArrowLeft(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager) {
  scroll_bar_painting::PaintPart(scroll_bar_painting::TPart::Left, rect, state, bitmap, manager);
}
void PaintArrowRight(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager) {
  scroll_bar_painting::PaintPart(scroll_bar_painting::TPart::Right, rect, state, bitmap, manager);
}
void PaintArrowTop(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager) {
  scroll_bar_painting::PaintPart(scroll_bar_painting::TPart::Top, rect, state, bitmap, manager);
}
void PaintArrowBottom(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager) {
  scroll_bar_painting::PaintPart(scroll_bar_painting::TPart::Bottom, rect, state, bitmap, manager);
}
void PaintHorzThumb(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager) {
  scroll_bar_painting::PaintPart(scroll_bar_painting::TPart::HorzThumb, rect, state, bitmap, manager);
}
void PaintVertThumb(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager) {
  scroll_bar_painting::PaintPart(scroll_bar_painting::TPart::VertThumb, rect, state, bitmap, manager);
}

void DrawCentredGlyph(TDib& bitmap, Integer image, Integer state, const TRect& rect, TacSkinTables* manager) {
  if (!manager || !ImageIndexValid(manager, image)) return;
  const TsMaskData& mask = manager->ImageTable()[static_cast<std::size_t>(image)];
  // A skin image without frames (a frame count of 0, a layout below 0) has no size to centre.
  const Integer frameWidth = MaskFrameWidth(mask), frameHeight = MaskFrameHeight(mask);
  if (frameWidth <= 0 || frameHeight <= 0) return;
  // A frame 8 wide in a rect 17 wide starts 4 in. A frame larger than the rect gives a negative
  // offset and overhangs on both sides.
  const TPoint at{rect.Left + (rect.Width() - frameWidth) / 2, rect.Top + (rect.Height() - frameHeight) / 2};
  // The bitmap is its own background here, so the part's face must be drawn before its glyph.
  DrawMaskImage(bitmap, at, state, MakeBackgroundInfo(&bitmap, 0, 0), mask, mbNormal);
}

}  // namespace tervane

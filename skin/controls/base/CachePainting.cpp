/*
 * Rebuilds a skinned window's cache bitmap and mends it pixel by pixel. The rebuild asks the
 * parent for its background, paints the flat look or the section over it, adds the disabled look
 * and then clears the flag that asked for the work. The corner routine changes a cache that
 * already exists, so it has to run after a rebuild. It shares the pixel helpers with the plain
 * background copy; these check no bounds, and both callers cut their ranges before they loop.
 */
#include "skin/controls/base/CachePainting.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/graphics/Colors.h"
#include "skin/controls/base/MainWnd.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/library/SkinConstants.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/ColourBlends.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/ui/DcPainting.h"

namespace tervane {

namespace {

// The result points into the manager's own image table, so it is borrowed and must not be kept
// beyond the tables.
const TsMaskData* BorderMask(const TsCommonData& data, const TacSkinTables* manager) {
  if (!manager || !ImageIndexValid(manager, data.BorderMaskIndex)) return nullptr;
  return &manager->ImageTable()[static_cast<std::size_t>(data.BorderMaskIndex)];
}

// The caller must keep x and y inside a 32-bit bitmap. The memcpy reads the four bytes without any
// demand on the row's alignment.
std::uint32_t PixelAt(const TDib& bitmap, Integer x, Integer y) {
  std::uint32_t value = 0;
  std::memcpy(&value, bitmap.ScanLine(y) + x * 4, 4);
  return value;
}

void PutPixel(TDib& bitmap, Integer x, Integer y, std::uint32_t value) {
  std::memcpy(bitmap.ScanLine(y) + x * 4, &value, 4);
}

// A background bitmap's pixel read by its own format: 32 bits, or 24 (then with 0 on top).
std::uint32_t BackgroundPixelAt(const TDib& bitmap, Integer x, Integer y) {
  if (bitmap.BitsPerPixel() == 32) return PixelAt(bitmap, x, y);
  const Byte* pixel = bitmap.ScanLine(y) + static_cast<std::ptrdiff_t>(x) * 3;
  return static_cast<std::uint32_t>(pixel[0]) | static_cast<std::uint32_t>(pixel[1]) << 8 |
         static_cast<std::uint32_t>(pixel[2]) << 16;
}

// The pixel value of an RGB colour in the bitmaps' order (blue, green, red, then 0).
std::uint32_t PixelOf(TColor rgb) {
  // TColor holds red in its lowest byte, so red and blue change places: 0x112233 becomes 0x332211.
  return static_cast<std::uint32_t>((rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

}  // namespace

bool SectionHasHotState(const TsCommonData* data) {
  if (!data) return false;
  const TacSkinTables* manager = data->GetSkinManager();
  if (!manager || data->SectionIndex < 0 || !SectionIndexValid(manager, data->SectionIndex)) return false;
  const TsMaskData* mask = BorderMask(*data, manager);
  if (!mask) return false;
  // Either sign is enough: a mask with one frame still counts as hot when the section lists two
  // states.
  return mask->FrameCount > 1 || manager->SectionTable()[static_cast<std::size_t>(data->SectionIndex)].States > 1;
}

void PaintWindowBackgroundCache(TsCommonData* data, HWND window, bool flat) {
  if (!data || !data->BackgroundChanged || !window) return;
  // Zeroed first, so a failed GetWindowRect leaves an empty size and not random numbers.
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  const Integer width = std::max<Integer>(0, bounds.right - bounds.left);
  const Integer height = std::max<Integer>(0, bounds.bottom - bounds.top);
  // Has to come before the next line, which dereferences CacheBitmap.
  data->PrepareCacheBitmap();
  TBitmap& cache = *data->CacheBitmap;

  // These defaults stand when the window has no parent to ask.
  TsBackgroundInfo background = DefaultBackgroundInfo;
  if (HWND parent = ::GetParent(window)) {
    TsBackgroundQuery query;
    query.PaintThrough = 0;
    QueryWindowBackground(query, parent, false);
    background = BackgroundQueryToInfo(query);
  }
  cache.SetSize(width, height);

  const TacSkinTables* defaults = DefaultSkinTables();
  // KeyColour as the border colour means that the skin has none; the section is then painted even
  // for a flat window.
  if (flat && defaults && defaults->LoadedSkin().BorderColor != KeyColour) {
    const TRect all{0, 0, width, height};
    FillRectSolid(cache.Canvas()->Handle(), all, clWindow);
    // Set only after the fill, because FrameRect draws with the canvas brush.
    cache.Canvas()->Brush()->SetColor(defaults->LoadedSkin().BorderColor);
    cache.Canvas()->FrameRect(all);
  } else {
    HWND parent = ::GetParent(window);
    if (!parent) return;
    POINT origin{bounds.left, bounds.top};
    // Turns the window's screen position into the parent's client coordinates, in place: a window
    // at (110, 60) over a client area starting at (100, 40) gives (10, 20).
    if (!::ScreenToClient(parent, &origin)) return;
    const TacSkinTables* manager = data->GetSkinManager();
    if (manager && SectionIndexValid(manager, data->SectionIndex)) {
      // The hot state is asked for only when the section has one; otherwise a focused or hovered
      // control is painted in state 0.
      const bool hot = (data->Focused || data->MouseAbove) && SectionHasHotState(data);
      PaintControlItem(*data, background, !flat, cache.Dib(), TPoint{origin.x, origin.y}, TRect{0, 0, width, height},
                       hot ? 1 : 0);
    }
  }

  if (TControl* owner = data->OwnerControl; owner && !owner->Enabled()) {
    // The window may write another look through the pointer while the command is being sent; if
    // nothing does, 1 stands.
    Integer look = 1;
    SendSkinCommand(window, scQueryDisabledLook, reinterpret_cast<NativeInt>(&look));
    TsBackgroundInfo parentBackground;
    data->GetParentBackgroundInfo(parentBackground);
    ApplyDisabledLook(cache.Dib(), look, owner->Parent(), TPoint{owner->Left(), owner->Top()}, parentBackground);
  }
  // Cleared last: each early return above leaves the flag set. A window without a valid section
  // gets here too, so it is not tried again until something sets the flag.
  data->BackgroundChanged = false;
}

void RestoreCornerBackground(TsCommonData* data, Integer state, const TacMainWnd& handler) {
  if (!data || handler.DialogMode || !data->CacheBitmap) return;
  const TacSkinTables* manager = data->GetSkinManager();
  const TsMaskData* mask = BorderMask(*data, manager);
  const Integer wd = handler.WindowSize.cx, ht = handler.WindowSize.cy;
  // The frame count is a divisor further down, so zero or less has to stop here.
  if (!mask || wd < 2 || ht < 2 || mask->FrameCount <= 0) return;

  TsBackgroundInfo background;
  GetWindowParentBackgroundInfo(handler.Handle(), background);
  const Integer fw = MaskFrameWidth(*mask), fh = MaskFrameHeight(*mask);
  if (fw == 0 || fh == 0) return;
  // The skin's numbers may be anything a file holds: the corner arithmetic runs in 64 bits.
  const std::int64_t left = mask->SourceRect.Left, top = mask->SourceRect.Top;
  const std::int64_t wl = mask->BorderLeft, wt = mask->BorderTop, wr = mask->BorderRight, wb = mask->BorderBottom;

  std::uint32_t colour = 0;
  if (background.Ready) {
    // After this, adding X and Y to a cache coordinate gives the matching pixel in the parent's
    // bitmap.
    background.X += handler.ParentOffset.X;
    background.Y += handler.ParentOffset.Y;
  } else {
    if (background.Color == KeyColour) return;
    colour = PixelOf(ColorToRGB(background.Color));
  }
  // With 3 frames, state 5 becomes 2, and the corners are then read from two frame widths to the
  // right.
  if (state >= mask->FrameCount) state = mask->FrameCount - 1;
  if (state < 0) state = 0;
  const std::int64_t x0 = static_cast<std::int64_t>(state) * fw;
  // The width between the left and right borders of one frame: an image 60 wide with 3 frames and
  // borders of 4 gives 20 - 4 - 4 = 12, so the right corners start 16 pixels into the frame.
  const std::int64_t mid = mask->SourceRect.Width() / mask->FrameCount - wl - wr;

  const TDib& source = mask->Image ? *mask->Image : manager->MasterBitmap();
  TDib& cache = data->CacheBitmap->Dib();
  const TDib* behind = background.Ready ? background.Bmp : nullptr;
  if (background.Ready) {
    // A parent bitmap is read by its own format: 32 bits, or 24 only for masks with mask bands.
    const Integer bits = behind ? behind->BitsPerPixel() : 0;
    // A ready background without a bitmap counts as 0 bits and ends here, so past this point a
    // null behind means that the plain colour is used.
    if (bits != 32 && (bits != 24 || mask->MaskLayout == 0)) return;
  }
  if (source.BitsPerPixel() != 32 || cache.BitsPerPixel() != 32) return;

  auto isKey = [&](std::uint32_t pixel) {
    // Without mask bands the top byte is ignored; with them it must be 0, so magenta with any
    // other top byte is not the key.
    return mask->MaskLayout == 0 ? (pixel & 0x00FFFFFF) == 0x00FF00FF : pixel == 0x00FF00FF;
  };
  auto behindAt = [&](Integer x, Integer y) { return BackgroundPixelAt(*behind, x, y); };
  // One corner: the source area, and where its first pixel lands in the cache. The loops cover
  // only the part that lies inside the source image, the cache and (for a bitmap) the parent's
  // bitmap, so a skin's border widths cost nothing beyond the pixels that exist.
  auto copyCorner = [&](std::int64_t sx1, std::int64_t sy1, std::int64_t sx2, std::int64_t sy2, std::int64_t dx,
                        std::int64_t dy) {
    // Cache coordinates of the corner, cut to the source image and the cache.
    std::int64_t cx1 = std::max({dx, dx - sx1, std::int64_t{0}});
    // A source area that starts above the image is entered later: with sy1 = -2 and dy = 0 the
    // first cache row is 2, which reads source row 0.
    std::int64_t cy1 = std::max({dy, dy - sy1, std::int64_t{0}});
    std::int64_t cx2 = std::min({dx + (sx2 - sx1), dx + (source.Width() - sx1), std::int64_t{cache.Width()}});
    std::int64_t cy2 = std::min({dy + (sy2 - sy1), dy + (source.Height() - sy1), std::int64_t{cache.Height()}});
    if (behind) {
      // The parent pixel is cx + X, which has to lie from 0 up to the bitmap's width; solved for
      // cx, that gives the bounds -X and width - X.
      cx1 = std::max(cx1, -std::int64_t{background.X});
      cy1 = std::max(cy1, -std::int64_t{background.Y});
      cx2 = std::min(cx2, std::int64_t{behind->Width()} - background.X);
      cy2 = std::min(cy2, std::int64_t{behind->Height()} - background.Y);
    }
    for (std::int64_t cy = cy1; cy < cy2; ++cy) {
      for (std::int64_t cx = cx1; cx < cx2; ++cx) {
        const auto x = static_cast<Integer>(sx1 + cx - dx), y = static_cast<Integer>(sy1 + cy - dy);
        if (!isKey(PixelAt(source, x, y))) continue;
        const std::uint32_t value =
            behind ? behindAt(static_cast<Integer>(cx + background.X), static_cast<Integer>(cy + background.Y)) : colour;
        PutPixel(cache, static_cast<Integer>(cx), static_cast<Integer>(cy), value);
      }
    }
  };
  copyCorner(left + x0, top, left + x0 + wl, top + wt, 0, 0);
  copyCorner(left + x0, top + fh - wb, left + x0 + wl, top + fh, 0, ht - wb);
  // The right corners land at wd - wr and the bottom ones at ht - wb, so they follow the window's
  // size while the source areas stay those of the frame.
  copyCorner(left + x0 + wl + mid, top + fh - wb, left + x0 + wl + mid + wr, top + fh, wd - wr, ht - wb);
  copyCorner(left + x0 + wl + mid, top, left + x0 + wl + mid + wr, top + wt, wd - wr, 0);
}

bool CopyBackgroundPixels(const TDib& source, TPoint from, TDib& target) {
  const Integer bits = source.BitsPerPixel();
  if ((bits != 32 && bits != 24) || target.BitsPerPixel() != 32) return false;
  // Wide like the far ends: a source placed at the lowest coordinate has no negation in an Integer.
  const Integer x1 = static_cast<Integer>(std::min<std::int64_t>(target.Width(), std::max<std::int64_t>(0, -std::int64_t{from.X})));
  // Cuts the range to the rows both bitmaps have: with from.Y = -3, a target 10 high and a source
  // 8 high, rows 3 to 9 are filled from source rows 0 to 6. When nothing overlaps, the end is not
  // above the start and the loop does not run.
  const Integer y1 = static_cast<Integer>(std::min<std::int64_t>(target.Height(), std::max<std::int64_t>(0, -std::int64_t{from.Y})));
  const Integer x2 = static_cast<Integer>(std::min<std::int64_t>(target.Width(), std::int64_t{source.Width()} - from.X));
  const Integer y2 = static_cast<Integer>(std::min<std::int64_t>(target.Height(), std::int64_t{source.Height()} - from.Y));
  for (Integer y = y1; y < y2; ++y)
    for (Integer x = x1; x < x2; ++x) PutPixel(target, x, y, BackgroundPixelAt(source, from.X + x, from.Y + y));
  return true;
}

}  // namespace tervane

#include "skin/controls/base/CachePainting.h"

#include <algorithm>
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

const TsMaskData* BorderMask(const TsCommonData& data, const TacSkinTables* manager) {
  if (!manager || !ImageIndexValid(manager, data.BorderMaskIndex)) return nullptr;
  return &manager->ImageTable()[static_cast<std::size_t>(data.BorderMaskIndex)];
}

std::uint32_t PixelAt(const TDib& bitmap, Integer x, Integer y) {
  std::uint32_t value = 0;
  std::memcpy(&value, bitmap.ScanLine(y) + x * 4, 4);
  return value;
}

void PutPixel(TDib& bitmap, Integer x, Integer y, std::uint32_t value) {
  std::memcpy(bitmap.ScanLine(y) + x * 4, &value, 4);
}

// The pixel value of an RGB colour in the bitmaps' order (blue, green, red, then 0).
std::uint32_t PixelOf(TColor rgb) {
  return static_cast<std::uint32_t>((rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

}  // namespace

bool SectionHasHotState(const TsCommonData* data) {
  if (!data) return false;
  const TacSkinTables* manager = data->GetSkinManager();
  if (!manager || data->SectionIndex < 0 || !SectionIndexValid(manager, data->SectionIndex)) return false;
  const TsMaskData* mask = BorderMask(*data, manager);
  if (!mask) return false;
  return mask->FrameCount > 1 || manager->SectionTable()[static_cast<std::size_t>(data->SectionIndex)].States > 1;
}

void PaintWindowBackgroundCache(TsCommonData* data, HWND window, bool flat) {
  if (!data || !data->BackgroundChanged || !window) return;
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  const Integer width = std::max<Integer>(0, bounds.right - bounds.left);
  const Integer height = std::max<Integer>(0, bounds.bottom - bounds.top);
  data->PrepareCacheBitmap();
  TBitmap& cache = *data->CacheBitmap;

  TsBackgroundInfo background = DefaultBackgroundInfo;
  if (HWND parent = ::GetParent(window)) {
    TsBackgroundQuery query;
    query.PaintThrough = 0;
    QueryWindowBackground(query, parent, false);
    background = BackgroundQueryToInfo(query);
  }
  cache.SetSize(width, height);

  const TacSkinTables* defaults = DefaultSkinTables();
  if (flat && defaults && defaults->LoadedSkin().BorderColor != KeyColour) {
    const TRect all{0, 0, width, height};
    FillRectSolid(cache.Canvas()->Handle(), all, clWindow);
    cache.Canvas()->Brush()->SetColor(defaults->LoadedSkin().BorderColor);
    cache.Canvas()->FrameRect(all);
  } else {
    HWND parent = ::GetParent(window);
    if (!parent) return;
    POINT origin{bounds.left, bounds.top};
    if (!::ScreenToClient(parent, &origin)) return;
    const TacSkinTables* manager = data->GetSkinManager();
    if (manager && SectionIndexValid(manager, data->SectionIndex)) {
      const bool hot = (data->Focused || data->MouseAbove) && SectionHasHotState(data);
      PaintControlItem(*data, background, !flat, cache.Dib(), TPoint{origin.x, origin.y}, TRect{0, 0, width, height},
                       hot ? 1 : 0);
    }
  }

  if (TControl* owner = data->OwnerControl; owner && !owner->Enabled()) {
    Integer look = 1;
    SendSkinCommand(window, scQueryDisabledLook, reinterpret_cast<NativeInt>(&look));
    TsBackgroundInfo parentBackground;
    data->GetParentBackgroundInfo(parentBackground);
    ApplyDisabledLook(cache.Dib(), look, owner->Parent(), TPoint{owner->Left(), owner->Top()}, parentBackground);
  }
  data->BackgroundChanged = false;
}

void RestoreCornerBackground(TsCommonData* data, Integer state, const TacMainWnd& handler) {
  if (!data || handler.DialogMode || !data->CacheBitmap) return;
  const TacSkinTables* manager = data->GetSkinManager();
  const TsMaskData* mask = BorderMask(*data, manager);
  const Integer wd = handler.WindowSize.cx, ht = handler.WindowSize.cy;
  if (!mask || wd < 2 || ht < 2 || mask->FrameCount <= 0) return;

  TsBackgroundInfo background;
  GetWindowParentBackgroundInfo(handler.Handle(), background);
  const Integer fw = MaskFrameWidth(*mask), fh = MaskFrameHeight(*mask);
  if (fw == 0 || fh == 0) return;
  const Integer left = mask->SourceRect.Left, top = mask->SourceRect.Top;
  const Integer wl = mask->BorderLeft, wt = mask->BorderTop, wr = mask->BorderRight, wb = mask->BorderBottom;

  std::uint32_t colour = 0;
  if (background.Ready) {
    background.X += handler.ParentOffset.X;
    background.Y += handler.ParentOffset.Y;
  } else {
    if (background.Color == KeyColour) return;
    colour = PixelOf(ColorToRGB(background.Color));
  }
  if (state >= mask->FrameCount) state = mask->FrameCount - 1;
  if (state < 0) state = 0;
  const Integer x0 = state * fw;
  const Integer mid = mask->SourceRect.Width() / mask->FrameCount - wl - wr;

  const TDib& source = mask->Image ? *mask->Image : manager->MasterBitmap();
  TDib& cache = data->CacheBitmap->Dib();
  const TDib* behind = background.Ready ? background.Bmp : nullptr;
  if (background.Ready && (!behind || behind->BitsPerPixel() != 32)) {
    if (mask->MaskLayout == 0 || !behind) return;
  }
  if (source.BitsPerPixel() != 32 || cache.BitsPerPixel() != 32) return;

  auto isKey = [&](std::uint32_t pixel) {
    return mask->MaskLayout == 0 ? (pixel & 0x00FFFFFF) == 0x00FF00FF : pixel == 0x00FF00FF;
  };
  auto copyCorner = [&](Integer sx1, Integer sy1, Integer sx2, Integer sy2, Integer dx, Integer dy) {
    for (Integer y = sy1; y < sy2; ++y) {
      for (Integer x = sx1; x < sx2; ++x) {
        if (x < 0 || y < 0 || x >= source.Width() || y >= source.Height()) continue;
        if (!isKey(PixelAt(source, x, y))) continue;
        const Integer cx = dx + (x - sx1), cy = dy + (y - sy1);
        if (cx < 0 || cy < 0 || cx >= cache.Width() || cy >= cache.Height()) continue;
        if (behind) {
          const Integer bx = cx + background.X, by = cy + background.Y;
          if (bx < 0 || by < 0 || bx >= behind->Width() || by >= behind->Height()) continue;
          PutPixel(cache, cx, cy, PixelAt(*behind, bx, by));
        } else {
          PutPixel(cache, cx, cy, colour);
        }
      }
    }
  };
  copyCorner(left + x0, top, left + x0 + wl, top + wt, 0, 0);
  copyCorner(left + x0, top + fh - wb, left + x0 + wl, top + fh, 0, ht - wb);
  copyCorner(left + x0 + wl + mid, top + fh - wb, left + x0 + wl + mid + wr, top + fh, wd - wr, ht - wb);
  copyCorner(left + x0 + wl + mid, top, left + x0 + wl + mid + wr, top + wt, wd - wr, 0);
}

}  // namespace tervane

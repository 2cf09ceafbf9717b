/*
 * Paints the skin's border mask, and on request an extra frame in the background colour, into a
 * control's cache bitmap, and can later put the parent's look into the mask's key-coloured
 * corners. Both jobs find the mask through BorderMaskIndex and ask the owner's parent what lies
 * behind the control. The border job prepares the cache itself, while the corner job works on the
 * cache it finds, so it belongs after the painting.
 */
#include "skin/engine/commondata/BorderPainter.h"

#include <algorithm>

#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/sections/BorderFrames.h"
#include "skin/engine/sections/SectionBackground.h"
#include "skin/engine/ui/DcPainting.h"

namespace tervane {
namespace {

// The index starts as -1 and keeps its old value when the section is lost, so it is checked
// against the present tables before use. The result points into those tables.
const TsMaskData* BorderMaskOf(const TsCommonData& skinData) {
  const TacSkinTables* tables = skinData.GetSkinManager();
  if (!ImageIndexValid(tables, skinData.BorderMaskIndex)) return nullptr;
  return &tables->ImageTable()[static_cast<std::size_t>(skinData.BorderMaskIndex)];
}

// Copies the area of a 32-bit source at (x, y) into rect of the target, clipped to both.
void CopyFromParent(TDib& target, const TRect& rect, const TDib& source, Integer x, Integer y) {
  if (!Is32Bit(source) || !Is32Bit(target)) return;
  // Clipping the target does not shift the picture: with rect.Left at -2 and x at 10, the first
  // column written is 0 and it reads source column 10 + 0 + 2 = 12.
  for (Integer ty = std::max(rect.Top, 0); ty < std::min(rect.Bottom, target.Height()); ++ty) {
    const Integer sy = y + ty - rect.Top;
    if (sy < 0 || sy >= source.Height()) continue;
    for (Integer tx = std::max(rect.Left, 0); tx < std::min(rect.Right, target.Width()); ++tx) {
      const Integer sx = x + tx - rect.Left;
      if (sx < 0 || sx >= source.Width()) continue;
      StorePixel(target.ScanLine(ty) + 4 * static_cast<NativeInt>(tx),
                 LoadPixel(source.ScanLine(sy) + 4 * static_cast<NativeInt>(sx)));
    }
  }
}

}  // namespace

void PaintControlBorder(HDC dc, const TRect& rect, Integer extraWidth, TRect& innerRect, Integer state,
                        TsCommonData& skinData) {
  const TColor colour = skinData.GetBackgroundColour(state);
  TControl* owner = skinData.OwnerControl;
  TsBackgroundQuery answer;
  if (owner != nullptr && owner->Parent() != nullptr) QueryControlBackground(answer, owner->Parent(), false);
  const TsMaskData* mask = BorderMaskOf(skinData);
  if (mask == nullptr) {
    if (extraWidth != 0 && dc != nullptr) FillFrameSolid(dc, rect, extraWidth, colour, extraWidth, extraWidth, extraWidth);
    return;
  }
  if (const TsGeneralData* section = skinData.Section()) state = ClampSectionState(*section, state);
  skinData.PrepareCacheBitmap();
  TDib& cache = skinData.CacheBitmap->Dib();
  const TRect borders = MaskBorderWidths(*mask);
  const TPoint at = owner != nullptr ? TPoint{owner->Left(), owner->Top()} : TPoint{0, 0};
  // In this layout the ground is laid before the mask. With the control at (8, 30), a bitmap
  // answer starting at (2, 3) and rect at (0, 0), the copy reads from (10, 33).
  if (mask->MaskLayout == 1) {
    if (answer.Kind == bqBitmap && answer.Bmp != nullptr)
      CopyFromParent(cache, rect, *answer.Bmp, at.X + answer.X + rect.Left, at.Y + answer.Y + rect.Top);
    else
      FillFrame32(cache, rect, borders.Left, colour, borders.Bottom, borders.Right, borders.Top);
  }
  // The mask's corners read the parent's pixels behind the control, so a bitmap answer is moved
  // to the control's position in the parent.
  TsBackgroundInfo behind = BackgroundQueryToInfo(answer);
  if (behind.Ready) {
    behind.X += at.X;
    behind.Y += at.Y;
  }
  PaintMaskNineSlice(cache, rect, true, state, *mask, behind);
  innerRect = Rect(rect.Left + borders.Left, rect.Top + borders.Top, rect.Right - borders.Right,
                   rect.Bottom - borders.Bottom);
  if (extraWidth == 0) return;
  // The extra width counts from rect's outer edge, not from the mask's borders: with borders of 2
  // and a width of 5, the fill covers what the mask leaves of those 5.
  const TRect inside = ExtraFrameInsideBorders(rect.Width(), rect.Height(), extraWidth, borders);
  FillFrame32(cache, innerRect, inside.Left, colour, inside.Bottom, inside.Right, inside.Top);
  innerRect = ShrinkWithoutReversing(rect, extraWidth);
  HDC cacheDC = skinData.CacheBitmap->Canvas()->Handle();
  // A caller that passed the cache's own context already has the result there. For another
  // context, pending GDI drawing is finished before the cache is copied out.
  if (dc != nullptr && dc != cacheDC) {
    ::GdiFlush();
    CopyDCRect(dc, rect.Left, rect.Top, extraWidth, rect.Top, rect.Left, cacheDC, rect.Height(), rect.Width());
  }
}

void PaintBorderOverParent(TsCommonData& skinData, Integer state) {
  const TsMaskData* mask = BorderMaskOf(skinData);
  TControl* owner = skinData.OwnerControl;
  if (mask == nullptr || !skinData.CacheBitmap || owner == nullptr || mask->CornerKeyColour == ckNone) return;
  TsBackgroundQuery answer;
  if (owner->Parent() != nullptr) {
    QueryControlBackground(answer, owner->Parent(), false);
  } else if (auto* windowed = dynamic_cast<TWinControl*>(owner); windowed != nullptr && windowed->HandleAllocated()) {
    QueryWindowBackground(answer, ::GetParent(windowed->Handle()), false);
  } else {
    return;
  }
  if (answer.Kind == bqBitmap) {
    answer.X += owner->Left();
    answer.Y += owner->Top();
  } else {
    answer.Color = ColorToRGB(answer.Color);
  }
  // The manager cannot be null here, since the mask was found in its tables.
  const TDib& image = mask->Image ? *mask->Image : skinData.GetSkinManager()->MasterBitmap();
  PaintCornersOverParent(skinData.CacheBitmap->Dib(), owner->Width(), owner->Height(), *mask, image, state, answer);
}

}  // namespace tervane

#pragma once
// Small pixel services of the menu skinner (Windows): a section painted over part of a bitmap,
// copies between a 32-bit bitmap and device contexts.

#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "skin/engine/description/SkinTables.h"

namespace tervane {

// Paints the section (state 0) into rect of the bitmap, over what the bitmap holds there.
void PaintSectionOver(TDib& bitmap, Integer sectionIndex, const AnsiString& sectionName, const TRect& rect,
                      TacSkinTables* manager);

// Turns the bitmap's rows end for end, a pixel being four bytes: a 32-bit bitmap only (asserted).
void MirrorLeftToRight(TDib& bitmap);

// Copies target's size from the source's `from` to target on the DC.
void CopyToDC(HDC dc, const TRect& target, TBitmap& source, TPoint from);

// Copies the outer frame of the image, `width` pixels wide, to the same place of the DC.
void CopyFrameToDC(HDC dc, TBitmap& image, Integer width);

}  // namespace tervane

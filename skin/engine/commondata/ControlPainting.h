#pragma once
// Painting skin items of controls and into device contexts (Windows): the section background and
// the whole item of a control from its skin data, an item drawn straight onto a device context,
// and an item found by section name (column headers).

#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/pixels/BackgroundInfo.h"
#include "skin/engine/sections/SkinItems.h"

namespace tervane {

// PaintSectionBackground with the control's section, textures and manager; with CustomColor the
// owner control's colour replaces the section's look.
void PaintControlBackground(const TsCommonData& skinData, const TsBackgroundInfo& background, Integer state,
                            TDib& bitmap, TPoint point, const TRect& rect);

// The look of the control's item: its section, border mask, textures, hue and saturation, and its
// own colour with CustomColor.
TsItemLook ItemLookOf(const TsCommonData& skinData);

// The complete item of a control (PaintSkinItem over its skin data); transparentCorners is the
// flag handed to the border mask.
void PaintControlItem(const TsCommonData& skinData, const TsBackgroundInfo& background, bool transparentCorners,
                      TDib& bitmap, TPoint point, const TRect& rect, Integer state);

// Paints the item into a bitmap of the rectangle's size and copies it to the context at the
// rectangle's top-left, the context's state kept. Nothing for an invalid section, a negative left
// or top, or a rectangle under 1 × 1.
void PaintSkinItemToDC(Integer sectionIndex, const AnsiString& sectionName, const TsBackgroundInfo& background,
                       TacSkinTables* manager, HDC dc, TPoint point, const TRect& rect, Integer state);

// Paints the section `name` (or, when the skin has none, `fallbackName`) over the whole bitmap and
// answers its index; below 0 and nothing painted when neither exists. With a context, what it
// holds at rect's top-left is the background; without one the colour is.
Integer PaintItemBySectionName(TBitmap& bitmap, const AnsiString& name, const AnsiString& fallbackName, HDC dc,
                               TColor colour, const TRect& rect, TacSkinTables* manager, Integer state);

}  // namespace tervane

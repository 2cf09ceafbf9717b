#pragma once
// Whole skin items: the section background, the section's corner images and its border mask, for
// items that carry indexes of their own (scroll-bar parts, title buttons, column headers) and, over
// the indexes of a control's skin data, for every skinned control.

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/pixels/BackgroundInfo.h"

namespace tervane {

// The indexes and values of a control's skin data that its item painter reads.
struct TsItemLook {
  Integer SectionIndex = -1;
  AnsiString SectionName;
  Integer BorderMaskIndex = -1;
  Integer TextureIndex = -1;
  Integer HotTextureIndex = -1;
  Integer HueOffset = 0;
  Integer Saturation = 0;
  TColor CustomColour = 0xFF00FF;  // KeyColour: the section's colours
};

// Background, corner images and border mask of a section, the mask's corners over `background`
// moved by point. Nothing without a 32-bit bitmap, for an empty rectangle or one leaving the
// bitmap, without a manager (null: the default) or for an invalid section.
void PaintSkinItemByIndex(Integer sectionIndex, const AnsiString& sectionName, const TsBackgroundInfo& background,
                          Integer hotTexture, Integer texture, TacSkinTables* manager, TDib& bitmap, TPoint point,
                          const TRect& rect, Integer state);

// Background (PaintSectionBackgroundFast) and the given border mask, transparent corners on.
// Nothing without a manager, for an invalid section or when the rectangle leaves the bitmap.
void PaintSkinItemFast(Integer sectionIndex, Integer borderMaskIndex, Integer texture, TacSkinTables* manager,
                       TDib& bitmap, TPoint point, const TRect& rect, Integer state,
                       const TsBackgroundInfo& background, Integer hotTexture);

// The complete item of a control: background (custom colour or the section's), corners, border
// mask with the given transparent-corners flag (unless state 0 of a mask that leaves it out), then
// the hue offset and saturation over the whole bitmap. A partly or fully transparent state whose
// mask was not painted ends after the corners, so the background it shows is not recoloured.
void PaintSkinItem(const TsItemLook& look, const TsBackgroundInfo& background, bool transparentCorners,
                   TacSkinTables* manager, TDib& bitmap, TPoint point, const TRect& rect, Integer state);

}  // namespace tervane

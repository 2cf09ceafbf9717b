/*
 * Paints a complete skin item into a rectangle of a 32-bit bitmap, in layers: the section
 * background first, then corner images, then the border mask. The order matters because each layer
 * is drawn over the pixels already in the bitmap. The three entry points share the same checks and
 * clamp the state once, so that all layers show the same state. They differ in where the texture
 * and border indexes come from, and in whether corner images and colour changes are applied.
 */
#include "skin/engine/sections/SkinItems.h"

#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/HueSaturation.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/sections/SectionBackground.h"

namespace tervane {
namespace {

// The rectangle must lie wholly inside, as the callers paint nothing instead of clipping. Right
// and Bottom are exclusive: in a bitmap 100 wide, Right may be 100 but not 101.
bool InsideBitmap(const TDib& bitmap, const TRect& rect) {
  return Is32Bit(bitmap) && !rect.IsEmpty() && rect.Left >= 0 && rect.Top >= 0 && rect.Right <= bitmap.Width() &&
         rect.Bottom <= bitmap.Height();
}

// The mask painter takes no separate point, so the offset is added here. The section background
// painters add point themselves and must get the unmoved background, or it would count twice.
TsBackgroundInfo MovedBy(TsBackgroundInfo background, TPoint point) {
  background.X += point.X;
  background.Y += point.Y;
  return background;
}

// The section's corner images at the rectangle's corners, over the bitmap itself.
void PaintCornerImages(TacSkinTables& tables, const TsGeneralData& section, TDib& bitmap, const TRect& rect,
                       Integer state) {
  // The bitmap is its own background at offset 0, so the corner images are combined with the
  // section background painted just before.
  const TsBackgroundInfo self = MakeBackgroundInfo(&bitmap, 0, 0);
  const auto draw = [&](Integer index, bool right, bool bottom) {
    if (!ImageIndexValid(&tables, index)) return;
    const TsMaskData& image = tables.ImageTable()[static_cast<std::size_t>(index)];
    const Integer w = MaskFrameWidth(image), h = MaskFrameHeight(image);
    // Right and bottom images are placed back from the exclusive edge: with rect.Right 100 and a
    // frame 12 wide, the image starts at 88.
    DrawMaskImage(bitmap, {right ? rect.Right - w : rect.Left, bottom ? rect.Bottom - h : rect.Top}, state, self, image,
                  mbNormal);
  };
  draw(section.TopLeftImageIndex, false, false);
  draw(section.TopRightImageIndex, true, false);
  draw(section.BottomLeftImageIndex, false, true);
  draw(section.BottomRightImageIndex, true, true);
}

void PaintBorderMask(TacSkinTables& tables, Integer maskIndex, TDib& bitmap, const TRect& rect, bool transparentCorners,
                     Integer state, const TsBackgroundInfo& background) {
  if (ImageIndexValid(&tables, maskIndex))
    PaintMaskNineSlice(bitmap, rect, transparentCorners, state, tables.ImageTable()[static_cast<std::size_t>(maskIndex)],
                       background);
}

}  // namespace

void PaintSkinItemByIndex(Integer sectionIndex, const AnsiString& sectionName, const TsBackgroundInfo& background,
                          Integer hotTexture, Integer texture, TacSkinTables* manager, TDib& bitmap, TPoint point,
                          const TRect& rect, Integer state) {
  TacSkinTables* tables = TablesOrDefault(manager);
  if (!InsideBitmap(bitmap, rect) || !SectionIndexValid(tables, sectionIndex)) return;
  const TsGeneralData& section = tables->SectionTable()[static_cast<std::size_t>(sectionIndex)];
  state = ClampSectionState(section, state);
  // KeyColour means no custom colour here, so the section's own look is used.
  PaintSectionBackground(sectionIndex, sectionName, background, KeyColour, hotTexture, texture, tables, bitmap, point,
                         rect, state);
  PaintCornerImages(*tables, section, bitmap, rect, state);
  PaintBorderMask(*tables, section.BordersMaskIndex, bitmap, rect, true, state, MovedBy(background, point));
}

// Takes the border mask and textures from the caller's indexes; the section supplies the colours,
// shares and state count. No corner images are painted.
void PaintSkinItemFast(Integer sectionIndex, Integer borderMaskIndex, Integer texture, TacSkinTables* manager,
                       TDib& bitmap, TPoint point, const TRect& rect, Integer state,
                       const TsBackgroundInfo& background, Integer hotTexture) {
  TacSkinTables* tables = TablesOrDefault(manager);
  if (!InsideBitmap(bitmap, rect) || !SectionIndexValid(tables, sectionIndex)) return;
  state = ClampSectionState(tables->SectionTable()[static_cast<std::size_t>(sectionIndex)], state);
  PaintSectionBackgroundFast(sectionIndex, texture, hotTexture, tables, bitmap, point, rect, state, background);
  PaintBorderMask(*tables, borderMaskIndex, bitmap, rect, true, state, MovedBy(background, point));
}

// The section index must be valid even with a custom colour, because the section still supplies
// the state count, the corner images and the transparency tested below.
void PaintSkinItem(const TsItemLook& look, const TsBackgroundInfo& background, bool transparentCorners,
                   TacSkinTables* manager, TDib& bitmap, TPoint point, const TRect& rect, Integer state) {
  TacSkinTables* tables = TablesOrDefault(manager);
  if (!InsideBitmap(bitmap, rect) || !SectionIndexValid(tables, look.SectionIndex)) return;
  const TsGeneralData& section = tables->SectionTable()[static_cast<std::size_t>(look.SectionIndex)];
  state = ClampSectionState(section, state);
  PaintSectionBackground(look.SectionIndex, look.SectionName, background, look.CustomColour, look.HotTextureIndex,
                         look.TextureIndex, tables, bitmap, point, rect, state);
  const TsBackgroundInfo moved = MovedBy(background, point);
  PaintCornerImages(*tables, section, bitmap, rect, state);
  const bool maskValid = ImageIndexValid(tables, look.BorderMaskIndex);
  // maskValid is tested first because it guards the table access.
  const bool maskSkipsState =
      maskValid && state == 0 &&
      (tables->ImageTable()[static_cast<std::size_t>(look.BorderMaskIndex)].DrawMode & dmNoStateZero) != 0;
  if (maskValid && !maskSkipsState) {
    // Unlike the other two entry points, the caller decides here whether the border's corners are
    // transparent.
    PaintBorderMask(*tables, look.BorderMaskIndex, bitmap, rect, transparentCorners, state, moved);
  } else if ((state == 0 ? section.Transparency : section.HotTransparency) != 0) {
    return;
  }
  // These come last so that they include the border and corner images. They receive the whole
  // bitmap and no rectangle, so they are not confined to rect.
  if (look.HueOffset != 0) ShiftBitmapHue(&bitmap, look.HueOffset);
  if (look.Saturation != 0) ChangeBitmapSaturation(&bitmap, look.Saturation);
}

}  // namespace tervane

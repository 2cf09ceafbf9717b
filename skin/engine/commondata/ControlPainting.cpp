/*
 * Turns an element's skin data into arguments for the section and item painters, and paints single
 * items from a section index or name without an element. The element functions share
 * CustomColourOf, so a background and a whole item agree on the custom colour. The other two go
 * through PaintSkinItemByIndex, one by way of a temporary bitmap into a device context, the other
 * straight into the caller's bitmap.
 */
#include "skin/engine/commondata/ControlPainting.h"

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/sections/SectionBackground.h"
#include "skin/engine/sections/SkinItems.h"

namespace tervane {
namespace {

TColor CustomColourOf(const TsCommonData& skinData) {
  // KeyColour stands for no custom colour, both when none is set and when there is no owner to
  // take it from.
  if (!skinData.CustomColor || skinData.OwnerControl == nullptr) return KeyColour;
  return ColorToRGB(skinData.OwnerControl->Color());
}

}  // namespace

void PaintControlBackground(const TsCommonData& skinData, const TsBackgroundInfo& background, Integer state,
                            TDib& bitmap, TPoint point, const TRect& rect) {
  PaintSectionBackground(skinData.SectionIndex, skinData.SkinSection, background, CustomColourOf(skinData),
                         skinData.HotTextureIndex, skinData.TextureIndex, skinData.GetSkinManager(), bitmap, point,
                         rect, state);
}

TsItemLook ItemLookOf(const TsCommonData& skinData) {
  TsItemLook look;
  look.SectionIndex = skinData.SectionIndex;
  look.SectionName = skinData.SkinSection;
  look.BorderMaskIndex = skinData.BorderMaskIndex;
  look.TextureIndex = skinData.TextureIndex;
  look.HotTextureIndex = skinData.HotTextureIndex;
  look.HueOffset = skinData.HueOffset;
  look.Saturation = skinData.Saturation;
  look.CustomColour = CustomColourOf(skinData);
  return look;
}

void PaintControlItem(const TsCommonData& skinData, const TsBackgroundInfo& background, bool transparentCorners,
                      TDib& bitmap, TPoint point, const TRect& rect, Integer state) {
  TacSkinTables* tables = skinData.GetSkinManager();
  // An element without a manager paints nothing.
  if (tables == nullptr) return;
  PaintSkinItem(ItemLookOf(skinData), background, transparentCorners, tables, bitmap, point, rect, state);
}

void PaintSkinItemToDC(Integer sectionIndex, const AnsiString& sectionName, const TsBackgroundInfo& background,
                       TacSkinTables* manager, HDC dc, TPoint point, const TRect& rect, Integer state) {
  // An empty rectangle, or one starting at a negative coordinate, is refused whole rather than
  // clipped.
  if (dc == nullptr || !SectionIndexValid(TablesOrDefault(manager), sectionIndex) || rect.Left < 0 || rect.Top < 0 ||
      rect.Width() < 1 || rect.Height() < 1)
    return;
  // The item is painted at (0, 0) in a bitmap of the rectangle's size and then copied into place:
  // a rect of (20, 10, 120, 40) gives a 100 by 30 bitmap that lands at (20, 10).
  TBitmap item(rect.Width(), rect.Height(), pf32bit);
  PaintSkinItemByIndex(sectionIndex, sectionName, background, -1, -1, manager, item.Dib(), point,
                       Rect(0, 0, rect.Width(), rect.Height()), state);
  ::GdiFlush();
  const TSavedDC saved(dc);
  ::BitBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), item.Canvas()->Handle(), 0, 0, SRCCOPY);
}

Integer PaintItemBySectionName(TBitmap& bitmap, const AnsiString& name, const AnsiString& fallbackName, HDC dc,
                               TColor colour, const TRect& rect, TacSkinTables* manager, Integer state) {
  TacSkinTables* tables = TablesOrDefault(manager);
  Integer index = SectionIndexOf(tables, name);
  if (index < 0) index = SectionIndexOf(tables, fallbackName);
  // The index is returned even when an empty bitmap leaves nothing to paint; a negative result
  // means that neither name was found.
  if (index < 0 || bitmap.Empty()) return index;
  TsBackgroundInfo background;
  // With a device context, the area at rect's top-left is copied into the bitmap and serves as the
  // background, and colour is ignored. The flush completes that copy before the pixels are used
  // directly.
  if (dc != nullptr) {
    ::BitBlt(bitmap.Canvas()->Handle(), 0, 0, bitmap.Width(), bitmap.Height(), dc, rect.Left, rect.Top, SRCCOPY);
    ::GdiFlush();
    background = MakeBackgroundInfo(&bitmap.Dib(), 0, 0);
  } else {
    background.Color = colour;
    background.Ready = false;
  }
  // The name is read from the table at the index found, so it is the fallback's own entry when the
  // first name was missing.
  PaintSkinItemByIndex(index, tables->SectionTable()[static_cast<std::size_t>(index)].SectionName, background, -1, -1,
                       tables, bitmap.Dib(), {0, 0}, Rect(0, 0, bitmap.Width(), bitmap.Height()), state);
  return index;
}

}  // namespace tervane

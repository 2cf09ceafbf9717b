#include "skin/engine/sections/SectionBackground.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/graphics/JpegFormat.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/TextureFills.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/pixels/ColourBlends.h"
#include "skin/engine/pixels/Gradients.h"
#include "skin/engine/pixels/Numerics.h"

namespace tervane {
namespace {

// What one state of a section paints.
struct TLook {
  TColor Color = 0;
  Integer Transparency = 0;
  Integer GradientPercent = 0;
  Integer ImagePercent = 0;
  const TsGradArray* Gradient = nullptr;
  const TsMaskData* Texture = nullptr;       // an image of the image table
  const TsPatternData* Pattern = nullptr;    // or a JPEG of the pattern table
};

TLook StateLook(const TsGeneralData& section, Integer state) {
  TLook look;
  const bool hot = state > 0;
  look.Color = ColorToRGB(hot ? section.HotColor : section.Color);
  look.Transparency = std::clamp<Integer>(hot ? section.HotTransparency : section.Transparency, 0, 100);
  if (look.Transparency == 100) return look;
  look.ImagePercent = std::clamp<Integer>(hot ? section.HotImagePercent : section.ImagePercent, 0, 100);
  look.GradientPercent = std::clamp<Integer>(hot ? section.HotGradientPercent : section.GradientPercent, 0, 100);
  if (look.GradientPercent != 0) look.Gradient = (hot ? section.HotGradientArray : section.GradientArray).get();
  return look;
}

const TDib* ImageBitmapOf(const TacSkinTables& tables, const TsMaskData& image) {
  return image.Image ? image.Image.get() : &tables.MasterBitmap();
}

bool HasGradient(const TLook& look) { return look.Gradient != nullptr && !look.Gradient->empty(); }

// Paints the gradient over the rectangle, or the look's colour when the gradient text is empty.
void PaintGradientOrColour(TDib& target, const TRect& rect, const TLook& look) {
  if (HasGradient(look))
    PaintGradient(target, rect, *look.Gradient);
  else
    FillBitmapRect32(target, rect, look.Color);
}

// Lays the texture over the rectangle by its fill mode and gives what it left the look's colour.
void PaintTexture(TDib& target, const TRect& rect, const TLook& look) {
  TRect rest = rect;
  static const TsMaskData noMask;
  if (look.Pattern != nullptr) {
    try {
      // Large patterns stay compressed in the pattern table and are decoded on every paint of a
      // patterned section: that costs each such paint the decoding time, where keeping them
      // decoded would cost every pattern of the skin its full size in memory for as long as the
      // skin is loaded (the size that made the load keep it as a pattern).
      const TDib picture = DecodeJpeg(look.Pattern->Image.Bytes.data(), look.Pattern->Image.Bytes.size());
      FillPattern(target, rest, &picture, 0, noMask);
    } catch (const Exception&) {
      // A picture that no longer decodes is a missing texture: the colour covers the rectangle.
    }
  } else if (look.Texture->MaskLayout == 0) {
    FillPattern(target, rest, nullptr, look.Texture->DrawMode, *look.Texture);
  } else {
    // A texture with a mask part is blended over what lies under it: the section colour.
    FillBitmapRect32(target, rect, look.Color);
    FillMaskedTexture(target, rest, MakeBackgroundInfo(&target, 0, 0), look.Texture->DrawMode, *look.Texture);
    return;
  }
  if (rest != NothingLeft) FillBitmapRect32(target, rest, look.Color);
}

// The content of a section state (texture, gradient and colour by their shares) into a rectangle.
// fast: the variant of parts with their own indexes (no one-pass texture gradient; a full share of
// texture and gradient adds no colour; with nothing painted the colour is `emptyColour`).
void PaintContent(TDib& target, const TRect& rect, const TLook& look, const TacSkinTables& tables, bool fast,
                  TColor emptyColour) {
  const Integer imagePercent = look.ImagePercent;
  const Integer gradientPercent = look.GradientPercent;
  const Integer shares = imagePercent + gradientPercent;
  const bool textured = imagePercent > 0 && (look.Texture != nullptr || look.Pattern != nullptr);
  if (!fast && shares == 100 && gradientPercent >= 1 && gradientPercent <= 99 && look.Texture != nullptr &&
      look.Texture->DrawMode == 0 && HasGradient(look) && (*look.Gradient)[0].Mode < 2) {
    PaintGradientWithTexture(target, rect, *look.Gradient, imagePercent * 255 / 100, look.Texture->SourceRect,
                             *ImageBitmapOf(tables, *look.Texture));
    return;
  }
  if (textured) PaintTexture(target, rect, look);
  if (gradientPercent > 0) {
    if (textured) {
      const auto layer = CreateBitmap32(rect.Width(), rect.Height());
      PaintGradientOrColour(*layer, Rect(0, 0, rect.Width(), rect.Height()), look);
      // The texture keeps its part of the two shares, so that the colour's blend below leaves
      // each its own percentage.
      CopyBitmapAt(target, *layer, ClampByte(imagePercent * 255 / shares), rect.TopLeft(),
                    Rect(0, 0, rect.Width(), rect.Height()));
    } else {
      PaintGradientOrColour(target, rect, look);
    }
  }
  if (shares >= 1 && shares <= 99) {
    // The colour's share over the item's own pixels (the blend counts its right and bottom edges
    // in).
    BlendRectWithColour(target, Rect(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1),
                        static_cast<Byte>(shares), look.Color);
  } else if (shares == 0) {
    FillBitmapRect32(target, rect, fast ? emptyColour : look.Color);
  }
}

// Copies the background bitmap's area behind the rectangle into it, clipped to both bitmaps;
// nothing when the background is the target itself (it is already there).
void CopyBackground(TDib& target, const TRect& rect, const TsBackgroundInfo& background, TPoint point) {
  if (background.Bmp == nullptr || background.Bmp == &target || !Is32Bit(*background.Bmp)) return;
  const TDib& source = *background.Bmp;
  const Integer dx = background.X + point.X - rect.Left, dy = background.Y + point.Y - rect.Top;
  const Integer top = std::max({rect.Top, 0, -dy}), bottom = std::min({rect.Bottom, target.Height(), source.Height() - dy});
  const Integer left = std::max({rect.Left, 0, -dx}), right = std::min({rect.Right, target.Width(), source.Width() - dx});
  for (Integer y = top; y < bottom; ++y) {
    const Byte* from = source.ScanLine(y + dy) + 4 * static_cast<NativeInt>(left + dx);
    Byte* to = target.ScanLine(y) + 4 * static_cast<NativeInt>(left);
    std::copy(from, from + 4 * static_cast<NativeInt>(std::max(right - left, 0)), to);
  }
}

// Every byte of the rectangle's pixels becomes round(T / 100 × background + (1 − T / 100) ×
// content), the content being a bitmap of the rectangle's size: ColourOverParent per pixel.
void MixOverBackground(TDib& target, const TRect& rect, const TDib& content, Integer transparency) {
  const Integer top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, target.Height());
  const Integer left = std::max(rect.Left, 0), right = std::min(rect.Right, target.Width());
  for (Integer y = top; y < bottom; ++y) {
    const Byte* from = content.ScanLine(y - rect.Top) + 4 * static_cast<NativeInt>(left - rect.Left);
    Byte* to = target.ScanLine(y) + 4 * static_cast<NativeInt>(left);
    for (NativeInt i = 0; i < 4 * static_cast<NativeInt>(right - left); ++i)
      to[i] = static_cast<Byte>((transparency * to[i] + (100 - transparency) * from[i] + 50) / 100);
  }
}

// Sets the rectangle to what lies behind it: the background bitmap's area or its colour.
void PaintBackground(TDib& target, const TRect& rect, const TsBackgroundInfo& background, TPoint point) {
  if (background.Ready)
    CopyBackground(target, rect, background, point);
  else
    FillBitmapRect32(target, rect, ColorToRGB(background.Color));
}

// The content into a layer of the rectangle's size, then mixed over the background.
void PaintPartlyTransparent(TDib& target, const TRect& rect, const TLook& look, const TacSkinTables& tables,
                            const TsBackgroundInfo& background, TPoint point, bool fast) {
  const auto layer = CreateBitmap32(rect.Width(), rect.Height());
  PaintContent(*layer, Rect(0, 0, rect.Width(), rect.Height()), look, tables, fast, look.Color);
  PaintBackground(target, rect, background, point);
  MixOverBackground(target, rect, *layer, look.Transparency);
}

// The texture of a state: the given index, else the section's own, else one of its key found
// through the parent chain, in the image table and then in the pattern table.
void ChooseTexture(TLook& look, const TacSkinTables& tables, Integer sectionIndex, const AnsiString& sectionName,
                   const TsGeneralData& section, Integer state, Integer texture, Integer hotTexture) {
  if (look.ImagePercent <= 0) return;
  const bool hot = state > 0;
  const char* key = hot ? "HOTPATTERN" : "PATTERN";
  Integer index = hot ? hotTexture : texture;
  if (index < 0) {
    if (!hot) index = section.PatternIndex;
    if (index < 0) index = InheritedImageIndexOf(&tables, sectionIndex, sectionName, key);
  } else if (ImageIndexValid(&tables, index) && tables.ImageTable()[static_cast<std::size_t>(index)].MaskLayout != 0) {
    index = -1;
  }
  if (ImageIndexValid(&tables, index)) {
    look.Texture = &tables.ImageTable()[static_cast<std::size_t>(index)];
    return;
  }
  const Integer pattern = InheritedPatternIndexOf(&tables, sectionIndex, sectionName, key);
  if (pattern >= 0 && pattern < static_cast<Integer>(tables.PatternTable().size()))
    look.Pattern = &tables.PatternTable()[static_cast<std::size_t>(pattern)];
}

// A share of texture that has no texture to show is no share: the colour takes it.
void DropMissingTexture(TLook& look) {
  if (look.Texture == nullptr && look.Pattern == nullptr) look.ImagePercent = 0;
}

// A texture with a mask part and DrawMode 10 is an overlay: its whole tiles are laid over the
// finished background of state 0.
void PaintOverlayTexture(TDib& bitmap, const TRect& rect, const TacSkinTables& tables, const TsGeneralData& section,
                         const TsBackgroundInfo& background, TPoint point, Integer texture, Integer hotTexture) {
  Integer index = texture < 0 ? section.PatternIndex : texture;
  if (index == -1) index = hotTexture;
  if (!ImageIndexValid(&tables, index)) return;
  const TsMaskData& image = tables.ImageTable()[static_cast<std::size_t>(index)];
  if (image.MaskLayout == 0 || image.DrawMode != 10) return;
  TsBackgroundInfo moved = background;
  moved.X += point.X;
  moved.Y += point.Y;
  TRect rest = rect;
  FillMaskedTexture(bitmap, rest, moved, 10, image);
}

bool Paintable(const TDib& bitmap, const TRect& rect) { return Is32Bit(bitmap) && !rect.IsEmpty(); }

}  // namespace

Integer ClampSectionState(const TsGeneralData& section, Integer state) {
  return std::max<Integer>(0, std::min(state, section.States - 1));
}

void PaintSectionBackground(Integer sectionIndex, const AnsiString& sectionName, const TsBackgroundInfo& background,
                            TColor customColour, Integer hotTexture, Integer texture, TacSkinTables* manager,
                            TDib& bitmap, TPoint point, const TRect& rect, Integer state) {
  TacSkinTables* tables = TablesOrDefault(manager);
  if (!SectionIndexValid(tables, sectionIndex) || !Paintable(bitmap, rect)) return;
  const TsGeneralData& section = tables->SectionTable()[static_cast<std::size_t>(sectionIndex)];
  state = ClampSectionState(section, state);
  TLook look;
  if (customColour != KeyColour) {
    look.Color = ColorToRGB(customColour);
  } else {
    look = StateLook(section, state);
    ChooseTexture(look, *tables, sectionIndex, sectionName.empty() ? section.SectionName : sectionName, section,
                  state, texture, hotTexture);
    DropMissingTexture(look);
  }
  const bool nothingKnownBehind = !background.Ready && background.Color == KeyColour;
  if (nothingKnownBehind || look.Transparency == 0) {
    // Nothing known behind a partly transparent section: it is painted opaque, in its own colour.
    PaintContent(bitmap, rect, look, *tables, false, look.Color);
  } else if (look.Transparency == 100) {
    PaintBackground(bitmap, rect, background, point);
  } else if (background.Ready || look.GradientPercent + look.ImagePercent > 0) {
    PaintPartlyTransparent(bitmap, rect, look, *tables, background, point, false);
  } else {
    FillBitmapRect32(bitmap, rect, ColourOverParent(look.Color, ColorToRGB(background.Color), look.Transparency));
  }
  if (state == 0 && customColour == KeyColour) PaintOverlayTexture(bitmap, rect, *tables, section, background, point, texture, hotTexture);
}

void PaintSectionBackgroundFast(Integer sectionIndex, Integer texture, Integer hotTexture, TacSkinTables* manager,
                                TDib& bitmap, TPoint point, const TRect& rect, Integer state,
                                const TsBackgroundInfo& background) {
  TacSkinTables* tables = TablesOrDefault(manager);
  if (!SectionIndexValid(tables, sectionIndex) || !Paintable(bitmap, rect)) return;
  const TsGeneralData& section = tables->SectionTable()[static_cast<std::size_t>(sectionIndex)];
  state = ClampSectionState(section, state);
  TLook look = StateLook(section, state);
  const Integer index = state > 0 ? hotTexture : texture;
  if (look.ImagePercent > 0 && ImageIndexValid(tables, index))
    look.Texture = &tables->ImageTable()[static_cast<std::size_t>(index)];
  DropMissingTexture(look);
  if (!background.Ready || look.Transparency == 0) {
    // A fully transparent part with only a colour behind it takes that colour (its own when none is
    // known).
    const bool behind = !background.Ready && look.Transparency == 100 && background.Color != KeyColour;
    const TColor empty = behind ? ColorToRGB(background.Color) : look.Color;
    PaintContent(bitmap, rect, look, *tables, true, empty);
  } else if (look.Transparency == 100) {
    CopyBackground(bitmap, rect, background, point);
  } else {
    PaintPartlyTransparent(bitmap, rect, look, *tables, background, point, true);
  }
}

}  // namespace tervane

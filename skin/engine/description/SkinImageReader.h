#pragma once
// The first two readers of a skin load: the image reader fills the master bitmap and the image
// table from the description's image values, the JPEG reader the pattern table (small JPEGs become
// textures of the image table). Then the corner scan that flags masks with key-colour corners, and
// the shadow templates of extended borders.

#include "skin/engine/description/SkinPictureStore.h"
#include "skin/engine/description/SkinSource.h"
#include "skin/engine/description/SkinTables.h"

namespace tervane {

// The JPEGs with at least this many pixels stay compressed in the pattern table.
constexpr Integer kJpegPatternPixels = 900000;

// Empties the image table and the master bitmap, then reads the master bitmap and every image
// value of the description (`source` null: none), then of the common sections text. Each file is
// decoded once for the load (`pictures`), which raises when its pictures pass their limit.
void LoadImages(TacSkinTables& tables, const TacSkinSource* source, const AnsiString& commonSections,
                TacSkinPictureStore& pictures);
// Empties the pattern table, then reads every JPEG the description and the common sections name.
void LoadJpegPatterns(TacSkinTables& tables, const TacSkinSource* source, const AnsiString& commonSections,
                      TacSkinPictureStore& pictures);

// ckHugeButton for "BORDERSMASK" of "BUTTON_HUGE"; ckKeyColour when a pixel of exactly 0xFF00FF
// lies in one of the four corner areas (border wide and high) of the first state image, the last
// row and column of the bitmap included; else ckNone.
SmallInt CheckCornerKeyColour(const TsMaskData& mask, const TDib& master);

// The built-in shadows used without an "EXBORDER" image (32 × 32 and 31 × 31 with alpha): the
// program's data resources "acSHDA" and "acSHDI"; null where they are missing (always on host).
struct TacDefaultShadows {
  std::unique_ptr<TDib> Active;
  std::unique_ptr<TDib> Inactive;
};
TacDefaultShadows LoadDefaultShadows();
// Decodes one shadow image (PNG) into a 32-bit bitmap.
std::unique_ptr<TDib> DecodeShadowImage(const std::vector<Byte>& png);

// The shadow templates and margins: none unless the skin is loaded and extended borders are on;
// the built-in shadows with margins 9 without "EXBORDER", else the first two state images of
// "EXBORDER" and its borders less FormOffset (or FormOffset with a BorderMode other than 0).
void PrepareShadowTemplates(TacSkinTables& tables, bool active, bool extendedBorders,
                            const TacDefaultShadows& defaults);

}  // namespace tervane

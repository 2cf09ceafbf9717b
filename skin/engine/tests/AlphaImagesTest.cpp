// Copies with an alpha channel (fade, tint, reflection, backgrounds) and the PNG alpha fix-ups.

#include <gtest/gtest.h>

#include <vector>

#include "PixelTestSupport.h"
#include "skin/engine/copies/AlphaImages.h"
#include "skin/engine/png/PngFixups.h"

namespace tervane {
namespace {

using testing::BitmapOf;
using testing::BothRowOrders;
using testing::FilledBitmap;
using testing::PixelOf;
using testing::PixelsOf;
using testing::PixelText;

// Pixels as 0xAARRGGBB.
constexpr TPixel32 Target = 0x281E140Au;  // B 10, G 20, R 30, A 40
constexpr TPixel32 Source = 0x800078FAu;  // B 250, G 120, R 0, A 128
constexpr TPixel32 kOpaqueBlack = 0xFF000000u;

TsBackgroundInfo ReadyOver(TDib& bitmap, Integer x, Integer y) {
  TsBackgroundInfo info;
  info.Bmp = &bitmap;
  info.X = x;
  info.Y = y;
  info.Ready = true;
  return info;
}

TEST(PngFixupsTest, PremultiplyAndClearWhiteTransparentPixels) {
  struct TCase {
    TPixel32 Before, Premultiplied, Cleared;
  };
  const TCase cases[] = {
      {0x803264C8u, 0x80193264u, 0x803264C8u},  // (200, 100, 50, 128) to (100, 50, 25, 128)
      {0x00FFFFFFu, 0x00000000u, 0x00000000u},  // white with alpha 0
      {0x01FFFFFFu, 0x01010101u, 0x01FFFFFFu},  // white with alpha 1 is not cleared
      {0xFF123456u, 0xFF123456u, 0xFF123456u},
  };
  for (TRowOrder order : BothRowOrders) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(PixelText(c.Before));
      TDib premultiplied = FilledBitmap(3, 2, c.Before, order);
      PremultiplyByOpacity(premultiplied);
      EXPECT_EQ(PixelsOf(premultiplied), std::vector<TPixel32>(6, c.Premultiplied));
      TDib cleared = FilledBitmap(3, 2, c.Before, order);
      ClearWhiteTransparentPixels(cleared);
      EXPECT_EQ(PixelsOf(cleared), std::vector<TPixel32>(6, c.Cleared));
    }
  }
  // Bitmaps the pixel accessor does not attach to are left alone: 1 × 1, one row, 24 bits.
  for (TDib bitmap : {FilledBitmap(1, 1, 0x00FFFFFFu), FilledBitmap(4, 1, 0x00FFFFFFu)}) {
    ClearWhiteTransparentPixels(bitmap);
    PremultiplyByOpacity(bitmap);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), 0x00FFFFFFu);
  }
  TDib column = FilledBitmap(1, 2, 0x00FFFFFFu);
  ClearWhiteTransparentPixels(column);
  EXPECT_EQ(PixelOf(column, 0, 1), 0u);
  TDib rgb(2, 2, pf24bit);
  rgb.ScanLine(0)[0] = 200;
  PremultiplyByOpacity(rgb);
  EXPECT_EQ(rgb.ScanLine(0)[0], 200);
}

TEST(AlphaImagesTest, DrawAlphaPartBlendsByAlphaAndRaisesTheTargetAlpha) {
  for (TRowOrder order : BothRowOrders) {
    TDib target = FilledBitmap(3, 2, Target, order);
    const TDib source = BitmapOf(2, 1, {Source, 0x00FFFFFFu}, order);
    CopyMaskPart(Rect(1, 1, 3, 2), Rect(0, 0, 2, 1), target, false, TsBackgroundInfo{}, source);
    // 10 + floor(240 × 128 / 256), 20 + 50, 30 + floor(−30 × 128 / 256); alpha 40 + 128 × 215 div 255.
    EXPECT_EQ(PixelOf(target, 1, 1), 0x930F4682u) << PixelText(PixelOf(target, 1, 1));
    EXPECT_EQ(PixelOf(target, 2, 1), Target) << "alpha 0 changes nothing, not even the alpha";
    EXPECT_EQ(PixelOf(target, 0, 0), Target);
  }
}

TEST(AlphaImagesTest, KeyPixelsOverAReadyBackgroundTakeTheBackgroundOrStay) {
  TDib background = BitmapOf(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 0x00112233u});
  const TDib source = BitmapOf(2, 1, {KeyPixel, 0xFF0000FFu});
  for (bool useBackground : {false, true}) {
    SCOPED_TRACE(useBackground);
    TDib part = FilledBitmap(2, 2, Target);
    CopyMaskPart(Rect(0, 1, 2, 2), Rect(0, 0, 2, 1), part, useBackground, ReadyOver(background, 2, 1), source);
    EXPECT_EQ(PixelOf(part, 0, 1), useBackground ? 0xFF112233u : Target);
    TDib image = FilledBitmap(2, 2, Target);
    TDib imageSource = source;
    DrawAlphaImage(Rect(0, 1, 2, 2), Rect(0, 0, 2, 1), image, false, 0, clNone, useBackground,
                   ReadyOver(background, 2, 1), imageSource);
    EXPECT_EQ(PixelOf(image, 0, 1), useBackground ? 0xFF112233u : Target);
    // The opaque blue pixel: blended, and its alpha raised to the source's over a ready background.
    EXPECT_EQ(PixelOf(image, 1, 1), 0xFF0000FEu) << PixelText(PixelOf(image, 1, 1));
  }
  // A background position outside its bitmap is not read.
  TDib part = FilledBitmap(2, 2, Target);
  CopyMaskPart(Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), part, true, ReadyOver(background, 5, 5), source);
  EXPECT_EQ(PixelOf(part, 0, 0), Target);
  // Without a ready background magenta with alpha 0 is an ordinary pixel: alpha 0 changes nothing.
  TDib plain = FilledBitmap(2, 2, Target);
  TDib imageSource = source;
  DrawAlphaImage(Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), plain, false, 0, clNone, true, TsBackgroundInfo{}, imageSource);
  EXPECT_EQ(PixelOf(plain, 0, 0), Target);
  EXPECT_EQ(PixelOf(plain, 1, 0), 0x280000FEu) << "alpha stays without a ready background";
}

TEST(AlphaImagesTest, DrawAlphaImageFadesAndTints) {
  struct TCase {
    Integer Fade;
    TColor Tint;
    TPixel32 Source;
    TPixel32 Expected;
  };
  const TCase cases[] = {
      {100, clNone, 0xFFFFFFFFu, kOpaqueBlack},        // fade 100 draws nothing
      {0, clNone, 0xFFFFFFFFu, 0xFFFEFEFEu},    // full alpha arrives as 254
      {50, clNone, 0xC8FFFFFFu, 0xFF636363u},   // weight 50 × 200 div 100: floor(255 × 100 / 256)
      {0, clRed, 0xFF5A3C1Eu, 0xFF3B0000u},     // grey 60 tinted red: 60, drawn as floor(60 × 255 / 256)
      {0, clWhite, 0xFF5A3C1Eu, 0xFF3B3B3Bu},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(PixelText(c.Source));
    TDib target = FilledBitmap(2, 2, kOpaqueBlack);
    TDib source = FilledBitmap(2, 2, c.Source);
    DrawAlphaImage(Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), target, false, c.Fade, c.Tint, false, TsBackgroundInfo{},
                   source);
    EXPECT_EQ(PixelsOf(target), std::vector<TPixel32>(4, c.Expected)) << PixelText(PixelOf(target, 0, 0));
  }
  // A source that is not 32-bit is made so first (its alpha is then 0: nothing shows).
  TDib target = FilledBitmap(2, 2, kOpaqueBlack);
  TDib rgb(2, 2, pf24bit);
  DrawAlphaImage(Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), target, false, 0, clNone, false, TsBackgroundInfo{}, rgb);
  EXPECT_EQ(rgb.PixelFormat(), pf32bit);
  EXPECT_EQ(PixelOf(target, 1, 1), kOpaqueBlack);
}

TEST(AlphaImagesTest, DrawAlphaImageClipsBothRectanglesByTheirNegativeEdges) {
  TDib target = FilledBitmap(3, 3, kOpaqueBlack);
  TDib source = testing::PatternBitmap(3, 3);
  for (Integer y = 0; y < 3; ++y)
    for (Integer x = 0; x < 3; ++x) testing::SetPixelOf(source, x, y, PixelOf(source, x, y) | 0xFF000000u);
  DrawAlphaImage(Rect(-1, -1, 2, 2), Rect(0, 0, 3, 3), target, false, 0, clNone, false, TsBackgroundInfo{}, source);
  // Target (0, 0) shows source (1, 1); the third row and column of the target stay.
  const TPixel32 s = PixelOf(source, 1, 1);
  const TPixel32 t = PixelOf(target, 0, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ((t >> (8 * i)) & 0xFF, ((s >> (8 * i)) & 0xFF) * 255 / 256);
  EXPECT_EQ(PixelOf(target, 2, 0), kOpaqueBlack);
  EXPECT_EQ(PixelOf(target, 0, 2), kOpaqueBlack);
  TDib moved = FilledBitmap(3, 3, kOpaqueBlack);
  DrawAlphaImage(Rect(0, 0, 3, 3), Rect(-2, -2, 1, 1), moved, false, 0, clNone, false, TsBackgroundInfo{}, source);
  EXPECT_EQ(PixelOf(moved, 1, 1), kOpaqueBlack);
  EXPECT_NE(PixelOf(moved, 2, 2), kOpaqueBlack) << "source (0, 0) lands at the target's (2, 2)";
}

TEST(AlphaImagesTest, AReflectionMirrorsTheRowsAboveTheLastAndFadesOut) {
  // One column of four opaque rows, blue 10, 20, 30, 40, drawn into the top of a column of ten.
  TDib source = BitmapOf(1, 4, {0xFF00000Au, 0xFF000014u, 0xFF00001Eu, 0xFF000028u});
  struct TCase {
    Integer Fade;
    Integer TargetHeight;
    std::vector<TPixel32> Below;  // target rows 4 and on
  };
  const TCase cases[] = {
      // Two rows (half of four): source rows 2 and 1 at levels 255 and 128; weight level × 85 div 255.
      {0, 10, {0x00000009u, 0x00000003u, 0, 0, 0, 0}},
      // With fade 40: (60 × 255 div 300) × level div 255 = 51, then 25.
      {40, 10, {0x00000005u, 0x00000001u, 0, 0, 0, 0}},
      // Never onto the target's last row.
      {0, 6, {0x00000009u, 0}},
      {0, 5, {0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Fade * 100 + c.TargetHeight);
    TDib target(1, c.TargetHeight);
    TDib image = source;
    DrawAlphaImage(Rect(0, 0, 1, 4), Rect(0, 0, 1, 4), target, true, c.Fade, clNone, false, TsBackgroundInfo{},
                   image);
    const std::vector<TPixel32> pixels = PixelsOf(target);
    EXPECT_EQ(std::vector<TPixel32>(pixels.begin() + 4, pixels.end()), c.Below);
  }
  // A source of one row, or none at all, has nothing to mirror and reads nothing beyond itself.
  TDib oneRow = BitmapOf(2, 1, {0xFFFFFFFFu, 0xFFFFFFFFu});
  TDib target(2, 6);
  DrawAlphaImage(Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), target, true, 0, clRed, false, TsBackgroundInfo{}, oneRow);
  EXPECT_EQ(PixelOf(target, 0, 1), 0u);
  TDib empty;
  DrawAlphaImage(Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), target, true, 0, clNone, false, TsBackgroundInfo{}, empty);
  DrawAlphaImage(Rect(0, 0, 2, 2), Rect(0, 0, 0, 0), target, true, 0, clNone, false, TsBackgroundInfo{}, oneRow);
}

TEST(AlphaImagesTest, RepairAlphaMakesAllButTheBottomLeftColourOpaqueOnlyWithoutAnyAlpha) {
  for (TRowOrder order : BothRowOrders) {
    // The bottom-left pixel 0x00102030 is the transparent colour; its twin at the top stays too.
    TDib bitmap = BitmapOf(3, 2, {0x00102030u, 0x00FFFFFFu, 0x00102031u, 0x00102030u, 0x00000000u, 0x00102030u}, order);
    EXPECT_TRUE(RepairAlpha(bitmap));
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<TPixel32>{0x00102030u, 0xFFFFFFFFu, 0xFF102031u, 0x00102030u,
                                                       0xFF000000u, 0x00102030u}));
  }
  TDib withAlpha = BitmapOf(2, 1, {0x00102030u, 0x01000000u});
  EXPECT_FALSE(RepairAlpha(withAlpha)) << "one alpha byte says the alpha is meant";
  EXPECT_EQ(PixelsOf(withAlpha), (std::vector<TPixel32>{0x00102030u, 0x01000000u}));
  TDib empty;
  EXPECT_FALSE(RepairAlpha(empty));
  TDib bitmap24(2, 2, pf24bit);
  EXPECT_FALSE(RepairAlpha(bitmap24));
}

}  // namespace
}  // namespace tervane

// Button glyphs: the layout of glyph and caption, the image a glyph strip shows, and the copies
// with a transparent colour they are drawn with.

#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "skin/engine/copies/GlyphDrawing.h"
#include "skin/engine/copies/GlyphLayout.h"
#include "skin/engine/copies/KeyCopies.h"
#include "skin/engine/pixels/ColourBlends.h"

namespace tervane {
namespace {

using testing::BitmapOf;
using testing::FilledBitmap;
using testing::PixelOf;
using testing::PixelsOf;
using testing::PixelText;

// Checks glyph handling in three layers, from arithmetic to pixels. The layout tests compare
// positions worked out from sizes alone, and the choice of an image is checked as a bare index
// before strips are drawn with it. The drawing tests then paint strips made by GlyphStrip onto a
// grey target and read single pixels back, while the copy tests compare whole bitmaps. The grey
// has alpha 0x40, which neither a plain copy (alpha 0) nor an opaque one (0xFF) produces, so an
// untouched pixel can be told from a written one.
constexpr TPixel32 kQuarterGrey = 0x40404040u;

TEST(GlyphLayoutTest, PlacesGlyphAndCaptionByLayoutAlignmentSpacingAndMargin) {
  struct TCase {
    const char* Name;
    TRect Client;
    TSize Glyph, Text;
    // Spacing and Margin of -1 ask for automatic values: with both at -1 the 100 - 46 = 54 free
    // pixels are split into three parts of 18; with the margin fixed at 5, half of the remaining
    // 49, rounded down to 24, becomes the spacing. Alignment 0, 1, 2 means left, right, centred;
    // Layout 0 to 3 puts the glyph left of, right of, above or below the caption.
    Integer Flags, Spacing, Margin, Alignment, Layout;
    TPoint GlyphPos;
    TRect TextRect;
  };
  const TRect client = Rect(0, 0, 100, 40);
  // With a spacing of 4 the pair is 16 + 4 + 30 = 50 wide: left-aligned it starts at 2,
  // right-aligned at 100 - 50 - 2 = 48, centred at (100 - 50) / 2 = 25. Stacked it is 16 + 4 + 13
  // = 33 high, which leaves 3 between the glyph and its edge.
  const TSize glyph{16, 16}, text{30, 13};
  const TCase cases[] = {
      {"left, left-aligned", client, glyph, text, 0, 4, -1, 0, 0, {2, 12}, {22, 14, 52, 27}},
      {"left, right-aligned", client, glyph, text, 0, 4, -1, 1, 0, {48, 12}, {68, 14, 98, 27}},
      {"left, centred", client, glyph, text, 0, 4, -1, 2, 0, {25, 12}, {45, 14, 75, 27}},
      {"right, left-aligned", client, glyph, text, 0, 4, -1, 0, 1, {36, 12}, {2, 14, 32, 27}},
      {"right, right-aligned", client, glyph, text, 0, 4, -1, 1, 1, {82, 12}, {48, 14, 78, 27}},
      {"right, centred", client, glyph, text, 0, 4, -1, 2, 1, {59, 12}, {25, 14, 55, 27}},
      {"above", client, glyph, text, 0, 4, -1, 0, 2, {42, 3}, {35, 23, 65, 36}},
      {"below", client, glyph, text, 0, 4, -1, 0, 3, {42, 21}, {35, 4, 65, 17}},
      {"right to left swaps the sides", client, glyph, text, glRightToLeft, 4, -1, 0, 0, {36, 12}, {2, 14, 32, 27}},
      {"no caption: the glyph alone at the margin", client, glyph, {0, 0}, 0, 4, -1, 0, 0, {2, 12}, {18, 20, 18, 20}},
      {"automatic spacing and margin: thirds of the free space", client, glyph, text, 0, -1, -1, 0, 0, {18, 12},
       {52, 14, 82, 27}},
      {"a given margin shares the rest out as spacing", client, glyph, text, 0, -1, 5, 0, 0, {5, 12},
       {45, 14, 75, 27}},
      {"moved by the client's top-left", Rect(10, 20, 110, 60), glyph, text, 0, 4, -1, 0, 0, {12, 32},
       {32, 34, 62, 47}},
      // Centred but too wide: margin floor(−9 / 2) plus 1 for sizes of one parity, then max with it.
      {"too wide, one parity", Rect(0, 0, 40, 40), glyph, text, 0, 4, -1, 2, 0, {-4, 12}, {16, 14, 46, 27}},
      {"too wide, other parity", Rect(0, 0, 41, 40), glyph, text, 0, 4, -1, 2, 0, {-4, 12}, {16, 14, 46, 27}},
      {"the caption cut at the margin", Rect(0, 0, 40, 40), glyph, text, 0, 4, -1, 0, 0, {2, 12}, {22, 14, 38, 27}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both results come back through these arguments. -99 occurs in no expected result, so an
    // output left unwritten fails the comparison.
    TRect textRect{-99, -99, -99, -99};
    TPoint glyphPos{-99, -99};
    CalcGlyphTextLayout(c.Client, c.Glyph, c.Text, c.Flags, textRect, glyphPos, c.Spacing, c.Margin, c.Alignment,
                        c.Layout);
    EXPECT_EQ(glyphPos, c.GlyphPos) << glyphPos.X << ", " << glyphPos.Y;
    EXPECT_EQ(textRect, c.TextRect) << textRect.Left << ", " << textRect.Top << ", " << textRect.Right << ", "
                                    << textRect.Bottom;
  }
}

TEST(GlyphDrawingTest, TheImageAStripShows) {
  struct TCase {
    Integer Kind, Index, Count;
    bool Enabled, SixteenColours;
    Integer Image;
  };
  // For gkIndexed the index is not the image number: of four images, index 1 shows image 3 and
  // index 2 shows image 1, while -5 falls back to image 0. Sixteen colours or a disabled button
  // give image 0 as well, and a kind that is not known gives -1.
  const TCase cases[] = {
      {gkIndexed, 1, 4, true, false, 3},  {gkIndexed, 2, 4, true, false, 1},
      {gkIndexed, 2, 4, true, true, 0},   {gkIndexed, 0, 2, true, false, 1},
      {gkIndexed, -5, 4, true, false, 0}, {gkHot, 0, 4, true, false, 1},
      {gkHot, 0, 4, true, true, 0},       {gkNormal, 3, 4, true, false, 0},
      {gkIndexed, 1, 4, false, false, 0}, {7, 0, 4, true, false, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(GlyphImageIndex(c.Kind, c.Index, c.Count, c.Enabled, c.SixteenColours), c.Image)
        << c.Kind << " " << c.Index << " " << c.Count << " " << c.Enabled << c.SixteenColours;
}

// A 24-bit strip of `count` 2 × 2 images: image i is the colour (i + 1) × 0x10 in blue, its bottom-
// left pixel magenta (the image's transparent colour).
TDib GlyphStrip(Integer count) {
  TDib strip(2 * count, 2, pf24bit);
  for (Integer i = 0; i < count; ++i)
    for (Integer y = 0; y < 2; ++y)
      for (Integer x = 0; x < 2; ++x) {
        // Three bytes per pixel, in the order blue, green, red. The images lie side by side, so
        // image i starts at column 2 * i.
        Byte* p = strip.ScanLine(y) + 3 * (2 * i + x);
        const bool key = x == 0 && y == 1;
        // Image 0 gets 0x10 and image 3 gets 0x40, so the blue read back from a target names the
        // image that was drawn. A sixteenth image would wrap to 0.
        p[0] = key ? 0xFF : Byte((i + 1) * 0x10);
        p[1] = 0;
        p[2] = key ? 0xFF : 0;
      }
  return strip;
}

TEST(GlyphDrawingTest, AStripOfFourDrawsTheChosenImageWithoutItsTransparentColour) {
  struct TCase {
    Integer Index;
    Byte Blue;
  };
  // The blues follow from the index mapping tested above: index 1 picks image 3, (3 + 1) × 0x10 =
  // 0x40, and index 2 picks image 1, 0x20.
  for (const TCase& c : {TCase{1, 0x40}, TCase{2, 0x20}}) {
    TDib target = FilledBitmap(4, 4, kQuarterGrey);
    DrawBlendedGlyph(GlyphStrip(4), target, Rect(1, 1, 3, 3), c.Index, 0, gkIndexed, 0, true, 4);
    // Copied whole from the 24-bit image (alpha 0), the transparent pixel left out.
    EXPECT_EQ(PixelOf(target, 1, 1), TPixel32(c.Blue)) << PixelText(PixelOf(target, 1, 1));
    EXPECT_EQ(PixelOf(target, 2, 2), TPixel32(c.Blue));
    EXPECT_EQ(PixelOf(target, 1, 2), kQuarterGrey);
    EXPECT_EQ(PixelOf(target, 3, 1), kQuarterGrey) << "nothing of the next image";
  }
  // Disabled and normal with a blend: image 0 mixed half and half, magenta left out.
  TDib target = FilledBitmap(4, 4, kQuarterGrey);
  DrawBlendedGlyph(GlyphStrip(4), target, Rect(0, 0, 2, 2), 0, 50, gkNormal, 0, false, 4);
  // Blue is (0x40 + 0x10) / 2 = 0x28, red and green are (0x40 + 0) / 2 = 0x20, and alpha keeps the
  // target's 0x40.
  EXPECT_EQ(PixelOf(target, 0, 0), 0x40202028u) << PixelText(PixelOf(target, 0, 0));
  EXPECT_EQ(PixelOf(target, 0, 1), kQuarterGrey);
  // Another kind draws nothing.
  TDib untouched = FilledBitmap(4, 4, kQuarterGrey);
  DrawBlendedGlyph(GlyphStrip(4), untouched, Rect(0, 0, 2, 2), 0, 0, 9, 0, true, 4);
  EXPECT_EQ(PixelsOf(untouched), std::vector<TPixel32>(16, kQuarterGrey));
}

TEST(GlyphDrawingTest, ASingleImageIsCopiedBlendedOrDrawnDisabled) {
  struct TCase {
    const char* Name;
    Integer Blend, Kind, DisabledFlags;
    bool Enabled;
    // The copy of a single image is opaque, unlike that from the strip of four, which has alpha 0.
    // Grey spreads the blue of 0x10 over three channels, 16 / 3 = 5; the fade mixes that half and
    // half with the target, (0x40 + 0x05) / 2 = 0x22, even though Blend is 0.
    TPixel32 Drawn;
  };
  // The glyph's colour pixels are blue 0x10; the target grey 0x40.
  const TCase cases[] = {
      {"copied opaque", 0, gkNormal, 0, true, 0xFF000010u},
      {"a hot glyph is copied whatever the blend", 50, gkHot, 0, true, 0xFF000010u},
      {"blended by half", 50, gkNormal, 0, true, 0x40202028u},
      {"disabled: copied", 0, gkNormal, 0, false, 0xFF000010u},
      {"disabled: grey, then copied", 0, gkNormal, DisabledGrey, false, 0xFF050505u},
      {"disabled: grey and faded", 0, gkNormal, DisabledGrey | DisabledFade, false, 0x40222222u},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDib target = FilledBitmap(3, 3, kQuarterGrey);
    DrawBlendedGlyph(GlyphStrip(1), target, Rect(1, 1, 3, 3), 0, c.Blend, c.Kind, c.DisabledFlags, c.Enabled, 1);
    EXPECT_EQ(PixelOf(target, 1, 1), c.Drawn) << PixelText(PixelOf(target, 1, 1));
    EXPECT_EQ(PixelOf(target, 1, 2), kQuarterGrey) << "the transparent colour is left out";
    EXPECT_EQ(PixelOf(target, 0, 0), kQuarterGrey);
  }
}

TEST(KeyCopiesTest, CopyNonKeyPixelsSkipsTheColourInEitherSourceFormat) {
  // 24 bits: olive (B 0, G 0x80, R 0x80) is left out, red is copied opaque.
  TDib rgb(3, 1, pf24bit);
  const Byte row[9] = {0x00, 0x80, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x80, 0x80};
  std::copy(row, row + 9, rgb.ScanLine(0));
  TDib target = FilledBitmap(3, 2, kQuarterGrey);
  // The key colour stands between the x and the y of the destination: here x is 0 and y is 1, so
  // row 0 stays grey.
  CopyNonKeyPixels(target, rgb, 0, clOlive, 1);
  EXPECT_EQ(PixelsOf(target), (std::vector<TPixel32>{kQuarterGrey, kQuarterGrey, kQuarterGrey, kQuarterGrey, 0xFFFF0000u, kQuarterGrey}));

  // 32 bits compare the whole pixel; a 4-bit source is read through 24 bits; both clipped.
  TDib argb = BitmapOf(2, 2, {0x00808000u, 0xFF808000u, 0x11223344u, 0x00808000u});
  TDib clipped = FilledBitmap(2, 2, kQuarterGrey);
  // At x = -1 the source's column 0 falls off the left edge and column 1 lands in target column 0.
  // There 0xFF808000 is copied, because its alpha differs from the key's, and 0x00808000 below it
  // is skipped.
  CopyNonKeyPixels(clipped, argb, -1, clOlive, 0);
  EXPECT_EQ(PixelsOf(clipped), (std::vector<TPixel32>{0xFF808000u, kQuarterGrey, kQuarterGrey, kQuarterGrey}));
  TDib sixteen(2, 1, pf4bit);
  sixteen.ScanLine(0)[0] = 0x0F;  // black, white
  TDib fromSixteen = FilledBitmap(2, 1, kQuarterGrey);
  CopyNonKeyPixels(fromSixteen, sixteen, 0, clBlack, 0);
  EXPECT_EQ(PixelsOf(fromSixteen), (std::vector<TPixel32>{kQuarterGrey, 0xFFFFFFFFu}));
  EXPECT_EQ(sixteen.PixelFormat(), pf4bit) << "the caller's picture is not converted";
}

TEST(KeyCopiesTest, CopyNonKeyRectTakesTheRectangleWithItsLastRowAndColumn) {
  const TDib source = BitmapOf(3, 2, {1, 2, 3, 0x00FF00FFu, 0xFFFF00FFu, 6});
  TDib target = FilledBitmap(3, 3, kQuarterGrey);
  // Right and bottom are included, so Rect(0, 0, 1, 1) takes 2 × 2 pixels and places them from (1,
  // 1) on.
  CopyNonKeyRect(target, source, 1, TsBackgroundInfo{}, clFuchsia, Rect(0, 0, 1, 1), 1);
  // Magenta with alpha 0 is the key; with alpha 255 it is copied.
  EXPECT_EQ(PixelsOf(target), (std::vector<TPixel32>{kQuarterGrey, kQuarterGrey, kQuarterGrey, kQuarterGrey, 1, 2, kQuarterGrey, kQuarterGrey, 0xFFFF00FFu}));
  TDib edge = FilledBitmap(2, 2, kQuarterGrey);
  // The rectangle's row -1 is paired with target row -1, so cutting both keeps source row 0 on
  // target row 0. Source column 1 lands in column 0, and what reaches beyond the source is
  // dropped.
  CopyNonKeyRect(edge, source, 0, TsBackgroundInfo{}, clFuchsia, Rect(1, -1, 9, 9), -1);
  EXPECT_EQ(PixelsOf(edge), (std::vector<TPixel32>{2, 3, 0xFFFF00FFu, 6}));
}

}  // namespace
}  // namespace tervane

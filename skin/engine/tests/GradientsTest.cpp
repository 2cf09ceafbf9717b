// Gradients: the text form with its clamps, the stop walks (shares below 100 per cent, a single
// row, rectangles beyond the bitmap, exact end colours), the texture mix, and the triangles that
// only the system's gradient fill can draw.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "PixelTestSupport.h"
#include "platform/graphics/TriangleGradient.h"
#include "skin/engine/pixels/Gradients.h"

namespace tervane {
namespace {

using testing::FilledBitmap;
using testing::PatternBitmap;
using testing::PixelOf;
using testing::PixelsOf;
using testing::PixelText;
using testing::WritePngDump;

// Follows gradients from stop lists to finished pixels. ParseGradientData fills a list from text,
// and PaintGradient or PaintGradientWithTexture paints it; most tests build the list with Stop
// instead and read pixels back. In the vertical and horizontal modes the first stop's mode governs
// the whole list, and the last stop runs to the far edge whatever its percentage. The texture
// tests use the plain gradient as their reference, so they rely on the plain tests holding.
// Painted 32-bit pixels are opaque, so the background's alpha of 0x40 marks untouched ones.
constexpr TPixel32 Background = 0x40404040u;

// Colours are TColor values with red in the lowest byte: 0x0000FF is red and 0xFF0000 is blue. The
// pixels read back have it the other way round, with red in bits 16 to 23.
GradientStop Stop(TColor from, TColor to, Integer percent, Integer mode = GradientVertical) {
  GradientStop stop;
  stop.FromColour = from;
  stop.ToColour = to;
  stop.Percent = percent;
  stop.Mode = mode;
  return stop;
}

TPixel32 RedOfLevel(Integer level) { return 0xFF000000u | (static_cast<TPixel32>(level) << 16); }

// The red channel of each row in column x.
std::vector<Integer> RedColumn(const TDib& bitmap, Integer x) {
  std::vector<Integer> reds;
  for (Integer y = 0; y < bitmap.Height(); ++y) reds.push_back((PixelOf(bitmap, x, y) >> 16) & 0xFF);
  return reds;
}

TEST(GradientDataTest, FiveWordsMakeAStopAndTheClampsApply) {
  // The list starts with a stop in it, so the size of 1 after parsing shows that the old content
  // is replaced and not added to.
  TsGradArray stops{Stop(1, 2, 3)};
  ParseGradientData("0;16777215;100;0;0", stops);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].FromColour, 0);
  EXPECT_EQ(stops[0].ToColour, 0xFFFFFF);
  EXPECT_EQ(stops[0].Percent, 100);
  EXPECT_EQ(stops[0].Mode, GradientVertical);

  // A text too short for one stop also drops the stop left by the call before.
  ParseGradientData("0;16777215;100;0", stops);
  EXPECT_TRUE(stops.empty()) << "four words make no stop";
  ParseGradientData("", stops);
  EXPECT_TRUE(stops.empty());

  // Without the empty words this reads -5, 300, 250, 1, "not read" and then 7, 8, -1, 2, 9, with
  // "extra" left over. The fifth word of a group is counted but not converted, otherwise "not
  // read" would raise an error.
  ParseGradientData(";;-5;;300;250;1;not read;;7;8;-1;2;9;;extra", stops);
  ASSERT_EQ(stops.size(), 2u) << "empty words do not count, a rest is ignored";
  EXPECT_EQ(stops[0].FromColour, 0) << "negative colours become 0";
  EXPECT_EQ(stops[0].ToColour, 300);
  EXPECT_EQ(stops[0].Percent, 100) << "percent is limited to 100";
  EXPECT_EQ(stops[0].Mode, 1);
  EXPECT_EQ(stops[1].FromColour, 7);
  EXPECT_EQ(stops[1].Percent, 0) << "and raised to 0";
  EXPECT_EQ(stops[1].Mode, 2);

  // Both hexadecimal prefixes are understood, $FF as 255 and 0x10 as 16.
  ParseGradientData("$FF;0x10;50;1;0", stops);
  EXPECT_EQ(stops[0].FromColour, 255);
  EXPECT_EQ(stops[0].ToColour, 16);
  EXPECT_THROW(ParseGradientData("0;white;100;0;0", stops), EConvertError);
  // One trailing space is enough to make the mode word unreadable, so words are not trimmed; the
  // conversion error reaches the caller.
  EXPECT_THROW(ParseGradientData("0;0;100;0 ;0", stops), EConvertError);
}

TEST(GradientsTest, AVerticalRunEndsExactlyOnItsColourAndRoundsTiesToEven) {
  TDib bitmap = FilledBitmap(3, 6, Background);
  PaintGradient(bitmap, Rect(0, 0, 3, 6), {Stop(0x000000, 0x0000FA, 100)});
  // Six rows make five steps, 250 / 5 = 50 each; the end colour sits on the last row, not one past
  // it.
  EXPECT_EQ(RedColumn(bitmap, 2), (std::vector<Integer>{0, 50, 100, 150, 200, 250}));
  EXPECT_EQ(PixelOf(bitmap, 0, 5), RedOfLevel(250)) << "opaque";

  TDib three = FilledBitmap(1, 3, Background);
  // Three rows make two steps, so the middle row falls exactly on a half. 5 / 2 = 2.5 and, below,
  // 3 / 2 = 1.5 both become 2, which neither rounding halves up nor cutting them off would give.
  PaintGradient(three, Rect(0, 0, 1, 3), {Stop(0x000000, 0x000005, 100)});
  EXPECT_EQ(RedColumn(three, 0), (std::vector<Integer>{0, 2, 5})) << "2.5 -> 2";
  PaintGradient(three, Rect(0, 0, 1, 3), {Stop(0x000000, 0x000003, 100)});
  EXPECT_EQ(RedColumn(three, 0), (std::vector<Integer>{0, 2, 3})) << "1.5 -> 2";

  // Many rows: accumulated steps still land exactly on the end colour.
  TDib tall = FilledBitmap(1, 997, Background);
  PaintGradient(tall, Rect(0, 0, 1, 997), {Stop(0x030201, 0xFDFEFF, 100)});
  // The TColor 0x030201 has red 1, green 2, blue 3 and reads back as 0xFF010203. Here 996 steps
  // are added up, so a small error in the step would show on the last row.
  EXPECT_EQ(PixelOf(tall, 0, 0), 0xFF010203u);
  EXPECT_EQ(PixelOf(tall, 0, 996), 0xFFFFFEFDu);
}

TEST(GradientsTest, VerticalStopsFollowEachOtherAndTheLastReachesTheLastRow) {
  struct Case {
    const char* Name;
    TsGradArray Stops;
    std::vector<Integer> Reds;  // of rows 0..9 of a 10-row rectangle
  };
  // The last stop is stretched to row 9: in the first case 32 to 48 covers rows 2 to 9 in 7 steps
  // of about 2.29, so row 4 is 36.57, shown as 37. An earlier stop divides by its whole share:
  // 0x90 = 144 over 5 rows is 28.8 a row, and 144 itself would fall on row 5, where the next stop
  // already begins with 160. The stop of 0 per cent takes no row, so 0x99 does not appear.
  const Case cases[] = {
      {"shares under 100", {Stop(0x10, 0x10, 20), Stop(0x20, 0x30, 20)}, {16, 16, 32, 34, 37, 39, 41, 43, 46, 48}},
      {"a stop of 0 per cent",
       {Stop(0x10, 0x13, 30), Stop(0x99, 0x99, 0), Stop(0x20, 0x26, 10)},
       {16, 17, 18, 32, 33, 34, 35, 36, 37, 38}},
      {"the end row belongs to the next stop",
       {Stop(0x00, 0x90, 50), Stop(0xA0, 0xA0, 50)},
       {0, 29, 58, 86, 115, 160, 160, 160, 160, 160}},
      {"three shares",
       {Stop(0x01, 0x01, 10), Stop(0x02, 0x02, 10), Stop(0x03, 0x04, 10)},
       {1, 2, 3, 3, 3, 3, 4, 4, 4, 4}},
  };
  for (const Case& c : cases) {
    TDib bitmap = FilledBitmap(2, 10, Background);
    PaintGradient(bitmap, Rect(0, 0, 2, 10), c.Stops);
    EXPECT_EQ(RedColumn(bitmap, 1), c.Reds) << c.Name;
  }
}

TEST(GradientsTest, OneRowPaintsNothingAndRectanglesAreCutToTheBitmap) {
  TDib bitmap = FilledBitmap(4, 4, Background);
  // Three calls that must leave the bitmap alone: a rectangle one row high, which has no step to
  // divide by, then an empty stop list, then a rectangle whose right and bottom lie before its
  // left and top.
  PaintGradient(bitmap, Rect(0, 2, 4, 3), {Stop(0x0000FF, 0x00FF00, 100)});
  PaintGradient(bitmap, Rect(0, 0, 4, 4), {});
  PaintGradient(bitmap, Rect(3, 3, 1, 1), {Stop(0x0000FF, 0x00FF00, 100)});
  EXPECT_EQ(PixelsOf(bitmap), PixelsOf(FilledBitmap(4, 4, Background)));

  // The run is spread over the 4 visible rows, not the 43 asked for: 0x60 = 96 over 3 steps is 32
  // a row. Cutting the rectangle after the colours were worked out would give other values.
  PaintGradient(bitmap, Rect(-2, -3, 2, 40), {Stop(0x000000, 0x000060, 100)});
  EXPECT_EQ(RedColumn(bitmap, 1), (std::vector<Integer>{0, 32, 64, 96}));
  EXPECT_EQ(PixelOf(bitmap, 2, 0), Background);

  TDib twentyFour(4, 4, pf24bit);
  PaintGradient(twentyFour, Rect(0, 0, 4, 4), {Stop(0x0000FF, 0x00FF00, 100)});
  // Byte 1 is green; had the gradient been painted, the last row would hold the end colour's 0xFF
  // here.
  EXPECT_EQ(twentyFour.ScanLine(3)[1], 0) << "a vertical gradient paints 32-bit bitmaps only";
}

TEST(GradientsTest, HorizontalStopsFillEveryRowAndRoundTheirShare) {
  // The second stop below has the default vertical mode and is still painted horizontally, since
  // the first stop decides. The first stop runs 0, 100, 200 over columns 0 to 2, but its 200 gives
  // way to the green with which the second one starts.
  TDib bitmap = FilledBitmap(5, 3, Background, TRowOrder::BottomUp);
  // 50 per cent of 5 columns: Round(2.5) = 2, so the first stop covers columns 0..2.
  PaintGradient(bitmap, Rect(0, 0, 5, 3),
                {Stop(0x000000, 0x0000C8, 50, GradientHorizontal), Stop(0x00FF00, 0xFF0000, 100)});
  // The second stop starts on the first one's last column: green, then half way (127.5 -> 128) to blue.
  const std::vector<TPixel32> row{RedOfLevel(0), RedOfLevel(100), 0xFF00FF00u, 0xFF008080u, 0xFF0000FFu};
  for (Integer y = 0; y < 3; ++y)
    for (Integer x = 0; x < 5; ++x)
      EXPECT_EQ(PixelText(PixelOf(bitmap, x, y)), PixelText(row[static_cast<std::size_t>(x)])) << x << "," << y;

  TDib thirtyTwo = FilledBitmap(10, 4, Background);
  TDib twentyFour(10, 4, pf24bit);
  const TsGradArray stops{Stop(0x0000FF, 0x00FF00, 33, GradientHorizontal), Stop(0x00FF00, 0xFF0000, 100)};
  // The area is cut to columns 1 to 9 before the shares are worked out, so the end colour falls on
  // column 9 and not on column 89.
  PaintGradient(thirtyTwo, Rect(1, 1, 90, 4), stops);
  PaintGradient(twentyFour, Rect(1, 1, 90, 4), stops);
  EXPECT_EQ(PixelOf(thirtyTwo, 9, 3), 0xFF0000FFu) << "the last pixel is the end colour";
  EXPECT_EQ(PixelOf(thirtyTwo, 0, 1), Background);
  EXPECT_EQ(PixelOf(thirtyTwo, 5, 0), Background);
  for (Integer y = 1; y < 4; ++y)
    for (Integer x = 1; x < 10; ++x) {
      // Unlike the vertical mode, the horizontal one also paints 24-bit bitmaps. Their bytes lie
      // in the order blue, green, red; put together under an alpha of 0xFF they must equal the
      // 32-bit pixel.
      const Byte* rgb = twentyFour.ScanLine(y) + 3 * x;
      EXPECT_EQ(PixelOf(thirtyTwo, x, y), 0xFF000000u | rgb[0] | (rgb[1] << 8) | (rgb[2] << 16)) << x << "," << y;
    }
}

TEST(GradientsTest, ModesOtherThanTheThreeKnownPaintNothing) {
  TDib bitmap = FilledBitmap(4, 4, Background);
  // Stop passes the mode on unchecked, so the painter itself has to turn these values down.
  PaintGradient(bitmap, Rect(0, 0, 4, 4), {Stop(0x0000FF, 0x00FF00, 100, 3)});
  PaintGradient(bitmap, Rect(0, 0, 4, 4), {Stop(0x0000FF, 0x00FF00, 100, -1)});
  EXPECT_EQ(PixelsOf(bitmap), PixelsOf(FilledBitmap(4, 4, Background)));
}

TEST(GradientsTest, TrianglesNeedTheSystemGradientFillAndRepeatMissingColours) {
  // Stops of 0 per cent still count in this mode: each gives its FromColour to a corner or to the
  // centre.
  TDib bitmap = FilledBitmap(40, 40, Background);
  // Three stops: red top-left, green centre, blue top-right; blue repeats for the bottom corners.
  PaintGradient(bitmap, Rect(0, 0, 40, 40),
                {Stop(0x0000FF, 0, 0, GradientTriangles), Stop(0x00FF00, 0, 0), Stop(0xFF0000, 0, 0)});
  // Without the system function the pixel checks below could not pass, so the test ends once it
  // has shown that the bitmap is untouched.
  if (!TriangleGradientAvailable()) {
    EXPECT_EQ(PixelsOf(bitmap), PixelsOf(FilledBitmap(40, 40, Background))) << "nothing without the system function";
    return;
  }
  WritePngDump("gradient-triangles", bitmap);
  const auto channels = [&](Integer x, Integer y) {
    const TPixel32 pixel = PixelOf(bitmap, x, y);
    return std::array<Integer, 3>{static_cast<Integer>((pixel >> 16) & 0xFF), static_cast<Integer>((pixel >> 8) & 0xFF),
                                  static_cast<Integer>(pixel & 0xFF)};
  };
  // A sampled pixel need not have the pure colour, so the wanted channel (0 red, 1 green, 2 blue)
  // only has to exceed 200 and both other channels.
  const auto mostly = [&](Integer x, Integer y, std::size_t channel) {
    const std::array<Integer, 3> c = channels(x, y);
    for (std::size_t i = 0; i < 3; ++i)
      if (i != channel && c[i] >= c[channel]) return false;
    return c[channel] > 200;
  };
  EXPECT_TRUE(mostly(0, 0, 0)) << "top left is red";
  EXPECT_TRUE(mostly(39, 0, 2)) << "top right is blue";
  EXPECT_TRUE(mostly(39, 39, 2)) << "bottom right repeats blue";
  EXPECT_TRUE(mostly(0, 39, 2)) << "bottom left repeats blue";
  EXPECT_TRUE(mostly(20, 20, 1)) << "the centre is green";
  EXPECT_EQ(PixelOf(bitmap, 20, 20) >> 24, 0xFFu) << "opaque";
  EXPECT_EQ(PixelOf(bitmap, 3, 30) >> 24, 0xFFu);
  // Samples every third pixel in both directions; one that still shows the background would mean a
  // gap between the triangles.
  for (Integer y = 0; y < 40; y += 3)
    for (Integer x = 0; x < 40; x += 3) EXPECT_NE(PixelOf(bitmap, x, y), Background) << x << "," << y;
}

// The texture mix of one pixel, from the formula.
TPixel32 Mixed(TPixel32 gradient, TPixel32 texture, Integer weight) {
  // Starts opaque and mixes only the three colour bytes, so the alpha of neither input reaches the
  // result.
  TPixel32 result = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double g = (gradient >> shift) & 0xFF, t = (texture >> shift) & 0xFF;
    // The weight counts in 256ths: gradient 100, texture 0 and weight 128 give (-12800 + 25600) /
    // 256 = 50. Weight 255 still leaves the gradient one 256th, so texture 255 over gradient 0
    // gives 254, not 255.
    result |= static_cast<TPixel32>(std::floor((weight * (t - g) + g * 256) / 256)) << shift;
  }
  return result;
}

// A textured gradient is the plain one mixed pixel by pixel with the tile at the pixel's position
// in the bitmap, whatever the mode, rectangle or tile.
TEST(GradientsTest, TexturedGradientsMixTheTileAnchoredAtTheBitmapsOrigin) {
  const TDib texture = PatternBitmap(5, 4);
  struct Case {
    TRect Area;
    TRect TextureRect;
    // The last column and row of the 5 × 4 texture never repeat: a rectangle that reaches them or
    // goes beyond is cut to right 4 and bottom 3, as {2, 1, 9, 9} becomes {2, 1, 4, 3}. An
    // all-zero rectangle stands for the whole texture.
    TRect Tile;  // the part of the texture that repeats
    Integer Weight;
  };
  const Case cases[] = {
      {{1, 1, 8, 7}, {0, 0, 0, 0}, {0, 0, 4, 3}, 128},  // the whole texture loses its last column and row
      {{0, 2, 9, 7}, {1, 1, 3, 3}, {1, 1, 3, 3}, 200},
      {{2, 0, 6, 7}, {2, 1, 9, 9}, {2, 1, 4, 3}, 255},  // reaching beyond the texture
      {{-3, -3, 40, 40}, {3, 0, 4, 9}, {3, 0, 4, 3}, 60},
      {{0, 0, 9, 7}, {0, 0, 5, 4}, {0, 0, 4, 3}, 0},
  };
  for (Integer mode : {GradientVertical, GradientHorizontal}) {
    // The shares add up to 75 per cent, so the stretching of the last stop is covered with a
    // texture too.
    const TsGradArray stops{Stop(0x0020F0, 0xF02000, 45, mode), Stop(0x10FF10, 0x803080, 30)};
    for (const Case& c : cases) {
      TDib plain = FilledBitmap(9, 7, Background);
      PaintGradient(plain, c.Area, stops);
      // Rows are stored bottom-up here while the comparison goes by coordinates, so a tile
      // anchored by memory position would show as a mismatch.
      TDib textured = FilledBitmap(9, 7, Background, TRowOrder::BottomUp);
      PaintGradientWithTexture(textured, c.Area, stops, c.Weight, c.TextureRect, texture);
      const TRect area = Intersection(c.Area, Rect(0, 0, 9, 7));
      for (Integer y = 0; y < 7; ++y)
        for (Integer x = 0; x < 9; ++x) {
          // The remainder is taken of the bitmap's x and y, not of the distance from the area's
          // corner. For the tile {1, 1, 3, 3}, which is 2 wide and 2 high, pixel (3, 2) reads
          // texture column 1 + 3 % 2 = 2 and row 1 + 2 % 2 = 1.
          const TPixel32 tile = PixelOf(texture, c.Tile.Left + x % c.Tile.Width(), c.Tile.Top + y % c.Tile.Height());
          // Outside the area the plain picture still holds the background, which must come through
          // unmixed.
          const TPixel32 expected =
              area.Contains(Point(x, y)) ? Mixed(PixelOf(plain, x, y), tile, c.Weight) : PixelOf(plain, x, y);
          EXPECT_EQ(PixelText(PixelOf(textured, x, y)), PixelText(expected))
              << "mode " << mode << " weight " << c.Weight << " pixel " << x << "," << y;
        }
    }
  }
}

TEST(GradientsTest, ATileOfSizeZeroPaintsTheGradientAloneAndOneOutsideNothing) {
  const TsGradArray stops{Stop(0x0000FF, 0xFF0000, 100)};
  const TDib narrow = PatternBitmap(1, 4);
  const TDib texture = PatternBitmap(4, 4);
  for (Integer mode : {GradientVertical, GradientHorizontal}) {
    TsGradArray modal = stops;
    modal[0].Mode = mode;
    TDib expected = FilledBitmap(6, 6, Background);
    PaintGradient(expected, Rect(0, 0, 6, 6), modal);
    TDib bitmap = FilledBitmap(6, 6, Background);
    // At weight 255 any tile pixel mixed in would all but replace the gradient, so equality with
    // the plain picture shows that no mixing took place.
    PaintGradientWithTexture(bitmap, Rect(0, 0, 6, 6), modal, 255, Rect(0, 0, 0, 0), narrow);
    EXPECT_EQ(PixelsOf(bitmap), PixelsOf(expected)) << "a one-pixel-wide texture leaves a tile of width 0";
    TDib untouched = FilledBitmap(6, 6, Background);
    // The tile starts at column 5 of a texture 4 columns wide. Unlike a tile of width 0, this
    // suppresses the gradient as well.
    PaintGradientWithTexture(untouched, Rect(0, 0, 6, 6), modal, 255, Rect(5, 0, 9, 3), texture);
    EXPECT_EQ(PixelsOf(untouched), PixelsOf(FilledBitmap(6, 6, Background))) << "a tile outside the texture";
    // The bitmap still holds only background, so it serves again for the triangles; if the check
    // above fails, this one fails with it.
    modal[0].Mode = GradientTriangles;
    PaintGradientWithTexture(untouched, Rect(0, 0, 6, 6), modal, 255, Rect(0, 0, 0, 0), texture);
    EXPECT_EQ(PixelsOf(untouched), PixelsOf(FilledBitmap(6, 6, Background))) << "no triangles with a texture";
  }
}

TEST(GradientsTest, WritesPicturesOfGradientStrips) {
  TsGradArray stops;
  // Four stops of 25, 25, 20 and 30 per cent: black to red, red to yellow, yellow to white, and
  // blue to 8421376 = 0x808000, whose blue and green of 0x80 read back as 0xFF008080.
  ParseGradientData("0;255;25;0;0;255;65535;25;0;0;65535;16777215;20;0;0;16711680;8421376;30;0;0", stops);
  TDib strip = FilledBitmap(240, 64, 0xFF000000u);
  PaintGradient(strip, Rect(0, 0, 80, 64), stops);
  // Changing the first stop alone turns the whole list horizontal; the other three keep mode 0.
  stops[0].Mode = GradientHorizontal;
  PaintGradient(strip, Rect(80, 0, 160, 64), stops);
  TDib texture = PatternBitmap(9, 9);
  // Weight 90 lets the texture in by 90 / 256, about a third. This strip is there for the picture;
  // the checks below read only the first two.
  PaintGradientWithTexture(strip, Rect(160, 0, 240, 64), stops, 90, Rect(0, 0, 0, 0), texture);
  WritePngDump("gradient-strips", strip);
  EXPECT_EQ(PixelOf(strip, 0, 63), 0xFF008080u) << "the last row of the vertical strip";
  EXPECT_EQ(PixelOf(strip, 159, 10), 0xFF008080u) << "the last column of the horizontal strip";
}

}  // namespace
}  // namespace tervane

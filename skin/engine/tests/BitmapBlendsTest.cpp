// Blends between bitmaps: the 256-divisor blend with its 254 rule, the overlap of a blend placed
// partly outside, the key colour, the floor of negative mask blends and the channel copies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PixelTestSupport.h"
#include "skin/engine/pixels/BitmapBlends.h"

namespace tervane {
namespace {

using testing::BitmapOf;
using testing::FilledBitmap;
using testing::PatternBitmap;
using testing::PixelOf;
using testing::PixelsOf;
using testing::PixelText;
using testing::SetPixelOf;

// The blend of one byte as CopyBitmapAt does it.
Byte SumOf(Byte target, Byte source, Byte alpha) {
  // The largest sum, 255 * 255 + 127 = 65152, divides to 254, so the cast loses nothing. Equal
  // bytes v give (255v + 127) / 256, which is v up to 127 and v - 1 from 128 on.
  return static_cast<Byte>((target * alpha + source * (255 - alpha) + 127) / 256);
}

TPixel32 SumOf(TPixel32 target, TPixel32 source, Byte alpha) {
  TPixel32 result = 0;
  for (int shift = 0; shift < 32; shift += 8)
    result |= TPixel32{SumOf(static_cast<Byte>(target >> shift), static_cast<Byte>(source >> shift), alpha)} << shift;
  return result;
}

TEST(BitmapBlendsTest, BlendBitmapAtDividesBy256SoFullBytesArriveAs254) {
  struct Case {
    TPixel32 Target, Source;
    Byte Alpha;
    TPixel32 Expected;
  };
  const Case cases[] = {
      {0x00000000u, 0xFFFFFFFFu, 0, 0xFEFEFEFEu},    // a white source under alpha 0: 254, alpha byte too
      {0xFFFFFFFFu, 0x00000000u, 255, 0xFEFEFEFEu},  // a full target under alpha 255 stays 254
      {0x64646464u, 0xC8C8C8C8u, 128, 0x95959595u},  // (100*128 + 200*127 + 127) >> 8 = 149
      {0x80C0FF01u, 0x80C0FF01u, 0, 0x7FBFFE01u},    // the same bytes: from 128 up they lose one
  };
  for (const Case& c : cases) {
    TDib target = FilledBitmap(3, 3, c.Target);
    TDib source = FilledBitmap(3, 3, c.Source);
    // Alpha is the weight of the target: 0 takes the source, 255 keeps the target.
    CopyBitmapAt(target, source, c.Alpha, Point(0, 0), Rect(0, 0, 3, 3));
    EXPECT_EQ(PixelText(PixelOf(target, 2, 2)), PixelText(c.Expected)) << int{c.Alpha};
  }
}

// Alpha 0 lets the source through, so a blend that ran would show: the one-row target would turn
// to 0xFE bytes, and the one-column source would put grey into the first column of the big bitmap.
TEST(BitmapBlendsTest, BlendBitmapAtLeavesBitmapsUnderTwoByTwoAlone) {
  const TPixel32 grey = 0x40404040u;
  TDib row = FilledBitmap(5, 1, grey), column = FilledBitmap(1, 5, grey);
  TDib big = FilledBitmap(5, 5, 0xFFFFFFFFu);
  CopyBitmapAt(row, big, 0, Point(0, 0), Rect(0, 0, 5, 5));
  CopyBitmapAt(big, column, 0, Point(0, 0), Rect(0, 0, 1, 5));
  EXPECT_EQ(PixelOf(row, 4, 0), grey);
  EXPECT_EQ(PixelOf(big, 0, 0), 0xFFFFFFFFu);
}

TEST(BitmapBlendsTest, BlendBitmapAtBlendsOnlyTheOverlapTakingTheSourceFromTheMatchingOffset) {
  struct Case {
    TPoint At;
    TRect SourceRect;
  };
  // Every placement of a 4 × 4 source into a 5 × 4 target, checked against the blend of each
  // target pixel with the source pixel that lands on it.
  const Case cases[] = {{{-1, -2}, {0, 0, 4, 4}}, {{2, 1}, {0, 0, 4, 4}},   {{-2, 0}, {1, 1, 4, 3}},
                        {{0, 0}, {-2, -1, 3, 3}}, {{4, 3}, {0, 0, 9, 9}},   {{-10, -10}, {0, 0, 4, 4}},
                        {{5, 0}, {0, 0, 4, 4}},   {{1, 1}, {0, 0, 40, 40}}, {{0, 0}, {3, 3, 1, 1}}};
  for (const Case& c : cases) {
    TDib source = PatternBitmap(4, 4);
    const TDib original = PatternBitmap(5, 4, TRowOrder::BottomUp);
    TDib target = original;
    CopyBitmapAt(target, source, 0, c.At, c.SourceRect);
    // Where each source pixel lands: the rectangle moved so that its visible part starts at the
    // point, both clipped at 0 first.
    Integer x = c.At.X, y = c.At.Y;
    // The point is clipped before the rectangle, because that step can lift a negative Left or
    // Top. At (-1, -2) the full source becomes (1, 2, 4, 4), so target (0, 0) takes source (1, 2).
    // The rectangle (-2, -1, 3, 3) at (0, 0) moves the point to (2, 1) instead, and target (2, 1)
    // takes source (0, 0).
    TRect r = c.SourceRect;
    if (x < 0) {
      r.Left -= x;
      x = 0;
    }
    if (y < 0) {
      r.Top -= y;
      y = 0;
    }
    if (r.Left < 0) {
      x -= r.Left;
      r.Left = 0;
    }
    if (r.Top < 0) {
      y -= r.Top;
      r.Top = 0;
    }
    // Left and Top are at least 0 by now, so a rectangle that keeps some area loses only right and
    // bottom parts, and x, y still belong to r.Left, r.Top.
    r = Intersection(r, Rect(0, 0, 4, 4));
    for (Integer ty = 0; ty < 4; ++ty)
      for (Integer tx = 0; tx < 5; ++tx) {
        const Integer sx = tx - x + r.Left, sy = ty - y + r.Top;
        const bool covered = !r.IsEmpty() && sx >= r.Left && sx < r.Right && sy >= r.Top && sy < r.Bottom;
        const TPixel32 expected =
            covered ? SumOf(PixelOf(original, tx, ty), PixelOf(source, sx, sy), 0) : PixelOf(original, tx, ty);
        EXPECT_EQ(PixelText(PixelOf(target, tx, ty)), PixelText(expected))
            << "point " << c.At.X << "," << c.At.Y << " pixel " << tx << "," << ty;
      }
  }
}

// The rectangle's right and bottom edges are inclusive here, unlike those of CopyBitmapAt: (0, 0,
// 2, 0) covers three columns and one row. The key is matched with its alpha byte, so the third
// pixel is blended, its blue to (255 + 1) / 2 = 128.
TEST(BitmapBlendsTest, BlendWithKeyColourMixesRoundingTiesToEvenAndSkipsTheKey) {
  TDib source = BitmapOf(3, 1, {0x00FF0000u, KeyPixel, 0xFFFF00FFu});
  TDib target = FilledBitmap(3, 1, 0x7F000001u);
  // ratio 0.5: red (255 + 0) / 2 = 127.5 -> 128; blue (0 + 1) / 2 = 0.5 -> 0
  BlendWithKeyColour(target, 0, 0, KeyPixel, 0.5, Rect(0, 0, 2, 0), source);
  EXPECT_EQ(PixelText(PixelOf(target, 0, 0)), PixelText(0x7F800000u)) << "the target keeps its alpha";
  EXPECT_EQ(PixelOf(target, 1, 0), 0x7F000001u) << "the key is not copied";
  EXPECT_EQ(PixelText(PixelOf(target, 2, 0)), PixelText(0x7F800080u))
      << "the right column is included, and magenta with alpha is no key";
}

TEST(BitmapBlendsTest, BlendWithKeyColourShiftsByNegativeRectangleEdgesAndClipsEverySide) {
  const TDib source = PatternBitmap(4, 4);
  struct Case {
    Integer X, Y;
    TRect SourceRect;
    Integer ShiftX, ShiftY;  // target column = source column + ShiftX, likewise rows
  };
  // The shift is the point less the rectangle's edge, negative or not: 2 - 1 = 1 for the rows of
  // the second case, 0 - (-2) = 2 for the columns of the third. The last two cases copy nothing.
  const Case cases[] = {{0, 0, {0, 0, 3, 3}, 0, 0},     {1, 2, {1, 1, 2, 2}, 0, 1}, {0, 0, {-2, -1, 9, 9}, 2, 1},
                        {-2, -3, {0, 0, 3, 3}, -2, -3}, {3, 3, {0, 0, 3, 3}, 3, 3}, {0, 0, {2, 2, 1, 1}, 0, 0},
                        {9, 0, {0, 0, 3, 3}, 9, 0}};
  for (const Case& c : cases) {
    const TDib original = PatternBitmap(5, 5, TRowOrder::BottomUp);
    TDib target = original;
    BlendWithKeyColour(target, c.X, c.Y, KeyPixel, 0.25, c.SourceRect, source);
    // The inclusive edges gain 1 to fit a half-open rectangle; (2, 2, 1, 1) becomes (2, 2, 2, 2),
    // which is empty.
    const TRect copied = Intersection(Rect(std::max(c.SourceRect.Left, 0), std::max(c.SourceRect.Top, 0),
                                           c.SourceRect.Right + 1, c.SourceRect.Bottom + 1),
                                      Rect(0, 0, 4, 4));
    for (Integer ty = 0; ty < 5; ++ty)
      for (Integer tx = 0; tx < 5; ++tx) {
        const Integer sx = tx - c.ShiftX, sy = ty - c.ShiftY;
        TPixel32 expected = PixelOf(original, tx, ty);
        if (copied.Contains(Point(sx, sy))) {
          const TPixel32 s = PixelOf(source, sx, sy);
          // The target's alpha is carried over. There is no key check here, so a KeyPixel among
          // the copied source pixels would break the comparison.
          TPixel32 mixed = expected & 0xFF000000u;
          for (int shift = 0; shift < 24; shift += 8) {
            const double sb = (s >> shift) & 0xFF, tb = (expected >> shift) & 0xFF;
            // The ratio is the target's share, so 0.25 takes three quarters from the source. Ties
            // go to the even neighbour in the default rounding mode: source 10 and target 20 give
            // 12.5, which becomes 12.
            mixed |= static_cast<TPixel32>(std::nearbyint(sb - (sb - tb) * 0.25)) << shift;
          }
          expected = mixed;
        }
        EXPECT_EQ(PixelText(PixelOf(target, tx, ty)), PixelText(expected))
            << "case " << c.X << "," << c.Y << " pixel " << tx << "," << ty;
      }
  }
}

TEST(BitmapBlendsTest, BlendColourByMaskPullsTowardsTheColourWithFlooredSteps) {
  // Colour red 255: t = 255 + floor((t - 255) * m / 256).
  TDib target = BitmapOf(4, 1, {0x11000000u, 0x22000000u, 0x33000000u, 0x44C80000u});
  const TDib mask = BitmapOf(4, 1, {0x00010000u, 0x00000000u, 0x00FF0000u, 0x00800000u});
  // The colour has red in its low byte, the pixels in bits 16 to 23. Each channel takes its weight
  // from the same channel of the mask. The floor decides the third pixel: -255 * 255 / 256 is
  // -254.004, and cutting it towards 0 would leave 1 instead of 0.
  BlendColourByMask(target, mask, 0x0000FF);
  EXPECT_EQ(PixelOf(target, 0, 0), 0x11FE0000u) << "255 + floor(-255/256) = 254";
  EXPECT_EQ(PixelOf(target, 1, 0), 0x22FF0000u) << "a black mask gives the colour";
  EXPECT_EQ(PixelOf(target, 2, 0), 0x33000000u) << "255 + floor(-255*255/256) = 0";
  EXPECT_EQ(PixelOf(target, 3, 0), 0x44E30000u) << "255 + floor(-55*128/256) = 227";

  TDib other = FilledBitmap(4, 2, 0x10101010u);
  BlendColourByMask(other, mask, 0xFFFFFF);
  EXPECT_EQ(PixelOf(other, 0, 0), 0x10101010u) << "bitmaps of different sizes are left alone";
}

TEST(BitmapBlendsTest, BlendThreeBitmapsWeighsAAgainstBAndLeavesTheTargetAlpha) {
  const TDib a = BitmapOf(2, 1, {0x00FF0000u, 0x0000FF00u});
  const TDib b = BitmapOf(2, 1, {0x000000FFu, 0x00000000u});
  TDib target = FilledBitmap(2, 1, 0x7F123456u);
  BlendThreeBitmaps(target, a, b, 64, nullptr);
  // red: 0 + floor(255*64/256) = 63; blue: 255 + floor(-255*64/256) = 191
  EXPECT_EQ(PixelText(PixelOf(target, 0, 0)), PixelText(0x7F3F00BFu));
  EXPECT_EQ(PixelText(PixelOf(target, 1, 0)), PixelText(0x7F003F00u));

  const TDib weights = BitmapOf(2, 1, {0x00FF0080u, 0x00000000u});
  // The weight bitmap replaces the constant: a weight of 0 alone would give plain b. Each channel
  // reads its own weight, here 255 for red and 128 for blue.
  BlendThreeBitmaps(target, a, b, 0, &weights);
  EXPECT_EQ(PixelText(PixelOf(target, 0, 0)), PixelText(0x7FFE007Fu))
      << "red 0 + 254.0 -> 254, blue 255 - 127.5 floored -> 127";
  EXPECT_EQ(PixelText(PixelOf(target, 1, 0)), PixelText(0x7F000000u));

  TDib small = FilledBitmap(1, 1, 0x01010101u);
  BlendThreeBitmaps(small, a, b, 255, nullptr);
  EXPECT_EQ(PixelOf(small, 0, 0), 0x01FE0000u) << "a smaller target takes what covers it";
  const TDib c = FilledBitmap(3, 1, 0);
  // The second pixel is still 0x7F000000 from the call with weights; a blend at 255 would have
  // raised its green to 254.
  BlendThreeBitmaps(target, a, c, 255, nullptr);
  EXPECT_EQ(PixelOf(target, 1, 0), 0x7F000000u) << "a and b of different sizes: nothing";
}

TEST(BitmapBlendsTest, CopyChannelMovesOneByteBetweenThirtyTwoAndEightBits) {
  TDib colour = BitmapOf(3, 2, {0x11223344u, 0x55667788u, 0x99AABBCCu, 0x01020304u, 0x05060708u, 0x090A0B0Cu});
  TDib grey(2, 2, pf8bit);
  CopyChannel(colour, grey, 3, true);
  EXPECT_EQ(grey.ScanLine(0)[0], 0x11);
  EXPECT_EQ(grey.ScanLine(0)[1], 0x55);
  EXPECT_EQ(grey.ScanLine(1)[1], 0x05) << "the 8-bit bitmap's size limits the copy";
  grey.ScanLine(1)[0] = 0xEE;
  // With false the copy runs from grey to colour. Channel 1 is bits 8 to 15, so pixel (0, 0)
  // receives the 0x11 read from its alpha above, and column 2 has no grey counterpart.
  CopyChannel(colour, grey, 1, false);
  EXPECT_EQ(PixelOf(colour, 0, 1), 0x0102EE04u);
  EXPECT_EQ(PixelOf(colour, 0, 0), 0x11221144u);
  EXPECT_EQ(PixelOf(colour, 2, 0), 0x99AABBCCu);
  TDib before = colour;
  CopyChannel(colour, grey, 4, false);
  // This bitmap has the size of the colour one, so only its format can keep the pixels from
  // changing. The channel 4 above lies past the last byte of a pixel.
  TDib notEight(3, 2, pf24bit);
  CopyChannel(colour, notEight, 0, false);
  EXPECT_EQ(PixelsOf(colour), PixelsOf(before));
}

}  // namespace
}  // namespace tervane

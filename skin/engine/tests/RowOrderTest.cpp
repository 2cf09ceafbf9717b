// Every primitive on top-down and bottom-up bitmaps alike, rectangles far outside the bitmap
// (AddressSanitizer watches the memory), and pictures of the blends for looking at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "PixelTestSupport.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/pixels/ColourBlends.h"
#include "skin/engine/pixels/FastPixels.h"
#include "skin/engine/pixels/Gradients.h"
#include "skin/engine/pixels/HueSaturation.h"

namespace tervane {
namespace {

using testing::BitmapOf;
using testing::BothRowOrders;
using testing::FilledBitmap;
using testing::PatternBitmap;
using testing::PixelsOf;
using testing::SetPixelOf;
using testing::WritePngDump;

// A painting step on a target, with two more bitmaps of the same row order at hand.
using TStep = std::function<void(TDib& target, TDib& other, TDib& grey)>;

struct TNamedStep {
  const char* Name;
  TStep Step;
};

std::vector<TNamedStep> AllSteps() {
  TsGradArray stops;
  ParseGradientData("255;16711680;40;0;0;65280;255;60;0;0", stops);
  TsGradArray across = stops;
  across[0].Mode = GradientHorizontal;
  return {
      {"fill", [](TDib& t, TDib&, TDib&) { FillBitmapRect32(t, Rect(1, 2, 7, 5), 0x123456); }},
      {"frame", [](TDib& t, TDib&, TDib&) { FillFrame32(t, Rect(0, 0, 9, 7), 1, 0x654321, 2, 3, 1); }},
      {"fast",
       [](TDib& t, TDib&, TDib&) {
         TacFast32 fast;
         fast.Attach(t);
         fast.FillRect(Rect(2, 1, 5, 6), 0x00ABCDEFu);
         fast.SetPixel(8, 6, 0x7F010203);
       }},
      {"opacity", [](TDib& t, TDib&, TDib&) { SetRectOpacity(t, Rect(0, 1, 6, 6), 0x33, true); }},
      {"colour", [](TDib& t, TDib&, TDib&) { BlendRectWithColour(t, Rect(1, 1, 5, 4), 37, 0x2040F0); }},
      {"tint", [](TDib& t, TDib&, TDib&) { TintBitmap(t, 0x408020, 0.3); }},
      {"grey", [](TDib& t, TDib&, TDib&) { GreyBitmap(t); }},
      {"disabled",
       [](TDib& t, TDib& o, TDib&) {
         TsBackgroundInfo background;
         background.Bmp = &o;
         background.X = 1;
         background.Y = 2;
         background.Ready = true;
         ApplyDisabledLook(t, DisabledFade | DisabledGrey, nullptr, Point(1, 0), background);
       }},
      {"key", [](TDib& t, TDib& o, TDib&) { BlendWithKeyColour(t, 2, 1, KeyPixel, 0.3, Rect(-1, 0, 5, 4), o); }},
      {"at", [](TDib& t, TDib& o, TDib&) { CopyBitmapAt(t, o, 90, Point(-2, 1), Rect(0, 1, 8, 6)); }},
      {"self", [](TDib& t, TDib&, TDib&) { CopyBitmapAt(t, t, 40, Point(1, 1), Rect(0, 0, 6, 5)); }},
      {"mask", [](TDib& t, TDib& o, TDib&) { BlendColourByMask(t, o, 0x3060C0); }},
      {"three",
       [](TDib& t, TDib& o, TDib&) {
         const TDib copy = t;
         BlendThreeBitmaps(t, copy, o, 70, nullptr);
         BlendThreeBitmaps(t, copy, o, 0, &o);
       }},
      {"channel",
       [](TDib& t, TDib&, TDib& g) {
         CopyChannel(t, g, 2, true);
         CopyChannel(t, g, 0, false);
       }},
      {"hue", [](TDib& t, TDib&, TDib&) { ShiftBitmapHue(&t, 77); }},
      {"saturation", [](TDib& t, TDib&, TDib&) { ChangeBitmapSaturation(&t, -45); }},
      {"vertical", [stops](TDib& t, TDib&, TDib&) { PaintGradient(t, Rect(1, 0, 8, 7), stops); }},
      {"horizontal", [across](TDib& t, TDib&, TDib&) { PaintGradient(t, Rect(0, 2, 9, 6), across); }},
      {"texture", [stops](TDib& t, TDib& o,
                          TDib&) { PaintGradientWithTexture(t, Rect(0, 0, 9, 7), stops, 100, Rect(1, 1, 4, 4), o); }},
      {"texture across",
       [across](TDib& t, TDib& o, TDib&) {
         PaintGradientWithTexture(t, Rect(0, 1, 9, 7), across, 200, Rect(0, 0, 0, 0), o);
       }},
  };
}

// The same steps on both row orders must leave the same pixels, row for row from the top.
TEST(RowOrderTest, TopDownAndBottomUpBitmapsGiveIdenticalResults) {
  for (const TNamedStep& step : AllSteps()) {
    std::vector<TPixel32> results[2];
    std::vector<TPixel32> before;
    for (int i = 0; i < 2; ++i) {
      TDib target = PatternBitmap(9, 7, BothRowOrders[i]);
      TDib other = PatternBitmap(9, 7, BothRowOrders[i]);
      SetPixelOf(target, 3, 3, KeyPixel);
      SetPixelOf(other, 4, 4, KeyPixel);
      // Flip the other bitmap so that it differs from the target.
      for (Integer y = 0; y < 7; ++y)
        for (Integer x = 0; x < 9; ++x) SetPixelOf(other, x, y, ~testing::PixelOf(other, x, y) | 0x01000000u);
      TDib grey(9, 7, pf8bit, BothRowOrders[i]);
      before = PixelsOf(target);
      step.Step(target, other, grey);
      results[i] = PixelsOf(target);
    }
    EXPECT_EQ(results[0], results[1]) << step.Name;
    EXPECT_NE(results[0], before) << step.Name << " changed nothing";
  }
}

// Rectangles and positions far outside the bitmaps: everything stays inside its memory.
TEST(RowOrderTest, RectanglesPartlyOrWhollyOutsideAreClipped) {
  const TRect rects[] = {{-50, -50, 50, 50}, {-3, 2, 4, 90},   {5, -9, 70, 3}, {8, 6, 9, 7},
                         {-9, -9, -1, -1},   {20, 20, 30, 30}, {0, 0, 0, 0},   {6, 0, 2, 5}};
  const TPoint points[] = {{-50, -50}, {-3, 2}, {4, -6}, {8, 6}, {30, 30}, {-1, 40}};
  TsGradArray stops;
  ParseGradientData("255;65280;30;0;0;65280;16711680;30;0;0;0;255;40;0;0", stops);
  for (TRowOrder order : BothRowOrders) {
    TDib target = PatternBitmap(9, 7, order);
    TDib source = PatternBitmap(6, 5, order);
    TDib row = FilledBitmap(9, 1, 0);
    TDib grey(4, 3, pf8bit, order);
    TacFast32 fast;
    ASSERT_TRUE(fast.Attach(target));
    for (const TRect& r : rects) {
      fast.FillRect(r, 0x01020304u);
      FillBitmapRect32(target, r, 0x0A0B0C);
      FillBitmapRect32(row, r, 0x0A0B0C);
      FillFrame32(target, r, 3, 0x102030, 4, 5, 6);
      SetRectOpacity(target, r, 9, false);
      BlendRectWithColour(target, r, 20, clBtnFace);
      BlendRectWithColour(row, r, 20, clBtnFace);
      for (const TPoint& p : points) {
        BlendWithKeyColour(target, std::max(p.X, 0), std::max(p.Y, 0), KeyPixel, 0.7, r, source);
        BlendWithKeyColour(target, p.X, p.Y, KeyPixel, 0.7, r, source);
        CopyBitmapAt(target, source, 60, p, r);
        CopyBitmapAt(source, target, 60, p, r);
        TsBackgroundInfo background;
        background.Bmp = &source;
        background.X = p.X;
        background.Y = p.Y;
        background.Ready = true;
        ApplyDisabledLook(target, DisabledFade, nullptr, Point(r.Left, r.Top), background);
      }
      PaintGradient(target, r, stops);
      PaintGradientWithTexture(target, r, stops, 128, r, source);
      stops[0].Mode = GradientHorizontal;
      PaintGradient(target, r, stops);
      PaintGradientWithTexture(target, r, stops, 128, r, source);
      stops[0].Mode = GradientVertical;
    }
    BlendThreeBitmaps(source, target, target, 3, &target);
    BlendThreeBitmaps(target, source, source, 3, &target);
    BlendColourByMask(target, source, 0x102030);
    CopyChannel(target, grey, 1, false);
    CopyChannel(target, grey, 3, true);
  }
}

// Pictures of the blends under dumps/: each a row of cases over a checker background.
// One picture of every blend (written to dumps/ for looking at), checked at probes against the
// primitives' formulas: the checkerboard that was there, the blended pixel, and the pixels just
// outside each blended cell.
TEST(RowOrderTest, WritesPicturesOfTheBlends) {
  constexpr Integer Cell = 24;
  TDib picture = FilledBitmap(Cell * 6, Cell * 2, 0xFFFFFFFFu);
  for (Integer y = 0; y < picture.Height(); ++y)
    for (Integer x = 0; x < picture.Width(); ++x)
      if (((x / 6) + (y / 6)) % 2) SetPixelOf(picture, x, y, 0xFFC0C0C0u);
  const TDib checker = picture;
  const TPixel32 redPixel = 0xFFE02020u;
  TDib red = FilledBitmap(Cell - 4, Cell - 4, redPixel);
  SetPixelOf(red, 5, 5, KeyPixel);
  for (Integer i = 0; i < 5; ++i) {
    CopyBitmapAt(picture, red, static_cast<Byte>(i * 60), Point(i * Cell + 2, 2), Rect(0, 0, Cell - 4, Cell - 4));
    BlendWithKeyColour(picture, i * Cell + 2, Cell + 2, KeyPixel, i / 4.0, Rect(0, 0, Cell - 5, Cell - 5), red);
  }
  BlendRectWithColour(picture, Rect(5 * Cell + 2, 2, 6 * Cell - 3, Cell - 3), 40, 0x20A020);
  TDib disabled = FilledBitmap(Cell - 4, Cell - 4, 0xFF2040E0u);
  TsBackgroundInfo background;
  background.Bmp = &picture;
  background.X = 5 * Cell + 2;
  background.Y = Cell + 2;
  background.Ready = true;
  ApplyDisabledLook(disabled, DisabledFade | DisabledGrey, nullptr, Point(0, 0), background);
  CopyBitmapAt(picture, disabled, 0, Point(5 * Cell + 2, Cell + 2), Rect(0, 0, Cell - 4, Cell - 4));
  WritePngDump("blends", picture);

  // Per byte: the sum blend (alpha the target's weight, every byte) and the key blend (colour
  // bytes Round(s − (s − t) × ratio), the target's alpha).
  auto sum = [](TPixel32 t, TPixel32 s, int weight) {
    TPixel32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const auto tb = static_cast<int>((t >> shift) & 0xFF), sb = static_cast<int>((s >> shift) & 0xFF);
      result |= static_cast<TPixel32>(((tb * weight + sb * (255 - weight) + 127) >> 8) & 0xFF) << shift;
    }
    return result;
  };
  auto mix = [](TPixel32 t, TPixel32 s, double ratio) {
    TPixel32 result = t & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const auto tb = static_cast<double>((t >> shift) & 0xFF), sb = static_cast<double>((s >> shift) & 0xFF);
      result |= static_cast<TPixel32>(std::nearbyint(sb - (sb - tb) * ratio)) << shift;
    }
    return result;
  };
  auto at = [](const TDib& bitmap, Integer x, Integer y) { return testing::PixelOf(bitmap, x, y); };
  for (Integer i = 0; i < 5; ++i) {
    SCOPED_TRACE(::testing::Message() << "cell " << i);
    const Integer left = i * Cell + 2;
    // Top row: the whole 20 × 20 square summed with weight i × 60, its key pixel too.
    EXPECT_EQ(at(picture, left + 1, 3), sum(at(checker, left + 1, 3), redPixel, static_cast<int>(i * 60)));
    EXPECT_EQ(at(picture, left + 5, 7), sum(at(checker, left + 5, 7), KeyPixel, static_cast<int>(i * 60)));
    EXPECT_EQ(at(picture, left + 19, 21), sum(at(checker, left + 19, 21), redPixel, static_cast<int>(i * 60)));
    EXPECT_EQ(at(picture, left + 20, 21), at(checker, left + 20, 21));
    EXPECT_EQ(at(picture, left - 1, 2), at(checker, left - 1, 2));
    // Bottom row: the key blend over the inclusive rectangle (20 × 20), the key pixel left out.
    EXPECT_EQ(at(picture, left, Cell + 2), mix(at(checker, left, Cell + 2), redPixel, i / 4.0));
    EXPECT_EQ(at(picture, left + 19, Cell + 21), mix(at(checker, left + 19, Cell + 21), redPixel, i / 4.0));
    EXPECT_EQ(at(picture, left + 5, Cell + 7), at(checker, left + 5, Cell + 7));
    EXPECT_EQ(at(picture, left + 20, Cell + 21), at(checker, left + 20, Cell + 21));
  }
  // Last column, top: 40 per cent of the picture, 60 of the colour (green A0, red and blue 20).
  const Integer last = 5 * Cell + 2;
  const TPixel32 colourPixel = 0xFF20A020u;
  EXPECT_EQ(at(picture, last, 2), mix(at(checker, last, 2), colourPixel, 0.4));
  EXPECT_EQ(at(picture, 6 * Cell - 3, Cell - 3), mix(at(checker, 6 * Cell - 3, Cell - 3), colourPixel, 0.4));
  EXPECT_EQ(at(picture, 6 * Cell - 2, Cell - 3), at(checker, 6 * Cell - 2, Cell - 3));
  // Last column, bottom: grey (E0 + 40 + 20) div 3 = 106, faded into the checkerboard behind it
  // (60 per cent of it), then copied with weight 0 (every byte, so 255 arrives as 254).
  for (const auto& [x, y] : {std::pair<Integer, Integer>{last, Cell + 2}, {last + 6, Cell + 2}, {last + 19, Cell + 21}}) {
    const TPixel32 faded = mix(0xFF6A6A6Au, at(checker, x, y), 0.4);
    EXPECT_EQ(at(picture, x, y), sum(0u, faded, 0)) << x << ", " << y;
  }
}

}  // namespace
}  // namespace tervane

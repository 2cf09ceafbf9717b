// The soft shadow under Wine (its mask is drawn with GDI): what it leaves, how dark its middle and
// its rings get, and that it stays inside the bitmap; writes a picture of it to dumps/.

#include <gtest/gtest.h>

#include <utility>

#include "PixelTestSupport.h"
#include "skin/engine/ui/SoftShadow.h"

namespace tervane {
namespace {

using testing::FilledBitmap;
using testing::PixelOf;
using testing::PixelsOf;

constexpr TPixel32 Grey200 = 0xFFC8C8C8u;

Byte BlueAt(const TDib& bitmap, Integer x, Integer y) { return static_cast<Byte>(PixelOf(bitmap, x, y) & 0xFF); }

TEST(SoftShadowTest, FullTransparencyLeavesTheAreaUnchanged) {
  TDib bitmap = testing::PatternBitmap(16, 12);
  const auto before = PixelsOf(bitmap);
  PaintSoftShadow(bitmap, Rect(1, 1, 15, 11), 100, 4, 3, clBlack);
  EXPECT_EQ(PixelsOf(bitmap), before);
}

TEST(SoftShadowTest, TheMiddleTakesTheColourAndTheRingsFadeOutward) {
  TDib bitmap = FilledBitmap(40, 30, Grey200);
  const TRect rect = Rect(5, 5, 35, 25);
  PaintSoftShadow(bitmap, rect, 0, 6, 4, clBlack);
  testing::WritePngDump("soft-shadow-0", bitmap);
  EXPECT_EQ(PixelOf(bitmap, 20, 15), 0xFF000000u) << "transparency 0: the middle is the colour";
  // Ring 1 is grey base + Round(4 × 51) = 204 of the mask: 200 × 204 / 256.
  EXPECT_EQ(BlueAt(bitmap, 6, 15), 159);
  EXPECT_EQ(BlueAt(bitmap, 33, 15), 159) << "the rings are even on both sides";
  for (Integer x = 5; x < 20; ++x) EXPECT_GE(BlueAt(bitmap, x, 15), BlueAt(bitmap, x + 1, 15)) << "column " << x;
  for (Integer y = 5; y < 15; ++y) EXPECT_GE(BlueAt(bitmap, 20, y), BlueAt(bitmap, 20, y + 1)) << "row " << y;
  // Outside the rectangle, on its outer ring and in its rounded corners nothing changes.
  const std::pair<Integer, Integer> unchanged[] = {{4, 15}, {5, 15}, {34, 15}, {35, 15}, {20, 4}, {20, 5}, {20, 24}, {20, 25}, {6, 6}, {33, 23}};
  for (const auto& [x, y] : unchanged)
    EXPECT_EQ(PixelOf(bitmap, x, y), Grey200) << x << ", " << y;
  EXPECT_EQ(PixelOf(bitmap, 33, 15) >> 24, 0xFFu) << "alpha stays";

  TDib half = FilledBitmap(40, 30, Grey200);
  PaintSoftShadow(half, rect, 50, 6, 4, 0x0000FF);
  // Base 127: red 255 + floor((200 − 255) × 127 / 256), green and blue floor(200 × 127 / 256).
  EXPECT_EQ(PixelOf(half, 20, 15), 0xFFE36363u);
}

TEST(SoftShadowTest, ARectangleOverTheBitmapsEdgesShadesOnlyWhatIsInside) {
  TDib bitmap = FilledBitmap(10, 10, Grey200);
  PaintSoftShadow(bitmap, Rect(-10, -10, 10, 10), 0, 4, 30, clBlack);
  testing::WritePngDump("soft-shadow-clipped", bitmap);
  // The shape's middle lies at the bitmap's corner: darkest there, lighter ring by ring.
  EXPECT_LT(BlueAt(bitmap, 0, 0), BlueAt(bitmap, 2, 2));
  EXPECT_LT(BlueAt(bitmap, 2, 2), 200);
  EXPECT_EQ(PixelOf(bitmap, 9, 9), Grey200);
  TDib empty;
  PaintSoftShadow(empty, Rect(0, 0, 5, 5), 0, 2, 2, clBlack);
  TDib bitmap8(4, 4, pf8bit);
  PaintSoftShadow(bitmap8, Rect(0, 0, 4, 4), 0, 2, 2, clBlack);
  EXPECT_EQ(bitmap8.ScanLine(1)[1], 0) << "not 32-bit: left alone";
}

}  // namespace
}  // namespace tervane

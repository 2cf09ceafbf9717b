// Pixel access and the opaque fills: what the accessors attach to, the row distance of both row
// orders, and fills that keep inside the bitmap whatever rectangle they are given.

#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/FastPixels.h"

namespace tervane {
namespace {

using testing::BitmapOf;
using testing::BothRowOrders;
using testing::FilledBitmap;
using testing::PixelOf;
using testing::PixelsOf;

// All four bytes are equal and the alpha is 0x40, so an opaque fill, which writes alpha 0xFF,
// changes the pixel whatever its colour.
constexpr TPixel32 Grey = 0x40404040u;

// Which pixels of a bitmap filled with Grey were painted, as a picture: '#' painted, '.' not.
std::string Painted(const TDib& bitmap) {
  std::string picture;
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    // The whole pixel is compared, alpha included, so a change of opacity alone also shows as '#'.
    // Writing the value Grey itself would go unnoticed.
    for (Integer x = 0; x < bitmap.Width(); ++x) picture += PixelOf(bitmap, x, y) == Grey ? '.' : '#';
    picture += '\n';
  }
  return picture;
}

TEST(FastPixelsTest, Fast32AttachesToThirtyTwoBitBitmapsOfTwoRowsOrMore) {
  TacFast32 fast;
  TDib oneRow(5, 1), empty, twentyFour(3, 3, pf24bit), twoRows(1, 2);
  EXPECT_FALSE(fast.Attach(oneRow));
  EXPECT_EQ(fast.Width(), 0);
  EXPECT_FALSE(fast.Attach(empty));
  EXPECT_FALSE(fast.Attach(twentyFour)) << "4-byte pixels written into 3-byte rows would overrun them";
  EXPECT_TRUE(fast.Attach(twoRows));
  EXPECT_EQ(fast.Width(), 1);
  EXPECT_EQ(fast.Height(), 2);

  TacFastSum32 sum;
  TDib big(4, 4), narrow(1, 4), low(4, 1), twoByTwo(2, 2);
  // The second bitmap has to cover the first: here it is 1 pixel wide against 4.
  EXPECT_FALSE(sum.Attach(big, narrow));
  EXPECT_FALSE(sum.Attach(low, big));
  EXPECT_FALSE(sum.Attach(big, twentyFour));
  // A larger second bitmap is accepted, and the accessor takes the size of the first, 2 by 2.
  EXPECT_TRUE(sum.Attach(twoByTwo, big));
  EXPECT_EQ(sum.Width(), 2);
  EXPECT_EQ(sum.Height(), 2);
}

TEST(FastPixelsTest, Fast32WalksRowsByTheirDistanceInEitherOrder) {
  for (TRowOrder order : BothRowOrders) {
    TDib bitmap(3, 4, pf32bit, order);
    TacFast32 fast;
    ASSERT_TRUE(fast.Attach(bitmap));
    // A row is 3 pixels of 4 bytes, 12 in all. In bottom-up order the next row down lies earlier
    // in memory, hence the minus sign.
    EXPECT_EQ(fast.LineDelta(), order == TRowOrder::TopDown ? 12 : -12);
    // The last pixel of the last row is three row distances from row 0, so a wrong sign or size of
    // the distance would miss it.
    fast.SetPixel(2, 3, static_cast<TColor>(0x80123456));  // colour 0x80BBGGRR
    EXPECT_EQ(PixelOf(bitmap, 2, 3), 0x80563412u) << "red and blue exchanged, byte 3 kept as alpha";
    EXPECT_EQ(fast.GetPixel(2, 3), static_cast<TColor>(0x80123456));
    EXPECT_EQ(fast.GetPixel(0, 0), 0);
  }
}

TEST(FastPixelsTest, FillPixelRunWritesCountPixelsAndNothingForCountsBelowOne) {
  TDib bitmap = FilledBitmap(5, 2, Grey);
  // The run starts 4 bytes in, at pixel 1, and covers pixels 1 to 3; the Grey pixels at both ends
  // show that it does not spill over.
  FillPixelRun(bitmap.ScanLine(0) + 4, 3, 0x01020304u);
  FillPixelRun(bitmap.ScanLine(1), 0, 0x01020304u);
  FillPixelRun(bitmap.ScanLine(1), -4, 0x01020304u);
  EXPECT_EQ(PixelsOf(bitmap),
            (std::vector<TPixel32>{Grey, 0x01020304u, 0x01020304u, 0x01020304u, Grey, Grey, Grey, Grey, Grey, Grey}));
}

TEST(FillsTest, FillRectForcesOpaqueAlphaAndClipsToTheBitmap) {
  TDib bitmap = FilledBitmap(4, 3, Grey);
  TacFast32 fast;
  ASSERT_TRUE(fast.Attach(bitmap));
  // On the 4 by 3 bitmap this is cut to columns 2 and 3 of rows 1 and 2.
  fast.FillRect(Rect(2, 1, 9, 9), 0x00112233u);
  EXPECT_EQ(PixelOf(bitmap, 3, 2), 0xFF112233u);
  fast.FillRect(Rect(-5, -5, 1, 1), 0x00112233u);
  fast.FillRect(Rect(3, 0, 3, 3), 0x00445566u);  // empty
  EXPECT_EQ(Painted(bitmap), "#...\n..##\n..##\n");
}

TEST(FillsTest, FillBitmapRect32FillsOneRowBitmapsDirectlyAndOthersThroughTheAccessor) {
  TDib row = FilledBitmap(6, 1, Grey);
  // TacFast32 refuses a bitmap of one row, so this case needs a path of its own. The columns −2 to
  // 3 are cut to 0 to 3.
  FillBitmapRect32(row, Rect(-2, 0, 3, 1), 0x0000FF);
  EXPECT_EQ(Painted(row), "###...\n");
  EXPECT_EQ(PixelOf(row, 0, 0), 0xFFFF0000u) << "the RGB colour as an opaque pixel";
  FillBitmapRect32(row, Rect(0, 1, 6, 2), 0x00FF00);
  EXPECT_EQ(Painted(row), "###...\n") << "a rectangle that does not start on the row paints nothing";

  TDib bitmap = FilledBitmap(5, 4, Grey, TRowOrder::BottomUp);
  // Cut to columns 3 and 4 of rows 2 and 3. The bottom-up order must not turn the picture upside
  // down.
  FillBitmapRect32(bitmap, Rect(3, 2, 50, 50), 0xFF0000);
  FillBitmapRect32(bitmap, Rect(-7, -7, 1, 1), 0xFF0000);
  EXPECT_EQ(Painted(bitmap), "#....\n.....\n...##\n...##\n");
  EXPECT_EQ(PixelOf(bitmap, 4, 3), 0xFF0000FFu);

  TDib twentyFour(3, 3, pf24bit);
  FillBitmapRect32(twentyFour, Rect(0, 0, 3, 3), 0xFFFFFF);
  // The new bitmap starts zeroed, so a white fill would have left 255 here.
  EXPECT_EQ(twentyFour.ScanLine(0)[0], 0) << "only 32-bit bitmaps are filled";
}

TEST(FillsTest, FillFrame32PaintsFourBandsAroundTheRectangle) {
  TDib bitmap = FilledBitmap(7, 6, Grey);
  // left 1, bottom 2, right 3, top 1, inside a rectangle one pixel from the bitmap's edges
  FillFrame32(bitmap, Rect(1, 1, 7, 6), 1, 0x123456, 2, 3, 1);
  // The frame spans columns 1 to 6 and rows 1 to 5. With bands of 1 left, 3 right, 1 top and 2
  // bottom, the hole left over is columns 2 and 3 of rows 2 and 3.
  EXPECT_EQ(Painted(bitmap),
            ".......\n"
            ".######\n"
            ".#..###\n"
            ".#..###\n"
            ".######\n"
            ".######\n");
}

TEST(FillsTest, SetRectOpacityWritesAlphaOnlyAndKeepsTheKeyWhenAsked) {
  const TPixel32 opaqueMagenta = 0xFFFF00FFu;
  for (bool keepKey : {false, true}) {
    TDib bitmap = BitmapOf(3, 2, {KeyPixel, opaqueMagenta, 0x00123456u, 0x00123456u, KeyPixel, 0x00123456u});
    // Cut to columns 0 and 1 of both rows, which leaves column 2 as the untouched control.
    SetRectOpacity(bitmap, Rect(-1, -1, 2, 5), 0x80, keepKey);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), keepKey ? KeyPixel : 0x80FF00FFu);
    EXPECT_EQ(PixelOf(bitmap, 1, 0), 0x80FF00FFu) << "magenta with alpha is no key";
    EXPECT_EQ(PixelOf(bitmap, 0, 1), 0x80123456u);
    EXPECT_EQ(PixelOf(bitmap, 1, 1), keepKey ? KeyPixel : 0x80FF00FFu);
    EXPECT_EQ(PixelOf(bitmap, 2, 0), 0x00123456u) << "the right edge is excluded";
  }
  TDib bitmap = FilledBitmap(2, 2, Grey);
  // Right and bottom lie before left and top, giving a size of −2 by −2. Alpha 0 differs from
  // Grey's 0x40, so a touched pixel would show.
  SetRectOpacity(bitmap, Rect(2, 2, 0, 0), 0, false);
  EXPECT_EQ(Painted(bitmap), "..\n..\n") << "negative sizes count as 0";
}

TEST(Bitmap32Test, CreatedBitmapsHaveTheAskedSizeAndFormat) {
  const std::unique_ptr<TDib> bitmap = CreateBitmap32(7, 3);
  EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
  EXPECT_EQ(bitmap->Width(), 7);
  EXPECT_EQ(bitmap->Height(), 3);
  TDib eight(5, 2, pf8bit);
  const std::unique_ptr<TDib> like = CreateBitmapLike(eight);
  EXPECT_EQ(like->PixelFormat(), pf8bit);
  EXPECT_EQ(like->Width(), 5);
  EXPECT_EQ(like->Height(), 2);
  // A size of zero still yields an object that can be dereferenced, not a null pointer.
  EXPECT_TRUE(CreateBitmap32(0, 0)->Empty());
}

}  // namespace
}  // namespace tervane

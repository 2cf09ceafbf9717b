// Hue and saturation shifts: the worked cases, the rounding of the turned hue, alpha carried
// through, and the pixels the bitmap forms leave alone.

#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "skin/engine/pixels/HueSaturation.h"

namespace tervane {
namespace {

using testing::BitmapOf;
using testing::PixelOf;
using testing::PixelText;

TEST(HueSaturationTest, ShiftHueTurnsTheHueOfAPixel) {
  struct Case {
    Integer Offset;
    TPixel32 Pixel;
    TPixel32 Expected;
  };
  const Case cases[] = {
      {120, 0x00FF0000u, 0x0000FF00u},      // red to green
      {240, 0x00FF0000u, 0x000000FFu},      // red to blue
      {-30, 0x00FF0000u, 0x00FF0080u},      // backwards: (255, 0, 127.5 -> 128)
      {-390, 0x00FF0000u, 0x00FF0080u},     // whole turns fall away
      {360, 0x00C86432u, 0x00C86432u},      // a full turn
      {0, 0x00C86432u, 0x00C86432u},        //
      {60, 0x80FF0000u, 0x80FFFF00u},       // alpha carried through: red to yellow
      {180, 0xFF336699u, 0xFF996633u},      // the opposite hue
      {1000000, 0x00FF0000u, 0x00AA00FFu},  // 1000000 mod 360 = 280: (170, 0, 255)
  };
  for (const Case& c : cases)
    EXPECT_EQ(PixelText(ShiftHue(c.Offset, c.Pixel)), PixelText(c.Expected)) << c.Offset << " " << PixelText(c.Pixel);
  EXPECT_EQ(ShiftHue(77, 0x12808080u), 0x12808080u) << "no saturation, no hue";
  EXPECT_EQ(ShiftHue(77, 0x34000000u), 0x34000000u);
}

TEST(HueSaturationTest, ShiftHueColourExchangesRedAndBlueAroundTheTurn) {
  EXPECT_EQ(ShiftColourHue(120, 0x0000FF), 0x00FF00) << "red to green as colour values";
  EXPECT_EQ(ShiftColourHue(-30, 0x0000FF), 0x8000FF) << "(255, 0, 128): blue in byte 2";
  EXPECT_EQ(ShiftColourHue(0, clBtnFace), clBtnFace) << "offset 0 leaves even a system colour";
}

TEST(HueSaturationTest, SaturateColourPushesChannelsFromTheirAverage) {
  struct Case {
    Integer Amount;
    LongWord Value;
    LongWord Expected;
  };
  const Case cases[] = {
      {-100, 0x00C86400u, 0x00646464u},  // (200, 100, 0) to its average grey
      {100, 0x00C86400u, 0x00FF6400u},   // (300, 100, -100) limited
      {0, 0x12C86400u, 0x12C86400u},     //
      {-50, 0x7F0A1403u, 0x7F0A1007u},   // average 11: red 10.5 -> 10, green 15.5 -> 16, blue 7
      {50, 0x00000000u, 0x00000000u},    // grey stays grey
  };
  for (const Case& c : cases)
    EXPECT_EQ(PixelText(ChangeColourSaturation(c.Amount, c.Value)), PixelText(c.Expected)) << c.Amount;
}

TEST(HueSaturationTest, BitmapFormsSkipKeyAndGreyPixelsAndNullBitmaps) {
  const TPixel32 opaqueMagenta = 0xFFFF00FFu;
  TDib bitmap = BitmapOf(5, 2,
                         {0x00FF0000u, KeyPixel, 0x7F404040u, opaqueMagenta, 0x11C86400u,  //
                          0, 0, 0, 0, 0});
  ShiftBitmapHue(&bitmap, 120);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), 0x0000FF00u);
  EXPECT_EQ(PixelOf(bitmap, 1, 0), KeyPixel);
  EXPECT_EQ(PixelOf(bitmap, 2, 0), 0x7F404040u);
  EXPECT_EQ(PixelOf(bitmap, 3, 0), 0xFFFFFF00u) << "magenta with alpha is no key: turned to yellow";
  ChangeBitmapSaturation(&bitmap, -100);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), 0x00555555u);
  EXPECT_EQ(PixelOf(bitmap, 1, 0), KeyPixel);
  EXPECT_EQ(PixelOf(bitmap, 2, 0), 0x7F404040u);
  ShiftBitmapHue(nullptr, 10);
  ChangeBitmapSaturation(nullptr, 10);
}

}  // namespace
}  // namespace tervane

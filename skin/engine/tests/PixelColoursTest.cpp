// The arithmetic every painter builds on: rounding ties to even, floor shifts, and the colour
// blends of the pixel layout.

#include <gtest/gtest.h>

#include "skin/engine/pixels/Numerics.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {
namespace {

// An exact half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.5000001 is
// past the tie and gives 3. The same rule holds below zero, where -1.5 and -2.5 both give -2.
TEST(NumericsTest, RoundsTiesToEvenAndShiftsNegativeValuesDown) {
  struct Case {
    double Value;
    Int64 Rounded;
  };
  for (const Case& c : {Case{0.5, 0},
                        {1.5, 2},
                        {2.5, 2},
                        {3.5, 4},
                        {-0.5, 0},
                        {-1.5, -2},
                        {-2.5, -2},
                        {127.5, 128},
                        {254.5, 254},
                        {0.49999999, 0},
                        {2.5000001, 3}})
    EXPECT_EQ(Round(c.Value), c.Rounded) << c.Value;
  EXPECT_EQ(Trunc(-1.7), -1);
  EXPECT_EQ(Trunc(1.7), 1);
  // A shift by 8 divides by 256 and rounds down: -1 / 256 is about -0.004 and becomes -1, -257 /
  // 256 is about -1.004 and becomes -2. Trunc, by contrast, goes towards zero.
  EXPECT_EQ(FloorShift(-1, 8), -1);
  EXPECT_EQ(FloorShift(-256, 8), -1);
  EXPECT_EQ(FloorShift(-257, 8), -2);
  EXPECT_EQ(FloorShift(511, 8), 1);
  EXPECT_EQ(ClampByte(-3), 0);
  EXPECT_EQ(ClampByte(300), 255);
  EXPECT_EQ(ClampByte(77), 77);
}

TEST(PixelColoursTest, ExchangeRedBlueSwapsTheOuterColourBytesBothWays) {
  // The high byte 0x11 and the green byte 0x33 keep their places, which is why a second exchange
  // restores the value.
  EXPECT_EQ(ExchangeRedBlue(0x11223344u), 0x11443322u);
  EXPECT_EQ(ExchangeRedBlue(ExchangeRedBlue(0xA1B2C3D4u)), 0xA1B2C3D4u);
  EXPECT_EQ(OpaquePixel(0x0000FF), 0xFFFF0000u) << "red as a colour is red in byte 2 of a pixel";
  EXPECT_EQ(KeyPixel, ExchangeRedBlue(static_cast<LongWord>(KeyColour)));
}

TEST(PixelColoursTest, BlendColoursRoundsEachChannelTiesToEvenAndKeepsTheFirstHighByte) {
  struct Case {
    LongWord A, B;
    double Ratio;
    LongWord Expected;
  };
  // The ratio weighs the first colour, and the second gets the rest. In the last row the low byte
  // comes to 255 × 1.2 = 306 and is cut to 255, so nothing spills into the byte above.
  const Case cases[] = {
      {0x12345678u, 0xAABBCCDDu, 1.0, 0x12345678u},   // a's colour bytes
      {0x12345678u, 0xAABBCCDDu, 0.0, 0x12BBCCDDu},   // b's colour bytes, a's high byte
      {0x00010305u, 0x00000000u, 0.5, 0x00000202u},   // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
      {0x00FF0000u, 0x000000FFu, 0.5, 0x00800080u},   // 127.5 -> 128 both ways
      {0x000000C8u, 0x00000064u, 0.25, 0x0000007Du},  // 50 + 75 = 125
      {0xFF0000FFu, 0x00000000u, 1.2, 0xFF0000FFu},   // beyond 1: limited to 255
  };
  for (const Case& c : cases)
    EXPECT_EQ(BlendColours(c.A, c.B, c.Ratio), c.Expected) << std::hex << c.A << " " << c.B << " " << c.Ratio;
}

}  // namespace
}  // namespace tervane

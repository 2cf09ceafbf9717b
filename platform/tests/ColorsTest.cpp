// ColorToRGB: RGB colours pass (without their high byte), system colours resolve; the host table
// mirrors the Wine prefix the Windows tests run in, so both sides give the same answers.

#include <gtest/gtest.h>

#include "platform/graphics/Colors.h"

namespace tervane {
namespace {

TEST(ColorsTest, ColorToRgbResolvesSystemColoursAlikeOnBothSides) {
  EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
  EXPECT_EQ(ColorToRGB(clNone), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(clBtnFace), RGBColor(245, 245, 245));
  EXPECT_EQ(ColorToRGB(clWindowText), RGBColor(0, 0, 0));
  EXPECT_EQ(ColorToRGB(clHighlight), RGBColor(48, 150, 250));
  EXPECT_EQ(ColorToRGB(clBtnShadow), RGBColor(166, 166, 166));
  EXPECT_EQ(ColorToRGB(clMenuBar), RGBColor(255, 255, 255));
  EXPECT_EQ(ColorToRGB(clSystemColor | 77), 0) << "an unknown index is black";
}

}  // namespace
}  // namespace tervane

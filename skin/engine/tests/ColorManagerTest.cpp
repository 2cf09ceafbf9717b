#include "skin/engine/ColorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace tervane {
namespace {

void ExpectConversionError(const std::function<void()>& action, const char* message) {
  try {
    action();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const EColorConversionError& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(ColorManagerTest, MaskWritesOnlyItsPixelsAndConsumesOneSourcePixelEach) {
  TColorManager cm;  // RGB to BGR, 8 bits
  const std::vector<Byte> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<Byte> target(12 * 3, 0xEE);
  cm.ConvertRow(source.data(), 0x88, 12, target.data());
  for (int x = 0; x < 12; ++x) {
    SCOPED_TRACE(x);
    const Byte* px = &target[std::size_t(x) * 3];
    if (x % 4 == 0) {
      const Byte* s = &source[std::size_t(x / 4) * 3];
      EXPECT_EQ(px[0], s[2]);
      EXPECT_EQ(px[1], s[1]);
      EXPECT_EQ(px[2], s[0]);
    } else {
      EXPECT_EQ(px[0], 0xEE);
      EXPECT_EQ(px[2], 0xEE);
    }
  }

  // The same for packed grey: pixels 0, 4 of a 1-bit row, the others left alone.
  cm.SetSourceScheme(csG);
  cm.SetTargetScheme(csG);
  cm.SetSourceSamples(1);
  cm.SetTargetSamples(1);
  cm.SetSourceDepth(1);
  cm.SetTargetDepth(1);
  const Byte bits = 0xC0;  // source pixels 1, 1
  Byte row = 0x00;
  cm.ConvertRow(&bits, 0x88, 8, &row);
  EXPECT_EQ(row, 0x88);
}

TEST(ColorManagerTest, TwoBitGreyBecomesFourBitLevels) {
  TColorManager cm;
  cm.SetSourceScheme(csG);
  cm.SetTargetScheme(csG);
  cm.SetSourceSamples(1);
  cm.SetTargetSamples(1);
  cm.SetSourceDepth(2);
  cm.SetTargetDepth(4);
  const Byte source = 0x1B;  // 0, 1, 2, 3
  Byte target[2] = {};
  cm.ConvertRow(&source, 0xFF, 4, target);
  EXPECT_EQ(target[0], 0x05);  // 0, 5
  EXPECT_EQ(target[1], 0xAF);  // 10, 15

  // Palette indexes keep their value in the wider field.
  cm.SetSourceScheme(csIndexed);
  cm.SetTargetScheme(csIndexed);
  cm.ConvertRow(&source, 0xFF, 4, target);
  EXPECT_EQ(target[0], 0x01);
  EXPECT_EQ(target[1], 0x23);
}

TEST(ColorManagerTest, GammaTable) {
  TColorManager cm;
  cm.SetGamma(0.45455f, 2.2f);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(cm.GammaTable()[std::size_t(i)], i) << i;
  cm.SetGamma(0, 0);  // the defaults 1.0 and 2.2
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(cm.GammaTable()[std::size_t(i)], std::lround(std::pow(i / 255.0, 1 / 2.2) * 255)) << i;
}

TEST(ColorManagerTest, AlphaIsKeptUnderGammaAndColoursAreCorrected) {
  TColorManager cm;
  cm.SetSourceScheme(csRGBA);
  cm.SetTargetScheme(csBGRA);
  cm.SetSourceSamples(4);
  cm.SetTargetSamples(4);
  cm.SetGamma(1.0f, 2.2f);
  cm.TargetOptions() |= coApplyGamma;
  const Byte source[8] = {10, 100, 200, 7, 0, 255, 64, 254};
  Byte target[8] = {};
  cm.ConvertRow(source, 0xFF, 2, target);
  const auto& g = cm.GammaTable();
  const Byte expected[8] = {g[200], g[100], g[10], 7, g[64], g[255], g[0], 254};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(target[i], expected[i]) << i;
  EXPECT_NE(g[10], 10);

  // 16-bit big-endian samples become 8 bits by x255/65535, alpha too.
  cm.TargetOptions() = 0;
  cm.SourceOptions() = coNeedByteSwap;
  cm.SetSourceDepth(16);
  const Byte wide[8] = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0xFF, 0x01, 0x01};
  cm.ConvertRow(wide, 0xFF, 1, target);
  EXPECT_EQ(target[0], 0x00FF * 255 / 65535);
  EXPECT_EQ(target[1], 0x8000 * 255 / 65535);
  EXPECT_EQ(target[2], 255);
  EXPECT_EQ(target[3], 0x0101 * 255 / 65535);
}

TEST(ColorManagerTest, RefusedSettingsKeepTheOldValue) {
  TColorManager cm;
  for (Integer bits : {0, 3, 5, 6, 7, 9, 12, 15, 17}) {
    SCOPED_TRACE(bits);
    ExpectConversionError([&] { cm.SetSourceDepth(bits); },
                          "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
    ExpectConversionError([&] { cm.SetTargetDepth(bits); },
                          "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
  }
  EXPECT_EQ(cm.SourceBitsPerSample(), 8);
  EXPECT_EQ(cm.TargetBitsPerSample(), 8);
  for (Integer samples : {0, 5})
    ExpectConversionError([&] { cm.SetSourceSamples(samples); },
                          "Sample count per pixel does not correspond to the given color scheme.");
}

TEST(ColorManagerTest, ConversionsWithoutAMethodFail) {
  Byte row[16] = {};
  TColorManager grey;
  grey.SetSourceScheme(csG);
  ExpectConversionError([&] { grey.ConvertRow(row, 0xFF, 1, row + 8); },
                        "Conversion between indexed and non-indexed pixel formats is not supported.");
  TColorManager cmy;
  cmy.SetSourceScheme(csCMY);
  ExpectConversionError([&] { cmy.ConvertRow(row, 0xFF, 1, row + 8); },
                        "Color conversion failed. Could not find a proper method.");
}

TEST(ColorManagerTest, Palettes) {
  TColorManager cm;
  cm.SetTargetSamples(1);
  cm.SetTargetDepth(2);
  TPalette grey = cm.CreateGrayPalette(false);
  ASSERT_EQ(grey.size(), 4u);
  EXPECT_EQ(grey[1].Red, 85);
  EXPECT_EQ(grey[3].Blue, 255);
  EXPECT_EQ(cm.CreateGrayPalette(true)[0].Green, 255);
  const Byte rgb[6] = {1, 2, 3, 4, 5, 6};
  TPalette colours = cm.CreateColorPalette(rgb, false, 2);
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[1], (TPaletteEntry{6, 5, 4, 0}));
  EXPECT_EQ(cm.CreateColorPalette(rgb, true, 1)[0], (TPaletteEntry{1, 2, 3, 0}));
}

}  // namespace
}  // namespace tervane

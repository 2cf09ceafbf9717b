/*
 * Checks the conversion of pixel rows and palettes between colour schemes, sample depths and
 * memory layouts, with expected bytes worked out by hand or by a formula. A test sets schemes,
 * sample counts, depths and options on a converter, then calls ConvertRow with a source, a pixel
 * mask, a pixel count and a target buffer. The settings stay in the converter between calls, so
 * later blocks of a test build on what earlier ones left, and the order of the setters matters
 * when a test is changed. Unsupported combinations are expected to raise EColorConversionError,
 * some in a setter and some only at the conversion.
 */
#include "skin/engine/png/ColorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace tervane {
namespace {

// Runs the action and passes only if it raises EColorConversionError with exactly this text. An
// exception of another type is not caught here and fails the calling test.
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
  // The mask's highest bit stands for the first pixel and the mask repeats every 8 pixels, so 0x88
  // selects pixels 0, 4 and 8. The source is read without gaps: pixel 4 takes source pixel 1, (4,
  // 5, 6), and stores it as 6, 5, 4. The 0xEE filling exposes writes to the other pixels.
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
  // Levels are scaled by 15 / 3 = 5, and the first pixel of a byte goes into its high half: 0 and
  // 5 make 0x05, 10 and 15 make 0xAF.
  Byte target[2] = {};
  cm.ConvertRow(&source, 0xFF, 4, target);
  EXPECT_EQ(target[0], 0x05);  // 0, 5
  EXPECT_EQ(target[1], 0xAF);  // 10, 15

  // Palette indexes keep their value in the wider field.
  cm.SetSourceScheme(csIndexed);
  // An index is a position in the palette, so scaling 3 to 15 would select another colour.
  cm.SetTargetScheme(csIndexed);
  cm.ConvertRow(&source, 0xFF, 4, target);
  EXPECT_EQ(target[0], 0x01);
  EXPECT_EQ(target[1], 0x23);
}

TEST(ColorManagerTest, GammaTable) {
  TColorManager cm;
  // Both tables fit the exponent 1 / (first * second gamma). Here the product is about 1.00001, so
  // after rounding the table maps every value to itself.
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
  // Red and blue change places and pass through the table, while the alphas 7 and 254 arrive as
  // they were.
  const Byte expected[8] = {g[200], g[100], g[10], 7, g[64], g[255], g[0], 254};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(target[i], expected[i]) << i;
  // If the table were the identity, the comparison above would also pass with no gamma applied.
  EXPECT_NE(g[10], 10);

  // 16-bit big-endian samples become 8 bits by x255/65535, alpha too.
  cm.TargetOptions() = 0;
  cm.SourceOptions() = coNeedByteSwap;
  cm.SetSourceDepth(16);
  const Byte wide[8] = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0xFF, 0x01, 0x01};
  cm.ConvertRow(wide, 0xFF, 1, target);
  // The scaling cuts towards 0: blue 0x00FF gives 65025 / 65535, which is 0, and alpha 0x0101
  // gives exactly 1.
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
  // The 8 bits set at construction must survive all the refusals above.
  EXPECT_EQ(cm.SourceBitsPerSample(), 8);
  EXPECT_EQ(cm.TargetBitsPerSample(), 8);
  for (Integer samples : {0, 5})
    ExpectConversionError([&] { cm.SetSourceSamples(samples); },
                          "Sample count per pixel does not correspond to the given color scheme.");
}

TEST(ColorManagerTest, ConversionsWithoutAMethodFail) {
  // One buffer serves as source and target, 8 bytes apart. The setters run outside the
  // expectation, because these settings are accepted one by one and only ConvertRow finds that
  // they do not go together. Grey counts as indexed in the first message, whether it is the source
  // or, as with CMYK below, the target.
  Byte row[16] = {};
  TColorManager grey;
  grey.SetSourceScheme(csG);
  ExpectConversionError([&] { grey.ConvertRow(row, 0xFF, 1, row + 8); },
                        "Conversion between indexed and non-indexed pixel formats is not supported.");
  TColorManager cmy;
  cmy.SetSourceScheme(csCMY);
  ExpectConversionError([&] { cmy.ConvertRow(row, 0xFF, 1, row + 8); },
                        "Color conversion failed. Could not find a proper method.");
  // The colour converters take whole samples only; CMYK has no grey target.
  TColorManager narrow;
  narrow.SetSourceDepth(4);
  ExpectConversionError([&] { narrow.ConvertRow(row, 0xFF, 1, row + 8); },
                        "Color conversion failed. Could not find a proper method.");
  TColorManager cmyk;
  cmyk.SetSourceScheme(csCMYK);
  cmyk.SetTargetScheme(csG);
  ExpectConversionError([&] { cmyk.ConvertRow(row, 0xFF, 1, row + 8); },
                        "Conversion between indexed and non-indexed pixel formats is not supported.");
}

TEST(ColorManagerTest, Palettes) {
  TColorManager cm;
  cm.SetTargetSamples(1);
  cm.SetTargetDepth(2);
  TPalette grey = cm.CreateGrayPalette(false);
  ASSERT_EQ(grey.size(), 4u);
  // Two bits give four levels, 255 / 3 = 85 apart; passing true reverses them, so entry 0 is
  // white.
  EXPECT_EQ(grey[1].Red, 85);
  EXPECT_EQ(grey[3].Blue, 255);
  EXPECT_EQ(cm.CreateGrayPalette(true)[0].Green, 255);

  // The colours (1, 2, 3) and (4, 5, 6) in every layout give one palette; reversed they are read
  // as B, G, R.
  const Byte rgb8[] = {1, 2, 3, 4, 5, 6};
  const Byte rgbx8[] = {1, 2, 3, 99, 4, 5, 6, 99};
  const Byte red8[] = {1, 4}, green8[] = {2, 5}, blue8[] = {3, 6}, extra8[] = {99, 99};
  // Equal bytes read the same in either byte order, and 257 * v scales back to exactly v, so these
  // rows can share the 8-bit expectations.
  const Byte rgb16[] = {0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06};  // x257
  const Byte rgbx16[] = {0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0, 0, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06, 0, 0};
  const Byte red16[] = {1, 1, 4, 4}, green16[] = {2, 2, 5, 5}, blue16[] = {3, 3, 6, 6};
  struct TCase {
    TPaletteLayout Layout;
    std::vector<const Byte*> Sources;
  };
  const TCase cases[] = {
      {plRGB8, {rgb8}},          {plRGBX8, {rgbx8}},          {plPlanes8, {red8, green8, blue8}},
      {plPlanesX8, {red8, green8, blue8, extra8}},           {plRGB16, {rgb16}},
      {plRGBX16, {rgbx16}},      {plPlanes16, {red16, green16, blue16}},
      {plPlanesX16, {red16, green16, blue16, extra8}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Layout));
    const TPalette colours = cm.CreateColorPalette(c.Sources, c.Layout, false, 2);
    ASSERT_EQ(colours.size(), 2u);
    // The entry's braces list blue, green, red, so {3, 2, 1, 0} is the colour with red 1.
    EXPECT_EQ(colours[0], (TPaletteEntry{3, 2, 1, 0}));
    EXPECT_EQ(colours[1], (TPaletteEntry{6, 5, 4, 0}));
    EXPECT_EQ(cm.CreateColorPalette(c.Sources, c.Layout, true, 1)[0], (TPaletteEntry{1, 2, 3, 0}));
  }
  // 16-bit samples are little-endian unless the source says otherwise; gamma applies to colours.
  const Byte big16[] = {0xFF, 0x00, 0x80, 0x00, 0x00, 0xFF};
  const Byte* big = big16;
  // Read low byte first, the samples are 0x00FF, 0x0080 and 0xFF00, which scale to red 0, green 0
  // and blue 254. Swapped, they are 0xFF00, 0x8000 and 0x00FF, giving red 254, green 127 and blue
  // 0.
  EXPECT_EQ(cm.CreateColorPalette({&big, 1}, plRGB16, false, 1)[0], (TPaletteEntry{254, 0, 0, 0}));
  cm.SourceOptions() = coNeedByteSwap;
  EXPECT_EQ(cm.CreateColorPalette({&big, 1}, plRGB16, false, 1)[0], (TPaletteEntry{0, 127, 254, 0}));
  cm.SetGamma(1.0f, 2.2f);
  cm.TargetOptions() = coApplyGamma;
  const Byte* plain = rgb8;
  EXPECT_EQ(cm.CreateColorPalette({&plain, 1}, plRGB8, false, 1)[0].Red, cm.GammaTable()[1]);
  ExpectConversionError([&] { cm.CreateColorPalette({&plain, 1}, plPlanes8, false, 1); },
                        "Sample count per pixel does not correspond to the given color scheme.");
}

// Converts one pixel of `scheme` samples into 8-bit R, G, B.
std::vector<Byte> ToRgb(TColorManager& cm, Byte scheme, Integer samples, const std::vector<Byte>& source) {
  // Depths and source options stay as the caller set them. The target holds three bytes, so the
  // target depth must be 8 when this is called.
  cm.SetSourceScheme(scheme);
  cm.SetTargetScheme(csRGB);
  cm.SetSourceSamples(samples);
  cm.SetTargetSamples(3);
  std::vector<Byte> target(3, 0xEE);
  cm.ConvertRow(source.data(), 0xFF, 1, target.data());
  return target;
}

TEST(ColorManagerTest, CmykBecomesRgbInTheSampleWidth) {
  TColorManager cm;
  struct TCase {
    std::vector<Byte> Cmyk;
    std::vector<Byte> Rgb;
  };
  // Each channel is ink * black div 255 - ink - black + 255. Green in the last case: 50 * 20 div
  // 255 = 3, and 3 - 50 - 20 + 255 = 188.
  const TCase cases[] = {
      {{0, 0, 0, 0}, {255, 255, 255}},
      {{255, 0, 0, 0}, {0, 255, 255}},
      {{0, 0, 0, 255}, {0, 0, 0}},
      // 100 x 20 div 255 - 100 - 20 + 255, in integers: 142 where the real product gives 142.8.
      {{100, 50, 0, 20}, {142, 188, 235}},
  };
  for (const TCase& c : cases) EXPECT_EQ(ToRgb(cm, csCMYK, 4, c.Cmyk), c.Rgb);

  // 16-bit samples are computed in 16 bits and scaled to the 8-bit target; planes give the same.
  cm.SetSourceDepth(16);
  cm.SourceOptions() = coNeedByteSwap;
  EXPECT_EQ(ToRgb(cm, csCMYK, 4, {0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}),
            (std::vector<Byte>{(65535 - 0x8000) * 255 / 65535, 255, 0}));
  cm.SetSourceDepth(8);
  const Byte c[] = {255, 100}, m[] = {0, 50}, y[] = {0, 0}, k[] = {0, 20};
  const Byte* planes[] = {c, m, y, k};
  Byte target[6] = {};
  // The target scheme and sample counts are those ToRgb left behind. The swap option is still set
  // too, but 8-bit samples have no byte order.
  cm.ConvertRow(planes, 0xFF, 2, target);
  EXPECT_EQ(std::vector<Byte>(target, target + 6), (std::vector<Byte>{0, 255, 255, 142, 188, 235}));
}

TEST(ColorManagerTest, CieLabBecomesRgb) {
  TColorManager cm;
  struct TCase {
    std::vector<Byte> Lab;
    Byte Options;
    std::vector<Byte> Rgb;
  };
  // Without options L runs from 0 to 100 and a, b are signed bytes, so Byte(-30) is 226. With both
  // options L is stretched to 255 and a, b are moved up by 128: 153 * 100 / 255 = 60, 168 - 128 =
  // 40 and 98 - 128 = -30, the same colour as the (60, 40, -30) case.
  const TCase cases[] = {
      {{100, 0, 0}, 0, {255, 255, 255}},
      {{0, 0, 0}, 0, {0, 0, 0}},
      {{50, 0, 0}, 0, {47, 47, 47}},
      {{5, 10, Byte(-10)}, 0, {2, 1, 3}},  // below L 7.9996 the linear part of the curve
      {{60, 40, Byte(-30)}, 0, {127, 47, 142}},
      {{70, Byte(-50), 60}, 0, {38, 134, 10}},
      {{255, 128, 128}, coLabByteRange | coLabChromaOffset, {255, 255, 255}},
      {{153, 168, 98}, coLabByteRange | coLabChromaOffset, {127, 47, 142}},  // L 60, a 40, b -30
  };
  for (const TCase& c : cases) {
    cm.SourceOptions() = c.Options;
    EXPECT_EQ(ToRgb(cm, csCIELab, 3, c.Lab), c.Rgb) << int(c.Lab[0]) << " " << int(c.Lab[1]) << " " << int(c.Lab[2]);
  }
}

TEST(ColorManagerTest, YCbCrAndPhotoYccBecomeRgb) {
  TColorManager cm;
  struct TCase {
    std::vector<Byte> Ycc;
    std::vector<Byte> FromYCbCr;
    std::vector<Byte> FromPhotoYcc;
  };
  // Both schemes read the same bytes, but 128 is the neutral chroma only for YCbCr, where the
  // first case stays grey. Results are clamped: in the second case YCbCr red is 100 + 1.402 * 127,
  // about 278, and becomes 255.
  const TCase cases[] = {
      {{128, 128, 128}, {128, 128, 128}, {115, 144, 78}},
      {{100, 128, 255}, {255, 9, 100}, {255, 26, 50}},
      {{200, 30, 170}, {255, 204, 26}, {246, 219, 0}},
      {{16, 240, 60}, {0, 26, 214}, {0, 42, 165}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ToRgb(cm, csYCbCr, 3, c.Ycc), c.FromYCbCr);
    EXPECT_EQ(ToRgb(cm, csPhotoYCC, 3, c.Ycc), c.FromPhotoYcc);
  }

  // 16-bit Photo YCC by its own formula, stored in 16 bits (here scaled to the 8-bit target); BGR
  // order and a 16-bit target for the 8-bit YCbCr results.
  cm.SetSourceDepth(16);
  cm.SourceOptions() = coNeedByteSwap;
  EXPECT_EQ(ToRgb(cm, csPhotoYCC, 3, {0x4E, 0x20, 0xAF, 0xC8, 0x75, 0x30}),  // 20000, 45000, 30000
            (std::vector<Byte>{68, 116, 148}));
  cm.SetSourceDepth(8);
  cm.SetSourceScheme(csYCbCr);
  cm.SetTargetScheme(csBGR);
  cm.SetTargetDepth(16);
  const Byte ycc[] = {100, 128, 255};
  Byte wide[6] = {};
  // The sample counts are still the 3 and 3 set by ToRgb. Each 8-bit result v is stored as 257 *
  // v, two equal bytes.
  cm.ConvertRow(ycc, 0xFF, 1, wide);
  EXPECT_EQ(std::vector<Byte>(wide, wide + 6), (std::vector<Byte>{100, 100, 9, 9, 255, 255}));  // B, G, R x257
}

TEST(ColorManagerTest, PlanarSourcesEqualInterleavedOnes) {
  TColorManager cm;
  cm.SetSourceScheme(csRGBA);
  cm.SetTargetScheme(csBGRA);
  cm.SetSourceSamples(4);
  cm.SetTargetSamples(4);
  const Byte interleaved[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const Byte red[] = {1, 5, 9}, green[] = {2, 6, 10}, blue[] = {3, 7, 11}, alpha[] = {4, 8, 12};
  const Byte* planes[] = {red, green, blue, alpha};
  // 0xA0 selects pixels 0 and 2, so the planes must also advance only on selected pixels: pixel 2
  // takes the second sample of every plane. Pixel 1 stays 0 in both buffers.
  for (Byte mask : {Byte(0xFF), Byte(0xA0)}) {
    Byte fromRow[12] = {}, fromPlanes[12] = {};
    cm.ConvertRow(interleaved, mask, 3, fromRow);
    cm.ConvertRow(planes, mask, 3, fromPlanes);
    EXPECT_EQ(std::memcmp(fromRow, fromPlanes, 12), 0) << int(mask);
    // Equal buffers alone would also pass if neither call wrote anything; blue 3 and alpha 4 of
    // the first pixel rule that out.
    EXPECT_EQ(fromPlanes[0], 3);
    EXPECT_EQ(fromPlanes[3], 4);
  }
  // Fewer planes than the scheme has samples are refused rather than read from nowhere.
  Byte target[12] = {};
  ExpectConversionError([&] { cm.ConvertRow(std::span<const Byte* const>(planes, 3), 0xFF, 3, target); },
                        "Sample count per pixel does not correspond to the given color scheme.");
}

}  // namespace
}  // namespace tervane

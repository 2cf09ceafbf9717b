// The filters of stretched and blurred skin elements: the reconstruction filters, the contributor
// lists of the resize (weights, mirrored and bounded edges), the resize itself, and the Gaussian blur
// of 8-bit masks.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "PixelTestSupport.h"
#include "platform/core/Exceptions.h"
#include "skin/engine/filters/GaussBlur.h"
#include "skin/engine/filters/Resample.h"
#include "skin/engine/filters/ResampleFilters.h"

namespace tervane {
namespace {

using testing::FilledBitmap;
using testing::PixelOf;
using testing::PixelsOf;
using testing::SetPixelOf;

// The filters that reconstruct a smooth image: their samples at unit spacing sum to 1 wherever the
// centre falls, so a flat area stays flat when stretched.
constexpr Integer SmoothFilters[] = {rfTriangle, rfHermite, rfBell, rfBSpline, rfMitchell};

TPixel32 GreyPixel(Byte level) { return 0xFF000000u | level * 0x010101u; }

TEST(ResampleFilterTest, WeightsAtChosenDistances) {
  struct Case {
    Integer filter;
    double distance, weight;
  };
  const Case cases[] = {
      {rfBox, 0.0, 1.0},        {rfBox, 0.5, 1.0},         {rfBox, -0.5, 0.0},     {rfBox, 0.505, 0.0},
      {rfTriangle, 0.25, 0.75}, {rfTriangle, -1.0, 0.0},   {rfHermite, 0.5, 0.5},  {rfHermite, 0.0, 1.0},
      {rfBell, 0.0, 0.75},      {rfBell, 1.0, 0.125},      {rfBell, 1.5, 0.0},     {rfBSpline, 0.0, 2.0 / 3.0},
      {rfBSpline, 1.0, 1.0 / 6.0}, {rfBSpline, -1.5, 1.0 / 48.0}, {rfMitchell, 0.0, 8.0 / 9.0},
      {rfMitchell, 1.0, 1.0 / 18.0}, {rfMitchell, 2.0, 0.0}, {rfLanczos3, 0.0, 1.0},
      {rfLanczos3, 1.5, std::sin(1.5 * 3.141592653589793) * std::sin(1.5) / (3.141592653589793 * 2.25)},
      {rfLanczos3, 3.0, 0.0},   {7, 0.0, 0.0},             {-1, 0.0, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ResampleFilterWeight(c.filter, c.distance), c.weight, 1e-12)
        << "filter " << c.filter << " at " << c.distance;
  EXPECT_EQ(ResampleFilterRadius(rfBox), 0.51f);
  EXPECT_EQ(ResampleFilterRadius(rfLanczos3), 3.0f);
  EXPECT_EQ(ResampleFilterRadius(9), 0.0f);
}

TEST(ResampleFilterTest, SmoothFiltersSumToOneAtUnitSpacing) {
  for (Integer filter : SmoothFilters)
    for (double phase : {0.0, 0.125, 0.25, 0.5, 0.75, 0.9}) {
      double sum = 0.0;
      for (Integer j = -4; j <= 4; ++j) sum += ResampleFilterWeight(filter, phase - j);
      EXPECT_NEAR(sum, 1.0, 1e-9) << "filter " << filter << " phase " << phase;
    }
}

struct Entry {
  Integer offset, weight;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> EntriesOf(const TResampleWeights& lists, Integer target) {
  std::vector<Entry> entries;
  for (auto c = lists.begin(target); c != lists.end(target); ++c) entries.push_back({c->Offset, c->Weight});
  return entries;
}

TEST(ResampleWeightsTest, HalvingWithTheTriangleWeighsAQuarterAHalfAndAQuarter) {
  const TResampleWeights lists(4, 8, 4, rfTriangle);
  ASSERT_EQ(lists.Count(), 4);
  // Target 0 is centred on source 0; its left neighbour −1 is mirrored to 1.
  EXPECT_EQ(EntriesOf(lists, 0), (std::vector<Entry>{{4, 16384}, {0, 32768}, {4, 16384}}));
  EXPECT_EQ(EntriesOf(lists, 2), (std::vector<Entry>{{12, 16384}, {16, 32768}, {20, 16384}}));
  // The last target reaches source 8, mirrored back to 7.
  EXPECT_EQ(EntriesOf(lists, 3), (std::vector<Entry>{{20, 16384}, {24, 32768}, {28, 16384}}));
}

TEST(ResampleWeightsTest, WeightsSumToOneForEveryTargetUpAndDown) {
  // Enlarging and shrinking by a whole factor sample the filter at unit spacing, so the weights sum
  // to one up to the rounding of each 16.16 weight (half a unit per contributor). Shrinking by
  // another ratio samples it at uneven phases and the lists are not renormalised: the sums ripple
  // around one, by about 2 % for the triangle at 10 to 3, which the look of stretched elements
  // carries; the bound keeps that ripple from growing.
  struct Case {
    Integer target, source;
    double ripple;
  };
  for (const Case& sizes : {Case{7, 3, 0}, Case{10, 4, 0}, Case{5, 20, 0}, Case{4, 12, 0},
                            Case{3, 10, 0.025}, Case{5, 17, 0.025}, Case{40, 41, 0.025}}) {
    for (Integer filter : SmoothFilters) {
      const TResampleWeights lists(sizes.target, sizes.source, 1, filter);
      for (Integer i = 0; i < sizes.target; ++i) {
        Integer sum = 0;
        for (auto c = lists.begin(i); c != lists.end(i); ++c) sum += c->Weight;
        const auto count = static_cast<Integer>(lists.end(i) - lists.begin(i));
        EXPECT_NEAR(sum, 65536, count + sizes.ripple * 65536)
            << sizes.target << " from " << sizes.source << ", filter " << filter << ", target " << i;
      }
    }
  }
}

TEST(ResampleWeightsTest, OffsetsStayInsideTheSourceEvenForSupportsWiderThanIt) {
  // A 2-pixel source under the radius-3 filter mirrors −3 to 3 and 4 to −1: both would lie outside
  // the line without the hold at the ends.
  for (Integer filter = rfBox; filter <= rfMitchell; ++filter)
    for (const auto& [target, source] : {std::pair{9, 2}, std::pair{2, 3}, std::pair{1, 2}, std::pair{30, 2}}) {
      const TResampleWeights lists(target, source, 3, filter);
      for (Integer i = 0; i < target; ++i) {
        EXPECT_NE(lists.begin(i), lists.end(i)) << "target " << i << " has no contributor";
        for (auto c = lists.begin(i); c != lists.end(i); ++c) {
          EXPECT_GE(c->Offset, 0);
          EXPECT_LE(c->Offset, (source - 1) * 3);
          EXPECT_EQ(c->Offset % 3, 0);
        }
      }
    }
}

TEST(ResampleWeightsTest, RowSumsAreTruncatedAndHeldWithinAByte) {
  // One contributor per output: weights chosen to land just below and above the byte's range.
  const TResampleWeights lists(1, 1, 1, rfBox);  // weight 65536 on offset 0
  const Byte input[] = {200};
  Byte output[1] = {};
  ResampleRow(1, 1, output, input, lists, 1);
  EXPECT_EQ(output[0], 200);
  // Mitchell's negative lobes overshoot a hard edge: the sums below 0 and above 255 are held.
  const TResampleWeights mitchell(8, 4, 1, rfMitchell);
  const Byte edge[] = {0, 0, 255, 255};
  std::vector<Byte> out(8);
  ResampleRow(1, 1, out.data(), edge, mitchell, 8);
  EXPECT_EQ(out[1], 0) << "a negative sum";
  EXPECT_EQ(out[5], 255) << "a sum above 255";
  EXPECT_GT(out[3], 100);
}

TEST(ResampleBitmapTest, TheSameSizeCopiesWithoutFiltering) {
  const TDib source = testing::PatternBitmap(10, 10);
  TDib copy = source, target;
  ResampleBitmap(copy, target, 10, rfMitchell, 10);
  EXPECT_EQ(PixelsOf(target), PixelsOf(source));
  ResampleBitmap(copy, copy, 10, rfMitchell, 10);
  EXPECT_EQ(PixelsOf(copy), PixelsOf(source));
}

TEST(ResampleBitmapTest, ASourceUnderTwoByTwoRaisesAndLeavesTheTargetAlone) {
  for (const auto& [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{0, 0}}) {
    TDib source(w, h), target = FilledBitmap(3, 3, GreyPixel(9));
    try {
      ResampleBitmap(source, target, 4, rfTriangle, 4);
      ADD_FAILURE() << w << " x " << h << " did not raise";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), "Source bitmap is too small");
    }
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(PixelOf(target, 2, 2), GreyPixel(9));
  }
  TDib source(1, 1), target = FilledBitmap(3, 3, GreyPixel(9));
  ResampleBitmap(source, target, 4, rfTriangle, 0);  // height 0: nothing, not even the size check
  EXPECT_EQ(target.Width(), 3);
}

TEST(ResampleBitmapTest, EnlargingWithTheBoxRepeatsSourcePixels) {
  for (TRowOrder order : testing::BothRowOrders) {
    TDib source = testing::BitmapOf(2, 2, {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u}, order), target;
    ResampleBitmap(source, target, 4, rfBox, 4);
    ASSERT_EQ(target.Width(), 4);
    ASSERT_EQ(target.Height(), 4);
    // Target 1 is centred half a pixel right of source 0: source 1 lies exactly −0.5 away and is
    // dropped, so each source pixel covers two targets.
    const std::vector<TPixel32> expected = {
        0x11223344u, 0x11223344u, 0x55667788u, 0x55667788u, 0x11223344u, 0x11223344u, 0x55667788u, 0x55667788u,
        0x99AABBCCu, 0x99AABBCCu, 0xDDEEFF00u, 0xDDEEFF00u, 0x99AABBCCu, 0x99AABBCCu, 0xDDEEFF00u, 0xDDEEFF00u};
    EXPECT_EQ(PixelsOf(target), expected);
  }
}

TEST(ResampleBitmapTest, HalvingARampWithTheTriangleGivesTheWeightedMeans) {
  // Columns 0, 40, 80, 120: target 0 = ½·0 + ¼·40 (mirrored twice) = 20; target 1 = ¼·40 + ½·80 + ¼·120.
  TDib source(4, 2);
  for (Integer y = 0; y < 2; ++y)
    for (Integer x = 0; x < 4; ++x) SetPixelOf(source, x, y, GreyPixel(static_cast<Byte>(40 * x)) | 0xFF000000u);
  TDib target;
  ResampleBitmap(source, target, 2, rfTriangle, 2);
  // Rows are flat, so the vertical pass keeps them (weights ½ + ¼ + ¼ of the same value).
  EXPECT_EQ(PixelsOf(target), (std::vector<TPixel32>{GreyPixel(20), GreyPixel(80), GreyPixel(20), GreyPixel(80)}));
}

TEST(ResampleBitmapTest, FlatAreasStayFlatUpAndDownAndSmallSourcesReadCleanly) {
  // Whole-factor shrinks and any enlargement, where the weights sum to one (see above).
  struct Case {
    Integer sw, sh, tw, th;
  };
  for (Integer filter = rfBox; filter <= rfMitchell; ++filter)
    for (const Case& c : {Case{2, 2, 30, 7}, Case{8, 6, 2, 3}, Case{3, 8, 8, 2}, Case{16, 16, 4, 4}}) {
      TDib source = FilledBitmap(c.sw, c.sh, 0x80C04020u), target;
      ResampleBitmap(source, target, c.tw, filter, c.th);
      ASSERT_EQ(target.Width(), c.tw);
      ASSERT_EQ(target.Height(), c.th);
      if (filter == rfLanczos3) continue;  // its weights do not sum to one
      for (TPixel32 pixel : PixelsOf(target))
        for (Integer shift : {0, 8, 16, 24}) {
          const Integer got = (pixel >> shift) & 0xFF, want = (0x80C04020u >> shift) & 0xFF;
          // Truncation under rounded weights may lose one level in each pass, never more.
          EXPECT_LE(std::abs(got - want), 2) << "filter " << filter << ", " << c.sw << "x" << c.sh << " to " << c.tw
                                             << "x" << c.th << ": " << testing::PixelText(pixel);
        }
    }
}

TEST(ResampleBitmapTest, TwentyFourBitSourcesAreConvertedAndKeptTwentyFourBit) {
  TDib source(3, 3, pf24bit), target;
  for (Integer y = 0; y < 3; ++y) std::fill_n(source.ScanLine(y), 9, Byte{60});
  ResampleBitmap(source, target, 6, rfTriangle, 6);
  EXPECT_EQ(target.PixelFormat(), pf24bit);
  for (Integer y = 0; y < 6; ++y)
    for (Integer i = 0; i < 18; ++i) EXPECT_NEAR(target.ScanLine(y)[i], 60, 1);
  TDib grey(3, 3, pf8bit);
  ResampleBitmap(grey, target, 2, rfTriangle, 2);
  EXPECT_EQ(grey.PixelFormat(), pf24bit) << "the source itself takes the working format";
}

TEST(GaussKernelTest, RadiusIsCutWhereTheTailsFallBelowHalfAGreyLevel) {
  struct Case {
    double sigma;
    Integer radius;
  };
  for (const Case& c : {Case{1.0, 2}, Case{0.3, 1}, Case{3.0, 8}, Case{1000.0, 99}}) {
    TGaussKernel kernel;
    MakeGaussKernel(kernel, 1, 255, c.sigma);
    EXPECT_EQ(kernel.Radius, c.radius) << "sigma " << c.sigma;
    double sum = 0.0;
    for (Integer k = -kernel.Radius; k <= kernel.Radius; ++k) {
      sum += kernel.Weight(k);
      EXPECT_EQ(kernel.Weight(k), kernel.Weight(-k));
    }
    EXPECT_NEAR(sum, 1.0, 1e-5) << "sigma " << c.sigma;
  }
}

TEST(GaussKernelTest, ASigmaNotAboveZeroGivesTheIdentity) {
  for (double sigma : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    TGaussKernel kernel;
    MakeGaussKernel(kernel, 1, 255, sigma);
    EXPECT_EQ(kernel.Weight(0), 1.0f);
    EXPECT_EQ(kernel.Weight(1), 0.0f);
    Byte line[] = {0, 255, 7, 90}, buffer[4];
    BlurLine(line, 3, kernel, buffer);
    EXPECT_EQ(std::vector<Byte>(line, line + 4), (std::vector<Byte>{0, 255, 7, 90})) << "sigma " << sigma;
  }
}

TEST(GaussBlurTest, LinesSpreadSymmetricallyAndRepeatTheirEdges) {
  TGaussKernel kernel;
  MakeGaussKernel(kernel, 1, 255, 1.0);
  Byte impulse[9] = {0, 0, 0, 0, 255, 0, 0, 0, 0}, buffer[9];
  BlurLine(impulse, 8, kernel, buffer);
  EXPECT_EQ(impulse[3], impulse[5]);
  EXPECT_EQ(impulse[2], impulse[6]);
  EXPECT_GT(impulse[4], impulse[3]);
  EXPECT_GT(impulse[3], impulse[2]);
  EXPECT_EQ(impulse[1], 0) << "radius 2 reaches no further";
  // A very large sigma (radius 99, nearly flat) on a 3-byte line: the edge bytes repeat, so each
  // result is about the share of the kernel that lands on the 200 end.
  MakeGaussKernel(kernel, 1, 255, 1000.0);
  Byte step[3] = {0, 0, 200}, small[3];
  BlurLine(step, 2, kernel, small);
  EXPECT_NEAR(step[0], 98, 1);
  EXPECT_NEAR(step[1], 99, 1);
  EXPECT_NEAR(step[2], 100, 1);
}

TEST(GaussBlurTest, BitmapsBlurRowsAndColumnsAndOnlyEightBitOnes) {
  TDib mask(7, 7, pf8bit);
  mask.ScanLine(3)[3] = 255;
  BlurBitmap8(mask, 1.0);
  EXPECT_EQ(mask.ScanLine(3)[2], mask.ScanLine(2)[3]) << "rows and columns alike";
  EXPECT_EQ(mask.ScanLine(2)[2], mask.ScanLine(4)[4]);
  EXPECT_GT(mask.ScanLine(3)[3], mask.ScanLine(2)[2]);
  EXPECT_GT(mask.ScanLine(2)[2], 0);

  TDib untouched(4, 4, pf8bit);
  untouched.ScanLine(1)[1] = 200;
  for (double sigma : {0.0, -1.0}) {
    BlurBitmap8(untouched, sigma);
    EXPECT_EQ(untouched.ScanLine(1)[1], 200);
    EXPECT_EQ(untouched.ScanLine(1)[2], 0);
  }
  TDib colour = FilledBitmap(3, 3, 0u);
  SetPixelOf(colour, 1, 1, 0xFFFFFFFFu);
  BlurBitmap8(colour, 2.0);
  EXPECT_EQ(PixelOf(colour, 0, 1), 0u);
}

}  // namespace
}  // namespace tervane

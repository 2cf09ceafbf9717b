// Blends with a colour and the disabled look: the formulas with their rounding, the inclusive edges
// of BlendRectWithColour, the key pixels, and the three backgrounds a disabled control can fade into.

#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "platform/core/ClassInfo.h"
#include "skin/engine/pixels/ColourBlends.h"
#include "skin/engine/pixels/ControlBackground.h"

namespace tervane {
namespace {

using testing::BitmapOf;
using testing::FilledBitmap;
using testing::PixelOf;
using testing::PixelText;
using testing::SetPixelOf;

// Each case fills a fresh 2 x 2 bitmap, blends all of it and reads back the far corner. Percent is
// the share of the bitmap that stays, so 100 changes nothing and 0 gives the plain colour.
TEST(ColourBlendsTest, BlendRectWithColourMixesByPercentRoundingTiesToEven) {
  struct Case {
    Byte Percent;
    TPixel32 Pixel;
    // TColor keeps red in its lowest byte and TPixel32 keeps it in bits 16 to 23, so 0x0000FF has
    // to come out as 0x00FF0000.
    TColor Colour;
    TPixel32 Expected;
  };
  const Case cases[] = {
      {100, 0x7F102030u, 0xFFFFFF, 0x7F102030u},  // keeps the bitmap, alpha included
      {0, 0x7F102030u, 0x0000FF, 0x7FFF0000u},    // the colour (red), alpha kept
      {50, 0x00010305u, 0x000000, 0x00000202u},   // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
      {50, 0x00000000u, 0x0000FF, 0x00800000u},   // 127.5 -> 128
      {30, 0x00C86400u, 0x64C8FA, 0x00EBAA46u},   // red 0.3*200+0.7*250, green 0.3*100+0.7*200, blue 0.7*100
      {250, 0x00102030u, 0x000000, 0x00102030u},  // above 100 counts as 100
  };
  for (const Case& c : cases) {
    TDib bitmap = FilledBitmap(2, 2, c.Pixel);
    // The rectangle names the last column and row themselves, so (0, 0, 1, 1) covers all four
    // pixels, including the (1, 1) read below.
    BlendRectWithColour(bitmap, Rect(0, 0, 1, 1), c.Percent, c.Colour);
    EXPECT_EQ(PixelText(PixelOf(bitmap, 1, 1)), PixelText(c.Expected)) << int{c.Percent};
  }
}

TEST(ColourBlendsTest, BlendRectWithColourIncludesTheRightColumnAndBottomRowAndClips) {
  constexpr TPixel32 White = 0xFFFFFFFFu;
  TDib bitmap = FilledBitmap(4, 4, White);
  BlendRectWithColour(bitmap, Rect(1, 1, 2, 2), 0, 0x000000);
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 4; ++x) {
      // Four pixels turn black, (1, 1) to (2, 2). With exclusive edges only (1, 1) would.
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(PixelOf(bitmap, x, y), inside ? 0xFF000000u : White) << x << "," << y;
    }
  // This rectangle overhangs the bitmap on every side. The first call left both corners white, so
  // finding them black shows that the clipped area still reaches each end.
  BlendRectWithColour(bitmap, Rect(-100, -100, 100, 100), 0, 0x000000);
  EXPECT_EQ(PixelOf(bitmap, 3, 3), 0xFF000000u);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), 0xFF000000u);
}

TEST(ColourBlendsTest, BlendRectWithColourResolvesSystemColours) {
  TDib bitmap = FilledBitmap(2, 2, 0);
  BlendRectWithColour(bitmap, Rect(0, 0, 1, 1), 0, clBtnFace);
  // A system colour is an index rather than an RGB value, so the expectation resolves it first and
  // then swaps red and blue into pixel order. The bitmap starts with alpha 0, which lets the whole
  // pixel be compared.
  EXPECT_EQ(PixelOf(bitmap, 0, 0), ExchangeRedBlue(static_cast<LongWord>(ColorToRGB(clBtnFace))));
}

TEST(ColourBlendsTest, TintBitmapMovesChannelsTowardsTheColourAndSkipsTheKey) {
  TDib bitmap = BitmapOf(4, 2,
                         {0x11646566u, 0x22676869u, KeyPixel, 0xFFFF00FFu,  //
                          0x00000000u, 0x00FFFFFFu, 0x00000000u, 0x00000000u});
  // Each channel becomes factor * (channel - colour) + colour, with ties going to the even number:
  // 101 gives 50.5 and then 50, while 103 gives 51.5 and then 52.
  TintBitmap(bitmap, 0x000000, 0.5);
  EXPECT_EQ(PixelText(PixelOf(bitmap, 0, 0)), PixelText(0x11323233u)) << "100/2, 101/2 -> 50, 102/2";
  EXPECT_EQ(PixelText(PixelOf(bitmap, 1, 0)), PixelText(0x22343434u)) << "103/2 -> 52 (51.5), 104/2, 105/2 -> 52";
  EXPECT_EQ(PixelOf(bitmap, 2, 0), KeyPixel);
  EXPECT_EQ(PixelOf(bitmap, 3, 0), 0xFF800080u) << "magenta with alpha is tinted";
  EXPECT_EQ(PixelOf(bitmap, 1, 1), 0x00808080u) << "127.5 -> 128";
  // This works on the results of the first tint, so the order of the two calls matters: (1, 1) now
  // holds 128 per channel. A factor above 1 pushes channels away from the colour, which is why the
  // limit at 0 is needed.
  TintBitmap(bitmap, 0xFFFFFF, 2.0);
  EXPECT_EQ(PixelOf(bitmap, 1, 1), 0x00010101u) << "2 * (128 - 255) + 255";
  EXPECT_EQ(PixelOf(bitmap, 0, 1), 0x00000000u) << "2 * (0 - 255) + 255 is limited to 0";
}

TEST(ColourBlendsTest, GreyBitmapAveragesEveryPixelTheKeyIncluded) {
  // The division drops the remainder: 31 + 20 + 10 is 61, which gives 20. Alpha stays as it was.
  TDib bitmap = BitmapOf(3, 2, {KeyPixel, 0x801F140Au, 0xFFFFFFFFu, 0x00000102u, 0, 0});
  GreyBitmap(bitmap);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), 0x00AAAAAAu) << "the key turns grey 170";
  EXPECT_EQ(PixelOf(bitmap, 1, 0), 0x80141414u) << "(31 + 20 + 10) div 3 = 20";
  EXPECT_EQ(PixelOf(bitmap, 2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelOf(bitmap, 0, 1), 0x00010101u);
}

// A fixed answer for the control background query, recording whom it was asked for.
class ControlBackgroundScope {
 public:
  explicit ControlBackgroundScope(TColor answer) {
    answer_ = answer;
    asked_ = nullptr;
    previous_ = SetControlBackgroundQuery([](TObject* control) {
      asked_ = control;
      return answer_;
    });
  }
  // Puts the earlier query back, so that later tests get the default answer again.
  ~ControlBackgroundScope() { SetControlBackgroundQuery(previous_); }
  static TObject* Asked() { return asked_; }

 private:
  // The query captures nothing and reaches its answer through these statics. All scopes share
  // them, so only one should be alive at a time; each constructor resets both.
  static inline TColor answer_ = 0;
  static inline TObject* asked_ = nullptr;
  TControlBackgroundQuery previous_;
};

TEST(ColourBlendsTest, DisabledLookFadesIntoAReadyBackgroundSixtyToForty) {
  // The control is white; the background holds black with a key pixel at the control's origin.
  TDib control = FilledBitmap(2, 2, 0xFFFFFFFFu);
  TDib behind = FilledBitmap(8, 8, 0x00000000u);
  // Control pixel (0, 0) lies over background pixel (4, 3): the background's X and Y of 3 and 2,
  // plus the control's origin of (1, 1).
  SetPixelOf(behind, 3 + 1, 2 + 1, KeyPixel);
  TsBackgroundInfo background;
  background.Bmp = &behind;
  background.X = 3;
  background.Y = 2;
  background.Ready = true;
  ApplyDisabledLook(control, DisabledFade, nullptr, Point(1, 1), background);
  EXPECT_EQ(PixelOf(control, 0, 0), 0xFFFFFFFFu) << "a key pixel of the background is skipped";
  EXPECT_EQ(PixelOf(control, 1, 0), 0xFF666666u) << "0.4 * 255 = 102, alpha kept";
  EXPECT_EQ(PixelOf(control, 1, 1), 0xFF666666u);
}

TEST(ColourBlendsTest, DisabledLookFadesHalfwayIntoAKnownColourOrTheControlsBackground) {
  // A bare object is enough, because the replaced query only records the pointer.
  TObject control;
  TObject* controlObject = &control;
  {
    TDib bitmap = FilledBitmap(2, 2, 0xFF000000u);
    TsBackgroundInfo background;
    background.Color = 0x0000FF;  // red
    // The query would answer green, so a fade that used it instead of the known red would show in
    // the pixel.
    ControlBackgroundScope query(0x00FF00);
    ApplyDisabledLook(bitmap, DisabledFade, controlObject, Point(0, 0), background);
    EXPECT_EQ(PixelOf(bitmap, 1, 1), 0xFF800000u);
    EXPECT_EQ(ControlBackgroundScope::Asked(), nullptr) << "a known colour needs no query";
  }
  {
    TDib bitmap = FilledBitmap(2, 2, 0xFF000000u);
    TsBackgroundInfo background;  // colour unknown, not ready
    ControlBackgroundScope query(0x00FF00);
    // Greying leaves black as it is, and the result is still pure green at half strength. Greying
    // after the fade would have given 42 in all three channels.
    ApplyDisabledLook(bitmap, DisabledFade | DisabledGrey, controlObject, Point(0, 0), background);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), 0xFF008000u);
    EXPECT_EQ(ControlBackgroundScope::Asked(), controlObject);
  }
  {
    TDib bitmap = FilledBitmap(2, 2, 0xFF000000u);
    TsBackgroundInfo background;
    background.Ready = true;  // but without a bitmap: only a colour can be used
    ControlBackgroundScope query(0xFFFFFF);
    ApplyDisabledLook(bitmap, DisabledFade, controlObject, Point(0, 0), background);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), 0xFF808080u);
  }
}

TEST(ColourBlendsTest, DisabledLookGreysOnlyWhenAskedAndTheDefaultQueryAnswersButtonFace) {
  TDib bitmap = BitmapOf(2, 2, {0xFF1F140Au, 0, 0, 0});
  // Without DisabledFade nothing is mixed in, so only the average of 31, 20 and 10 shows.
  ApplyDisabledLook(bitmap, DisabledGrey, nullptr, Point(0, 0), TsBackgroundInfo{});
  EXPECT_EQ(PixelOf(bitmap, 0, 0), 0xFF141414u);
  EXPECT_EQ(ControlBackgroundColour(nullptr), ColorToRGB(clBtnFace));
}

}  // namespace
}  // namespace tervane

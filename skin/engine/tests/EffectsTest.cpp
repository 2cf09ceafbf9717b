// The device-free parts of skinned text and glow: the ellipsis cut (one character at a time, never
// half a Korean character), where a glow halo goes for whole and partly hidden elements, and how
// text and glow masks mix into a bitmap.

#include <gtest/gtest.h>

#include "skin/engine/effects/GlowGeometry.h"
#include "skin/engine/effects/TextEffects.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {
namespace {

// Every byte is 5 pixels wide, a dot 2.
Integer Measure(const AnsiString& text) {
  Integer width = 0;
  for (char c : text) width += c == '.' ? 2 : 5;
  return width;
}

TEST(CutTextWithEllipsis, KeepsWhatFitsWithTheEllipsis) {
  struct TCase {
    const char* text;
    Integer width;
    const char* result;
  };
  const TCase cases[] = {
      {"Hello", 25, "Hello"},     // fits exactly
      {"Hello", 24, "Hel..."},    // 15 + 6 = 21
      {"Hello", 11, "H..."},      // only the first letter and the ellipsis
      {"Hello", 10, ""},          // "H..." is 11: no letter is left, nothing is appended
      {"Hello", 5, ""},           // narrower than "..." alone
      {"Hello", 0, ""},
      {"Hello", -3, ""},
      {"", 10, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CutTextWithEllipsis(c.text, c.width, Measure, code_page::Acp), c.result) << c.text << " " << c.width;
}

TEST(CutTextWithEllipsis, NeverSplitsATwoByteCharacter) {
  // "가나다" in code page 949: three characters of two bytes each (10 pixels each here).
  const AnsiString korean = "\xB0\xA1\xB3\xAA\xB4\xD9";
  EXPECT_EQ(CutTextWithEllipsis(korean, 30, Measure, 949), korean);
  EXPECT_EQ(CutTextWithEllipsis(korean, 27, Measure, 949), "\xB0\xA1\xB3\xAA...");
  EXPECT_EQ(CutTextWithEllipsis(korean, 21, Measure, 949), "\xB0\xA1...");  // a byte more would fit
  EXPECT_EQ(CutTextWithEllipsis(korean, 15, Measure, 949), "");
}

TEST(PlaceGlow, GrowsTheElementByTheBordersLessTheMargin) {
  const TacGlowBorders borders{6, 5, 7, 8};
  const TRect element = Rect(100, 50, 180, 80);  // 80 × 30
  struct TCase {
    TRect visible;
    Integer margin;
    TRect bounds;
    Integer cropLeft, cropTop;
  };
  const TCase cases[] = {
      // Whole element: no crop.
      {Rect(0, 0, 80, 30), 0, Rect(94, 45, 187, 88), 0, 0},
      {Rect(0, 0, 80, 30), 2, Rect(96, 47, 185, 86), 0, 0},
      // Hidden on the left: the halo starts at the visible part.
      {Rect(10, 0, 80, 30), 2, Rect(110, 47, 185, 86), 14, 0},
      // Hidden at the bottom: the halo keeps the top border and ends where the element stops showing.
      {Rect(0, 0, 80, 20), 2, Rect(96, 47, 185, 70), 0, 0},
      // Hidden on the right: the left border stays, the right ends at the visible part.
      {Rect(0, 0, 50, 30), 1, Rect(95, 46, 150, 87), 0, 0},
      // Hidden on the left and at the top.
      {Rect(10, 5, 80, 30), 0, Rect(110, 55, 187, 88), 16, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.visible.Left << "," << c.visible.Top << "," << c.visible.Right << ","
                                      << c.visible.Bottom << " margin " << c.margin);
    const TacGlowPlacement place = PlaceGlow(element, c.visible, borders, c.margin);
    EXPECT_EQ(place.Width, 80 + 13 - 2 * c.margin);
    EXPECT_EQ(place.Height, 30 + 13 - 2 * c.margin);
    EXPECT_EQ(place.Bounds, c.bounds);
    EXPECT_EQ(place.CropLeft, c.cropLeft);
    EXPECT_EQ(place.CropTop, c.cropTop);
  }
}

TEST(PlaceGlow, AHaloCroppedToNothingIsNotShown) {
  const TacGlowBorders borders{6, 5, 7, 8};
  const TRect element = Rect(100, 50, 180, 80);  // 80 × 30
  struct TCase {
    TRect visible;
    Integer margin;
    Integer width, height;  // of the halo after cropping
  };
  const TCase cases[] = {
      // One column shows on the right: 8 − margin columns of halo are left.
      {Rect(79, 0, 80, 30), 7, 1, 43 - 14},
      {Rect(79, 0, 80, 30), 8, 0, 43 - 16},
      {Rect(79, 0, 80, 30), 10, -2, 43 - 20},
      // One row shows at the top: 6 − margin rows are left.
      {Rect(0, 0, 80, 1), 5, 93 - 10, 1},
      {Rect(0, 0, 80, 1), 6, 93 - 12, 0},
  };
  for (const TCase& c : cases) {
    const TacGlowPlacement place = PlaceGlow(element, c.visible, borders, c.margin);
    EXPECT_EQ(place.Bounds.Width(), c.width) << c.visible.Left << " margin " << c.margin;
    EXPECT_EQ(place.Bounds.Height(), c.height) << c.visible.Left << " margin " << c.margin;
    EXPECT_EQ(GlowShows(place), c.width > 0 && c.height > 0);
  }
}

TDib Filled(Integer width, Integer height, TPixel32 pixel) {
  TDib dib(width, height, pf32bit);
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x) StorePixel(dib.ScanLine(y) + 4 * x, pixel);
  return dib;
}

TPixel32 At(const TDib& dib, Integer x, Integer y) { return LoadPixel(dib.ScanLine(y) + 4 * x); }

TEST(ComposeTextMask, MixesStrokesAndLeavesEverythingElse) {
  TDib target = Filled(6, 4, 0x40102030);
  TDib text = Filled(3, 2, 0x00FFFFFF);               // white: nothing
  StorePixel(text.ScanLine(0), 0x00000000);           // black stroke: the colour
  StorePixel(text.ScanLine(1) + 4, 0xFF808080);       // grey edge (v 128): half and half
  StorePixel(text.ScanLine(1) + 8, 0xFFFFFFFF);       // white with alpha: nothing
  ComposeTextMask(target, text, Rect(2, 1, 5, 3), RGBColor(0xF0, 0x00, 0x80));
  EXPECT_EQ(At(target, 2, 1), 0xFFF00080u);
  // ((t − c) × 128 + c × 256) shr 8 per channel: red (0x10 − 0xF0) → 0x80, green 0x10, blue 0x58.
  EXPECT_EQ(At(target, 3, 2), 0xFF801058u);
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 6; ++x) {
      if (!((x == 2 && y == 1) || (x == 3 && y == 2))) {
        EXPECT_EQ(At(target, x, y), 0x40102030u) << x << "," << y;
      }
    }
}

TEST(ComposeGlowMask, BlendsTheColourByTheMaskAndRaisesAlpha) {
  const TRect rect = Rect(6, 6, 8, 8);  // a glow of size 1 covers 1..13
  EXPECT_EQ(GlowArea(rect, 1), Rect(1, 1, 13, 13));
  TDib target = Filled(10, 10, 0x00FFFFFF);  // white, fully transparent
  TDib mask(12, 12, pf8bit);
  for (Integer y = 0; y < 12; ++y)
    for (Integer x = 0; x < 12; ++x) mask.ScanLine(y)[x] = 255;
  mask.ScanLine(0)[0] = 0;    // full glow at (1, 1)
  mask.ScanLine(1)[1] = 128;  // half at (2, 2)
  mask.ScanLine(11)[11] = 0;  // at (12, 12): outside the target
  ComposeGlowMask(target, mask, rect, RGBColor(0, 0, 255), 1);
  EXPECT_EQ(At(target, 1, 1), 0xFF0000FFu);
  // c + (t − c) × 128 div 255: red and green 128, blue 255; alpha 127 × 255 div 255.
  EXPECT_EQ(At(target, 2, 2), 0x7F8080FFu);
  EXPECT_EQ(At(target, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(At(target, 3, 3), 0x00FFFFFFu);
}

}  // namespace
}  // namespace tervane

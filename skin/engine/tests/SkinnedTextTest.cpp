// Skinned text under Wine, checked by structure (where colours lie, never exact glyph bytes): the
// contour copies lie one pixel beside the text, a section without contours draws only the font
// colour, disabled text takes the 40 / 60 mix, the glow spreads around the text and raises the
// alpha of a transparent bitmap, anti-aliased text leaves everything outside its strokes alone, and
// the glow cache is used again only for the same text and font.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/effects/TextEffects.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/tests/PixelTestSupport.h"

namespace tervane::test {
// Its colours differ from other tests' of the same names: a namespace of its own.
namespace skinned_text_test {
namespace {

constexpr TColor Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000, White = 0xFFFFFF, Black = 0;

struct TTextTables {
  TacSkinTableStore tables;
  TTextTables() {
    TsGeneralData global;
    global.SectionName = "GLOBALINFO";
    global.Color = RGBColor(0xC0, 0xC0, 0xC0);
    global.StateProps[0].Color = global.Color;
    tables.SectionTable().push_back(global);
    TsGeneralData text;  // 1: red text with a green left contour; hot: blue without contours
    text.SectionName = "CAPTION";
    text.States = 2;
    text.StateProps[0].FontColor = Red;
    text.StateProps[0].Color = White;
    text.StateProps[0].TCLeft = Green;
    text.StateProps[1].FontColor = Blue;
    tables.SectionTable().push_back(text);
    TsGeneralData plain;  // 2: black on white, no contours
    plain.SectionName = "PLAIN";
    plain.StateProps[0].FontColor = Black;
    plain.StateProps[0].Color = White;
    tables.SectionTable().push_back(plain);
  }
};

// The columns and rows where pixels close to a colour lie.
using TBox = testing::TPixelBox;

bool Near(TPixel32 pixel, TColor colour, Integer tolerance) {
  const TPixel32 want = OpaquePixel(colour);
  for (int shift = 0; shift < 24; shift += 8) {
    const Integer a = (pixel >> shift) & 0xFF, b = (want >> shift) & 0xFF;
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

// Where the pixels that `holds` picks lie.
TBox BoxWhere(TBitmap& bitmap, const std::function<bool(TPixel32)>& holds) {
  ::GdiFlush();
  return testing::BoxWhere(bitmap.Dib(), holds);
}

TBox BoxOf(TBitmap& bitmap, TColor colour, Integer tolerance = 40) {
  return BoxWhere(bitmap, [&](TPixel32 pixel) { return Near(pixel, colour, tolerance); });
}

// Pixels whose green clearly leads: the green contour, also where the text's smoothing lightened it.
TBox GreenishBox(TBitmap& bitmap) {
  return BoxWhere(bitmap, [](TPixel32 pixel) {
    const Integer blue = pixel & 0xFF, green = (pixel >> 8) & 0xFF, red = (pixel >> 16) & 0xFF;
    return green > 160 && green > red + 60 && green > blue + 60;
  });
}

std::unique_ptr<TBitmap> WhitePicture(Integer width = 160, Integer height = 40) {
  auto picture = std::make_unique<TBitmap>(width, height, pf32bit);
  picture->Canvas()->Brush()->SetColor(White);
  picture->Canvas()->FillRect(Rect(0, 0, width, height));
  picture->Canvas()->Font()->SetName("Arial");
  picture->Canvas()->Font()->SetHeight(-20);
  picture->Canvas()->Font()->SetStyle(TFontStyles(fsBold));
  return picture;
}

const TRect TextRect = Rect(10, 5, 150, 35);
constexpr UINT Format = DT_LEFT | DT_SINGLELINE | DT_VCENTER;

TEST(SkinnedText, ContoursLieOnePixelBesideTheText) {
  TTextTables skin;
  auto picture = WhitePicture();
  WriteSectionText(*picture->Canvas(), "HIHI", true, &skin.tables, false, 1, Format, TextRect);
  picture->SaveToFile("artifacts/skinned-text-contour.bmp");
  const TBox red = BoxOf(*picture, Red), green = GreenishBox(*picture);
  ASSERT_GT(red.Count, 20);
  ASSERT_GT(green.Count, 5);
  // The left copy shows left of the strokes (by a pixel, and a smoothed pixel of the red edge).
  EXPECT_LT(green.Left, red.Left);
  EXPECT_GE(green.Left, red.Left - 2);
  EXPECT_LE(green.Right, red.Right);

  // The hot block has no contours: only blue text.
  auto hot = WhitePicture();
  WriteSectionText(*hot->Canvas(), "HIHI", true, &skin.tables, true, 1, Format, TextRect);
  EXPECT_GT(BoxOf(*hot, Blue).Count, 20);
  EXPECT_EQ(GreenishBox(*hot).Count, 0);
  EXPECT_EQ(BoxOf(*hot, Red).Count, 0);
}

TEST(SkinnedText, DisabledTextMixesFortyPercentFontColour) {
  TTextTables skin;
  auto picture = WhitePicture();
  WriteSectionText(*picture->Canvas(), "HIHI", false, &skin.tables, false, 2, Format, TextRect);
  // 0.4 × black + 0.6 × white = 153: the darkest strokes are that grey, nothing darker.
  EXPECT_GT(BoxOf(*picture, RGBColor(153, 153, 153), 2).Count, 20);
  EXPECT_EQ(BoxOf(*picture, Black, 100).Count, 0);
  EXPECT_EQ(BoxOf(*picture, Green).Count, 0);

  // A skinned control's disabled caption mixes with the global colour instead (0.4 × 0 + 0.6 × 192).
  auto* panel = new TPanel(nullptr);
  {
    TsCommonData data(panel, false);
    data.SkinManager = &skin.tables;
    data.SkinSection = "PLAIN";
    data.SectionIndex = 2;
    auto control = WhitePicture();
    WriteControlText(*control->Canvas(), "HIHI", false, false, data, Format, TextRect);
    EXPECT_GT(BoxOf(*control, RGBColor(115, 115, 115), 2).Count, 20);
    EXPECT_EQ(BoxOf(*control, Black, 80).Count, 0);
  }
  FreeComponent(panel);
}

TEST(SkinnedText, GlowSpreadsAroundTheTextAndRaisesAlpha) {
  auto picture = std::make_unique<TBitmap>(160, 60, pf32bit);
  for (Integer y = 0; y < 60; ++y) std::memset(picture->Dib().ScanLine(y), 0, 160 * 4);  // transparent black
  picture->Canvas()->Font()->SetName("Arial");
  picture->Canvas()->Font()->SetHeight(-20);
  TacGlowMaskCache cache;
  const TRect rect = Rect(30, 15, 130, 45);
  DrawGlowingText(*picture, "HIHI", rect, cache, RGBColor(255, 255, 0), 4, gcAll, Format);
  ::GdiFlush();
  const TDib& dib = picture->Dib();
  Integer glowing = 0, outside = 0;
  const TRect area = GlowArea(rect, 4);
  for (Integer y = 0; y < 60; ++y)
    for (Integer x = 0; x < 160; ++x) {
      const TPixel32 pixel = LoadPixel(dib.ScanLine(y) + 4 * x);
      if (pixel == 0) continue;
      if (!area.Contains(TPoint{x, y})) ++outside;
      if ((pixel >> 24) > 0 && (pixel & 0xFFFF00u) != 0) ++glowing;
    }
  EXPECT_GT(glowing, 100);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(cache.MasksMade(), 1);
}

TEST(SkinnedText, TheGlowCacheIsKeyedByTextAndFont) {
  auto picture = WhitePicture(200, 60);
  TacGlowMaskCache cache;
  const TRect rect = Rect(30, 15, 130, 45);
  DrawGlowingText(*picture, "HIHI", rect, cache, Blue, 3, 0, Format);
  const TDib first = cache.Mask();
  DrawGlowingText(*picture, "HIHI", rect, cache, Blue, 3, 0, Format);
  EXPECT_EQ(cache.MasksMade(), 1);  // same text and font: the mask is kept
  DrawGlowingText(*picture, "----", rect, cache, Blue, 3, 0, Format);
  EXPECT_EQ(cache.MasksMade(), 2);  // another text of the same area: a new mask
  bool differs = false;
  for (Integer y = 0; y < first.Height() && !differs; ++y)
    differs = std::memcmp(first.ScanLine(y), cache.Mask().ScanLine(y), static_cast<std::size_t>(first.Width())) != 0;
  EXPECT_TRUE(differs);
  picture->Canvas()->Font()->SetHeight(-12);
  DrawGlowingText(*picture, "----", rect, cache, Blue, 3, 0, Format);
  EXPECT_EQ(cache.MasksMade(), 3);  // another font
}

TEST(SkinnedText, MaskedTextLeavesEverythingOutsideItsStrokes) {
  TTextTables skin;
  auto picture = WhitePicture();
  // A marker column the text does not reach, and a transparent pixel.
  picture->Canvas()->Brush()->SetColor(Green);
  picture->Canvas()->FillRect(Rect(155, 0, 160, 40));
  ::GdiFlush();
  DrawSectionText(*picture, "HIHI", true, &skin.tables, false, 1, Format, TextRect);
  picture->SaveToFile("artifacts/skinned-text-masked.bmp");
  const TBox red = BoxOf(*picture, Red), marker = BoxOf(*picture, Green, 0);
  ASSERT_GT(red.Count, 20);
  EXPECT_GE(red.Left, TextRect.Left);
  EXPECT_EQ(marker.Left, 155);  // the marker column is untouched
  EXPECT_EQ(marker.Count, 5 * 40);
  // The left contour: greenish pixels one column left of the text (the marker lies far right).
  const TBox contour = GreenishBox(*picture);
  EXPECT_LT(contour.Left, red.Left);
  EXPECT_GE(contour.Left, red.Left - 2);
  ::GdiFlush();
  EXPECT_EQ(LoadPixel(picture->Dib().ScanLine(1) + 4) & 0x00FFFFFFu, 0x00FFFFFFu);  // outside the rectangle
}

TEST(SkinnedText, CanvasTextMeasuresAndClippedOutput) {
  auto picture = WhitePicture();
  TCanvas& canvas = *picture->Canvas();
  const TSize extent = CanvasTextExtent(canvas, "Hello");
  EXPECT_EQ(extent, DCTextExtent(canvas.Handle(), "Hello"));
  EXPECT_GT(extent.cx, CanvasTextWidth(canvas, "Hell"));
  EXPECT_EQ(CanvasTextWidth(canvas, "Hello"), extent.cx);

  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->SetColor(0);
  CanvasTextRect(canvas, Rect(10, 0, 40, 40), 10, "WWWWWWWW", 5);
  const TBox ink = BoxOf(*picture, 0, 100);
  EXPECT_GE(ink.Left, 10);
  EXPECT_LT(ink.Right, 40) << "cut at the rectangle's right edge";
  EXPECT_GT(ink.Right, 30);
}

TEST(SkinnedText, EllipsisOnACanvas) {
  auto picture = WhitePicture();
  TCanvas& canvas = *picture->Canvas();
  const AnsiString text = "Hello";
  EXPECT_EQ(CutTextWithEllipsis(canvas, text, canvas.TextWidth(text)), text);
  const Integer oneLetter = canvas.TextWidth("H...");
  EXPECT_EQ(CutTextWithEllipsis(canvas, text, oneLetter), "H...");
  EXPECT_EQ(CutTextWithEllipsis(canvas, text, canvas.TextWidth("...") - 1), "");
}

}  // namespace
}  // namespace skinned_text_test
}  // namespace tervane::test

// Section backgrounds, whole skin items and the pixel parts of the border painter, against the
// flat test skin: every section and state has its own colour there, and every border mask state is
// that colour with key-coloured staircase corners (two key pixels on the outer row, one below).
// Tests give a section a colour of their own where the mask's colour must be told from the
// background's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PixelTestSupport.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinImageValues.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/pixels/HueSaturation.h"
#include "skin/engine/sections/BorderFrames.h"
#include "skin/engine/sections/SectionBackground.h"
#include "skin/engine/sections/SkinItems.h"

namespace tervane {
namespace {

using testing::FilledBitmap;
using testing::PixelOf;
using testing::PixelText;
using testing::SetPixelOf;

// Bitmaps are filled with this before painting, so a pixel that still holds it afterwards was not
// touched. It must stay different from the colours the tests expect to see painted.
constexpr TPixel32 UnpaintedPixel = 0xFF0A0B0C;

// Colours as RGB values (red in the low byte), pixels as painted (opaque).
constexpr TColor Red = 0x0000FF, Black = 0x000000;
// The two states and the parent differ in all three channels, so a mix with the wrong partner or
// with red and blue swapped gives a different value.
constexpr TColor SectionColour = 0x204080, HotSectionColour = 0x60A0C0;
constexpr TColor ParentColour = 0x30C010;

// Turns a colour with red in the low byte into a pixel with red in the third byte and full alpha:
// 0x204080 becomes 0xFF804020.
TPixel32 Opaque(TColor colour) { return OpaquePixel(colour); }

// The flat test skin, loaded once per test; its EDIT section gets colours of its own.
struct FlatSkin {
  TacSkinTableStore tables;
  // Edit() casts this to an unsigned index without a check, so it has to be looked up before the
  // first call of Edit(); the initial -1 would point far outside the table.
  Integer edit = -1;

  // The folder source is local and ends with the constructor, so the tests work on the tables
  // alone. The colours are set after loading, otherwise the skin's own values would replace them.
  FlatSkin() {
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    LoadSkin(tables, &source, {});
    edit = SectionIndexOf(&tables, "EDIT");
    Edit().Color = SectionColour;
    Edit().HotColor = HotSectionColour;
  }
  // Hands out the table's own entry, not a copy: what a test changes here is what the painters
  // read through the tables pointer.
  TsGeneralData& Edit() { return tables.SectionTable()[static_cast<std::size_t>(edit)]; }
  const TsMaskData& EditMask() { return tables.ImageTable()[static_cast<std::size_t>(Edit().BordersMaskIndex)]; }
  // Pixel (x, y) of state `state` of the EDIT border mask on the master bitmap.
  TPixel32 MaskPixel(Integer state, Integer x, Integer y) {
    // The states of a mask lie side by side, so state s begins s frame widths to the right of
    // SourceRect.Left. With a frame 9 wide, pixel (4, 1) of state 1 is read at Left + 13, Top + 1.
    const TsMaskData& mask = EditMask();
    return PixelOf(tables.MasterBitmap(), mask.SourceRect.Left + state * MaskFrameWidth(mask) + x,
                   mask.SourceRect.Top + y);
  }
};

// A background known as a plain colour. Ready stays false because there is no bitmap to read from;
// with KeyColour as the colour, it stands for nothing known behind at all.
TsBackgroundInfo ColourBehind(TColor colour) {
  TsBackgroundInfo info;
  info.Color = colour;
  info.Ready = false;
  return info;
}

// Paints the EDIT background over the whole bitmap and answers its centre pixel.
TPixel32 PaintedCentre(FlatSkin& skin, const TsBackgroundInfo& background, Integer state = 0,
                       TColor custom = KeyColour, Integer width = 6, Integer height = 4) {
  // KeyColour as the custom colour means that there is none, so the section's own values apply
  // unless a test passes another colour. The sentinel fill makes a painter that does nothing
  // visible in the result.
  TDib bitmap = FilledBitmap(width, height, UnpaintedPixel);
  PaintSectionBackground(skin.edit, "EDIT", background, custom, -1, -1, &skin.tables, bitmap, {0, 0},
                         Rect(0, 0, width, height), state);
  // For the default 6 × 4 bitmap this is pixel (3, 2), inside the edges on all sides.
  return PixelOf(bitmap, width / 2, height / 2);
}

// Transparency is limited to 0 to 100: -5 gives the colour as 0 does, and 250 gives the parent as
// 100 does. At 99, white over black keeps 0.01 × 255 = 2.55 per channel, which rounds to 3.
TEST(ColourOverParentTest, TransparencyIsTheParentsShareRoundedPerChannel) {
  struct Case {
    TColor colour, parent;
    Integer transparency;
    TColor expected;
  } cases[] = {
      {Black, Red, 50, 0x000080},                // the decided edge case: 127.5 rounds to 128
      {SectionColour, ParentColour, 0, SectionColour},
      {SectionColour, ParentColour, 100, ParentColour},
      {0x0000C8, 0x000064, 40, 0x0000A0},        // 0.4 × 100 + 0.6 × 200
      {0x0000C8, 0x000064, 30, 0x0000AA},        // 0.3 × 100 + 0.7 × 200
      {0xFFFFFF, 0x000000, 99, 0x030303},        // 99 % parent: nearly the parent, no jump at 100
      {SectionColour, ParentColour, -5, SectionColour},
      {SectionColour, ParentColour, 250, ParentColour},
  };
  // The colours are printed in hex; std::dec has to come before the transparency, since std::hex
  // stays in force on the stream.
  for (const Case& c : cases)
    EXPECT_EQ(ColourOverParent(c.colour, c.parent, c.transparency), c.expected)
        << std::hex << c.colour << " over " << c.parent << " at " << std::dec << c.transparency;
}

// A bitmap answer passes on the caller's pointer itself and sets the colour to KeyColour, so that
// a reader cannot take a leftover colour for a real one.
TEST(BackgroundQueryTest, BitmapAnswersAreReadyAndColourAnswersAreRgb) {
  TDib parent = FilledBitmap(4, 4, 0);
  TsBackgroundQuery query;
  query.Kind = bqBitmap;
  query.Bmp = &parent;
  query.X = 3;
  query.Y = 5;
  TsBackgroundInfo info = BackgroundQueryToInfo(query);
  EXPECT_TRUE(info.Ready);
  EXPECT_EQ(info.Bmp, &parent);
  EXPECT_EQ(info.Color, KeyColour);
  EXPECT_EQ(info.X, 3);

  // The same query is used again with Bmp still set. The null pointer expected below therefore
  // shows that Kind decides which fields count, not whether Bmp is filled in.
  query.Kind = bqColour;
  // A system colour is an index into the system's palette, not RGB, so it has to be resolved
  // before its channels can be mixed.
  query.Color = clBtnFace;
  info = BackgroundQueryToInfo(query);
  EXPECT_FALSE(info.Ready);
  EXPECT_EQ(info.Bmp, nullptr);
  EXPECT_EQ(info.Color, ColorToRGB(clBtnFace));
  EXPECT_EQ(info.Y, 5);
}

// At 40 the parent gives 40 per cent and the section 60: red 0.4 × 16 + 0.6 × 128 = 83.2, green
// 0.4 × 192 + 0.6 × 64 = 115.2, blue 0.4 × 48 + 0.6 × 32 = 38.4, together 0x267353. The values 0
// and 100 check that the ends are exact.
TEST(SectionBackgroundTest, TransparencyMixesTheSectionWithAColourBehind) {
  FlatSkin skin;
  for (const Integer transparency : {0, 40, 100}) {
    skin.Edit().Transparency = transparency;
    EXPECT_EQ(PaintedCentre(skin, ColourBehind(ParentColour)),
              Opaque(ColourOverParent(SectionColour, ParentColour, transparency)))
        << "transparency " << transparency;
  }
}

TEST(SectionBackgroundTest, TransparencyMixesTheSectionWithTheBitmapBehindAtTheItemsOffset) {
  FlatSkin skin;
  // The parent's bitmap: every pixel differs, so a wrong offset shows.
  TDib parent = testing::PatternBitmap(12, 12);
  // The offset (2, 1) places the item's owner on the parent bitmap; the point below is added to
  // it. The two differ in both directions, so leaving one out or swapping x and y reads another
  // pixel.
  const TsBackgroundInfo behind = MakeBackgroundInfo(&parent, 2, 1);
  const TPoint point{3, 4};  // the item's place in its own bitmap's owner
  for (const Integer transparency : {0, 40, 100}) {
    skin.Edit().Transparency = transparency;
    TDib bitmap = FilledBitmap(5, 3, UnpaintedPixel);
    PaintSectionBackground(skin.edit, "EDIT", behind, KeyColour, -1, -1, &skin.tables, bitmap, point,
                           Rect(1, 1, 4, 3), 0);
    for (Integer y = 1; y < 3; ++y)
      for (Integer x = 1; x < 4; ++x) {
        // Positions count from the rectangle's corner, not the bitmap's: (1, 1) reads parent pixel
        // (5, 5), and the last one, (3, 2), reads (7, 6), still inside the 12 × 12 parent.
        const TPixel32 back = PixelOf(parent, 2 + 3 + (x - 1), 1 + 4 + (y - 1));
        // The parent's pixel has red in the high colour byte while ColourOverParent works on
        // colours with red in the low one, so it is swapped on the way in and the result is
        // swapped back for the comparison.
        const TColor backColour = static_cast<TColor>(ExchangeRedBlue(back) & 0xFFFFFF);
        const TColor mixed = ColourOverParent(SectionColour, backColour, transparency);
        EXPECT_EQ(PixelOf(bitmap, x, y) & 0xFFFFFF, ExchangeRedBlue(static_cast<LongWord>(mixed)) & 0xFFFFFF)
            << "transparency " << transparency << " at " << x << "," << y;
      }
    EXPECT_EQ(PixelOf(bitmap, 0, 0), UnpaintedPixel);
    EXPECT_EQ(PixelOf(bitmap, 4, 2), UnpaintedPixel) << "nothing beyond the rectangle";
  }
}

// With neither a bitmap nor a colour behind, there is nothing to mix with, and the 40 per cent is
// disregarded rather than filled with a substitute.
TEST(SectionBackgroundTest, NothingKnownBehindPaintsThePartlyTransparentSectionOpaque) {
  FlatSkin skin;
  skin.Edit().Transparency = 40;
  // Not the section colour mixed with the key colour that means "no colour".
  EXPECT_EQ(PaintedCentre(skin, ColourBehind(KeyColour)), Opaque(SectionColour));
}

TEST(SectionBackgroundTest, GradientAndTextureSharesLeaveTheColourTheRest) {
  FlatSkin skin;
  // A texture of one colour, a gradient of one colour: the centre shows each by its share.
  constexpr TColor TextureColour = 0x0000F0, GradientColour = 0x00F000;
  TsMaskData texture;
  // The bitmap holds pixels, not colours, so the texture colour is converted first. One colour
  // throughout makes the result independent of how the texture is tiled or aligned.
  texture.Image = std::make_unique<TDib>(FilledBitmap(4, 4, Opaque(TextureColour)));
  texture.SourceRect = Rect(0, 0, 4, 4);
  texture.FrameCount = 1;
  texture.ImageKind = ikTexture;
  texture.OwnerManager = &skin.tables;
  // The mask owns its image through a unique_ptr, so it is moved into the table and the local must
  // not be used afterwards. The section finds it by index, which is the table's last one.
  skin.tables.ImageTable().push_back(std::move(texture));
  TsGeneralData& edit = skin.Edit();
  edit.PatternIndex = static_cast<Integer>(skin.tables.ImageTable().size()) - 1;
  // With the same colour at both ends, the centre has the gradient's colour wherever along the run
  // it falls.
  ParseGradientData("61440;61440;100;0;0", *edit.GradientArray);  // 0x00F000 both ends

  struct Case {
    Integer gradientPercent, imagePercent;
  } cases[] = {{30, 50}, {0, 60}, {70, 0}, {40, 60}, {0, 0}};
  for (const Case& c : cases) {
    edit.GradientPercent = c.gradientPercent;
    edit.ImagePercent = c.imagePercent;
    const TPixel32 centre = PaintedCentre(skin, ColourBehind(ParentColour));
    // For 30 and 50 the section keeps 0.2: red 0.5 × 240 + 0.2 × 128 = 145.6, green 0.3 × 240 +
    // 0.2 × 64 = 84.8, blue 0.2 × 32 = 6.4. With 40 and 60 nothing is left for it. The parent
    // colour has no term, so it must not show through.
    const double g = c.gradientPercent / 100.0, i = c.imagePercent / 100.0, rest = 1 - g - i;
    for (int shift : {0, 8, 16}) {
      const auto channel = [shift](TColor colour) { return (colour >> shift) & 0xFF; };
      const double expected =
          i * channel(TextureColour) + g * channel(GradientColour) + rest * channel(SectionColour);
      const auto pixelChannel = static_cast<double>((ExchangeRedBlue(centre) >> shift) & 0xFF);
      // The tolerance of 2 leaves room for rounding to whole bytes when the shares are blended.
      EXPECT_NEAR(pixelChannel, expected, 2.0)
          << "gradient " << c.gradientPercent << " image " << c.imagePercent << " channel " << shift;
    }
  }
}

TEST(SectionBackgroundTest, TheColourShareStaysInsideTheItemsRectangle) {
  FlatSkin skin;
  // The remaining 30 per cent goes to the section colour, so both the gradient and the colour step
  // have something to paint.
  skin.Edit().GradientPercent = 70;
  ParseGradientData("61440;61440;100;0;0", *skin.Edit().GradientArray);
  TDib bitmap = FilledBitmap(6, 5, UnpaintedPixel);
  PaintSectionBackground(skin.edit, "EDIT", ColourBehind(ParentColour), KeyColour, -1, -1, &skin.tables, bitmap,
                         {0, 0}, Rect(0, 0, 4, 3), 0);
  // Right and Bottom are exclusive: for Rect(0, 0, 4, 3) the last pixel inside is (3, 2), and
  // column 4 and row 3 are the first ones outside.
  EXPECT_NE(PixelOf(bitmap, 3, 2), UnpaintedPixel);
  EXPECT_EQ(PixelOf(bitmap, 4, 1), UnpaintedPixel) << "the column right of the item";
  EXPECT_EQ(PixelOf(bitmap, 1, 3), UnpaintedPixel) << "the row below it";
}

// The unusable half is neither left unpainted nor given to the parent: the centre has the full
// section colour.
TEST(SectionBackgroundTest, AShareOfTextureWithoutATextureGoesToTheColour) {
  FlatSkin skin;
  skin.Edit().ImagePercent = 50;  // EDIT has no PATTERN anywhere in its chain
  EXPECT_EQ(PaintedCentre(skin, ColourBehind(ParentColour)), Opaque(SectionColour));
}

// The gradient is pure red and the parent mostly green, so a trace of either would change the
// custom colour. The hot state gives the same colour as the normal one.
TEST(SectionBackgroundTest, CustomColourIgnoresGradientTextureAndTransparency) {
  FlatSkin skin;
  skin.Edit().Transparency = 40;
  skin.Edit().GradientPercent = 30;
  ParseGradientData("255;255;100;0;0", *skin.Edit().GradientArray);
  constexpr TColor Custom = 0x123456;
  EXPECT_EQ(PaintedCentre(skin, ColourBehind(ParentColour), 0, Custom), Opaque(Custom));
  EXPECT_EQ(PaintedCentre(skin, ColourBehind(ParentColour), 1, Custom), Opaque(Custom));
}

// A state is limited to the range 0 to States - 1: with two states 3 becomes 1, and -2 becomes 0.
// Reducing States to 1 takes the hot colour out of use although it is still set.
TEST(SectionBackgroundTest, StatesAboveTheLastPaintTheLast) {
  FlatSkin skin;
  const TsBackgroundInfo behind = ColourBehind(ParentColour);
  EXPECT_EQ(PaintedCentre(skin, behind, 0), Opaque(SectionColour));
  EXPECT_EQ(PaintedCentre(skin, behind, 1), Opaque(HotSectionColour));
  EXPECT_EQ(PaintedCentre(skin, behind, 3), Opaque(HotSectionColour)) << "STATES 2: state 3 is the hot state";
  skin.Edit().States = 1;
  EXPECT_EQ(PaintedCentre(skin, behind, 3), Opaque(SectionColour)) << "STATES 1: every state is the normal one";
  EXPECT_EQ(PaintedCentre(skin, behind, -2), Opaque(SectionColour));
}

TEST(SectionBackgroundTest, InvalidSectionOrManagerPaintsNothing) {
  FlatSkin skin;
  TDib bitmap = FilledBitmap(4, 4, UnpaintedPixel);
  PaintSectionBackground(9999, "NONE", ColourBehind(ParentColour), KeyColour, -1, -1, &skin.tables, bitmap, {0, 0},
                         Rect(0, 0, 4, 4), 0);
  // A null manager falls back on the global default, so the next call paints nothing just as long
  // as no default is set. This stops the test if another one has left a default behind.
  ASSERT_EQ(DefaultSkinTables(), nullptr);
  PaintSectionBackground(skin.edit, "EDIT", ColourBehind(ParentColour), KeyColour, -1, -1, nullptr, bitmap, {0, 0},
                         Rect(0, 0, 4, 4), 0);
  EXPECT_EQ(PixelOf(bitmap, 1, 1), UnpaintedPixel);
  // With a default manager, no manager means that one.
  SetDefaultSkinTables(&skin.tables);
  PaintSectionBackground(skin.edit, "EDIT", ColourBehind(ParentColour), KeyColour, -1, -1, nullptr, bitmap, {0, 0},
                         Rect(0, 0, 4, 4), 0);
  // The default points at tables owned by this test's local skin. It has to be cleared before they
  // go out of scope, or later tests would use a dangling pointer.
  SetDefaultSkinTables(nullptr);
  EXPECT_EQ(PixelOf(bitmap, 1, 1), Opaque(SectionColour));
}

TEST(SkinItemTest, EveryStateOfTheBorderMaskFramesTheSectionBackgroundWithKeyCornersShowingWhatIsBehind) {
  FlatSkin skin;
  for (const Integer state : {0, 1, 2}) {
    // The skin has two states, so state 2 is expected to look like state 1, for the background and
    // the mask alike.
    const Integer shown = std::min<Integer>(state, 1);
    ASSERT_EQ(skin.MaskPixel(shown, 0, 0), KeyPixel);
    TDib bitmap = FilledBitmap(20, 12, UnpaintedPixel);
    PaintSkinItemByIndex(skin.edit, "EDIT", ColourBehind(ParentColour), -1, -1, &skin.tables, bitmap, {0, 0},
                         Rect(0, 0, 20, 12), state);
    const TColor section = shown == 0 ? SectionColour : HotSectionColour;
    EXPECT_EQ(PixelOf(bitmap, 10, 6), Opaque(section)) << "centre, state " << state;
    // Column 4 of the mask lies past the corner steps, so it stands for the stretch of top edge
    // that column 10 of the wider item shows.
    EXPECT_EQ(PixelOf(bitmap, 10, 1) & 0xFFFFFF, skin.MaskPixel(shown, 4, 1) & 0xFFFFFF) << "top edge, state " << state;
    EXPECT_EQ(PixelOf(bitmap, 1, 1) & 0xFFFFFF, skin.MaskPixel(shown, 1, 1) & 0xFFFFFF) << "corner inside the steps";
    // The steps at the top left, (0, 0), (1, 0) and (0, 1), and two of their mirror images at the
    // bottom right of the 20 × 12 item.
    for (const TPoint key : {TPoint{0, 0}, TPoint{1, 0}, TPoint{0, 1}, TPoint{19, 11}, TPoint{18, 11}})
      EXPECT_EQ(PixelOf(bitmap, key.X, key.Y) & 0xFFFFFF, Opaque(ParentColour) & 0xFFFFFF)
          << "key corner " << key.X << "," << key.Y << " state " << state << ": "
          << PixelText(PixelOf(bitmap, key.X, key.Y));
  }
}

TEST(SkinItemTest, FastItemsPaintTheirOwnMaskOverTheBackgroundBitmap) {
  FlatSkin skin;
  TDib parent = testing::PatternBitmap(16, 16);
  TDib bitmap = FilledBitmap(10, 8, UnpaintedPixel);
  // State 1 is painted below, so it is the hot transparency that counts; at 100 the section adds
  // nothing and the parent shows whole.
  skin.Edit().HotTransparency = 100;
  PaintSkinItemFast(skin.edit, skin.Edit().BordersMaskIndex, -1, &skin.tables, bitmap, {2, 3}, Rect(0, 0, 10, 8), 1,
                    MakeBackgroundInfo(&parent, 1, 1), -1);
  EXPECT_EQ(PixelOf(bitmap, 5, 4), PixelOf(parent, 1 + 2 + 5, 1 + 3 + 4)) << "a fully transparent centre";
  EXPECT_EQ(PixelOf(bitmap, 5, 1) & 0xFFFFFF, skin.MaskPixel(1, 4, 1) & 0xFFFFFF) << "the hot mask";
  EXPECT_EQ(PixelOf(bitmap, 0, 0) & 0xFFFFFF, PixelOf(parent, 3, 4) & 0xFFFFFF) << "key corner over the parent";
  // A rectangle leaving the bitmap paints nothing.
  TDib small = FilledBitmap(4, 4, UnpaintedPixel);
  // The rectangle is one column wider than the bitmap. The item is dropped as a whole, not
  // clipped, so even a pixel well inside keeps its fill.
  PaintSkinItemFast(skin.edit, skin.Edit().BordersMaskIndex, -1, &skin.tables, small, {0, 0}, Rect(0, 0, 5, 4), 0,
                    ColourBehind(ParentColour), -1);
  EXPECT_EQ(PixelOf(small, 2, 2), UnpaintedPixel);
}

TEST(SkinItemTest, HueAndSaturationRecolourOpaqueItemsButNotTransparentOnesWithoutAMask) {
  FlatSkin skin;
  TsItemLook look;
  look.SectionIndex = skin.edit;
  look.SectionName = "EDIT";
  look.HueOffset = 120;
  TDib bitmap = FilledBitmap(6, 6, UnpaintedPixel);
  PaintSkinItem(look, ColourBehind(ParentColour), true, &skin.tables, bitmap, {0, 0}, Rect(0, 0, 6, 6), 0);
  EXPECT_EQ(PixelOf(bitmap, 3, 3), ShiftHue(120, Opaque(SectionColour)));

  // From here the expected value has no hue shift: without a border mask, a partly transparent
  // item keeps the plain mix of section and parent, 0x267353.
  skin.Edit().Transparency = 40;
  bitmap = FilledBitmap(6, 6, UnpaintedPixel);
  PaintSkinItem(look, ColourBehind(ParentColour), true, &skin.tables, bitmap, {0, 0}, Rect(0, 0, 6, 6), 0);
  EXPECT_EQ(PixelOf(bitmap, 3, 3), Opaque(ColourOverParent(SectionColour, ParentColour, 40)));
}

TEST(SkinItemTest, CornerImagesSitAtTheItemRectanglesCornersAlsoAwayFromTheOrigin) {
  FlatSkin skin;
  const Integer group = SectionIndexOf(&skin.tables, "GROUPBOX");
  TsGeneralData& section = skin.tables.SectionTable()[static_cast<std::size_t>(group)];
  // The index is copied and used to reach the image table below, so a skin without this corner
  // image has to stop the test here.
  ASSERT_GE(section.TopLeftImageIndex, 0);
  section.BottomLeftImageIndex = section.TopLeftImageIndex;  // the same image at the bottom left
  const TsMaskData& corner = skin.tables.ImageTable()[static_cast<std::size_t>(section.TopLeftImageIndex)];
  const Integer w = MaskFrameWidth(corner), h = MaskFrameHeight(corner);
  const TPixel32 cornerPixel = PixelOf(*corner.Image, corner.SourceRect.Left + 1, corner.SourceRect.Top + 1);
  TsItemLook look;
  look.SectionIndex = group;
  look.SectionName = "GROUPBOX";  // no border mask: the corners stay visible
  TDib bitmap = FilledBitmap(30, 24, UnpaintedPixel);
  const TRect rect = Rect(5, 4, 25, 20);
  PaintSkinItem(look, ColourBehind(ParentColour), true, &skin.tables, bitmap, {0, 0}, rect, 0);
  EXPECT_EQ(PixelOf(bitmap, rect.Left + 1, rect.Top + 1) & 0xFFFFFF, cornerPixel & 0xFFFFFF) << "top left";
  // The bottom image starts at Bottom - h, so this is its second row, the same image pixel as in
  // the check above.
  EXPECT_EQ(PixelOf(bitmap, rect.Left + 1, rect.Bottom - h + 1) & 0xFFFFFF, cornerPixel & 0xFFFFFF) << "bottom left";
  const TPixel32 background = PixelOf(bitmap, rect.Left + w + 1, rect.Top + h + 1);
  // Without this difference the corner checks would also pass if no corner image had been painted
  // at all.
  EXPECT_NE(background & 0xFFFFFF, cornerPixel & 0xFFFFFF);
  EXPECT_EQ(PixelOf(bitmap, rect.Right - 2, rect.Top + 1), background) << "no top-right image";
  EXPECT_EQ(PixelOf(bitmap, 1, 1), UnpaintedPixel);
}

TEST(BorderFramesTest, ExtraFrameInsideTheMaskAndTheRectangleLeftInside) {
  // Borders of 2 and an extra frame of 3 fill one pixel inside each side.
  EXPECT_EQ(ExtraFrameInsideBorders(40, 20, 3, Rect(2, 2, 2, 2)), Rect(1, 1, 1, 1));
  EXPECT_EQ(ExtraFrameInsideBorders(40, 20, 1, Rect(2, 2, 2, 2)), Rect(0, 0, 0, 0));
  // Here Rect carries four widths, not coordinates. What is left on a side is the frame less the
  // border there, at least 0: 5 - 1, 5 - 2, 5 - 3 and 5 - 4 give 4, 3, 2, 1.
  EXPECT_EQ(ExtraFrameInsideBorders(40, 20, 5, Rect(1, 2, 3, 4)), Rect(4, 3, 2, 1));
  // A narrow rectangle limits the frame by the far border.
  EXPECT_EQ(ExtraFrameInsideBorders(6, 6, 5, Rect(2, 2, 2, 2)), Rect(2, 2, 2, 2));

  EXPECT_EQ(ShrinkWithoutReversing(Rect(0, 0, 40, 20), 3), Rect(3, 3, 37, 17));
  // Taking 3 off both sides of 10 to 14 would give 13 to 11; the right edge stops at the left one
  // instead. The height is large enough and shrinks normally to 13 to 27.
  EXPECT_EQ(ShrinkWithoutReversing(Rect(10, 10, 14, 30), 3), Rect(13, 13, 13, 27)) << "empty, not reversed";
  EXPECT_EQ(ShrinkWithoutReversing(Rect(0, 0, 5, 5), 3), Rect(3, 3, 3, 3));
}

// A divider's mask has borders only at its top and bottom: the area left inside keeps its whole
// width, where the nine-part painter paints no border either.
TEST(BorderFramesTest, ASideOfWidthZeroHasNoBorder) {
  // The fifth to eighth fields are the border widths in the order left, top, right, bottom, so 0,
  // 2, 0, 2 come back unchanged.
  const TacImageValue divider = ParseImageValue("^0000^0000^0090^0010^0000^0002^0000^0002^3^0^0^0", 7.0);
  EXPECT_EQ(MaskBorderWidths(divider.Fields), Rect(0, 2, 0, 2));
  const TacImageValue vertical = ParseImageValue("^0000^0000^0090^0010^0002^0000^0002^0000^3^0^0^0", 7.0);
  EXPECT_EQ(MaskBorderWidths(vertical.Fields), Rect(2, 0, 2, 0));
  // An extra frame of 3 then fills 3 at the sides and 1 inside the top and bottom borders.
  EXPECT_EQ(ExtraFrameInsideBorders(40, 20, 3, MaskBorderWidths(divider.Fields)), Rect(3, 1, 3, 1));
}

TEST(BorderFramesTest, KeyCornersOfTheBorderTakeTheParentsPixelsOrColour) {
  FlatSkin skin;
  const TsMaskData& mask = skin.EditMask();
  ASSERT_NE(mask.CornerKeyColour, ckNone);
  constexpr Integer W = 12, H = 9;
  TDib parent = testing::PatternBitmap(16, 16);

  TsBackgroundQuery colourAnswer;
  colourAnswer.Kind = bqColour;
  colourAnswer.Color = ParentColour;
  TsBackgroundQuery bitmapAnswer;
  bitmapAnswer.Kind = bqBitmap;
  bitmapAnswer.Bmp = &parent;
  bitmapAnswer.X = 2;
  bitmapAnswer.Y = 3;

  for (const TsBackgroundQuery* answer : {&colourAnswer, &bitmapAnswer}) {
    TDib cache = FilledBitmap(W, H, UnpaintedPixel);
    // This step writes just the pixels where the mask has its key colour; the mask's other pixels
    // are not copied into the cache, which the sentinel checks below rely on.
    PaintCornersOverParent(cache, W, H, mask, skin.tables.MasterBitmap(), 1, *answer);
    // Cache pixel (x, y) lies on parent pixel (2 + x, 3 + y). The farthest, (11, 8), reads (13,
    // 11), inside the 16 × 16 parent.
    const auto behind = [&](Integer x, Integer y) {
      return answer->Kind == bqColour ? Opaque(ParentColour) & 0xFFFFFF : PixelOf(parent, 2 + x, 3 + y) & 0xFFFFFF;
    };
    for (const TPoint key : {TPoint{0, 0}, TPoint{1, 0}, TPoint{0, 1}, TPoint{W - 1, 0}, TPoint{W - 2, 0},
                             TPoint{0, H - 1}, TPoint{W - 1, H - 1}, TPoint{W - 1, H - 2}}) {
      EXPECT_EQ(PixelOf(cache, key.X, key.Y) & 0xFFFFFF, behind(key.X, key.Y)) << key.X << "," << key.Y;
      EXPECT_EQ(PixelOf(cache, key.X, key.Y) >> 24, 0u) << "a mask without a mask part sets alpha 0";
    }
    // The first pixels inside the steps at two opposite corners, one on the outer row between the
    // corners, and one in the middle.
    for (const TPoint kept : {TPoint{1, 1}, TPoint{W - 2, H - 2}, TPoint{5, 0}, TPoint{5, 4}})
      EXPECT_EQ(PixelOf(cache, kept.X, kept.Y), UnpaintedPixel) << kept.X << "," << kept.Y;
  }
}

TEST(BorderFramesTest, AParentBitmapTooSmallEndsTheRowAndOneLeftOfItIsSkipped) {
  FlatSkin skin;
  TDib parent = FilledBitmap(3, 3, 0xFF112233);
  TsBackgroundQuery answer;
  answer.Kind = bqBitmap;
  answer.Bmp = &parent;
  // Cache column x lies on parent column x - 1: column 0 is skipped but the row goes on, column 1
  // reads parent column 0, and column 11 would need column 10 of a parent 3 wide.
  answer.X = -1;  // column 0 of the cache lies left of the parent
  answer.Y = 0;
  TDib cache = FilledBitmap(12, 9, UnpaintedPixel);
  PaintCornersOverParent(cache, 12, 9, skin.EditMask(), skin.tables.MasterBitmap(), 0, answer);
  EXPECT_EQ(PixelOf(cache, 0, 0), UnpaintedPixel) << "left of the parent: skipped";
  EXPECT_EQ(PixelOf(cache, 1, 0), 0x00112233u) << "inside it";
  EXPECT_EQ(PixelOf(cache, 11, 0), UnpaintedPixel) << "right of it: the row ends";
  EXPECT_EQ(PixelOf(cache, 0, 8), UnpaintedPixel) << "below it";
}

}  // namespace
}  // namespace tervane

// The nine-part painter of border masks and its pieces, against golden pictures. The authored
// images keep a letter in each pixel's blue byte (the other colour bytes 0), and their masks are 0
// (paint the image) unless a test says otherwise, so a painted bitmap reads back as the letters of
// the pieces that landed on it; '.' is the untouched target.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PixelTestSupport.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/masks/BitmapNineSlice.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/masks/MaskRegions.h"
#include "skin/engine/masks/MaskSlices.h"
#include "skin/engine/masks/TextureFills.h"

namespace tervane {
namespace {

using testing::FilledBitmap;
using testing::PixelOf;
using testing::SetPixelOf;

constexpr TPixel32 Letter(char c) { return 0xFF000000u | static_cast<Byte>(c); }
constexpr TPixel32 Untouched = Letter('.');

// One state of 6 × 6: borders of 2, a middle of 2 × 2 whose two columns and two rows differ, so
// that tiles and stretches show which source pixel went where.
const std::vector<std::string> StateZero = {"aabBcc", "aabBcc", "ddeEff", "DDxXFF", "gghHii", "gghHii"};

// The picture of the bitmap's area (right and bottom excluded).
std::vector<std::string> Picture(const TDib& bitmap, const TRect& area) {
  std::vector<std::string> rows;
  for (Integer y = area.Top; y < area.Bottom; ++y) {
    std::string row;
    for (Integer x = area.Left; x < area.Right; ++x) {
      const TPixel32 pixel = PixelOf(bitmap, x, y);
      row += pixel == KeyPixel ? '~' : static_cast<char>(pixel & 0xFF);
    }
    rows.push_back(row);
  }
  return rows;
}

// A border mask in its own image: `states` side by side (the state rows given, later states all
// '#'), a mask band of 0 below them.
struct MaskFixture {
  TacSkinTableStore tables;
  TsMaskData mask;

  explicit MaskFixture(const std::vector<std::string>& rows = StateZero, Integer states = 2, SmallInt drawMode = 0) {
    const auto w = static_cast<Integer>(rows[0].size()), h = static_cast<Integer>(rows.size());
    mask.Image = std::make_unique<TDib>(w * states, 2 * h);
    for (Integer s = 0; s < states; ++s)
      for (Integer y = 0; y < h; ++y)
        for (Integer x = 0; x < w; ++x) {
          SetPixelOf(*mask.Image, s * w + x, y, Letter(s == 0 ? rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] : '#'));
          SetPixelOf(*mask.Image, s * w + x, h + y, 0u);
        }
    mask.SourceRect = Rect(0, 0, w * states, 2 * h);
    mask.FrameCount = static_cast<SmallInt>(states);
    mask.MaskLayout = 1;
    mask.BorderLeft = mask.BorderTop = mask.BorderRight = mask.BorderBottom = 2;
    mask.DrawMode = drawMode;
    mask.OwnerManager = &tables;
  }

  // Paints into a bitmap one pixel larger on every side and returns the whole picture.
  std::vector<std::string> Paint(Integer width, Integer height, Integer state = 0, bool corners = false,
                                 const TsBackgroundInfo& background = {}) {
    TDib bitmap = FilledBitmap(width + 2, height + 2, Untouched);
    PaintMaskNineSlice(bitmap, Rect(1, 1, 1 + width, 1 + height), corners, state, mask, background);
    return Picture(bitmap, Rect(1, 1, 1 + width, 1 + height));
  }
};

using Pic = std::vector<std::string>;

TEST(MaskBlendTest, WeighsImageAgainstTargetByTheMaskPerChannel) {
  struct Case {
    TPixel32 target, source, mask, result;
  };
  const Case cases[] = {
      {0x80102030u, 0x00405060u, 0x00000000u, 0x80405060u},  // m 0: the image, the target's alpha
      {0xFFFFFFFFu, 0x00000000u, 0x00FFFFFFu, 0xFFFEFEFEu},  // m 255: almost the target
      {0x00C8C8C8u, 0x00646464u, 0x00808080u, 0x00969696u},  // m 128: ((200 − 100) × 128 + 25600) >> 8
      {0x00C80000u, 0x00640000u, 0x00800000u, 0x00960000u},  // channels weigh separately
  };
  for (const auto& c : cases) EXPECT_EQ(MaskBlend(c.target, c.source, c.mask), c.result) << testing::PixelText(c.result);
}

TEST(MaskNineSliceTest, TilesEdgesAndCentreWithCutLastTiles) {
  MaskFixture fixture(StateZero, 2, dmPaintCentre);
  EXPECT_EQ(fixture.Paint(6, 6), StateZero) << "the state's own size is the state";
  EXPECT_EQ(fixture.Paint(9, 8), (Pic{"aabBbBbcc", "aabBbBbcc", "ddeEeEeff", "DDxXxXxFF", "ddeEeEeff", "DDxXxXxFF",
                                      "gghHhHhii", "gghHhHhii"}));
  fixture.mask.DrawMode = 0;
  EXPECT_EQ(fixture.Paint(7, 5), (Pic{"aabBbcc", "aabBbcc", "dd...ff", "gghHhii", "gghHhii"}));
}

TEST(MaskNineSliceTest, StretchesEdgesByTheNearestPixel) {
  MaskFixture fixture(StateZero, 2, dmStretch);
  EXPECT_EQ(fixture.Paint(10, 6),
            (Pic{"aabbbBBBcc", "aabbbBBBcc", "dd......ff", "DD......FF", "gghhhHHHii", "gghhhHHHii"}));
  EXPECT_EQ(fixture.Paint(6, 10), (Pic{"aabBcc", "aabBcc", "dd..ff", "dd..ff", "dd..ff", "DD..FF", "DD..FF", "DD..FF",
                                       "gghHii", "gghHii"}));
}

TEST(MaskNineSliceTest, ShrinksBordersEvenlyBelowTheirSum) {
  MaskFixture fixture(StateZero, 2, dmPaintCentre);
  // Odd sizes: the right and bottom borders lose the extra pixel.
  EXPECT_EQ(fixture.Paint(3, 3), (Pic{"aac", "aac", "ggi"}));
  EXPECT_EQ(fixture.Paint(2, 2), (Pic{"ac", "gi"}));
  EXPECT_EQ(fixture.Paint(5, 2), (Pic{"aabcc", "gghii"}));
  EXPECT_EQ(fixture.Paint(1, 4), (Pic{".", ".", ".", "."})) << "under 2 pixels wide: nothing";
  EXPECT_EQ(fixture.Paint(4, 1), (Pic{"...."}));
  const TMaskBorders borders = ShrinkMaskBorders(fixture.mask, 3, 1);
  EXPECT_EQ(borders.Left, 2);
  EXPECT_EQ(borders.Right, 1);
  EXPECT_EQ(borders.Top, 1);
  EXPECT_EQ(borders.Bottom, 0) << "1 pixel high: 2 + 2 − 1 over two, the odd one off the bottom";
}

TEST(MaskNineSliceTest, PaintsTheRequestedStateClampedAndHonoursDrawModeTwo) {
  MaskFixture fixture(StateZero, 2, dmPaintCentre);
  const Pic allHash(4, "####");
  EXPECT_EQ(fixture.Paint(4, 4, 1), allHash);
  EXPECT_EQ(fixture.Paint(4, 4, 7), allHash) << "past the last state: the last";
  EXPECT_EQ(fixture.Paint(4, 4, -3), (Pic{"aacc", "aacc", "ggii", "ggii"})) << "below 0: state 0";
  fixture.mask.DrawMode = dmPaintCentre | dmNoStateZero;
  EXPECT_EQ(fixture.Paint(4, 4, 0), Pic(4, "...."));
  EXPECT_EQ(fixture.Paint(4, 4, 1), allHash);
  fixture.mask.OwnerManager = nullptr;
  EXPECT_EQ(fixture.Paint(4, 4, 1), Pic(4, "...."));
  fixture.mask.OwnerManager = &fixture.tables;
  fixture.mask.FrameCount = 0;
  EXPECT_EQ(fixture.Paint(4, 4, 1), Pic(4, "...."));
}

TEST(MaskNineSliceTest, AMiddleOfHeightZeroPaintsNoSidesAndNeverLoops) {
  const std::vector<std::string> flat = {"aabBcc", "aabBcc", "gghHii", "gghHii"};
  for (SmallInt mode : {SmallInt{dmPaintCentre}, SmallInt{dmPaintCentre | dmStretch}}) {
    MaskFixture fixture(flat, 1, mode);
    EXPECT_EQ(fixture.Paint(6, 6), (Pic{"aabBcc", "aabBcc", "......", "......", "gghHii", "gghHii"})) << "mode " << mode;
  }
}

TEST(MaskNineSliceTest, KeyCornersShowTheBackgroundOnlyWhenAskedAndKnown) {
  std::vector<std::string> rows = StateZero;
  MaskFixture fixture(rows, 1, dmPaintCentre);
  SetPixelOf(*fixture.mask.Image, 0, 0, KeyPixel);  // top-left corner
  SetPixelOf(*fixture.mask.Image, 5, 5, KeyPixel);  // bottom-right corner
  fixture.mask.CornerKeyColour = ckKeyColour;
  TDib parent = FilledBitmap(20, 20, Letter('*'));
  TsBackgroundInfo background{&parent, 3, 3, KeyColour, true};
  Pic painted = fixture.Paint(4, 4, 0, true, background);
  EXPECT_EQ(painted, (Pic{"*acc", "aacc", "ggii", "ggi*"}));
  painted = fixture.Paint(4, 4, 0, false, background);
  EXPECT_EQ(painted, (Pic{".acc", "aacc", "ggii", "ggi."})) << "corner flag off: the section painted before stays";
  fixture.mask.CornerKeyColour = ckNone;
  EXPECT_EQ(fixture.Paint(4, 4, 0, true, background), (Pic{".acc", "aacc", "ggii", "ggi."}))
      << "the mask records no key corners";
  fixture.mask.CornerKeyColour = ckKeyColour;
  // The parent lies wholly left of and above the item: no read, on any side.
  for (const auto& [x, y] : {std::pair{-30, 0}, std::pair{0, -30}, std::pair{30, 0}, std::pair{0, 30}}) {
    background.X = x;
    background.Y = y;
    EXPECT_EQ(fixture.Paint(4, 4, 0, true, background), (Pic{".acc", "aacc", "ggii", "ggi."})) << x << ", " << y;
  }
  // No bitmap behind, only a colour: the corner takes it, opaque.
  TsBackgroundInfo colourOnly{nullptr, 0, 0, static_cast<TColor>(0x00700000), false};
  EXPECT_EQ(fixture.Paint(4, 4, 0, true, colourOnly), (Pic{"pacc", "aacc", "ggii", "ggip"}));
}

TEST(MaskNineSliceTest, ImagesWithoutAMaskCopyKeyedCornersAndOpaqueEdges) {
  MaskFixture fixture(StateZero, 1, dmPaintCentre);
  fixture.mask.Image->SetSize(6, 6);
  fixture.mask.SourceRect = Rect(0, 0, 6, 6);
  fixture.mask.MaskLayout = 0;
  SetPixelOf(*fixture.mask.Image, 0, 0, KeyPixel);
  fixture.mask.CornerKeyColour = ckKeyColour;
  TDib parent = FilledBitmap(8, 8, Letter('*'));
  EXPECT_EQ(fixture.Paint(7, 6, 0, true, {&parent, 0, 0, KeyColour, true}),
            (Pic{"*abBbcc", "aabBbcc", "ddeEeff", "DDxXxFF", "gghHhii", "gghHhii"}));
  EXPECT_EQ(fixture.Paint(7, 6, 0, false, {&parent, 0, 0, KeyColour, true}),
            (Pic{".abBbcc", "aabBbcc", "ddeEeff", "DDxXxFF", "gghHhii", "gghHhii"}));
}

TEST(MaskSlicesTest, StretchingAOnePixelColumnDuplicatesIt) {
  // A 1-pixel-wide centre of three rows stretched to 4 × 3 goes through the filtered resize, which
  // needs two columns (a single one would be refused as too small and nothing painted): the column
  // is spread over the whole width. (Rows of one colour, since Mitchell mixes neighbouring rows even
  // at the same height.)
  TDib source(1, 6);
  const TPixel32 colours[] = {0xFF204060u, 0xFF204060u, 0xFF204060u};
  for (Integer y = 0; y < 3; ++y) {
    SetPixelOf(source, 0, y, colours[y]);
    SetPixelOf(source, 0, y + 3, 0u);
  }
  TDib target = FilledBitmap(6, 5, Untouched);
  StretchMaskPiece(1, 1, 4, true, 3, source, target, 3, 1, 0, 0, 3);
  for (Integer y = 0; y < 3; ++y)
    for (Integer x = 1; x < 5; ++x)
      for (Integer shift : {0, 8, 16}) {
        const Integer got = (PixelOf(target, x, y + 1) >> shift) & 0xFF, want = (colours[y] >> shift) & 0xFF;
        EXPECT_LE(std::abs(got - want), 2) << x << ", " << y;
      }
  EXPECT_EQ(PixelOf(target, 0, 1), Untouched);
  EXPECT_EQ(PixelOf(target, 5, 1), Untouched);
}

TEST(MaskSlicesTest, AOnePixelCentreTakesItsOneMaskValue) {
  TDib source(1, 2);
  SetPixelOf(source, 0, 0, 0x00646464u);
  for (const auto& [m, want] : {std::pair{0u, 0xFF646464u}, std::pair{255u, 0xFFC8C8C8u}, std::pair{128u, 0xFF969696u}}) {
    // The value is the mask pixel's red byte; its blue byte says the opposite.
    SetPixelOf(source, 0, 1, m << 16 | (255 - m));
    TDib target = FilledBitmap(3, 3, 0xFFC8C8C8u);
    StretchMaskPiece(0, 0, 3, true, 1, source, target, 1, 1, 0, 0, 3);
    EXPECT_EQ(PixelOf(target, 2, 2), want) << "mask " << m;
  }
}

TEST(MaskSlicesTest, StretchesAreClippedToTheTargetAndTheSource) {
  MaskFixture fixture;
  TDib target = FilledBitmap(5, 5, Untouched);
  // Past the right and bottom edges: only what lies inside is painted.
  StretchMaskPiece(3, 3, 9, false, 6, *fixture.mask.Image, target, 2, 2, 0, 2, 9);
  EXPECT_EQ(Picture(target, Rect(0, 0, 5, 5)), (Pic{".....", ".....", ".....", "...bb", "...bb"}));
  // A source area whose mask rows would leave the image paints nothing.
  TDib untouched = FilledBitmap(5, 5, Untouched);
  StretchMaskPiece(0, 0, 4, false, 6, *fixture.mask.Image, untouched, 4, 2, 4, 0, 4);
  EXPECT_EQ(PixelOf(untouched, 0, 0), Untouched);
  // A masked copy from a negative target corner moves both sides.
  TDib shifted = FilledBitmap(4, 4, Untouched);
  CopyMaskedPiece(Rect(-1, -1, 2, 2), Rect(0, 0, 3, 3), shifted, fixture.mask, false, {}, *fixture.mask.Image);
  EXPECT_EQ(Picture(shifted, Rect(0, 0, 4, 4)), (Pic{"ab..", "de..", "....", "...."}));
}

// State 0 with rounded corners: key pixels at the top-left (three), top-right (one), bottom-left
// (one) and bottom-right (two).
void RoundTheCorners(MaskFixture& fixture) {
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{5, 0}, std::pair{0, 5},
                             std::pair{4, 5}, std::pair{5, 5}})
    SetPixelOf(*fixture.mask.Image, x, y, KeyPixel);
}

TEST(MaskRegionsTest, KeyRunsOfTheTopAndBottomCornersBecomeRowRectangles) {
  MaskFixture fixture;
  RoundTheCorners(fixture);
  std::vector<TRect> rects;
  AddMaskTransparentRects(rects, 20, fixture.mask, false, 10);
  // The right corner's columns land at the right edge of the 20-pixel target.
  EXPECT_EQ(rects, (std::vector<TRect>{Rect(0, 10, 2, 11), Rect(19, 10, 20, 11), Rect(0, 11, 1, 12)}));
  rects.clear();
  AddMaskTransparentRects(rects, 20, fixture.mask, true, 30);
  EXPECT_EQ(rects, (std::vector<TRect>{Rect(0, 31, 1, 32), Rect(18, 31, 20, 32)}));
  // A mask whose borders reach past its bitmap adds nothing and reads nothing outside it.
  fixture.mask.BorderBottom = 40;
  rects.clear();
  AddMaskTransparentRects(rects, 20, fixture.mask, true, 0);
  EXPECT_TRUE(rects.empty());
}

TEST(MaskRegionsTest, CopiesIntoTheTransparentPixelsOfTheChosenCorner) {
  MaskFixture fixture;
  RoundTheCorners(fixture);
  TsMaskArray images;
  images.push_back(std::move(fixture.mask));
  const TDib source = FilledBitmap(2, 2, Letter('S'));
  struct Case {
    Integer hitCode;
    Pic picture;
  };
  const Case cases[] = {{htTopLeftCorner, {"SS", "S."}},
                        {htTopRightCorner, {".S", ".."}},
                        {htBottomLeftCorner, {"..", "S."}},
                        {htBottomRightCorner, {"..", "SS"}},
                        {5, {"SS", "S."}}};
  for (const auto& c : cases) {
    TDib target = FilledBitmap(4, 4, Untouched);
    CopyByMaskKeyColour(target, source, Rect(1, 1, 3, 3), c.hitCode, images, 0, Rect(0, 0, 2, 2));
    EXPECT_EQ(Picture(target, Rect(1, 1, 3, 3)), c.picture) << "hit code " << c.hitCode;
    EXPECT_EQ(PixelOf(target, 0, 0), Untouched);
  }
  // A rectangle smaller than the corner border lies against the image's edges: one pixel reads the
  // outermost pixel of its corner, where the corner is cut (the borders' own corner would read
  // the state's middle).
  const Case outermost[] = {{htTopLeftCorner, {"S"}},
                            {htTopRightCorner, {"S"}},
                            {htBottomLeftCorner, {"S"}},
                            {htBottomRightCorner, {"S"}}};
  for (const auto& c : outermost) {
    TDib target = FilledBitmap(3, 3, Untouched);
    CopyByMaskKeyColour(target, source, Rect(1, 1, 2, 2), c.hitCode, images, 0, Rect(0, 0, 2, 2));
    EXPECT_EQ(Picture(target, Rect(0, 0, 3, 3)), (Pic{"...", "." + c.picture[0] + ".", "..."}))
        << "hit code " << c.hitCode;
  }
  // Without a mask: wherever the target is magenta, whatever its alpha.
  TDib target = FilledBitmap(3, 1, Untouched);
  SetPixelOf(target, 0, 0, 0x80FF00FFu);
  SetPixelOf(target, 2, 0, KeyPixel);
  CopyByMaskKeyColour(target, FilledBitmap(3, 1, Letter('S')), Rect(0, 0, 3, 1), htTopLeftCorner, images, -1,
                      Rect(0, 0, 3, 1));
  EXPECT_EQ(Picture(target, Rect(0, 0, 3, 1)), Pic{"S.S"});
}

// A 2 × 2 texture tile "ab" over "cd", the whole image.
struct TextureFixture {
  TacSkinTableStore tables;
  TsMaskData mask;

  TextureFixture() {
    mask.Image = std::make_unique<TDib>(2, 2);
    SetPixelOf(*mask.Image, 0, 0, Letter('a'));
    SetPixelOf(*mask.Image, 1, 0, Letter('b'));
    SetPixelOf(*mask.Image, 0, 1, Letter('c'));
    SetPixelOf(*mask.Image, 1, 1, Letter('d'));
    mask.SourceRect = Rect(0, 0, 2, 2);
    mask.FrameCount = 1;
    mask.OwnerManager = &tables;
  }

  Pic Fill(Integer width, Integer height, Integer mode, TRect& left, const TDib* picture = nullptr) {
    TDib bitmap = FilledBitmap(width, height, Untouched);
    left = Rect(0, 0, width, height);
    FillPattern(bitmap, left, picture, mode, mask);
    return Picture(bitmap, Rect(0, 0, width, height));
  }
};

TEST(TextureFillTest, EachFillModePaintsItsPartAndReportsWhatIsLeft) {
  struct Case {
    Integer mode, width, height;
    Pic picture;
    TRect left;
  };
  const Case cases[] = {
      {0, 5, 3, {"ababa", "cdcdc", "ababa"}, NothingLeft},
      {1, 4, 4, {"aabb", "aabb", "ccdd", "ccdd"}, NothingLeft},
      {2, 5, 6, {"ababa", "cdcdc", ".....", ".....", ".....", "....."}, Rect(0, 2, 5, 6)},
      {3, 5, 3, {"ab...", "cd...", "ab..."}, Rect(2, 0, 5, 3)},
      {4, 4, 3, {"aabb", "ccdd", "...."}, Rect(0, 2, 4, 3)},
      {5, 3, 4, {"ab.", "ab.", "cd.", "cd."}, Rect(2, 0, 3, 4)},
      {6, 5, 3, {".....", "ababa", "cdcdc"}, Rect(0, 0, 5, 1)},
      // 2.5 tiles high: two rows, the last half row stays, and nothing is reported.
      {10, 4, 5, {"abab", "cdcd", "abab", "cdcd", "...."}, NothingLeft},
      {7, 5, 3, {"...ab", "...cd", "...ab"}, Rect(0, 0, 3, 3)},
  };
  TextureFixture fixture;
  for (const auto& c : cases) {
    TRect left;
    EXPECT_EQ(fixture.Fill(c.width, c.height, c.mode, left), c.picture) << "mode " << c.mode;
    EXPECT_EQ(left, c.left) << "mode " << c.mode;
  }
}

TEST(TextureFillTest, ModesWithoutAMeaningOfTheirOwnActAsTheRightColumn) {
  TextureFixture fixture;
  for (Integer mode : {8, 9, 11, 12, 13, 14, 15, -1}) {
    TRect left;
    EXPECT_EQ(fixture.Fill(5, 3, mode, left), (Pic{"...ab", "...cd", "...ab"})) << "mode " << mode;
    EXPECT_EQ(left, Rect(0, 0, 3, 3)) << "mode " << mode;
  }
}

TEST(TextureFillTest, AZeroSizeTileOrNoBitmapPaintsNothingAndLeavesTheRectangle) {
  TextureFixture fixture;
  for (const TRect tile : {Rect(0, 0, 0, 2), Rect(0, 0, 2, 0), Rect(1, 1, 0, 0)}) {
    fixture.mask.SourceRect = tile;
    for (Integer mode : {0, 1, 2, 7, 10}) {
      TRect left;
      EXPECT_EQ(fixture.Fill(3, 2, mode, left), Pic(2, "...")) << "mode " << mode;
      EXPECT_EQ(left, Rect(0, 0, 3, 2));
    }
  }
  fixture.mask.SourceRect = Rect(0, 0, 2, 2);
  fixture.mask.Image.reset();
  fixture.mask.OwnerManager = nullptr;
  TRect left;
  EXPECT_EQ(fixture.Fill(3, 2, 0, left), Pic(2, "..."));
  EXPECT_EQ(left, Rect(0, 0, 3, 2));
}

TEST(TextureFillTest, APictureIsTiledFromTheTopLeftAndCoversEverything) {
  TextureFixture fixture;
  const TDib picture = testing::BitmapOf(3, 1, {Letter('x'), Letter('y'), Letter('z')});
  TRect left;
  EXPECT_EQ(fixture.Fill(5, 2, 3, left, &picture), (Pic{"xyzxy", "xyzxy"}));
  EXPECT_EQ(left, NothingLeft);
  const TDib empty;
  EXPECT_EQ(fixture.Fill(5, 1, 3, left, &empty), (Pic{"ab..."})) << "an empty picture: the image's own fill";
}


// A bitmap of letters, one row per string.
TDib LetterBitmap(const std::vector<std::string>& rows) {
  TDib bitmap(static_cast<Integer>(rows[0].size()), static_cast<Integer>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      SetPixelOf(bitmap, static_cast<Integer>(x), static_cast<Integer>(y),
                 rows[y][x] == '~' ? KeyPixel : Letter(rows[y][x]));
  return bitmap;
}

// A single image of two 4 × 1 states with a mask row below them. State 0 is all 0x11; state 1 holds
// an image pixel with mask 0, one whose mask red is 255, a key pixel and one with mask 128.
struct SingleImageFixture {
  static constexpr TPixel32 Target = 0x40C8C8C8u;
  TacSkinTableStore tables;
  TsMaskData mask;

  SingleImageFixture() {
    mask.Image = std::make_unique<TDib>(testing::BitmapOf(
        8, 2,
        {0x00111111u, 0x00111111u, 0x00111111u, 0x00111111u, 0x00102030u, 0x00405060u, KeyPixel, 0x00646464u,
         0u, 0u, 0u, 0u, 0u, 0x00FF0000u, 0u, 0x00808080u}));
    mask.SourceRect = Rect(0, 0, 8, 2);
    mask.FrameCount = 2;
    mask.MaskLayout = 1;
    mask.OwnerManager = &tables;
  }

  TDib Draw(TPoint point, Integer state, Integer mode, Integer width = 4) {
    TDib bitmap = FilledBitmap(width, 1, Target);
    DrawMaskImage(bitmap, point, state, TsBackgroundInfo{}, mask, mode);
    return bitmap;
  }
};

TEST(MaskImageTest, BlendsTheStateByItsMaskAndRaisesTheAlpha) {
  SingleImageFixture fixture;
  const TPixel32 t = SingleImageFixture::Target;
  // Mask 128 over 0xC8 with 0x64: 0x96; alpha 0x40 + 127 × 191 div 255 = 0x9F.
  EXPECT_EQ(testing::PixelsOf(fixture.Draw({0, 0}, 1, mbNormal)),
            (std::vector<TPixel32>{0xFF102030u, t, t, 0x9F969696u}));
  // Dimmed: every mask channel raised by 100 (0 → 100, 128 → 228), the alpha still by the mask's red.
  EXPECT_EQ(testing::PixelsOf(fixture.Draw({0, 0}, 1, mbDimmed)),
            (std::vector<TPixel32>{0xFF57616Bu, t, t, 0x9FBDBDBDu}));
  EXPECT_EQ(testing::PixelsOf(fixture.Draw({0, 0}, 9, mbNormal)), testing::PixelsOf(fixture.Draw({0, 0}, 1, mbNormal)))
      << "a state past the last draws the last";
  EXPECT_EQ(PixelOf(fixture.Draw({0, 0}, 0, mbNormal), 0, 0), 0xFF111111u);
}

TEST(MaskImageTest, APointOutsideTheBitmapDrawsOnlyTheOverlap) {
  SingleImageFixture fixture;
  const TPixel32 t = SingleImageFixture::Target;
  EXPECT_EQ(testing::PixelsOf(fixture.Draw({-3, 0}, 1, mbNormal)), (std::vector<TPixel32>{0x9F969696u, t, t, t}));
  EXPECT_EQ(testing::PixelsOf(fixture.Draw({2, 0}, 1, mbNormal)), (std::vector<TPixel32>{t, t, 0xFF102030u, t}));
  EXPECT_EQ(testing::PixelsOf(fixture.Draw({0, -1}, 1, mbNormal)), (std::vector<TPixel32>(4, t)));
  EXPECT_EQ(testing::PixelsOf(fixture.Draw({4, 0}, 1, mbNormal)), (std::vector<TPixel32>(4, t)));
  // An own bitmap that does not hold the whole rectangle draws nothing.
  fixture.mask.SourceRect = Rect(0, 0, 8, 4);
  fixture.mask.MaskLayout = 3;
  EXPECT_EQ(testing::PixelsOf(fixture.Draw({0, 0}, 1, mbNormal)), (std::vector<TPixel32>(4, t)));
}

TEST(MaskImageTest, ImagesWithoutAMaskCopyExactlyOneStateAroundTheirKeyPixels) {
  TsMaskData mask;
  mask.Image = std::make_unique<TDib>(LetterBitmap({"a~ef", "cdgh"}));
  mask.SourceRect = Rect(0, 0, 4, 2);
  mask.FrameCount = 2;
  TDib bitmap = FilledBitmap(5, 3, Untouched);
  DrawMaskImage(bitmap, {1, 1}, 0, TsBackgroundInfo{}, mask, mbNormal);
  // The state's right column is its last: the next state's 'e' must not follow it.
  EXPECT_EQ(Picture(bitmap, Rect(0, 0, 5, 3)), (Pic{".....", ".a...", ".cd.."}));

  // Cut from the master bitmap: mode 1 shows the background behind key pixels, other modes blend
  // the image half over the target.
  TacSkinTableStore tables;
  tables.MasterBitmap() = LetterBitmap({"a~ef", "cdgh"});
  mask.Image.reset();
  mask.OwnerManager = &tables;
  TDib behind = FilledBitmap(5, 3, Letter('B'));
  TsBackgroundInfo background{&behind, 0, 0, KeyColour, true};
  bitmap = FilledBitmap(5, 3, Untouched);
  DrawMaskImage(bitmap, {1, 1}, 1, background, mask, mbNormal);
  EXPECT_EQ(Picture(bitmap, Rect(0, 0, 5, 3)), (Pic{".....", ".ef..", ".gh.."}));
  bitmap = FilledBitmap(5, 3, Untouched);
  DrawMaskImage(bitmap, {1, 1}, 0, background, mask, mbNormal);
  EXPECT_EQ(Picture(bitmap, Rect(0, 0, 5, 3)), (Pic{".....", ".aB..", ".cd.."}));
  bitmap = FilledBitmap(5, 3, Letter('e'));
  DrawMaskImage(bitmap, {1, 1}, 0, background, mask, mbDimmed);
  // Half way: 'a' over 'e' gives 'c', 'c' over 'e' gives 'd'; the key pixel is left.
  EXPECT_EQ(Picture(bitmap, Rect(1, 1, 3, 2)), Pic{"ce"});
  EXPECT_EQ(Picture(bitmap, Rect(1, 2, 2, 3)), Pic{"d"});
  mask.OwnerManager = nullptr;
  bitmap = FilledBitmap(5, 3, Untouched);
  DrawMaskImage(bitmap, {1, 1}, 0, background, mask, mbNormal);
  EXPECT_EQ(Picture(bitmap, Rect(0, 0, 5, 3)), Pic(3, ".....")) << "no owner: nothing";
}

// A title button from a PNG without a mask part (a close button's square of transparent black
// around its cross): its transparent pixels leave the title as it was, where a copy drew them
// black. A bitmap whose alpha bytes are all 0 says nothing by them: its pixels are copied.
TEST(MaskImageTest, ImagesWithoutAMaskLeaveTheirTransparentPixelsOut) {
  constexpr TPixel32 t = 0x40C8C8C8u;
  struct Case {
    const char* What;
    std::vector<TPixel32> State;  // the first of two states, 4 × 1, beside a second of 0xFF111111
    std::vector<TPixel32> Drawn;
  };
  const Case cases[] = {
      {"a PNG's pixels by their alpha",
       {0x00000000u, 0xFF102030u, 0x80FFFFFFu, KeyPixel},
       // Half of 0xFF over 0xC8: 0xC8 + 55 × 128 div 255 = 0xE3; alpha 0x40 + 128 × 191 div 255 = 0x9F.
       {t, 0xFF102030u, 0x9FE3E3E3u, t}},
      {"a bitmap without alpha: every pixel but the key",
       {0x00000000u, 0x00102030u, 0x00FFFFFFu, KeyPixel},
       {0x00000000u, 0x00102030u, 0x00FFFFFFu, t}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TsMaskData mask;
    mask.Image = std::make_unique<TDib>(FilledBitmap(8, 1, 0xFF111111u));
    for (Integer x = 0; x < 4; ++x) SetPixelOf(*mask.Image, x, 0, c.State[static_cast<std::size_t>(x)]);
    mask.SourceRect = Rect(0, 0, 8, 1);
    mask.FrameCount = 2;
    TDib bitmap = FilledBitmap(4, 1, t);
    DrawMaskImage(bitmap, {0, 0}, 0, TsBackgroundInfo{}, mask, mbNormal);
    EXPECT_EQ(testing::PixelsOf(bitmap), c.Drawn);
  }
}

// The source of the nine-part bitmap copy: borders of 2 (left, top, right) and 1 (bottom) around a
// 2 × 2 middle whose columns and rows differ.
const std::vector<std::string> FrameSource = {"aabBcc", "AAbBCC", "ddeEff", "DDxXFF", "gghHii"};

Pic NineSlice(Integer width, Integer height, bool centre, Integer centreMode, const TRect& modes, const TRect& limits,
              Integer top = 0) {
  const TDib source = LetterBitmap(FrameSource);
  TDib target = FilledBitmap(width + 2, height + 2 + top, Untouched);
  const TRect rect = Bounds(1, 1 + top, width, height);
  PaintBitmapNineSlice(target, source, rect, centre, centreMode, modes, limits, Rect(2, 2, 2, 1), Rect(0, 0, 6, 5));
  return Picture(target, rect);
}

TEST(BitmapNineSliceTest, CopiesCornersAndLaysEdgesAndCentreByTheirModes) {
  const TRect all = Rect(9, 9, 9, 9);
  EXPECT_EQ(NineSlice(6, 5, true, nsTile, Rect(0, 0, 0, 0), all), FrameSource) << "its own size: the source";
  EXPECT_EQ(NineSlice(7, 6, true, nsTile, Rect(0, 0, 0, 0), all),
            (Pic{"aabBbcc", "AAbBbCC", "ddeEeff", "DDxXxFF", "ddeEeff", "gghHhii"}));
  EXPECT_EQ(NineSlice(8, 7, true, nsStretch, Rect(1, 1, 1, 1), all),
            (Pic{"aabbBBcc", "AAbbBBCC", "ddeeEEff", "ddeeEEff", "DDxxXXFF", "DDxxXXFF", "gghhHHii"}));
  // Edges by their own modes: left stretched, top tiled, right and bottom not painted; no centre.
  EXPECT_EQ(NineSlice(7, 6, false, nsTile, Rect(1, 0, 2, 7), all),
            (Pic{"aabBbcc", "AAbBbCC", "dd.....", "DD.....", "DD.....", "gg...ii"}));
  EXPECT_EQ(NineSlice(7, 6, true, 5, Rect(2, 2, 2, 2), all), (Pic{"aa...cc", "AA...CC", ".......", ".......", ".......",
                                                                  "gg...ii"}))
      << "modes other than 0 and 1 paint nothing";
}

TEST(BitmapNineSliceTest, LimitsCutTheBordersAndTheCornersKeepTheirRows) {
  // Limits of 1 everywhere: corners stay 2 wide but only one row high, completed below (top) or
  // above (bottom: its border is 1, so nothing) by one column of the corner's other row.
  EXPECT_EQ(NineSlice(6, 5, true, nsTile, Rect(0, 0, 0, 0), Rect(1, 1, 1, 1)),
            (Pic{"aabBcc", "A....C", "d.eE.f", "D.xX.F", "gghHii"}));
  // A stretched top edge spans the width between the borders whatever the rectangle's top.
  for (Integer top : {0, 7}) {
    const Pic picture = NineSlice(9, 5, false, nsTile, Rect(2, 1, 2, 2), Rect(9, 9, 9, 9), top);
    EXPECT_EQ(picture[0], "aabbBBBcc") << "top " << top;
    EXPECT_EQ(picture[1], "AAbbBBBCC") << "top " << top;
  }
}

TEST(BitmapNineSliceTest, AMiddleOfSizeZeroTilesNothingAndEverythingIsClipped) {
  const TDib source = LetterBitmap({"ab", "cd"});
  TDib target = FilledBitmap(5, 4, Untouched);
  PaintBitmapNineSlice(target, source, Rect(0, 0, 5, 4), true, nsTile, Rect(0, 0, 0, 0), Rect(9, 9, 9, 9),
                       Rect(1, 1, 1, 1), Rect(0, 0, 2, 2));
  EXPECT_EQ(Picture(target, Rect(0, 0, 5, 4)), (Pic{"a...b", ".....", ".....", "c...d"}));
  // A rectangle over the bitmap's edges and a source rectangle beyond the source stay inside both.
  TDib small = FilledBitmap(3, 3, Untouched);
  PaintBitmapNineSlice(small, LetterBitmap(FrameSource), Rect(-4, -4, 6, 6), true, nsStretch, Rect(1, 1, 1, 1),
                       Rect(9, 9, 9, 9), Rect(2, 2, 2, 1), Rect(-3, -3, 12, 12));
  EXPECT_EQ(Picture(small, Rect(0, 0, 3, 3)).size(), 3u);
}


// A masked texture in the master bitmap: the 2 × 2 tile "ab" over "c~" (a key pixel), its mask of 0
// below it.
struct MaskedTextureFixture {
  TacSkinTableStore tables;
  TsMaskData mask;

  MaskedTextureFixture() {
    tables.MasterBitmap() = LetterBitmap({"ab", "c~", "..", ".."});
    for (Integer y = 2; y < 4; ++y)
      for (Integer x = 0; x < 2; ++x) SetPixelOf(tables.MasterBitmap(), x, y, 0u);
    mask.SourceRect = Rect(0, 0, 2, 4);
    mask.FrameCount = 1;
    mask.MaskLayout = 1;
    mask.OwnerManager = &tables;
  }

  Pic Fill(Integer width, Integer height, Integer mode, TRect& left, const TsBackgroundInfo& background) {
    TDib bitmap = FilledBitmap(width, height, Untouched);
    left = Rect(0, 0, width, height);
    FillMaskedTexture(bitmap, left, background, mode, mask);
    return Picture(bitmap, Rect(0, 0, width, height));
  }
};

TEST(MaskedTextureTest, ModeZeroTilesWholeRowsAndCutsTheLastColumn) {
  MaskedTextureFixture fixture;
  const TsBackgroundInfo background{nullptr, 0, 0, TColor{'k'} << 16, false};
  TRect left;
  // Key pixels take the background colour; the strip below the last whole row stays.
  EXPECT_EQ(fixture.Fill(5, 5, 0, left, background), (Pic{"ababa", "ckckc", "ababa", "ckckc", "....."}));
  EXPECT_EQ(left, NothingLeft);
  // A rectangle of exactly two tiles high gets both rows.
  EXPECT_EQ(fixture.Fill(4, 4, 0, left, background), (Pic{"abab", "ckck", "abab", "ckck"}));
  EXPECT_EQ(fixture.Fill(1, 3, 0, left, background), (Pic{"a", "c", "."})) << "narrower than a tile: the cut column";
  for (Integer mode : {1, 2, 7, 11}) {
    EXPECT_EQ(fixture.Fill(3, 2, mode, left, background), Pic(2, "...")) << "mode " << mode;
    EXPECT_EQ(left, Rect(0, 0, 3, 2));
  }
  fixture.mask.FrameCount = 3;  // a tile of width 0: nothing, and no endless loop
  EXPECT_EQ(fixture.Fill(3, 2, 0, left, background), Pic(2, "..."));
  EXPECT_EQ(left, Rect(0, 0, 3, 2));
}

TEST(MaskedTextureTest, ModeTenGivesTheStripsBeyondWholeTilesTheBackground) {
  MaskedTextureFixture fixture;
  TDib behind = LetterBitmap({"mnopqr", "stuvwx", "yzABCD", "EFGHIJ", "KLMNOP", "QRSTUV"});
  const TsBackgroundInfo ready{&behind, 1, 1, KeyColour, true};
  TRect left;
  // Key pixels and strips both show the background bitmap moved by (1, 1).
  EXPECT_EQ(fixture.Fill(5, 5, 10, left, ready), (Pic{"ababx", "cAcCD", "ababJ", "cMcOP", "RSTUV"}));
  EXPECT_EQ(left, NothingLeft);
  const TsBackgroundInfo colour{nullptr, 0, 0, TColor{'z'} << 16, false};
  EXPECT_EQ(fixture.Fill(1, 3, 10, left, colour), Pic(3, "z")) << "narrower than a tile: all background";
  EXPECT_EQ(fixture.Fill(3, 3, 10, left, colour), (Pic{"abz", "czz", "zzz"}));
}

TEST(MaskedTextureTest, TheTileBlendsByItsMaskAndReadsTheBackgroundOnlyInside) {
  TacSkinTableStore tables;
  tables.MasterBitmap() = testing::BitmapOf(2, 2, {0x00646464u, KeyPixel, 0x00FFFFFFu, 0x00808080u});
  TsMaskData mask;
  mask.SourceRect = Rect(0, 0, 2, 2);
  mask.FrameCount = 1;
  mask.OwnerManager = &tables;
  const TPixel32 t = 0x40C8C8C8u;
  struct Case {
    TsBackgroundInfo background;
    TPixel32 key;  // what the key pixel becomes
  };
  TDib behind = FilledBitmap(1, 1, 0xFF010203u);
  const Case cases[] = {
      {{nullptr, 0, 0, 0x00332211, true}, 0x40112233u},    // Ready with a colour: its RGB, alpha kept
      {{nullptr, 0, 0, 0x44332211, false}, 0x44112233u},   // not Ready: the whole value as a pixel
      {{nullptr, 0, 0, KeyColour, false}, t},              // no colour: left
      {{&behind, -1, 0, KeyColour, true}, 0xFF010203u},    // the background pixel behind it
      {{&behind, 0, 0, KeyColour, true}, t},               // behind it lies outside the bitmap: left
  };
  for (const auto& c : cases) {
    TDib target = FilledBitmap(2, 1, t);
    DrawMaskedTextureTile(Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), target, mask, c.background);
    // Mask 0xFFFFFF keeps almost the target; the key pixel as the case says.
    EXPECT_EQ(testing::PixelsOf(target), (std::vector<TPixel32>{0x40C7C7C7u, c.key}));
  }
  TDib target = FilledBitmap(2, 1, t);
  DrawMaskedTextureTile(Rect(-1, 0, 2, 1), Rect(0, 0, 2, 1), target, mask, {});
  EXPECT_EQ(testing::PixelsOf(target), (std::vector<TPixel32>{t, t})) << "moved off the left: only the key pixel";
  tables.MasterBitmap() = testing::BitmapOf(2, 2, {0x00646464u, 0u, 0x00000000u, 0u});
  DrawMaskedTextureTile(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), target, mask, {});
  EXPECT_EQ(PixelOf(target, 0, 0), 0x40646464u) << "mask 0: the texture pixel";
}

}  // namespace
}  // namespace tervane

// The device-free parts of a label's text shadow: how far it reaches, the in-place four-neighbour
// blur of the text mask, and the mix of the shadow colour into what lies under the text.

#include <gtest/gtest.h>

#include "platform/core/Geometry.h"
#include "skin/engine/effects/LabelShadow.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {
namespace {

TEST(ShadowReach, TakesBlurAroundTheDistance) {
  struct TCase {
    Integer distance, blur, topLeft, rightBottom, growth;
  };
  const TCase cases[] = {
      {1, 4, -3, 5, 8},  // a label's own defaults: 8 pixels wider and taller
      {0, 0, 0, 0, 0},   // no shadow
      {5, 2, 0, 7, 7},   // far and sharp: nothing up and left
      {-3, 1, -4, 0, 4}, // a shadow up and left of the text
  };
  for (const TCase& c : cases) {
    const TacShadowReach reach = ShadowReach(c.distance, c.blur);
    EXPECT_EQ(reach.TopLeft, c.topLeft) << c.distance << " " << c.blur;
    EXPECT_EQ(reach.RightBottom, c.rightBottom) << c.distance << " " << c.blur;
    EXPECT_EQ(reach.Growth(), c.growth) << c.distance << " " << c.blur;
  }
}

TDib TextPicture(Integer width, Integer height, TRect text) {
  TDib picture(width, height, pf32bit);
  for (Integer y = text.Top; y < text.Bottom; ++y)
    for (Integer x = text.Left; x < text.Right; ++x) StorePixel(picture.ScanLine(y) + 4 * x, 0x00FFFFFFu);
  return picture;
}

TEST(ShadowMask, OnePassAveragesInPlaceInRowOrder) {
  // One text pixel at (2, 2): the pass reads the left and upper neighbours it has already changed,
  // so the text cell itself drops to (63 + 63) / 4 and what follows it in row order is fainter.
  TacShadowMask mask;
  mask.Build(TextPicture(5, 5, Rect(2, 2, 3, 3)), 1);
  struct TCase {
    Integer x, y;
    Byte value;
  };
  const TCase cases[] = {
      {2, 1, 63}, {3, 1, 15}, {4, 1, 3},  // the row above: only the stamped cell below counts, then the left one
      {1, 2, 63}, {2, 2, 31}, {3, 2, 11}, // the text row
      {2, 3, 11}, {0, 0, 0},  {4, 4, 1},  // below; the far corner gets what the pass carried along
      {-1, 2, 0}, {5, 2, 0},              // outside the picture
  };
  for (const TCase& c : cases) EXPECT_EQ(mask.At(c.x, c.y), c.value) << c.x << "," << c.y;
}

TEST(ShadowMask, RestampsTheTextBeforeEachPassAndFadesAtTheEdges) {
  // A solid block stays nearly full inside over any number of passes (the stamp restores it, only
  // what the pass carries in from the edges takes a little off), the blur spreads further with
  // every pass, and the border cells of the grid keep the picture's edge faint.
  const TDib picture = TextPicture(20, 20, Rect(5, 5, 15, 15));
  TacShadowMask one, two, four;
  one.Build(picture, 1);
  two.Build(picture, 2);
  four.Build(picture, 4);
  EXPECT_GE(four.At(10, 10), 250);
  EXPECT_GE(four.At(10, 10), one.At(10, 10) - 2);
  EXPECT_EQ(two.At(2, 10), 0);  // three cells left of the block: two passes do not reach
  EXPECT_GT(four.At(2, 10), 0);
  EXPECT_GT(four.At(4, 10), four.At(2, 10));

  const TDib full = TextPicture(6, 6, Rect(0, 0, 6, 6));
  TacShadowMask edges;
  edges.Build(full, 3);
  EXPECT_LT(edges.At(0, 3), 255);  // next to a border cell

  TacShadowMask none;
  none.Build(picture, 0);
  EXPECT_EQ(none.At(10, 10), 0);
  none.Build(TDib(), 4);
  EXPECT_EQ(none.Width(), 0);
  EXPECT_EQ(none.At(0, 0), 0);
}

TEST(ComposeShadow, MixesTheShadowByTheMaskOverWhatLiesBelow) {
  // One pass over a single text pixel in a one-row picture: 255 / 4 left of it, then a quarter of
  // that on it and a quarter again right of it.
  TacShadowMask mask;
  mask.Build(TextPicture(3, 1, Rect(1, 0, 2, 1)), 1);
  ASSERT_EQ(mask.At(0, 0), 63);
  ASSERT_EQ(mask.At(1, 0), 15);
  ASSERT_EQ(mask.At(2, 0), 3);

  TDib picture(4, 1, pf32bit);
  for (Integer x = 0; x < 4; ++x) StorePixel(picture.ScanLine(0) + 4 * x, 0x80C8C8C8u);  // grey 200, alpha 0x80
  const TColor shadow = RGBColor(0x20, 0x40, 0x60);
  ComposeShadow(picture, mask, shadow);
  // (200 × (255 − a) + channel × a) shr 8 per channel; alpha kept; the fourth pixel lies beyond the
  // mask and keeps its colour.
  auto mixed = [](Integer a, Integer channel) { return static_cast<LongWord>((200 * (255 - a) + channel * a) >> 8); };
  for (Integer x = 0; x < 3; ++x) {
    const Integer a = mask.At(x, 0);
    const TPixel32 want = 0x80000000u | (mixed(a, 0x20) << 16) | (mixed(a, 0x40) << 8) | mixed(a, 0x60);
    EXPECT_EQ(LoadPixel(picture.ScanLine(0) + 4 * x), want) << x;
  }
  EXPECT_EQ(LoadPixel(picture.ScanLine(0) + 12), 0x80C8C8C8u);
}

}  // namespace
}  // namespace tervane

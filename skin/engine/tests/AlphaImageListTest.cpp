// The alpha image list under Wine: PNG and icon images kept with their alpha, drawn blended over
// red, handed out through the 32-bit cache, and images without alpha repaired. Writes pictures of
// the drawn images to dumps/.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PixelTestSupport.h"
#include "skin/engine/ui/AlphaImageList.h"
#include "skin/engine/ui/PngGraphic.h"

namespace tervane {
// Its helpers share names with other tests' of its batch: a namespace of its own.
namespace alpha_image_list_test {
namespace {

const std::string kPngFixtures = TERVANE_PNG_FIXTURES;
constexpr Integer kSide = 8, kHigh = 6;

// The half_transparent fixture: columns 0..3 colour (10, 20, 30) with alpha 0, the others opaque
// (x × 30, y × 40, 100).
TPixel32 PngPixel(Integer x, Integer y) {
  return x < 4 ? 0x000A141Eu : 0xFF000000u | TPixel32(x * 30) << 16 | TPixel32(y * 40) << 8 | 100u;
}

// The icon's pixels: transparent on the left, opaque green-blue on the right, half transparent in
// the last column.
TPixel32 IconPixel(Integer x, Integer y) {
  if (x < 3) return 0x00102030u;
  const TPixel32 alpha = x == kSide - 1 ? 0x80u : 0xFFu;
  return alpha << 24 | 0x00C800u | TPixel32(x * 20 + y);
}

void Put16(std::string& out, unsigned value) { out.append({char(value & 0xFF), char(value >> 8)}); }
void Put32(std::string& out, unsigned value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// An .ico file of one 32-bit image; its AND mask hides the pixels of alpha 0.
std::string IconFile() {
  std::string image;
  Put32(image, 40);
  Put32(image, kSide);
  Put32(image, 2 * kHigh);
  Put16(image, 1);
  Put16(image, 32);
  for (int i = 0; i < 6; ++i) Put32(image, 0);
  for (Integer y = kHigh - 1; y >= 0; --y)
    for (Integer x = 0; x < kSide; ++x) Put32(image, IconPixel(x, y));
  for (Integer y = kHigh - 1; y >= 0; --y) {
    unsigned bits = 0;
    for (Integer x = 0; x < kSide; ++x)
      if ((IconPixel(x, y) >> 24) == 0) bits |= 0x80u >> x;
    image.append({char(bits), 0, 0, 0});
  }
  std::string file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, 1);
  file.append({char(kSide), char(kHigh), 0, 0});
  Put16(file, 1);
  Put16(file, 32);
  Put32(file, static_cast<unsigned>(image.size()));
  Put32(file, 22);
  return file + image;
}

void AddPng(TsAlphaImageList& list) {
  TsImgListItem* item = list.Items().Add();
  item->ImageFormat = ifPNG;
  item->ImgData().LoadFromFile(kPngFixtures + "half_transparent.png");
}

void AddIcon(TsAlphaImageList& list) {
  TsImgListItem* item = list.Items().Add();
  item->ImageFormat = ifICO;
  const std::string file = IconFile();
  item->ImgData().WriteBuffer(file.data(), static_cast<Int64>(file.size()));
}

TPixel32 At(const TDib& bitmap, Integer x, Integer y) { return testing::PixelOf(bitmap, x, y); }

// Red, green and blue of a canvas pixel as 0xRRGGBB.
TPixel32 ColourAt(TBitmap& bitmap, Integer x, Integer y) { return testing::PixelOf(bitmap.Dib(), x, y) & 0xFFFFFFu; }

bool Near(TPixel32 a, TPixel32 b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int difference = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (difference > tolerance || difference < -tolerance) return false;
  }
  return true;
}

class AlphaImageListTest : public ::testing::Test {
 protected:
  AlphaImageListTest() : list(nullptr, kSide, kHigh) {
    AddPng(list);
    AddIcon(list);
    list.GenerateSystemList();
  }

  TsAlphaImageList list;
};

TEST_F(AlphaImageListTest, KeepsPngAndIconImagesWithTheirAlpha) {
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items().Items(0)->SourceWidth, kSide);
  EXPECT_EQ(list.Items().Items(1)->SourceHeight, kHigh);
  const auto png = list.GetBitmap32(0, kSide, kHigh);
  const auto icon = list.GetBitmap32(1, kSide, kHigh);
  ASSERT_TRUE(png && icon);
  ASSERT_EQ(icon->Width(), kSide);
  for (Integer y = 0; y < kHigh; ++y)
    for (Integer x = 0; x < kSide; ++x) {
      SCOPED_TRACE(::testing::Message() << x << ", " << y);
      EXPECT_EQ(At(*png, x, y) >> 24, PngPixel(x, y) >> 24);
      if (x >= 4) {
        EXPECT_EQ(At(*png, x, y), PngPixel(x, y));
      }
      EXPECT_EQ(At(*icon, x, y) >> 24, IconPixel(x, y) >> 24);
      if ((IconPixel(x, y) >> 24) == 0xFF) {
        EXPECT_EQ(At(*icon, x, y), IconPixel(x, y));
      }
    }
  EXPECT_EQ(list.GetBitmap32(2, kSide, kHigh), nullptr);
  EXPECT_EQ(list.GetBitmap32(-1, kSide, kHigh), nullptr);
}

// The background colour set through the list is kept; without one the platform list's own colour
// is answered, whatever changed it; a copy takes the source's.
TEST_F(AlphaImageListTest, BackgroundColourKeepsWhatWasSetThroughTheList) {
  EXPECT_EQ(list.StoredBkColor(), clNone);
  EXPECT_EQ(list.BkColor(), clNone);
  list.SetBkColor(0x0000FF);
  EXPECT_EQ(::ImageList_GetBkColor(list.Handle()), static_cast<COLORREF>(0x0000FF));
  ::ImageList_SetBkColor(list.Handle(), 0x00FF00);
  EXPECT_EQ(list.BkColor(), 0x0000FF);
  list.SetBkColor(clNone);
  ::ImageList_SetBkColor(list.Handle(), 0x00FF00);
  EXPECT_EQ(list.BkColor(), 0x00FF00);

  TsAlphaImageList copy(nullptr, kSide, kHigh);
  copy.Assign(&list);
  EXPECT_EQ(copy.StoredBkColor(), 0x00FF00);
  EXPECT_EQ(copy.BkColor(), 0x00FF00);
}

TEST_F(AlphaImageListTest, DrawsBlendedOverRedShowingRedExactlyWhereAlphaIsZero) {
  for (Integer index : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "image " << index);
    TBitmap canvas(kSide + 2, kHigh + 2, pf32bit);
    canvas.Canvas()->Brush()->SetColor(clRed);
    canvas.Canvas()->FillRect(Rect(0, 0, kSide + 2, kHigh + 2));
    // A disabled draw of the icon looks like an enabled one.
    list.Draw(canvas.Canvas(), 1, 1, index, index == 0);
    testing::WritePngDump("alpha-image-list-" + std::to_string(index), canvas.Dib());
    for (Integer y = 0; y < kHigh + 2; ++y)
      for (Integer x = 0; x < kSide + 2; ++x) {
        SCOPED_TRACE(::testing::Message() << x << ", " << y);
        const bool inside = x >= 1 && x <= kSide && y >= 1 && y <= kHigh;
        const TPixel32 source = !inside ? 0u : index == 0 ? PngPixel(x - 1, y - 1) : IconPixel(x - 1, y - 1);
        const TPixel32 alpha = source >> 24, shown = ColourAt(canvas, x, y);
        if (alpha == 0) {
          EXPECT_EQ(shown, 0xFF0000u);
        } else if (alpha == 0xFF) {
          EXPECT_TRUE(Near(shown, source, 1)) << std::hex << shown;
        } else {
          // Half transparent: half way between red and the colour.
          const TPixel32 half = ((0xFFu + ((source >> 16) & 0xFF)) / 2) << 16 | ((source >> 8) & 0xFF) / 2 << 8 |
                                (source & 0xFF) / 2;
          EXPECT_TRUE(Near(shown, half, 3)) << std::hex << shown;
        }
      }
  }
}

TEST_F(AlphaImageListTest, HandsOutBitmapsThroughItsCache) {
  // The PNG has the list's size: it comes at that size whatever is asked.
  const auto own = list.GetBitmap32(0, 2 * kSide, 2 * kHigh);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->Width(), kSide);

  TsAlphaImageList large(nullptr, 2 * kSide, 2 * kHigh);
  AddPng(large);
  large.GenerateSystemList();
  const TsImgListItem& item = *large.Items().Items(0);
  const auto first = large.GetBitmap32(0, 2 * kSide, 2 * kHigh);
  ASSERT_TRUE(first && item.CachedBitmap());
  EXPECT_EQ(first->Width(), 2 * kSide);
  EXPECT_EQ(first->Height(), 2 * kHigh);
  EXPECT_EQ(testing::PixelOf(*first, 0, 0) >> 24, 0u) << "resampled: still transparent on the left";
  EXPECT_EQ(testing::PixelOf(*first, 2 * kSide - 1, 0) >> 24, 0xFFu);
  const TDib* cache = item.CachedBitmap();
  const auto second = large.GetBitmap32(0, 2 * kSide, 2 * kHigh);
  ASSERT_TRUE(second);
  EXPECT_NE(second.get(), first.get());
  EXPECT_EQ(item.CachedBitmap(), cache) << "the same size: a copy of the cached bitmap";
  EXPECT_EQ(testing::PixelsOf(*second), testing::PixelsOf(*first));
  const auto small = large.GetBitmap32(0, 4, 3);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->Width(), 4);
  EXPECT_EQ(item.CachedBitmap()->Width(), 4) << "another size replaces the cache";

  // Without kept items the images come from the platform list's icons, alpha included.
  TsAlphaImageList bare(nullptr, kSide, kHigh);
  bare.SetKeepItems(false);
  AddPng(bare);
  bare.GenerateSystemList();
  EXPECT_EQ(bare.Items().Count(), 0);
  const auto fromIcon = bare.GetBitmap32(0, kSide, kHigh);
  ASSERT_TRUE(fromIcon);
  EXPECT_EQ(testing::PixelOf(*fromIcon, 0, 0) >> 24, 0u);
  EXPECT_EQ(testing::PixelOf(*fromIcon, kSide - 1, 0) >> 24, 0xFFu);
}

TEST_F(AlphaImageListTest, RepairsAnImageAddedWithoutAlpha) {
  // Green with a magenta key block, every alpha byte 0, added through the standard interface.
  TBitmap plain(kSide, kHigh, pf32bit);
  for (Integer y = 0; y < kHigh; ++y)
    for (Integer x = 0; x < kSide; ++x) testing::SetPixelOf(plain.Dib(), x, y, x < 2 && y < 2 ? KeyPixel : 0x0000C000u);
  ASSERT_EQ(list.Add(&plain, nullptr), 2);
  const auto repaired = list.GetBitmap32(2, kSide, kHigh);
  ASSERT_TRUE(repaired);
  for (Integer y = 0; y < kHigh; ++y)
    for (Integer x = 0; x < kSide; ++x)
      EXPECT_EQ(testing::PixelOf(*repaired, x, y) >> 24, x < 2 && y < 2 ? 0u : 0xFFu) << x << ", " << y;
  EXPECT_EQ(testing::PixelOf(*list.GetBitmap32(0, kSide, kHigh), kSide - 1, 0) >> 24, 0xFFu)
      << "the items' images stay as they were";
}

TEST_F(AlphaImageListTest, DrawsOneFrameOfAStrip) {
  // Two frames 4 wide: frame 1 is the opaque half of the PNG, frame 0 the transparent one.
  for (Integer frame : {1, 5}) {
    TDib target = testing::FilledBitmap(kSide, kHigh + 2, 0xFFFF0000u);
    const TSize size = DrawImageListFrame(list, target, 1, 1, 2, frame, 0, false, 0, clNone);
    EXPECT_EQ(size, (TSize{4, kHigh}));
    for (Integer y = 0; y < kHigh; ++y)
      for (Integer x = 0; x < 4; ++x)
        EXPECT_TRUE(Near(At(target, 1 + x, 1 + y), PngPixel(4 + x, y), 1)) << x << ", " << y << " frame " << frame;
    EXPECT_EQ(At(target, 5, 1), 0xFFFF0000u);
    EXPECT_EQ(At(target, 0, 1), 0xFFFF0000u);
  }
  TDib target = testing::FilledBitmap(kSide, kHigh, 0xFFFF0000u);
  DrawImageListFrame(list, target, 0, 0, 2, 0, 0, false, 0, clNone);
  EXPECT_EQ(testing::PixelsOf(target), testing::PixelsOf(testing::FilledBitmap(kSide, kHigh, 0xFFFF0000u)))
      << "the transparent frame leaves the target";
}

TEST_F(AlphaImageListTest, AnItemIsStoredAsItsWholeFileAfterItsLength) {
  const TsImgListItem& icon = *list.Items().Items(1);
  TMemoryStream stored;
  icon.WriteImgData(stored);
  const std::string file = IconFile();
  ASSERT_EQ(stored.Size(), static_cast<Int64>(4 + file.size()));
  Integer length = 0;
  std::memcpy(&length, stored.Memory(), 4);
  EXPECT_EQ(length, static_cast<Integer>(file.size()));
  EXPECT_EQ(std::memcmp(static_cast<const Byte*>(stored.Memory()) + 4, file.data(), file.size()), 0);

  TsAlphaImageList copy(nullptr, kSide, kHigh);
  TsImgListItem* item = copy.Items().Add();
  item->ImageFormat = ifICO;
  stored.SetPosition(0);
  item->ReadImgData(stored);
  copy.GenerateSystemList();
  EXPECT_EQ(testing::PixelsOf(*copy.GetBitmap32(0, kSide, kHigh)), testing::PixelsOf(*list.GetBitmap32(1, kSide, kHigh)));
  // A length beyond what the stream holds is refused before anything is read.
  stored.SetSize(stored.Size() - 1);
  stored.SetPosition(0);
  EXPECT_THROW(item->ReadImgData(stored), EReadError);
}

}  // namespace
}  // namespace alpha_image_list_test
}  // namespace tervane

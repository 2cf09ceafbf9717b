// The portable DIB: the layout of every pixel format in both row orders, the conversions the
// painters rely on (24 to 32 bits leaves alpha 0), resizing, copies, palettes, and under Windows
// the DIB section that GDI draws on.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics/Dib.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {
namespace {

constexpr TRowOrder BothOrders[] = {TRowOrder::TopDown, TRowOrder::BottomUp};

// Copies the bytes as they lie in memory, padding included if the count reaches it; bytes must not
// exceed RowBytes().
std::vector<Byte> Row(const TDib& dib, Integer y, Integer bytes) {
  return std::vector<Byte>(dib.ScanLine(y), dib.ScanLine(y) + bytes);
}

TEST(DibTest, EachFormatHasItsRowSizeAndIndexedFormatsAGreyRamp) {
  struct Case {
    TPixelFormat Format;
    Integer Bits, RowBytes, PaletteSize;
  };
  // Rows are padded to a multiple of four bytes: five pixels of 24 bits take 15 bytes and so 16,
  // five of 1 bit fit in one byte and still take 4. pf15bit stores 16 bits per pixel, 10 bytes
  // padded to 12.
  for (const Case& c : {Case{pf1bit, 1, 4, 2},
                        {pf4bit, 4, 4, 16},
                        {pf8bit, 8, 8, 256},
                        {pf15bit, 16, 12, 0},
                        {pf24bit, 24, 16, 0},
                        {pf32bit, 32, 20, 0}}) {
    const TDib dib(5, 2, c.Format);
    EXPECT_EQ(dib.BitsPerPixel(), c.Bits);
    EXPECT_EQ(dib.RowBytes(), c.RowBytes) << c.Bits;
    ASSERT_EQ(dib.Palette().size(), static_cast<std::size_t>(c.PaletteSize));
    if (c.PaletteSize) {
      EXPECT_EQ(dib.Palette().front(), (TPaletteEntry{0, 0, 0, 0}));
      EXPECT_EQ(dib.Palette().back(), (TPaletteEntry{255, 255, 255, 0}));
    }
    EXPECT_EQ(Row(dib, 1, c.RowBytes), std::vector<Byte>(static_cast<std::size_t>(c.RowBytes), 0));
  }
  EXPECT_THROW(TDib(2, 2, pf16bit), EInvalidGraphicOperation);
  EXPECT_THROW(TDib(2, 2, pfDevice), EInvalidGraphicOperation);
  // A negative width is taken as 0 and gives an empty bitmap, without an exception.
  const TDib negative(-4, 3);
  EXPECT_TRUE(negative.Empty());
  EXPECT_EQ(negative.Width(), 0);
}

TEST(DibTest, RowsRunDownwardsOrUpwardsInMemoryAndStayInside) {
  for (TRowOrder order : BothOrders) {
    TDib dib(3, 4, pf32bit, order);
    const std::ptrdiff_t delta = dib.ScanLine(1) - dib.ScanLine(0);
    // Three pixels of four bytes make 12 bytes a row. Bottom-up memory starts with the last row,
    // so going down one row steps 12 bytes back; code walking the rows must use this signed step.
    EXPECT_EQ(delta, order == TRowOrder::TopDown ? 12 : -12);
    EXPECT_EQ(dib.ScanLine(3) - dib.ScanLine(0), 3 * delta);
    EXPECT_THROW(dib.ScanLine(4), EInvalidGraphicOperation);
    EXPECT_THROW(dib.ScanLine(-1), EInvalidGraphicOperation);
  }
  TDib empty;
  EXPECT_THROW(empty.ScanLine(0), EInvalidGraphicOperation);
  // 70000 * 70000 is 4900000000 pixels, more than 32 bits can count, so a size computed in 32 bits
  // would wrap to a smaller one.
  EXPECT_THROW(TDib(70000, 70000), EOutOfResources) << "refused before anything is allocated";
}

TEST(DibTest, EveryFormatConvertsToThirtyTwoBitsWithAlphaZero) {
  for (TRowOrder order : BothOrders) {
    TDib one(10, 1, pf1bit, order);
    // Palette entries list blue, green, red, like the pixels, so entry 1 comes out as the bytes 4,
    // 5, 6.
    one.SetPalette({{1, 2, 3, 0}, {4, 5, 6, 0}});
    one.ScanLine(0)[0] = 0x80;  // pixel 0 set, the highest bit first
    one.ScanLine(0)[1] = 0x40;  // pixel 9
    TDib four(3, 1, pf4bit, order);
    four.ScanLine(0)[0] = 0x1F;  // pixel 0 is entry 1, pixel 1 entry 15
    four.ScanLine(0)[1] = 0x80;
    TDib eight(2, 1, pf8bit, order);
    eight.ScanLine(0)[1] = 200;
    TDib fifteen(2, 1, pf15bit, order);
    const Word word = (31 << 10) | (16 << 5) | 1;  // red 31, green 16, blue 1
    std::memcpy(fifteen.ScanLine(0), &word, 2);
    TDib twentyFour(1, 1, pf24bit, order);
    const Byte bgr[] = {10, 20, 30};
    std::memcpy(twentyFour.ScanLine(0), bgr, sizeof bgr);
    for (TDib* dib : {&one, &four, &eight, &fifteen, &twentyFour}) {
      dib->SetPixelFormat(pf32bit);
      EXPECT_EQ(dib->PixelFormat(), pf32bit);
      EXPECT_EQ(dib->RowOrder(), order);
      EXPECT_TRUE(dib->Palette().empty());
    }
    EXPECT_EQ(Row(one, 0, 8), (std::vector<Byte>{4, 5, 6, 0, 1, 2, 3, 0}));
    // Pixel 9 starts at byte 9 * 4 = 36.
    EXPECT_EQ(Row(one, 0, 40)[36], 4);
    // The high half of a byte is the left pixel. The 16 greys are 17 apart, so entries 1, 15 and 8
    // give 17, 255 and 136.
    EXPECT_EQ(Row(four, 0, 12), (std::vector<Byte>{17, 17, 17, 0, 255, 255, 255, 0, 136, 136, 136, 0}));
    EXPECT_EQ(Row(eight, 0, 8), (std::vector<Byte>{0, 0, 0, 0, 200, 200, 200, 0}));
    // A 5-bit value v expands to v * 8 + v / 4 in whole numbers: 1 gives 8, 16 gives 132, 31 gives
    // 255. Multiplying by 8 alone would stop at 248, short of full white.
    EXPECT_EQ(Row(fifteen, 0, 4), (std::vector<Byte>{8, 132, 255, 0})) << "5-bit channels scale to the full range";
    EXPECT_EQ(Row(twentyFour, 0, 4), (std::vector<Byte>{10, 20, 30, 0})) << "24 to 32 bits leaves alpha 0";
  }
}

TEST(DibTest, ThirtyTwoBitsConvertDownToTwentyFourFifteenAndGreyButNotToOtherIndexes) {
  TDib dib(2, 1, pf32bit, TRowOrder::BottomUp);
  const Byte pixels[] = {10, 20, 30, 40, 255, 128, 7, 99};
  std::memcpy(dib.ScanLine(0), pixels, sizeof pixels);
  TDib copy = dib;
  copy.SetPixelFormat(pf24bit);
  EXPECT_EQ(Row(copy, 0, 6), (std::vector<Byte>{10, 20, 30, 255, 128, 7}));
  copy.SetPixelFormat(pf15bit);
  copy.SetPixelFormat(pf24bit);
  // Going to 15 bits drops the low three bits of a channel: 30 becomes 3 and returns as 24, 128
  // becomes 16 and returns as 132, 7 becomes 0.
  EXPECT_EQ(Row(copy, 0, 6), (std::vector<Byte>{8, 16, 24, 255, 132, 0}));
  EXPECT_THROW(dib.SetPixelFormat(pf4bit), EInvalidGraphicOperation);
  EXPECT_EQ(dib.PixelFormat(), pf32bit) << "a refused conversion keeps the pixels";
  TDib empty;
  // With no pixels to convert, an empty bitmap may take the format refused above, and gets its
  // palette.
  empty.SetPixelFormat(pf4bit);
  EXPECT_EQ(empty.Palette().size(), 16u);
  EXPECT_THROW(TDib(2, 1, pf15bit).SetPixelFormat(pf1bit), EInvalidGraphicOperation);
}

// To 8 bits: the grey ramp, each pixel the nearest grey (the rounded mean of its channels), so
// grey levels and the alpha a channel copy put in all three channels survive exactly.
TEST(DibTest, ConvertingToEightBitsGivesTheNearestGrey) {
  TDib dib(6, 1, pf32bit, TRowOrder::BottomUp);
  const Byte pixels[] = {0, 0, 0, 9, 127, 127, 127, 0, 200, 200, 200, 0, 255, 255, 255, 0,
                         0, 0, 1, 0, 30, 60, 91, 0};  // B, G, R, A
  std::memcpy(dib.ScanLine(0), pixels, sizeof pixels);
  dib.SetPixelFormat(pf8bit);
  EXPECT_EQ(dib.RowOrder(), TRowOrder::BottomUp);
  // The last pixel has the mean (30 + 60 + 91) / 3 = 60.3 and becomes 60; the fifth has 1 / 3 and
  // becomes 0. The alpha of 9 in the first pixel plays no part.
  EXPECT_EQ(Row(dib, 0, 6), (std::vector<Byte>{0, 127, 200, 255, 0, 60}));
  ASSERT_EQ(dib.Palette().size(), 256u);
  EXPECT_EQ(dib.Palette()[127], (TPaletteEntry{127, 127, 127, 0}));
  dib.SetPixelFormat(pf24bit);
  EXPECT_EQ(Row(dib, 0, 9), (std::vector<Byte>{0, 0, 0, 127, 127, 127, 200, 200, 200}));
}

TEST(DibTest, SizeChangesKeepTheCommonPixelsAndCopiesOwnTheirs) {
  for (TRowOrder order : BothOrders) {
    TDib dib(2, 2, pf24bit, order);
    dib.ScanLine(0)[0] = 1;
    // Byte 5 is the last channel of the right pixel; two bytes of padding follow. After growing,
    // it must still be at byte 5 of row 1, with the new pixels zero.
    dib.ScanLine(1)[5] = 2;
    dib.SetSize(3, 3);
    EXPECT_EQ(Row(dib, 0, 9), (std::vector<Byte>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Row(dib, 1, 9), (std::vector<Byte>{0, 0, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(Row(dib, 2, 9), std::vector<Byte>(9, 0));
    // The pixel kept is the top left one in both orders. In bottom-up memory the top row comes
    // last, so cutting the buffer short would keep the wrong row.
    dib.SetSize(1, 1);
    EXPECT_EQ(Row(dib, 0, 3), (std::vector<Byte>{1, 0, 0}));

    TDib copy = dib;
    copy.ScanLine(0)[0] = 9;
    EXPECT_EQ(dib.ScanLine(0)[0], 1);
    TDib moved = std::move(copy);
    EXPECT_EQ(moved.ScanLine(0)[0], 9);
    EXPECT_TRUE(copy.Empty());  // NOLINT: the moved-from state is part of the contract
    dib.SetSize(0, 5);
    EXPECT_TRUE(dib.Empty());
  }
}

TEST(DibTest, PalettesBelongToIndexedFormatsOnly) {
  TDib dib(2, 2, pf4bit);
  dib.SetPalette({{9, 8, 7, 0}});
  ASSERT_EQ(dib.Palette().size(), 16u);
  EXPECT_EQ(dib.Palette()[0], (TPaletteEntry{9, 8, 7, 0}));
  // Entries not given become zero; nothing of the earlier grey ramp remains.
  EXPECT_EQ(dib.Palette()[15], (TPaletteEntry{}));
  EXPECT_THROW(dib.SetPalette(TPalette(17)), EInvalidGraphicOperation);
  TDib colour(2, 2);
  EXPECT_THROW(colour.SetPalette({{1, 1, 1, 0}}), EInvalidGraphicOperation);
}

#ifdef _WIN32

// What GDI draws into the section is what the scan lines read, in either row order.
TEST(DibTest, UnderWindowsThePixelsAreADibSectionThatGdiDrawsOn) {
  for (TRowOrder order : BothOrders) {
    TDib dib(4, 3, pf32bit, order);
    ASSERT_NE(dib.Handle(), nullptr);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // GDI draws on a bitmap only while it is selected into a device context. It has to be selected
    // out again before dib frees it, since a selected bitmap can't be deleted.
    HGDIOBJ old = ::SelectObject(dc, static_cast<HBITMAP>(dib.Handle()));
    ::SetPixel(dc, 3, 0, RGB(10, 20, 30));
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    EXPECT_EQ(Row(dib, 0, 16)[12], 30) << "blue first";
    EXPECT_EQ(Row(dib, 0, 16)[14], 10);
  }
  EXPECT_EQ(TDib().Handle(), nullptr);
}

TEST(DibTest, UnderWindowsADibSectionCanBeAdoptedAndGivenUp) {
  // BITMAPINFO declares room for one colour only, while an 8-bit section reads 256 behind the
  // header.
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
  } info{};
  info.Header.biSize = sizeof info.Header;
  info.Header.biWidth = 3;
  info.Header.biHeight = 2;  // bottom-up
  info.Header.biPlanes = 1;
  info.Header.biBitCount = 8;
  info.Header.biCompression = BI_RGB;
  info.Colors[5] = {50, 60, 70, 0};
  void* bits = nullptr;
  HBITMAP section =
      ::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  static_cast<Byte*>(bits)[0] = 5;  // the bottom row comes first in memory
  // Size, format, row order and palette are all read back from the section itself.
  TDib dib = TDib::FromHandle(section);
  EXPECT_EQ(dib.PixelFormat(), pf8bit);
  EXPECT_EQ(dib.RowOrder(), TRowOrder::BottomUp);
  EXPECT_EQ(dib.Width(), 3);
  EXPECT_EQ(dib.Height(), 2);
  EXPECT_EQ(dib.Palette()[5], (TPaletteEntry{50, 60, 70, 0}));
  EXPECT_EQ(dib.ScanLine(1)[0], 5);
  dib.SetPixelFormat(pf32bit);
  EXPECT_EQ(Row(dib, 1, 4), (std::vector<Byte>{50, 60, 70, 0}));
  // ReleaseHandle passes ownership to the caller, which has to delete the section.
  void* handle = dib.ReleaseHandle();
  EXPECT_TRUE(dib.Empty());
  EXPECT_NE(handle, nullptr);
  EXPECT_NE(handle, section) << "the conversion made a new section";
  ::DeleteObject(static_cast<HBITMAP>(handle));
  EXPECT_THROW(TDib::FromHandle(nullptr), EInvalidGraphicOperation);
}

// A section handed out and taken back keeps its row order: row 0 stays the top row.
TEST(DibTest, ASectionGivenUpAndTakenBackKeepsItsRows) {
  for (TRowOrder order : {TRowOrder::TopDown, TRowOrder::BottomUp}) {
    TDib dib(2, 3, pf8bit, order);
    dib.ScanLine(0)[0] = 7;
    dib.ScanLine(2)[1] = 9;
    // Neither bitmap owns the section between the two calls. Read in the wrong order, the rows
    // would be mirrored and the 7 of row 0 would turn up in row 2.
    TDib back = TDib::FromHandle(dib.ReleaseHandle());
    EXPECT_EQ(back.RowOrder(), order);
    EXPECT_EQ(back.ScanLine(0)[0], 7);
    EXPECT_EQ(back.ScanLine(2)[1], 9);
  }
}

#endif

}  // namespace
}  // namespace tervane

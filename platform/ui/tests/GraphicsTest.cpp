// GDI objects, the canvas, bitmaps and icons.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/classes/Streams.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

// Written as escaped bytes so that the name does not depend on how the compiler reads the source
// encoding; it goes with HANGEUL_CHARSET and the narrow GDI calls.
const char kFixedFont[] = "\xB1\xBC\xB8\xB2\xC3\xBC";  // 굴림체

// Reads a pixel straight from the bitmap's memory as 0xAARRGGBB, the reverse of COLORREF's byte
// order, so clRed reads as 0xFF0000. A wrong format is only recorded as a failure and the read
// goes on. The column is not checked here, so x must be below the width. Callers mask with
// 0xFFFFFF where the top byte does not matter.
DWORD PixelAt(TBitmap& bitmap, Integer x, Integer y) {
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
  return static_cast<const DWORD*>(bitmap.ScanLine(y))[x];
}

TEST(GraphicsTest, ColorToRGBResolvesSystemColours) {
  EXPECT_EQ(ColorToRGB(clBtnFace), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clWindowText), ::GetSysColor(COLOR_WINDOWTEXT));
  // An ordinary colour value passes through unchanged; only the system colours need a lookup.
  EXPECT_EQ(ColorToRGB(13434053), 13434053u);
  EXPECT_EQ(ColorToRGB(clBlue), RGB(0, 0, 255));
}

TEST(GraphicsTest, AFontCreatesTheHandleItDescribesAndReadsOneItIsGiven) {
  TFont font;
  font.SetName(kFixedFont);
  font.SetCharset(HANGEUL_CHARSET);
  // A negative height asks GDI for the character height without internal leading. At 96 pixels per
  // inch 13 pixels are 13 * 72 / 96 = 9.75 points, which Size reports as 10.
  font.SetHeight(-13);
  font.SetStyle({fsBold, fsUnderline});
  LOGFONTA logFont{};
  ASSERT_EQ(::GetObjectA(font.Handle(), sizeof logFont, &logFont), static_cast<int>(sizeof logFont));
  EXPECT_STREQ(logFont.lfFaceName, kFixedFont);
  EXPECT_EQ(logFont.lfCharSet, HANGEUL_CHARSET);
  EXPECT_EQ(logFont.lfHeight, -13);
  EXPECT_EQ(logFont.lfWeight, FW_BOLD);
  EXPECT_TRUE(logFont.lfUnderline);
  EXPECT_EQ(font.Size(), 10);  // -13 pixels at 96 pixels per inch

  // A colour change keeps the handle; any other change makes a new one.
  HFONT handle = font.Handle();
  // Colour is not part of a LOGFONT, so the existing GDI font still fits; height is, so the change
  // below needs another font.
  font.SetColor(clRed);
  EXPECT_EQ(font.Handle(), handle);
  font.SetHeight(-16);
  EXPECT_NE(font.Handle(), handle);

  LOGFONTA given{};
  given.lfHeight = -20;
  given.lfWeight = FW_NORMAL;
  given.lfItalic = TRUE;
  given.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(given.lfFaceName, "Arial");
  TFont adopted;
  // The handle is handed over and the test does not delete it; name, height and style are then
  // read back from the GDI font.
  adopted.SetHandle(::CreateFontIndirectA(&given));
  EXPECT_EQ(adopted.Name(), "Arial");
  EXPECT_EQ(adopted.Height(), -20);
  EXPECT_EQ(adopted.Style(), TFontStyles{fsItalic});
}

TEST(GraphicsTest, HangulTextMeasuresDoubleWidth) {
  TBitmap bitmap(10, 10);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Font()->SetName(kFixedFont);
  canvas.Font()->SetCharset(HANGEUL_CHARSET);
  canvas.Font()->SetHeight(-13);
  const TSize hangul = canvas.TextExtent("\xB0\xA1\xB3\xAA");  // 가나
  const TSize latin = canvas.TextExtent("ABCD");
  EXPECT_GT(hangul.cx, 0);
  // Two Hangul syllables should take the cells of four Latin letters in a fixed-pitch font. The
  // tolerance is a quarter of the width plus one: for a width of 28 it allows 8 pixels either way.
  EXPECT_NEAR(hangul.cx, latin.cx, latin.cx / 4 + 1);
  EXPECT_EQ(canvas.TextWidth(""), 0);
  EXPECT_GT(canvas.TextHeight("W"), 10);
}

TEST(GraphicsTest, ABitmapIsATopDownDibWithPixelAccess) {
  TBitmap bitmap(4, 3, pf32bit);
  EXPECT_EQ(bitmap.HandleType(), bmDIB);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Brush()->SetColor(RGBColor(10, 20, 30));
  canvas.FillRect(Rect(0, 0, 4, 3));
  canvas.SetPixel(1, 0, clRed);
  EXPECT_EQ(PixelAt(bitmap, 1, 0) & 0xFFFFFF, 0xFF0000u) << "row 0 is the top row, BGRA";
  // The brush colour 10, 20, 30 is 0x0A, 0x14, 0x1E, with red in the highest of the three bytes.
  EXPECT_EQ(PixelAt(bitmap, 0, 2) & 0xFFFFFF, 0x0A141Eu);
  // Writing through ScanLine shows on the canvas.
  static_cast<DWORD*>(bitmap.ScanLine(2))[3] = 0x00123456;
  EXPECT_EQ(static_cast<COLORREF>(canvas.Pixel(3, 2)), RGB(0x12, 0x34, 0x56));
  // Valid rows for a height of 3 are 0 to 2, so both neighbours of that range must throw.
  EXPECT_THROW(bitmap.ScanLine(3), EInvalidGraphicOperation);
  EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
  // Growing keeps the pixels already there.
  bitmap.SetSize(6, 5);
  EXPECT_EQ(PixelAt(bitmap, 1, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(PixelAt(bitmap, 3, 2), 0x00123456u);
  // The area added by growing reads as zero, including the top byte.
  EXPECT_EQ(PixelAt(bitmap, 5, 4), 0u);
}

TEST(GraphicsTest, TwentyFourBitPixelsConvertToThirtyTwoBitsAndBack) {
  TBitmap bitmap(3, 2, pf24bit);
  auto* row = static_cast<Byte*>(bitmap.ScanLine(1));
  row[0] = 0x11;  // B
  row[1] = 0x22;  // G
  row[2] = 0x33;  // R
  // Pixel 2 starts at byte 2 * 3 = 6, so this sets its blue byte only and the pixel becomes
  // 0x000000AA after conversion.
  row[6] = 0xAA;
  bitmap.SetPixelFormat(pf32bit);
  EXPECT_EQ(PixelAt(bitmap, 0, 1), 0x00332211u) << "converted pixels keep their colour with alpha 0";
  EXPECT_EQ(PixelAt(bitmap, 2, 1), 0x000000AAu);
  // Going back to 24 bits drops the 0xFF in the top byte; blue 0x66 comes first in the row and red
  // 0x44 third.
  static_cast<DWORD*>(bitmap.ScanLine(0))[0] = 0xFF445566;
  bitmap.SetPixelFormat(pf24bit);
  const auto* back = static_cast<const Byte*>(bitmap.ScanLine(0));
  EXPECT_EQ(back[0], 0x66);
  EXPECT_EQ(back[2], 0x44);
  EXPECT_THROW(bitmap.SetPixelFormat(pf16bit), EInvalidGraphicOperation);
}

TEST(GraphicsTest, BitmapsSurviveABmpRoundTripAndAssign) {
  for (TPixelFormat format : {pf24bit, pf32bit}) {
    SCOPED_TRACE(format);
    TBitmap source(5, 3, format);
    for (Integer y = 0; y < 3; ++y) {
      auto* row = static_cast<Byte*>(source.ScanLine(y));
      // Row bytes are 16 or 20 here, so the largest value is 2 * 40 + 19 = 99 and nothing wraps.
      // The rows hold separate ranges, from 0, 40 and 80, so swapped or shifted rows would be
      // noticed.
      for (Integer i = 0; i < source.RowBytes(); ++i) row[i] = static_cast<Byte>(y * 40 + i);
    }
    TMemoryStream stream;
    source.SaveToStream(stream);
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    ASSERT_EQ(loaded.Width(), 5);
    ASSERT_EQ(loaded.Height(), 3);
    EXPECT_EQ(loaded.PixelFormat(), format);
    TBitmap copy;
    copy.Assign(&loaded);
    for (Integer y = 0; y < 3; ++y) {
      // Only pixel bytes are compared after the round trip: a 24-bit row has 5 * 3 = 15 of them
      // and one byte of padding. The assigned copy below is compared over the whole row, padding
      // included.
      EXPECT_EQ(std::memcmp(loaded.ScanLine(y), source.ScanLine(y),
                            static_cast<std::size_t>(5 * (format == pf24bit ? 3 : 4))),
                0);
      EXPECT_EQ(std::memcmp(copy.ScanLine(y), loaded.ScanLine(y), static_cast<std::size_t>(loaded.RowBytes())), 0);
    }
  }
  TMemoryStream garbage;
  // The data begins with the BM signature, so checking the signature alone would not be enough to
  // refuse it.
  garbage.WriteBuffer("BMnot a bitmap at all", 21);
  garbage.SetPosition(0);
  TBitmap bad;
  EXPECT_THROW(bad.LoadFromStream(garbage), EInvalidGraphic);
}

TEST(GraphicsTest, ATransparentBitmapLeavesItsKeyColourOut) {
  TBitmap glyph(4, 4, pf24bit);
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(Rect(0, 0, 4, 4));
  glyph.Canvas()->Brush()->SetColor(clBlue);
  glyph.Canvas()->FillRect(Rect(1, 1, 3, 3));
  EXPECT_EQ(glyph.TransparentColor(), clFuchsia) << "the bottom-left pixel's colour";
  glyph.SetTransparent(true);

  TBitmap target(6, 6, pf32bit);
  target.Canvas()->Brush()->SetColor(clLime);
  target.Canvas()->FillRect(Rect(0, 0, 6, 6));
  // Drawing at (1, 1) puts glyph pixel (0, 0), part of the fuchsia frame, on target (1, 1), and
  // the blue glyph pixel (1, 1) on target (2, 2).
  target.Canvas()->Draw(1, 1, glyph);
  EXPECT_EQ(PixelAt(target, 1, 1) & 0xFFFFFF, 0x00FF00u) << "key colour drawn";
  EXPECT_EQ(PixelAt(target, 2, 2) & 0xFFFFFF, 0x0000FFu);
  glyph.SetTransparent(false);
  target.Canvas()->Draw(1, 1, glyph);
  EXPECT_EQ(PixelAt(target, 1, 1) & 0xFFFFFF, 0xFF00FFu);
  // A fixed transparent colour wins over the corner.
  glyph.SetTransparentColor(clBlue);
  // Setting a colour also switches the mode to fixed, so the fuchsia corner is no longer
  // consulted.
  EXPECT_EQ(glyph.TransparentMode(), tmFixed);
  EXPECT_EQ(glyph.TransparentColor(), clBlue);
}

TEST(GraphicsTest, ACanvasDrawsOnAHandleSetFromOutsideAndCopiesRectangles) {
  TBitmap source(4, 4, pf32bit);
  source.Canvas()->Brush()->SetColor(clRed);
  source.Canvas()->FillRect(Rect(0, 0, 4, 4));
  TBitmap target(8, 8, pf32bit);

  // A canvas of our own drawing into the target bitmap's DC.
  HDC dc = ::CreateCompatibleDC(nullptr);
  // GDI lets a bitmap be selected into only one memory DC at a time, so the test does not use the
  // target's own canvas. The previous object is kept to be selected back before the DC is deleted.
  HGDIOBJ old = ::SelectObject(dc, target.Handle());
  {
    TCanvas canvas;
    EXPECT_THROW(canvas.Handle(), EInvalidGraphicOperation);
    canvas.SetHandle(dc);
    canvas.Brush()->SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, 8, 8));
    // The red square covers columns and rows 2 to 5, so (3, 3) turns red while (0, 0) stays white.
    canvas.CopyRect(Rect(2, 2, 6, 6), *source.Canvas(), Rect(0, 0, 4, 4));
    canvas.Pen()->SetColor(clBlue);
    canvas.MoveTo(0, 7);
    // LineTo leaves out its end point, so ending at 8 is what paints the last column, 7. The pen
    // position still moves to (8, 7).
    canvas.LineTo(8, 7);
    EXPECT_EQ(canvas.PenPos(), Point(8, 7));
    // Detaches the canvas while the DC still exists, so that it no longer holds the handle when
    // the DC is deleted below.
    canvas.SetHandle(nullptr);
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  EXPECT_EQ(PixelAt(target, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(PixelAt(target, 3, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(PixelAt(target, 4, 7) & 0xFFFFFF, 0x0000FFu);
}

TEST(GraphicsTest, ALockedCanvasWaitsForItsOwner) {
  TBitmap bitmap(2, 2);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Lock();
  EXPECT_EQ(canvas.LockCount(), 1);
  // Starts as true so that a false result can only come from a TryLock that ran and was refused.
  // Joining the thread before the check makes the result final.
  std::atomic<bool> gotIt{true};
  std::thread([&] { gotIt = canvas.TryLock(); }).join();
  EXPECT_FALSE(gotIt) << "another thread took a locked canvas";
  canvas.Unlock();
  std::thread([&] {
    gotIt = canvas.TryLock();
    // The thread that took the lock has to give it back itself; otherwise the count would not be 0
    // at the end.
    if (gotIt) canvas.Unlock();
  }).join();
  EXPECT_TRUE(gotIt);
  EXPECT_EQ(canvas.LockCount(), 0);
}

TEST(GraphicsTest, ABitmapsPixelsAreThePortableDibItWraps) {
  TBitmap bitmap(3, 2, pf32bit);
  bitmap.Canvas()->SetPixel(2, 1, clRed);
  TDib& dib = bitmap.Dib();
  EXPECT_EQ(dib.ScanLine(1), bitmap.ScanLine(1));
  EXPECT_EQ(dib.Handle(), bitmap.Handle());
  // Byte 2 * 4 + 2 = 10 is the red byte of the third pixel, at four bytes a pixel.
  EXPECT_EQ(dib.ScanLine(1)[2 * 4 + 2], 0xFF) << "what the canvas drew is in the DIB";
  // An adopted bottom-up section keeps its row order: row 0 is still the top row.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 2;
  // A positive height makes a bottom-up section, so the first DWORD in memory is the left pixel of
  // row 1.
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP section = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  static_cast<DWORD*>(bits)[0] = 0x00ABCDEF;  // the bottom row comes first in memory
  bitmap.SetHandle(section);
  EXPECT_EQ(bitmap.Dib().RowOrder(), TRowOrder::BottomUp);
  EXPECT_EQ(PixelAt(bitmap, 0, 1), 0x00ABCDEFu);
  // A device-format bitmap has no DIB to hand out, hence the exception.
  bitmap.SetPixelFormat(pfDevice);
  EXPECT_THROW(bitmap.Dib(), EInvalidGraphicOperation);
}

TEST(GraphicsTest, AnIconOwnsACopyOfTheIconItLoads) {
  TIcon icon;
  EXPECT_TRUE(icon.Empty());
  // With a null instance the name is a predefined system icon, an integer identifier carried in a
  // pointer and not a string to read.
  icon.LoadFromResourceName(nullptr, reinterpret_cast<const char*>(IDI_APPLICATION));
  ASSERT_FALSE(icon.Empty());
  EXPECT_GT(icon.Width(), 0);
  EXPECT_EQ(icon.Width(), icon.Height());
  TIcon copy;
  copy.Assign(&icon);
  // Different handles show that Assign duplicated the icon and did not share it.
  EXPECT_NE(copy.Handle(), icon.Handle());
  EXPECT_EQ(copy.Width(), icon.Width());
  TBitmap target(icon.Width(), icon.Height(), pf32bit);
  target.Canvas()->Draw(0, 0, copy);
  EXPECT_THROW(icon.SetSize(1, 1), EInvalidGraphicOperation);
}

TEST(GraphicsTest, AnIndexedBitmapKeepsItsPaletteAndSavesAsTwentyFourBits) {
  TDib dib(2, 2, pf8bit);
  TPalette palette(256);
  // Palette entries are ordered blue, green, red, reserved, so the third value makes this one red.
  palette[1] = {0x00, 0x00, 0xFF, 0};  // red
  dib.SetPalette(palette);
  dib.ScanLine(1)[0] = 1;  // the bottom-left pixel
  TBitmap bitmap;
  // ReleaseHandle gives up the section and the bitmap takes it over, so only one of the two
  // objects owns it.
  bitmap.SetHandle(static_cast<HBITMAP>(dib.ReleaseHandle()));
  EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
  EXPECT_EQ(bitmap.Dib().Palette()[1], palette[1]);
  EXPECT_EQ(bitmap.TransparentColor(), clRed) << "looked up in the palette";

  TBitmap target(2, 2, pf32bit);
  target.Canvas()->Draw(0, 0, bitmap);
  EXPECT_EQ(PixelAt(target, 0, 1) & 0xFFFFFF, 0xFF0000u);
  // This pixel still has index 0, whose palette entry was left black.
  EXPECT_EQ(PixelAt(target, 1, 1) & 0xFFFFFF, 0u);

  const TBmpImage image = bitmap.ToImage();
  // The indexes are expanded to colours on the way out: the first pixel of row 1 becomes three
  // bytes with red last.
  EXPECT_EQ(image.BitsPerPixel, 24);
  EXPECT_EQ(image.Row(1)[2], 0xFF);
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  stream.SetPosition(0);
  TBitmap loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.PixelFormat(), pf24bit);
  EXPECT_EQ(static_cast<const Byte*>(loaded.ScanLine(1))[2], 0xFF);

  EXPECT_THROW(loaded.SetPixelFormat(pf4bit), EInvalidGraphicOperation) << "only an empty bitmap takes 4 bits";
  bitmap.SetPixelFormat(pf32bit);
  EXPECT_EQ(PixelAt(bitmap, 0, 1) & 0xFFFFFF, 0xFF0000u);
  TBitmap mono;
  // The indexed format is chosen while the bitmap is still empty, and the size follows; one bit a
  // pixel gives a palette of two entries.
  mono.SetPixelFormat(pf1bit);
  mono.SetSize(9, 2);
  EXPECT_EQ(mono.PixelFormat(), pf1bit);
  EXPECT_EQ(mono.Dib().Palette().size(), 2u);

  // Pixels made elsewhere are taken in the sizes a section is adopted in.
  TDib nibbles(3, 1, pf4bit);
  // Two pixels share a byte, the left one in the high nibble: 0xF0 is index 15 followed by index
  // 0.
  nibbles.ScanLine(0)[0] = 0xF0;  // the first pixel white, in the grey palette
  bitmap.AssignDib(std::move(nibbles));
  EXPECT_EQ(bitmap.PixelFormat(), pf4bit);
  EXPECT_EQ(bitmap.TransparentColor(), clWhite) << "the bottom-left pixel, the high nibble";
  // The format is refused before the bitmap gives up its present pixels, as the next check
  // confirms.
  EXPECT_THROW(bitmap.AssignDib(TDib(1, 1, pf15bit)), EInvalidGraphicOperation);
  EXPECT_EQ(bitmap.PixelFormat(), pf4bit) << "refused pixels leave the bitmap as it was";
}

}  // namespace
}  // namespace tervane::test

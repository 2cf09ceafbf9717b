// Pictures: JPEG pictures drawn, the picture file formats, 8-bit grey bitmaps and bitmaps that
// draw from a handle owned elsewhere.

#include <gtest/gtest.h>

#include <string>

#include "platform/tests/TempDir.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/graphics/JpegImage.h"
#include "platform/ui/graphics/Picture.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

// File names are appended directly, so the macro's path has to end in a separator.
const std::string kFixtures = TERVANE_JPEG_FIXTURES;

TEST(PictureTest, AJpegDrawsItsDecodedPixels) {
  // One colour and one grey file, because the two take different pixel formats: 24-bit, and 8-bit
  // with a palette.
  for (const char* name : {"colour420", "grey"}) {
    SCOPED_TRACE(name);
    const std::string file = kFixtures + name + ".jpg";
    TJPEGImage jpeg;
    jpeg.LoadFromFile(file);
    const std::string data = tervane::testing::ReadFileBytes(file);
    // The reference is decoded from the file's bytes directly, without going through TJPEGImage.
    const TDib expected = DecodeJpeg(reinterpret_cast<const Byte*>(data.data()), data.size());
    ASSERT_EQ(jpeg.Width(), expected.Width());
    ASSERT_EQ(jpeg.Height(), expected.Height());
    EXPECT_EQ(jpeg.Grayscale(), std::string(name) == "grey");

    // Six pixels larger than the picture, which is drawn at (3, 4). That leaves a fuchsia margin
    // of 3 on the left and right, 4 above and 2 below.
    TBitmap target(jpeg.Width() + 6, jpeg.Height() + 6, pf24bit);
    target.Canvas()->Brush()->SetColor(clFuchsia);
    target.Canvas()->FillRect(Rect(0, 0, target.Width(), target.Height()));
    target.Canvas()->Draw(3, 4, jpeg);
    target.Canvas()->Draw(3, 4, jpeg);  // the second draw uses the kept pixels
    ::GdiFlush();
    int differ = 0;
    for (Integer y = 0; y < jpeg.Height(); ++y)
      for (Integer x = 0; x < jpeg.Width(); ++x)
        if (ColourAt(target, x + 3, y + 4) != ColourAt(expected, x, y)) ++differ;
    EXPECT_EQ(differ, 0);
    // One pixel left of the picture's first column, so it must still be fuchsia.
    EXPECT_EQ(ColourAt(target, 2, 4), 0xFF00FFu);

    // A bitmap takes the decoded pixels; grey ones with their 8-bit grey palette.
    TBitmap bitmap;
    bitmap.Assign(&jpeg);
    EXPECT_EQ(bitmap.PixelFormat(), jpeg.Grayscale() ? pf8bit : pf24bit);
    EXPECT_EQ(bitmap.Width(), jpeg.Width());

    // The data goes back out as it came in.
    TMemoryStream saved;
    jpeg.SaveToStream(saved);
    // Compared byte for byte after the picture has been drawn and assigned, so neither may cause
    // the data to be encoded again.
    EXPECT_EQ(std::string(static_cast<const char*>(saved.Memory()), static_cast<std::size_t>(saved.Size())), data);
  }
}

TEST(PictureTest, AJpegDrawsClippedAndRefusesWhatIsNoJpeg) {
  TJPEGImage jpeg;
  jpeg.LoadFromFile(kFixtures + "progressive.jpg");
  TBitmap target(64, 48, pf24bit);
  target.Canvas()->Brush()->SetColor(clLime);
  target.Canvas()->FillRect(Rect(0, 0, 64, 48));
  {
    // Restores the DC's clipping at the end of the block; otherwise the clip rectangle would stay
    // on the canvas.
    TSavedDC saved(target.Canvas()->Handle());
    ::IntersectClipRect(target.Canvas()->Handle(), 0, 0, 32, 48);
    target.Canvas()->Draw(0, 0, jpeg);
  }
  ::GdiFlush();
  // The clip covers x from 0 to 31. So x = 10 shows the picture, and x = 40 keeps the lime
  // background although the picture was drawn there.
  EXPECT_NE(ColourAt(target, 10, 10), 0x00FF00u);
  EXPECT_EQ(ColourAt(target, 40, 10), 0x00FF00u) << "outside the clip rectangle";

  TStringStream notJpeg("BM not a jpeg at all");
  EXPECT_THROW(jpeg.LoadFromStream(notJpeg), EInvalidGraphic);
  // A failed load also drops the picture loaded before; progressive.jpg does not stay behind.
  EXPECT_TRUE(jpeg.Empty());
  EXPECT_THROW(jpeg.SetSize(2, 2), EInvalidGraphicOperation);
}

// A class of its own for the registration below, so that taking it out leaves the entries of
// TJPEGImage alone.
class TOtherJpeg : public TJPEGImage {
  TERVANE_CLASS(TOtherJpeg, TJPEGImage)
};

TEST(PictureTest, FileFormatsChooseTheClassThatReadsAFile) {
  // Extensions are looked up without the dot and in any letter case.
  EXPECT_TRUE(TPicture::FileFormatClass("JPG") == TGraphicClass::Of<TJPEGImage>());
  EXPECT_TRUE(TPicture::FileFormatClass("jpeg") == TGraphicClass::Of<TJPEGImage>());
  EXPECT_TRUE(TPicture::FileFormatClass("bmp") == TGraphicClass::Of<TBitmap>());
  EXPECT_FALSE(TPicture::FileFormatClass("png"));

  TPicture picture;
  picture.LoadFromFile(kFixtures + "grey.jpg");
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_TRUE(IsExactly<TJPEGImage>(*picture.Graphic()));
  EXPECT_EQ(picture.Width(), 33);
  try {
    picture.LoadFromFile(kFixtures + "fixtures.txt");
    FAIL() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.txt)");
  }

  // A module registers its class at start-up and takes it out at close-down.
  TPicture::RegisterFileFormat("TXT", "Text pictures", TGraphicClass::Of<TOtherJpeg>());
  EXPECT_TRUE(TPicture::FileFormatClass("txt") == TGraphicClass::Of<TOtherJpeg>());
  // The table of formats is shared by the whole process, so an entry left in would show up in
  // other tests.
  TPicture::UnregisterGraphicClass(TGraphicClass::Of<TOtherJpeg>());
  EXPECT_FALSE(TPicture::FileFormatClass("txt"));
}

// A class registered for one more extension reads files of it in any letter case, and all its
// extensions go when it is taken out.
TEST(PictureTest, AClassReadsEveryExtensionItIsRegisteredFor) {
  tervane::testing::TempDir folder;
  const AnsiString bmp = folder / "picture.bmp";
  const AnsiString dib = folder / "picture.DIB";
  TBitmap source(3, 2, pf24bit);
  source.SaveToFile(bmp);
  // TBitmap writes to any file name. Only TPicture's loading looks up the extension, which is why
  // the same bytes are refused below.
  source.SaveToFile(dib);

  TPicture picture;
  picture.LoadFromFile(bmp);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_TRUE(IsExactly<TBitmap>(*picture.Graphic()));
  EXPECT_EQ(picture.Width(), 3);
  try {
    picture.LoadFromFile(dib);
    // Unlike FAIL, this does not leave the test, so the registrations below still run.
    ADD_FAILURE() << "loaded an unknown extension";
  } catch (const EInvalidGraphic& e) {
    // The message gives the extension as the file name spells it, not in the lower case used for
    // the lookup.
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.DIB)");
  }
  TPicture::RegisterFileFormat("Dib", "Device-independent bitmaps", TGraphicClass::Of<TBitmap>());
  bool listed = false;
  // Registered as "Dib", the format is listed as "dib".
  for (const TFileFormat& format : TPicture::FileFormats())
    listed |= format.Extension == "dib" && format.Description == "Device-independent bitmaps";
  EXPECT_TRUE(listed);
  picture.LoadFromFile(dib);
  EXPECT_EQ(picture.Height(), 2);

  TPicture::UnregisterGraphicClass(TGraphicClass::Of<TBitmap>());
  EXPECT_FALSE(TPicture::FileFormatClass("dib"));
  EXPECT_FALSE(TPicture::FileFormatClass("bmp"));
  EXPECT_TRUE(TPicture::FileFormatClass("ico") == TGraphicClass::Of<TIcon>());
  // Puts back the entry that went with the class, since later tests in this process share the
  // table. The dib entry was this test's own and stays out.
  TPicture::RegisterFileFormat("bmp", "Bitmaps", TGraphicClass::Of<TBitmap>());
}

TEST(PictureTest, EightBitBitmapsKeepGreyLevels) {
  TBitmap bitmap(4, 1, pf32bit);
  // Each value has three equal colour bytes, so the order of the channels does not matter.
  auto* row = static_cast<DWORD*>(bitmap.ScanLine(0));
  row[0] = 0x000000;
  row[1] = 0x7F7F7F;
  row[2] = 0xC8C8C8;
  row[3] = 0xFFFFFF;
  bitmap.SetPixelFormat(pf8bit);
  ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
  const auto* indexes = static_cast<const Byte*>(bitmap.ScanLine(0));
  EXPECT_EQ(indexes[0], 0);
  EXPECT_EQ(indexes[1], 0x7F);
  EXPECT_EQ(indexes[2], 0xC8);
  EXPECT_EQ(indexes[3], 0xFF);
  // The palette is a grey ramp in which entry i is (i, i, i), so a grey level and its index are
  // the same number.
  EXPECT_EQ(bitmap.Dib().Palette()[0x7F], (TPaletteEntry{0x7F, 0x7F, 0x7F, 0}));

  // Through a device bitmap and back, as the stretched alpha of a picture goes.
  bitmap.SetPixelFormat(pfDevice);
  bitmap.SetPixelFormat(pf8bit);
  // Fetched again, because the pixels were converted twice since the last pointer was taken.
  indexes = static_cast<const Byte*>(bitmap.ScanLine(0));
  EXPECT_EQ(indexes[2], 0xC8);
  bitmap.SetPixelFormat(pf24bit);
  EXPECT_EQ(ColourAt(bitmap, 2, 0), 0xC8C8C8u);

  // Drawn, an 8-bit bitmap shows its palette's colours.
  TBitmap grey(2, 2, pf8bit);
  // Row 1 is the lower of the two, so this is the bottom-left pixel, which also decides the
  // transparent colour checked below.
  static_cast<Byte*>(grey.ScanLine(1))[0] = 0x40;
  TBitmap target(2, 2, pf24bit);
  target.Canvas()->Draw(0, 0, grey);
  ::GdiFlush();
  EXPECT_EQ(ColourAt(target, 0, 1), 0x404040u);
  EXPECT_EQ(grey.TransparentColor(), RGBColor(0x40, 0x40, 0x40));  // the bottom-left pixel
}

TEST(PictureTest, ASharedHandleIsDrawnButNeverDeleted) {
  // Created without initial bits, so its pixels are undefined. Only (1, 1), which is set next, is
  // checked.
  TOwnedBitmap own(::CreateBitmap(3, 2, 1, 32, nullptr));
  {
    // The block ends the DC's hold on the bitmap, since a bitmap can be selected into only one DC
    // at a time.
    TBitmapDC dc(own.Get());
    ::SetPixel(dc.Handle(), 1, 1, RGB(10, 20, 30));
  }
  {
    TBitmap shared;
    shared.ShareHandle(own.Get());
    EXPECT_TRUE(shared.HandleShared());
    EXPECT_EQ(shared.Width(), 3);
    EXPECT_EQ(shared.Height(), 2);
    TBitmap target(3, 2, pf24bit);
    target.Canvas()->Draw(0, 0, shared);
    ::GdiFlush();
    // ColourAt puts red in the high byte: 10, 20, 30 is 0A, 14, 1E in hexadecimal.
    EXPECT_EQ(ColourAt(target, 1, 1), 0x0A141Eu);
    // A new size is a bitmap of its own; the shared one stays as it was.
    shared.SetSize(5, 5);
    EXPECT_FALSE(shared.HandleShared());
    EXPECT_NE(shared.Handle(), own.Get());
    // Shared once more, so that the destructor at the end of the block also meets a handle it does
    // not own.
    shared.ShareHandle(own.Get());
  }
  // GetObjectType answers 0 for a deleted handle, so this shows that the bitmap survived both
  // SetSize and the destructor.
  EXPECT_EQ(::GetObjectType(own.Get()), static_cast<DWORD>(OBJ_BITMAP));
  TBitmapDC dc(own.Get());
  EXPECT_EQ(::GetPixel(dc.Handle(), 1, 1), RGB(10, 20, 30));
  TBitmap bitmap;
  EXPECT_THROW(bitmap.ShareHandle(nullptr), EInvalidGraphicOperation);
}

}  // namespace
}  // namespace tervane::test

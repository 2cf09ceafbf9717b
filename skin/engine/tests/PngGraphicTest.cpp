// The PNG picture under Wine: loading through the picture class, drawing with alpha at its own
// size and scaled (checked by properties: Wine's halftone smoothing is not Windows'), icons, and
// what it keeps of a load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/graphics/Picture.h"
#include "skin/engine/ui/PngGraphic.h"

namespace tervane {
// Its helpers share names with other tests' of its batch: a namespace of its own.
namespace png_graphic_test {
namespace {

// File names are appended to this with no separator between them.
const std::string kFixtures = TERVANE_PNG_FIXTURES;

// Binary mode matters because the raw samples may hold bytes that text mode on Windows would
// change. A file that cannot be opened is reported as a failure, and the test goes on with an
// empty string.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(kFixtures + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Load(TPNGGraphic& png, const std::string& name) { png.LoadFromFile(kFixtures + name + ".png"); }

struct TRgba {
  Byte R, G, B, A;
};

// The fixture's expected pixels, R, G, B, A rows.
TRgba Expected(const std::string& rgba, Integer width, Integer x, Integer y) {
  // Four bytes a pixel, rows from the top without padding: with width 8, pixel (2, 1) starts at 4
  // × (1 × 8 + 2) = 40.
  const std::size_t at = 4 * std::size_t(y * width + x);
  return {Byte(rgba[at]), Byte(rgba[at + 1]), Byte(rgba[at + 2]), Byte(rgba[at + 3])};
}

// Works for 32-bit bitmaps, whose bytes lie blue, green, red in memory. RGB puts them into the
// order of a COLORREF, so results compare directly with colours built by RGB.
COLORREF ColourAt(TBitmap& bitmap, Integer x, Integer y) {
  const Byte* p = static_cast<const Byte*>(bitmap.ScanLine(y)) + 4 * x;
  return RGB(p[2], p[1], p[0]);
}

// A 32-bit bitmap filled red, to draw on.
std::unique_ptr<TBitmap> RedCanvas(Integer width, Integer height) {
  auto bitmap = std::make_unique<TBitmap>(width, height, pf32bit);
  bitmap->Canvas()->Brush()->SetColor(clRed);
  bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
  return bitmap;
}

bool Near(int a, int b, int tolerance) { return a - b <= tolerance && b - a <= tolerance; }

// Registers the PNG class around each test, so that what one test does to the list of picture
// formats does not reach the next. The first test also unregisters in its own body, so TearDown
// then does it a second time.
class PngGraphicTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterPNGGraphic(); }
  void TearDown() override { UnregisterPNGGraphic(); }
};

TEST_F(PngGraphicTest, ThePictureClassLoadsPngFilesAsPngPictures) {
  // Asked for in capitals here and found in the list as "png" below: the lookup does not depend on
  // the case of the extension.
  EXPECT_EQ(TPicture::FileFormatClass("PNG"), TGraphicClass::Of<TPNGGraphic>());
  const std::vector<TFileFormat> formats = TPicture::FileFormats();
  const auto format =
      std::find_if(formats.begin(), formats.end(), [](const TFileFormat& f) { return f.Extension == "png"; });
  ASSERT_NE(format, formats.end());
  EXPECT_NE(format->Description.find("Portable Network Graphics"), std::string::npos);
  TPicture picture;
  picture.LoadFromFile(kFixtures + "half_transparent.png");
  // The picture chose its graphic class by the file extension, and the cast shows which one it
  // took.
  auto* png = dynamic_cast<TPNGGraphic*>(picture.Graphic());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->PixelFormat(), pf32bit);
  EXPECT_EQ(picture.Width(), 8);
  EXPECT_EQ(picture.Height(), 6);
  EXPECT_TRUE(png->ImageProperties().HasAlpha);

  UnregisterPNGGraphic();
  EXPECT_FALSE(TPicture::FileFormatClass("png"));
  // A try block rather than EXPECT_THROW, because the message is checked too.
  try {
    picture.LoadFromFile(kFixtures + "half_transparent.png");
    ADD_FAILURE() << "loaded without a class for the extension";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.png)");
  }
  EXPECT_EQ(picture.Width(), 8) << "a failed load keeps the picture";
  // Unregistering takes out the PNG class alone, and the bitmap class still answers for its
  // extension.
  EXPECT_EQ(TPicture::FileFormatClass("bmp"), TGraphicClass::Of<TBitmap>());
}

TEST_F(PngGraphicTest, DrawnAtItsOwnSizeOverRedRedShowsExactlyWhereAlphaIsZero) {
  TPNGGraphic png;
  Load(png, "half_transparent");
  const std::string rgba = ReadFixture("half_transparent.rgba");
  // The 8 × 6 picture is drawn at (1, 1) on a 10 × 8 canvas, which leaves a border one pixel wide.
  // Red there shows that the drawing stays within its rectangle.
  auto canvas = RedCanvas(10, 8);
  canvas->Canvas()->Draw(1, 1, png);
  for (Integer y = 0; y < 8; ++y) {
    for (Integer x = 0; x < 10; ++x) {
      SCOPED_TRACE(::testing::Message() << x << ", " << y);
      const COLORREF shown = ColourAt(*canvas, x, y);
      const bool inside = x >= 1 && x < 9 && y >= 1 && y < 7;
      if (!inside || Expected(rgba, 8, x - 1, y - 1).A == 0) {
        EXPECT_EQ(shown, RGB(255, 0, 0));
        continue;
      }
      const TRgba p = Expected(rgba, 8, x - 1, y - 1);
      // The tolerance of 1 below holds for alpha 255, so the test stops if the fixture has a value
      // in between. An example of the loss: 200 drawn over 0 arrives as floor(200 × 255 / 256) =
      // 199.
      ASSERT_EQ(p.A, 255);
      // An opaque byte arrives as t + floor((s − t) × 255 / 256): within one of the picture.
      EXPECT_TRUE(Near(GetRValue(shown), p.R, 1) && Near(GetGValue(shown), p.G, 1) && Near(GetBValue(shown), p.B, 1))
          << std::hex << shown;
    }
  }
  EXPECT_EQ(png.PixelFormat(), pf32bit) << "drawing leaves the picture as it was";
}

TEST_F(PngGraphicTest, ScaledDrawingStretchesColourWithoutSmoothingAndBlendsOnlyAtTheAlphaEdge) {
  TPNGGraphic png;
  Load(png, "half_transparent");
  const std::string rgba = ReadFixture("half_transparent.rgba");
  // Twice the size of the picture in both directions, so the nearest source pixel of (x, y) is (x
  // / 2, y / 2), and the alpha edge between source columns 3 and 4 falls between target columns 7
  // and 8.
  auto canvas = RedCanvas(16, 12);
  canvas->Canvas()->StretchDraw(Rect(0, 0, 16, 12), png);
  // The alpha values a (0..255) under which red blended with colour p shows `shown`: each colour
  // byte becomes t + floor((s − t) × a / 256), one a for all three.
  auto fittingAlphas = [](COLORREF shown, const TRgba& p) {
    std::vector<int> fits;
    auto blend = [](int t, int s, int a) { return t + static_cast<int>(std::floor((s - t) * a / 256.0)); };
    for (int a = 0; a <= 255; ++a)
      if (blend(255, p.R, a) == GetRValue(shown) && blend(0, p.G, a) == GetGValue(shown) &&
          blend(0, p.B, a) == GetBValue(shown))
        fits.push_back(a);
    return fits;
  };
  for (Integer y = 0; y < 12; ++y) {
    // Starts afresh in each row, because the alpha rises from left to right within a row.
    int lowestSoFar = 0;
    for (Integer x = 0; x < 16; ++x) {
      SCOPED_TRACE(::testing::Message() << x << ", " << y);
      const COLORREF shown = ColourAt(*canvas, x, y);
      const TRgba p = Expected(rgba, 8, x / 2, y / 2);
      if (x < 7) {
        EXPECT_EQ(shown, RGB(255, 0, 0)) << "far inside the transparent half";
      } else if (x >= 10) {
        // Far inside the opaque half: the nearest source pixel, not a mix of neighbours.
        EXPECT_TRUE(Near(GetRValue(shown), p.R, 2) && Near(GetGValue(shown), p.G, 2) &&
                    Near(GetBValue(shown), p.B, 2))
            << std::hex << shown;
      } else {
        // At the edge the smoothed alpha mixes red with the colour of the nearest source pixel (a
        // transparent pixel's own colour left of the edge): one alpha must explain all three bytes,
        // and the alpha may only rise towards the opaque half.
        const std::vector<int> fits = fittingAlphas(shown, p);
        // An assertion that stops the test, since front and back below need a list that is not
        // empty.
        ASSERT_FALSE(fits.empty()) << "no single alpha blends red with the nearest pixel into " << std::hex << shown;
        // The alpha is known just as a range, so a fall is certain when the highest fit lies below
        // an earlier lowest one. After a pixel fitting 100 to 110, a range of 90 to 105 passes and
        // one of 90 to 95 fails.
        EXPECT_GE(fits.back(), lowestSoFar) << "the alpha falls towards the opaque half";
        lowestSoFar = std::max(lowestSoFar, fits.front());
      }
    }
  }
}

TEST_F(PngGraphicTest, PicturesWithoutAlphaDrawOpaqueAsPlainBitmaps) {
  struct TCase {
    const char* Name;
    TPixelFormat Format;
  };
  // The depth of the file is kept where a bitmap format exists for it; the two-bit picture becomes
  // a four-bit bitmap.
  for (const TCase& c : {TCase{"c2_d8_f0_plain", pf24bit}, TCase{"c3_d8_f0_plain", pf8bit},
                         TCase{"c0_d1_f0_plain", pf1bit}, TCase{"c0_d2_f0_plain", pf4bit}}) {
    SCOPED_TRACE(c.Name);
    TPNGGraphic png;
    Load(png, c.Name);
    EXPECT_EQ(png.PixelFormat(), c.Format);
    const std::string rgba = ReadFixture(std::string(c.Name) + ".rgba");
    // The canvas has the size of the picture, so red left anywhere counts as a difference unless
    // the picture itself is red there.
    auto canvas = RedCanvas(png.Width(), png.Height());
    canvas->Canvas()->Draw(0, 0, png);
    // Counting the mismatches gives one failure for a picture instead of one for each wrong pixel.
    int differences = 0;
    for (Integer y = 0; y < png.Height(); ++y)
      for (Integer x = 0; x < png.Width(); ++x) {
        const TRgba p = Expected(rgba, png.Width(), x, y);
        differences += ColourAt(*canvas, x, y) != RGB(p.R, p.G, p.B);
      }
    EXPECT_EQ(differences, 0);
  }
}

TEST_F(PngGraphicTest, ALoadKeepsTheTransparentColourAndTellsItsProgress) {
  struct TListener : TObject {
    std::vector<TProgressStage> Stages;
    TObject* Sender = nullptr;
    void Heard(TObject* sender, TProgressStage stage, Byte, bool, const TRect&, const AnsiString&) {
      Sender = sender;
      // Repeated reports of one stage are stored once, so the list compared below does not depend
      // on how many progress reports the rows cause.
      if (Stages.empty() || Stages.back() != stage) Stages.push_back(stage);
    }
  } listener;
  TPNGGraphic png;
  png.OnProgress = TProgressEvent(&listener, &TListener::Heard);
  Load(png, "rgb16_trns_bkgd");
  EXPECT_TRUE(png.Transparent());
  EXPECT_EQ(png.TransparentColor(), clBlack);
  EXPECT_EQ(listener.Sender, &png);
  // The load reports two phases: a first one that starts and ends without progress, and a second
  // one with progress in between.
  EXPECT_EQ(listener.Stages,
            (std::vector<TProgressStage>{psStarting, psEnding, psStarting, psRunning, psEnding}));

  Load(png, "c2_d8_f0_plain");
  EXPECT_FALSE(png.Transparent()) << "each load replaces the picture completely";

  TPNGGraphic copy;
  Load(png, "rgba_ancillary");
  // The copy has loaded nothing itself, so its gamma, flags, size and pixels can come from Assign
  // alone.
  copy.Assign(&png);
  EXPECT_EQ(copy.ImageProperties().FileGamma, png.ImageProperties().FileGamma);
  EXPECT_TRUE(copy.ImageProperties().Flags & TImageProperties::ipGammaApplied);
  EXPECT_EQ(copy.Width(), 6);
  EXPECT_EQ(ColourAt(copy, 5, 4), ColourAt(png, 5, 4));

  EXPECT_THROW(Load(png, "bad_crc_idat"), EInvalidGraphic);
}

// The AND mask of an icon as rows of '#' (masked: the screen shows) and '.'.
std::string MaskOf(HICON icon) {
  TIcon owner;
  owner.SetHandle(icon);
  ICONINFO info{};
  EXPECT_TRUE(::GetIconInfo(icon, &info));
  // GetIconInfo hands out two new bitmaps that the caller has to delete, so both go straight into
  // owning objects.
  const TOwnedBitmap colour(info.hbmColor);
  const TOwnedBitmap mask(info.hbmMask);
  BITMAP size{};
  ::GetObjectA(mask.Get(), sizeof size, &size);
  std::vector<DWORD> pixels(std::size_t(size.bmWidth * size.bmHeight));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size.bmWidth;
  // A negative height asks GetDIBits for rows from the top, which the index y × width + x below
  // relies on. With 32 bits a pixel the rows also need no padding.
  format.bmiHeader.biHeight = -size.bmHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  ::GetDIBits(TScreenDC().Handle(), mask.Get(), 0, UINT(size.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
  std::string picture;
  for (LONG y = 0; y < size.bmHeight; ++y) {
    // A set mask bit arrives as white and a clear one as black. The fourth byte carries no colour
    // and is left out of the test.
    for (LONG x = 0; x < size.bmWidth; ++x) picture += (pixels[std::size_t(y * size.bmWidth + x)] & 0xFFFFFF) ? '#' : '.';
    picture += '\n';
  }
  return picture;
}

TEST_F(PngGraphicTest, IconsFromAPictureAndOverAColour) {
  std::string leftMasked;
  for (int y = 0; y < 6; ++y) leftMasked += "####....\n";
  const std::string nothingMasked = [] {
    std::string rows;
    for (int y = 0; y < 6; ++y) rows += "........\n";
    return rows;
  }();
  TPNGGraphic png;
  Load(png, "half_transparent");
  EXPECT_EQ(MaskOf(TPNGGraphic::CreateIcon(png, false)), nothingMasked) << "the alpha makes the transparency";
  // One picture gives two masks: with false nothing is masked and the alpha is left to do the
  // work, with true the pixels matching the top-left one are masked.
  EXPECT_EQ(MaskOf(TPNGGraphic::CreateIcon(png, true)), leftMasked) << "the pixels like the top-left one";
  EXPECT_EQ(MaskOf(CreateIconOverColor(png, clBlue)), leftMasked) << "the pixels of alpha 0";

  // A picture without alpha: made 32-bit, magenta masked.
  TBitmap plain(3, 2, pf24bit);
  for (Integer y = 0; y < 2; ++y) {
    Byte* row = static_cast<Byte*>(plain.ScanLine(y));
    for (Integer x = 0; x < 3; ++x) {
      // Magenta goes to (0, 0) and (1, 1), which gives the mask rows "#.." and ".#." expected
      // below. The other pixels are a dark colour that must stay unmasked.
      const bool key = x == y;
      row[3 * x] = key ? 0xFF : 0x10;
      row[3 * x + 1] = 0;
      row[3 * x + 2] = key ? 0xFF : 0x20;
    }
  }
  EXPECT_EQ(MaskOf(CreateIconOverColor(plain, clGreen)), "#..\n.#.\n");
  // CreateIconOverColor converts the bitmap it is given, not a copy, so the caller's bitmap is
  // 32-bit afterwards and CreateIcon below works on that form.
  EXPECT_EQ(plain.PixelFormat(), pf32bit);
  HICON icon = TPNGGraphic::CreateIcon(plain, true);
  TIcon wrapped;
  wrapped.SetHandle(icon);
  EXPECT_EQ(wrapped.Width(), 3);
  EXPECT_EQ(wrapped.Height(), 2);
}

}  // namespace
}  // namespace png_graphic_test
}  // namespace tervane

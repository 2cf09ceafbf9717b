// Image values of skin descriptions, the corner scan and the faults of the image reader.

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/core/MathErrors.h"
#include "platform/graphics/BmpFormat.h"
#include "skin/engine/description/SkinImageReader.h"
#include "skin/engine/description/SkinImageValues.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"

namespace tervane {
namespace {

// A 24-bit BMP of the given size, one colour, with key-colour pixels at the given places.
std::vector<Byte> Bmp(Integer width, Integer height, std::vector<std::pair<Integer, Integer>> keys = {}) {
  TBmpImage image;
  image.Width = width;
  image.Height = height;
  // The fill covers whole rows of RowBytes, so it reaches any bytes past the last pixel too. The
  // grey 0x40 differs from the key colour in each channel, so a corner scan can find only the
  // pixels set below.
  image.Pixels.assign(static_cast<std::size_t>(image.RowBytes() * height), 0x40);
  // The pairs are x, y with row 0 at the top. The key colour FF 00 FF reads the same in either
  // channel order.
  for (auto [x, y] : keys) {
    Byte* p = image.Row(y) + x * 3;
    p[0] = 0xFF, p[1] = 0x00, p[2] = 0xFF;
  }
  return EncodeBmp(image);
}

TEST(SkinImageValues, FormsAndFields) {
  struct TCase {
    const char* value;
    TacImageForm form;
    TRect rect;
    Integer frames, layout, borderWidth, drawMode, kind, left, top, right, bottom;
  };
  // Bands left at zero come from BorderWidth or else from a third of one state image: 90 / 3
  // frames / 3 = 10 across and 60 / (layout 1 + 1) / 3 = 10 down. With the frame count held to
  // 32767, 90 / 32767 gives 0 across, while 60 / 1 / 3 gives 20 down. The "^" form ends in draw
  // mode, then border width; the "#M" form has border width first, and its draw mode is 1 when
  // left out. A file's kind is held to 0..4, so 9 gives 4 and -3 gives 0.
  const TCase cases[] = {
      {"^0063^0003^0067^0004^0000^0000^0002^0000^1^0^1^1", TacImageForm::MasterMask, {63, 3, 67, 4}, 1, 0, 1, 1, 0, 0, 0, 2, 0},
      {"^0000^0000^0090^0060^0000^0000^0000^0000^3^1^0^0", TacImageForm::MasterMask, {0, 0, 90, 60}, 3, 1, 0, 0, 0, 10, 10, 10, 10},
      {"^0000^0000^0090^0060^0000^0000^0000^0000^3^1^0^5", TacImageForm::MasterMask, {0, 0, 90, 60}, 3, 1, 5, 0, 0, 5, 5, 5, 5},
      {"~0086~0026~0091~0038~10~1", TacImageForm::MasterTexture, {86, 26, 91, 38}, 1, 1, 0, 10, 1, 0, 0, 0, 0},
      {"~0086~0026~0091~0038~10", TacImageForm::MasterTexture, {86, 26, 91, 38}, 1, 0, 0, 10, 1, 0, 0, 0, 0},
      {"@0173@0000@0305@0018@3@0", TacImageForm::MasterImage, {173, 0, 305, 18}, 3, 0, 0, 0, 2, 0, 0, 0, 0},
      {"#M (0,0,90,60) (3,1)", TacImageForm::LegacyMask, {0, 0, 90, 60}, 3, 1, 0, 1, 0, 10, 10, 10, 10},
      {"#M (x,0,30,60) (0,-2,4,7)", TacImageForm::LegacyMask, {0, 0, 30, 60}, 1, 0, 4, 7, 0, 4, 4, 4, 4},
      // Coordinates past the 16-bit range are held to it, so the width and height fit.
      {"#M (-2000000000,-2000000000,2000000000,2000000000) (3,1)", TacImageForm::LegacyMask,
       {-32767, -32767, 32767, 32767}, 3, 1, 0, 1, 0, 7281, 10922, 7281, 10922},
      // Counts past the 16-bit range they are stored in are held to it, not wrapped negative.
      {"#M (0,0,90,60) (40000,70000,99999,1)", TacImageForm::LegacyMask, {0, 0, 90, 60}, 32767, 32767, 32767, 1, 0,
       32767, 32767, 32767, 32767},
      {"#M (0,0,90,60) (40000,-70000)", TacImageForm::LegacyMask, {0, 0, 90, 60}, 32767, 0, 0, 1, 0, 0, 20, 0, 20},
      {"!EXTB.PNG!2!0!3!0024!0048!0024!0024!0", TacImageForm::File, {}, 2, 0, 0, 0, 3, 24, 48, 24, 24},
      {"!GLOW.PNG!1!0!9", TacImageForm::File, {}, 1, 0, 0, 1, 4, 0, 0, 0, 0},
      {"!GLOW.PNG!1!0!-3", TacImageForm::File, {}, 1, 0, 0, 1, 0, 0, 0, 0, 0},
      {"grain.bmp", TacImageForm::BitmapFile, {}, 3, 1, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    const TacImageValue v = ParseImageValue(c.value, 7.0);
    EXPECT_EQ(v.Form, c.form);
    const TsMaskData& f = v.Fields;
    EXPECT_EQ(f.SourceRect.Left, c.rect.Left);
    EXPECT_EQ(f.SourceRect.Top, c.rect.Top);
    EXPECT_EQ(f.SourceRect.Right, c.rect.Right);
    EXPECT_EQ(f.SourceRect.Bottom, c.rect.Bottom);
    EXPECT_EQ(f.FrameCount, c.frames);
    EXPECT_EQ(f.MaskLayout, c.layout);
    EXPECT_EQ(f.BorderWidth, c.borderWidth);
    EXPECT_EQ(f.DrawMode, c.drawMode);
    EXPECT_EQ(f.ImageKind, c.kind);
    EXPECT_EQ(f.BorderLeft, c.left);
    EXPECT_EQ(f.BorderTop, c.top);
    EXPECT_EQ(f.BorderRight, c.right);
    EXPECT_EQ(f.BorderBottom, c.bottom);
  }
  // A value in none of the image forms gives None without raising, so ordinary numbers and
  // gradients can pass through the same parser.
  for (const char* none : {"#", "N/A", "255", "1;2;3;4;5", "!NOEXT!1", "!name.png!1", "PIC.JPG", ""})
    EXPECT_EQ(ParseImageValue(none, 7.0).Form, TacImageForm::None) << none;
  // Before 7.4 a mask with bands sets draw-mode bit 0 exactly when its middle is 1 x 1.
  EXPECT_EQ(ParseImageValue("^0000^0000^0003^0006^0001^0001^0001^0001^1^1^2^0", 7.3).Fields.DrawMode, 3);
  // One state here is 4 x 6 / 2 = 3 pixels; less a band of 1 on each side the middle is 2 x 1, so
  // bit 0 is cleared and 3 becomes 2. The 3 x 3 state above leaves 1 x 1, so its 2 becomes 3.
  EXPECT_EQ(ParseImageValue("^0000^0000^0004^0006^0001^0001^0001^0001^1^1^3^0", 7.3).Fields.DrawMode, 2);
  // The same 1 x 1 middle from version 7.4 on: the draw mode stays as written.
  EXPECT_EQ(ParseImageValue("^0000^0000^0003^0006^0001^0001^0001^0001^1^1^2^0", 7.4).Fields.DrawMode, 2);
}

TEST(SkinImageValues, BadColumnsAndZeroDivisorsRaise) {
  // Once a form is recognised, a bad or absent column raises instead of giving None. The "#M" form
  // is uneven: an x as first coordinate reads as 0 in the table above, but a bad border width or
  // draw mode raises.
  for (const char* bad : {"@0173@0000@0305@0018@x@0", "^0000^0000^0090", "~00a6~0026~0091~0038~10", "#M (0,0,1,1) (1,0,w)",
                          "#M (0,0,1,1) (1,0,1,q)"})
    EXPECT_THROW(ParseImageValue(bad, 7.0), EConvertError) << bad;
  // A frame count of 0 in the "^" form is used as a divisor, with or without a left band. The "#M"
  // form turns a 0 into 1 instead.
  for (const char* zero : {"^0000^0000^0090^0060^0000^0000^0000^0000^0^1^0^0", "^0000^0000^0090^0060^0001^0000^0000^0000^0^1^0^0"})
    EXPECT_THROW(ParseImageValue(zero, 7.3), EDivByZero) << zero;
  // Parsing a file value with 0 frames succeeds, because the image's size is not known yet; the
  // division comes when CompleteFileImage gets the 30 x 30 size.
  TacImageValue file = ParseImageValue("!A.PNG!0!0!1", 7.0);
  TsMaskData mask = std::move(file.Fields);
  EXPECT_THROW(CompleteFileImage(file, 30, 30, mask), EDivByZero);
  // Layout -1 makes the number of stacked images, layout + 1, zero.
  file = ParseImageValue("!A.PNG!1!-1!1", 7.0);
  mask = std::move(file.Fields);
  EXPECT_THROW(CompleteFileImage(file, 30, 30, mask), EDivByZero);
}

TEST(SkinImages, ReaderTakesFilesWhateverTheirCaseAndScansCornersToTheLastPixel) {
  const AnsiString text =
      "[GLOBALINFO]\nMASTERBITMAP=master.bmp\nVERSION=7.00\n"
      "[S]\nTOPLEFT=^0000^0000^0012^0006^0002^0002^0002^0002^2^0^0^0\n"
      "LASTCORNER=^0012^0000^0020^0006^0002^0002^0002^0002^1^0^0^0\n"
      "NONE=^0000^0006^0008^0012^0002^0002^0002^0002^1^0^0^0\n"
      "OWN=!OWN.BMP!1!0!0\nMISSING=!NONE.BMP!1!0!0\nNOIMAGE=N/A\n"
      "[BUTTON_HUGE]\nBORDERSMASK=^0000^0006^0008^0012^0002^0002^0002^0002^1^0^0^0\n";
  TacMemorySkinSource source(&text);
  // Key pixels: the first state's top-left corner; the last column of the bitmap, bottom row of
  // the second mask (only a scan that reaches both finds it).
  source.AddItem("MASTER.BMP", Bmp(20, 12, {{0, 0}, {19, 5}}));
  // Both names differ in case from the description, in opposite directions. The key pixel is the
  // file's very last one.
  source.AddItem("own.bmp", Bmp(6, 6, {{5, 5}}));
  TacSkinTableStore tables;
  LoadSkin(tables, &source, {});
  // The -9 keeps a failed lookup from indexing the table with -1. ASSERT_GE would not compile
  // here, since it returns void.
  const auto corner = [&](const char* section, const char* key) {
    const Integer index = ImageIndexOf(&tables, section, key);
    EXPECT_GE(index, 0) << key;
    return index < 0 ? -9 : tables.ImageTable()[static_cast<std::size_t>(index)].CornerKeyColour;
  };
  EXPECT_EQ(corner("S", "TOPLEFT"), ckKeyColour);
  // Right and bottom are exclusive: the rectangle 12, 0, 20, 6 ends at pixel (19, 5), the one set
  // above.
  EXPECT_EQ(corner("S", "LASTCORNER"), ckKeyColour);
  EXPECT_EQ(corner("S", "NONE"), ckNone);
  EXPECT_EQ(corner("S", "OWN"), ckKeyColour);
  // This rectangle is the same as that of NONE and holds no key pixel, so the answer does not come
  // from the pixels.
  EXPECT_EQ(corner("BUTTON_HUGE", "BORDERSMASK"), ckHugeButton);
  // A file the source lacks is dropped quietly; the load goes on and no row is added.
  EXPECT_EQ(ImageIndexOf(&tables, "S", "MISSING"), -1);
  EXPECT_EQ(ImageIndexOf(&tables, "S", "NOIMAGE"), -1);
  // Four rows from S and one from BUTTON_HUGE; the master bitmap has no row of its own.
  EXPECT_EQ(tables.ImageTable().size(), 5u);
  // The master is 32-bit, opaque but for the key colour.
  const TDib& master = tables.MasterBitmap();
  // The checks below read byte 3 of a pixel as its alpha, which needs four bytes a pixel.
  ASSERT_EQ(master.PixelFormat(), pf32bit);
  EXPECT_EQ(master.ScanLine(0)[3], 0);
  EXPECT_EQ(master.ScanLine(1)[3], 255);
  for (const TsMaskData& mask : tables.ImageTable()) EXPECT_EQ(mask.OwnerManager, &tables);
}

// The steps share one row and build on each other's changes, so their order matters.
TEST(SkinImages, MaskWidthsFallBackToTheStateImage) {
  TacSkinTableStore tables;
  TsMaskData mask;
  mask.SourceRect = {0, 0, 90, 60};
  mask.FrameCount = 3;
  mask.MaskLayout = 1;
  tables.ImageTable().push_back(std::move(mask));
  // With no band and no border width the answer is the whole state image, not a third of it as in
  // the parser: 90 / 3 = 30 and 60 / 2 = 30.
  EXPECT_EQ(MaskLeftWidth(tables, 0), 30);
  EXPECT_EQ(MaskTopWidth(tables, 0), 30);
  tables.ImageTable()[0].BorderWidth = 4;
  tables.ImageTable()[0].BorderRight = 7;
  // A side's own band wins over BorderWidth; the bottom has none and takes the 4.
  EXPECT_EQ(MaskRightWidth(tables, 0), 7);
  EXPECT_EQ(MaskBottomWidth(tables, 0), 4);
  tables.ImageTable()[0].BorderWidth = 0;
  tables.ImageTable()[0].BorderRight = 0;
  tables.ImageTable()[0].FrameCount = 0;
  // Asked before MaskLeftWidth, which changes the count, so that this call still meets the zero.
  EXPECT_EQ(MaskRightWidth(tables, 0), 0);
  EXPECT_EQ(MaskLeftWidth(tables, 0), 90);  // sets the frame count to 1
  EXPECT_EQ(tables.ImageTable()[0].FrameCount, 1);
  tables.ImageTable()[0].MaskLayout = 2;
  tables.ImageTable()[0].SourceRect.Bottom = 31;
  // Layout 2 means three stacked images, and 31 / 3 rounds down to 10.
  EXPECT_EQ(MaskFrameHeight(tables.ImageTable()[0]), 10);
}

}  // namespace
}  // namespace tervane

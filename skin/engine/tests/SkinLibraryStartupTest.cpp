// The skin library's start-up under Wine: the 59 strings resolve by id while it runs and not after,
// the glyph list is an alpha image list of the five linked 48 × 16 PNG files, a ".png" loads
// through the picture class only while it runs, the theme entry is found, a second start is
// refused, and a module without the glyph resources makes a start-up error that names the missing
// one.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/graphics/GraphicErrors.h"
#include "platform/system/ResourceStream.h"
#include "platform/classes/Streams.h"
#include "platform/ui/graphics/Picture.h"
#include "platform/ui/windows/Controls.h"
#include "skin/engine/controltree/ThemeEntry.h"
#include "skin/engine/library/SkinStrings.h"
#include "skin/engine/startup/SkinLibrary.h"
#include "skin/engine/ui/PngGraphic.h"

namespace tervane::test {
namespace {

TEST(SkinLibraryStartup, StringsGlyphsAndPictureClassWhileItRuns) {
  const std::string png = std::string(TERVANE_SKIN_GLYPHS) + "SD.png";
  {
    TacSkinLibrary library;
    EXPECT_EQ(TacSkinLibrary::Current(), &library);
    for (const TacStringEntry& entry : GlobalStringTable()) EXPECT_EQ(SkinString(entry.Id), entry.Text) << entry.Id;
    EXPECT_EQ(SkinString(sidMinimize), "Minimize");

    // The glyphs form an alpha image list: each item the linked PNG file, in resource order, and
    // each image with the file's own alpha.
    TsAlphaImageList& glyphs = SkinGlyphs();
    EXPECT_EQ(glyphs.Width(), 48);
    EXPECT_EQ(glyphs.Height(), 16);
    ASSERT_EQ(glyphs.Count(), 5);
    ASSERT_EQ(glyphs.Items().Count(), 5);
    for (Integer i = 0; i < 5; ++i) {
      const char* name = kGlyphResourceNames[static_cast<std::size_t>(i)];
      SCOPED_TRACE(name);
      const std::string path = std::string(TERVANE_SKIN_GLYPHS) + name + ".png";
      TMemoryStream file;
      file.LoadFromFile(path.c_str());
      TsImgListItem& item = *glyphs.Items().Items(i);
      EXPECT_EQ(item.ImageFormat, ifPNG);
      EXPECT_EQ(item.PixelFormat, pf32bit);
      ASSERT_EQ(item.ImgData().Size(), file.Size());
      EXPECT_EQ(std::memcmp(item.ImgData().Memory(), file.Memory(), static_cast<std::size_t>(file.Size())), 0);

      TPNGGraphic decoded;
      file.SetPosition(0);
      decoded.LoadFromStream(file);
      const std::unique_ptr<TDib> image = glyphs.GetBitmap32(i, 48, 16);
      ASSERT_NE(image, nullptr);
      ASSERT_EQ(image->Width(), 48);
      ASSERT_EQ(image->Height(), 16);
      int differences = 0, opaque = 0;
      for (Integer y = 0; y < 16; ++y)
        for (Integer x = 0; x < 48; ++x) {
          const Byte alpha = image->ScanLine(y)[4 * x + 3];
          differences += alpha != decoded.Dib().ScanLine(y)[4 * x + 3];
          opaque += alpha == 255;
        }
      EXPECT_EQ(differences, 0);
      EXPECT_GT(opaque, 0);
    }

    TPicture picture;
    picture.LoadFromFile(png.c_str());
    EXPECT_EQ(picture.Width(), 48);
    EXPECT_EQ(picture.Height(), 16);

    EXPECT_GT(library.ScrollBarWidth(), 0);
    EXPECT_NE(SetWindowThemeEntry(), nullptr);
    EXPECT_THROW(TacSkinLibrary second, EInvalidOperation);
    EXPECT_EQ(TacSkinLibrary::Current(), &library);  // the refused start changed nothing
    EXPECT_EQ(SkinString(sidOK), "OK");
  }
  EXPECT_EQ(TacSkinLibrary::Current(), nullptr);
  EXPECT_EQ(SkinString(sidOK), "");
  EXPECT_EQ(SetWindowThemeEntry(), nullptr);
  EXPECT_THROW(SkinGlyphs(), EInvalidOperation);
  TPicture picture;
  try {
    picture.LoadFromFile(png.c_str());
    ADD_FAILURE() << "a .png loaded without the PNG picture class";
  } catch (const EInvalidGraphic& error) {
    EXPECT_NE(std::string(error.Message()).find("Unknown picture file extension"), std::string::npos);
  }
}

TEST(SkinLibraryStartup, AMissingGlyphIsAStartUpError) {
  try {
    const std::unique_ptr<TsAlphaImageList> glyphs = LoadGlyphImageList(::GetModuleHandleA("kernel32.dll"));
    ADD_FAILURE() << "glyphs read from a module that has none";
  } catch (const EResNotFound& error) {
    EXPECT_NE(std::string(error.Message()).find("SF"), std::string::npos) << error.Message();
  }
}

}  // namespace
}  // namespace tervane::test

// The skin library's start-up under Wine: the 59 strings resolve by id while it runs and not after,
// the glyph list holds five 48 × 16 images with alpha, a ".png" loads through the picture class only
// while it runs, the theme entry is found, a second start is refused, and a module without the
// glyph resources makes a start-up error that names the missing one.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/graphics/GraphicErrors.h"
#include "platform/system/ResourceStream.h"
#include "platform/ui/graphics/Picture.h"
#include "platform/ui/windows/Controls.h"
#include "skin/engine/controltree/ThemeEntry.h"
#include "skin/engine/library/SkinStrings.h"
#include "skin/engine/startup/SkinLibrary.h"

namespace tervane::test {
namespace {

TEST(SkinLibraryStartup, StringsGlyphsAndPictureClassWhileItRuns) {
  const std::string png = std::string(TERVANE_SKIN_GLYPHS) + "SD.png";
  {
    TacSkinLibrary library;
    EXPECT_EQ(TacSkinLibrary::Current(), &library);
    for (const TacStringEntry& entry : GlobalStringTable()) EXPECT_EQ(SkinString(entry.Id), entry.Text) << entry.Id;
    EXPECT_EQ(SkinString(sidMinimize), "Minimize");

    TacGlyphList& glyphs = SkinGlyphs();
    ASSERT_EQ(glyphs.Count(), 5);
    for (Integer i = 0; i < glyphs.Count(); ++i) {
      EXPECT_EQ(glyphs.Image(i).Width(), 48);
      EXPECT_EQ(glyphs.Image(i).Height(), 16);
      EXPECT_EQ(glyphs.Image(i).PixelFormat(), pf32bit);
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
    TacGlyphList glyphs(::GetModuleHandleA("kernel32.dll"));
    ADD_FAILURE() << "glyphs read from a module that has none";
  } catch (const EResNotFound& error) {
    EXPECT_NE(std::string(error.Message()).find("SF"), std::string::npos) << error.Message();
  }
}

}  // namespace
}  // namespace tervane::test

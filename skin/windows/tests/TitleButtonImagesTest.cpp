// Which skin images the title buttons take: the big or small set by border style, the close-alone
// image, the big set as the fallback when the small close image is missing, and an MDI parent's
// child buttons.

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/BmpFormat.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/windows/frame/TitleButtonImages.h"

namespace tervane {
namespace {

struct Skin {
  TacSkinTableStore tables;
  explicit Skin(const std::string& name) {
    TacFolderSkinSource source((TERVANE_SKINS_FOLDER + name).c_str());
    LoadSkin(tables, &source, {});
  }
  TacButtonImage Image(const char* key, bool big) const { return {ImageIndexOf(&tables, "GLOBALINFO", key), big}; }
};

TEST(TitleButtonImages, BigAndSmallSetsOfTheLauncherSkin) {
  const Skin skin("tervane");
  auto big = LoadTitleButtonImages(&skin.tables, true, false, false);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->Minimize, skin.Image("BICONMIN", true));
  EXPECT_EQ(big->Maximize, skin.Image("BICONMAX", true));
  EXPECT_EQ(big->Close, skin.Image("BICONCLOSE", true));
  EXPECT_EQ(big->Help, skin.Image("BICONHELP", false));
  EXPECT_EQ(big->UserButton, skin.Image("TITLEBUTTON", false).Index);
  EXPECT_EQ(big->ChildClose.Index, -1);

  auto alone = LoadTitleButtonImages(&skin.tables, true, true, false);
  EXPECT_EQ(alone->Close, skin.Image("BICLOSEALONE", true));

  // A dialog's big set marks help big as well.
  auto dialog = LoadTitleButtonImages(&skin.tables, true, false, false, true);
  EXPECT_EQ(dialog->Help, skin.Image("BICONHELP", true));
  EXPECT_EQ(dialog->Close, skin.Image("BICONCLOSE", true));

  auto small = LoadTitleButtonImages(&skin.tables, false, true, false);
  EXPECT_EQ(small->Close, skin.Image("SICONCLOSE", false));
  EXPECT_EQ(small->Minimize, skin.Image("SICONMIN", false));
  EXPECT_EQ(small->Help, skin.Image("SICONHELP", false));

  auto mdi = LoadTitleButtonImages(&skin.tables, true, false, true);
  EXPECT_EQ(mdi->ChildMinimize, skin.Image("SICONMIN", false));
  EXPECT_EQ(mdi->ChildMaximize, skin.Image("SICONMAX", false));
  EXPECT_EQ(mdi->ChildClose, skin.Image("SICONCLOSE", false));
}

TEST(TitleButtonImages, FallbacksOfTheFlatSkin) {
  // The flat skin has the big close, maximize and minimize images only.
  const Skin skin("test-flat");
  auto alone = LoadTitleButtonImages(&skin.tables, true, true, false);
  EXPECT_EQ(alone->Close, skin.Image("BICONCLOSE", true));
  EXPECT_EQ(alone->UserButton, -1);

  // No small close image: the big set for all four, and for an MDI parent's child buttons.
  auto small = LoadTitleButtonImages(&skin.tables, false, false, true);
  EXPECT_EQ(small->Close, skin.Image("BICONCLOSE", true));
  EXPECT_EQ(small->Minimize, skin.Image("BICONMIN", true));
  EXPECT_EQ(small->Help, (TacButtonImage{-1, true}));
  EXPECT_EQ(small->ChildMinimize, skin.Image("BICONMIN", true));
  EXPECT_EQ(small->ChildClose, skin.Image("BICONCLOSE", true));

  // An MDI parent with the big close but no small child images: the form's own, big.
  auto mdi = LoadTitleButtonImages(&skin.tables, true, false, true);
  EXPECT_EQ(mdi->ChildMinimize, skin.Image("BICONMIN", true));
  EXPECT_EQ(mdi->ChildClose, skin.Image("BICONCLOSE", true));

  EXPECT_FALSE(LoadTitleButtonImages(nullptr, true, false, false));
}

// A skin with the big close images but no small set: the big set taken in its place keeps a
// dialog's close standing alone, and a form's plain close image.
TEST(TitleButtonImages, WithoutTheSmallCloseImageADialogsCloseStandsAlone) {
  TBmpImage picture;
  picture.Width = 12;
  picture.Height = 6;
  picture.Pixels.assign(static_cast<std::size_t>(picture.RowBytes()) * 6, 0x40);
  const AnsiString text =
      "[GLOBALINFO]\nBICONCLOSE=!A.BMP!3!0!2!0!0!0!0\nBICLOSEALONE=!A.BMP!3!0!2!0!0!0!0\n"
      "BICONMIN=!A.BMP!3!0!2!0!0!0!0\n";
  TacMemorySkinSource source(&text);
  source.AddItem("A.BMP", EncodeBmp(picture));
  TacSkinTableStore tables;
  LoadSkin(tables, &source, {});
  const Integer close = ImageIndexOf(&tables, "GLOBALINFO", "BICONCLOSE");
  const Integer alone = ImageIndexOf(&tables, "GLOBALINFO", "BICLOSEALONE");
  ASSERT_GE(close, 0);
  ASSERT_GE(alone, 0);
  ASSERT_NE(close, alone);
  struct TCase {
    const char* what;
    bool closeAlone, dialog;
    Integer expected;
  } cases[] = {
      {"a dialog whose close stands alone", true, true, alone},
      {"a dialog with other buttons", false, true, close},
      {"a form whose close stands alone", true, false, close},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto images = LoadTitleButtonImages(&tables, false, c.closeAlone, false, c.dialog);
    ASSERT_TRUE(images);
    EXPECT_EQ(images->Close, (TacButtonImage{c.expected, true}));
  }
}

}  // namespace
}  // namespace tervane

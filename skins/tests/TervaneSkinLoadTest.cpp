// The launcher's skin loaded by the skin engine, from its folder and from the packed file the build
// makes: both loads give the same tables, and the tables hold every section, image and value that
// the forms, dialogs, menus and control handlers look up.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin/engine/packed/PackedSkin.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/tests/SkinTableDump.h"

namespace tervane {
namespace {

// As the launcher's manager loads it: extended borders on.
TacSkinLoadSettings LauncherSettings() {
  TacSkinLoadSettings settings;
  settings.ExtendedBorders = true;
  return settings;
}

// Loads the skin once per source for the whole suite and shares the two table stores among the
// tests, which only read them. The first test compares the stores with each other; the others look
// at the folder's store alone, since that comparison lets its results stand for the packed one
// too.
class TervaneSkinLoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TacFolderSkinSource folder(TERVANE_SKIN_FOLDER);
    // An ASSERT_ macro returns from the enclosing function, which must therefore be void. Stopping
    // here keeps a folder without a description from being loaded.
    ASSERT_NE(folder.Options(), nullptr);
    LoadSkin(fromFolder_, &folder, LauncherSettings());

    // `convertor`, `folder` and `packed` end with this function while the static stores live on
    // through every test, so the loaded tables must not point into any of them.
    std::unique_ptr<TacSkinConvertor> convertor;
    ReadPackedSkin(TERVANE_SKIN_PACKED_FILE, convertor, true);
    ASSERT_TRUE(convertor);
    const auto packed = MakePackedSkinSource(*convertor, TERVANE_SKIN_FOLDER);
    LoadSkin(fromPacked_, packed.get(), LauncherSettings());
  }

  static TacSkinTableStore fromFolder_;
  static TacSkinTableStore fromPacked_;
  // A pointer to const, so that no test can change the tables the next one reads.
  const TacSkinTables* skin_ = &fromFolder_;
};

TacSkinTableStore TervaneSkinLoad::fromFolder_;
TacSkinTableStore TervaneSkinLoad::fromPacked_;

TEST_F(TervaneSkinLoad, FolderAndPackedFileGiveTheSameTables) {
  const std::string dump = DumpSkinTables(fromFolder_);
  // Two empty dumps would compare equal, so this size check makes the comparison below mean
  // something.
  EXPECT_GT(dump.size(), 1000u);
  EXPECT_EQ(dump, DumpSkinTables(fromPacked_));
}

TEST_F(TervaneSkinLoad, HoldsTheSixtyFourSectionsInTheirOrderWithoutParents) {
  // The vectors are compared place by place, so a moved, missing or doubled section fails as well
  // as a renamed one. GLOBALINFO comes first and so has index 0, which the next test expects of
  // `GlobalInfo`.
  const std::vector<std::string> expected = {
      "GLOBALINFO", "DIVIDER", "EDIT", "GRIPV", "GROUPBOX", "ICOLINE", "MAINMENU", "PANEL", "STATUSBAR",
      "DIVIDERV", "SPLITTER", "TRACKBAR", "BARPANEL", "EXTRALINE", "COMBOBOX", "SCROLLBTNBOTTOM",
      "SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLBTNTOP", "COMBOBTN", "SCROLLSLIDERH", "SCROLLSLIDERV",
      "DRAGBAR", "PAGECONTROL", "TABTOP", "TABRIGHT", "TABLEFT", "TABBOTTOM", "PANEL_LOW", "TOOLBAR",
      "ALPHACOMBOBOX", "ALPHAEDIT", "TOOLBUTTON", "SCROLLBAR1H", "BAR", "GAUGE", "PROGRESSH", "SELECTION",
      "BARTITLE", "BUTTON", "COLHEADER", "SPEEDBUTTON", "SPEEDBUTTON_SMALL", "UPDOWNBTN", "WEBBUTTON",
      "RADIOBUTTON", "CHECKBOX", "BUTTON_HUGE", "SCROLLBAR2V", "SCROLLBAR1V", "SCROLLBAR2H", "MENULINE",
      "MENUITEM", "PROGRESSV", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT", "DIALOG",
      "FORMTITLE", "FORM", "BUTTON_BIG", "HINT", "GRIPH", "MDIAREA"};
  std::vector<std::string> names;
  for (const TsGeneralData& section : skin_->SectionTable()) {
    names.push_back(section.SectionName);
    // A mere EXPECT, with the section's name in the message, so that one run reports every section
    // that has a parent.
    EXPECT_TRUE(section.ParentClass.empty()) << section.SectionName;
  }
  EXPECT_EQ(names, expected);
  EXPECT_DOUBLE_EQ(skin_->LoadedSkin().Version, 7.0);
}

TEST_F(TervaneSkinLoad, EveryCommonIndexTheControlsReadIsFilled) {
  const TacCommonIndexes& common = skin_->CommonIndexes();
  EXPECT_EQ(common.GlobalInfo, 0);
  EXPECT_GE(common.ExtBorderImage, 0);
  // Zero is a usable index, the first entry of its table, so the test is for not negative rather
  // than for positive. The lambda is generic because the index lists may differ in type and
  // length; a failure prints the list's label and the position in it.
  auto all = [](const auto& indexes, const char* what) {
    for (std::size_t i = 0; i < indexes.size(); ++i) EXPECT_GE(indexes[i], 0) << what << " " << i;
  };
  all(common.TabSections, "tab section");
  all(common.TabMasks, "tab mask");
  all(common.ScrollBtnSections, "scroll button section");
  all(common.ScrollBtnMasks, "scroll button mask");
  all(common.ScrollBtnGlyphs, "scroll button glyph");
  all(common.SliderSections, "slider section");
  all(common.SliderMasks, "slider mask");
  all(common.SliderGlyphs, "slider glyph");
  all(common.ScrollBarSections, "scroll bar section");
  all(common.ScrollBarMasks, "scroll bar mask");
  all(common.CheckImages, "check image");
  for (Integer index : {common.ComboBtnSection, common.ComboBtnMask, common.ComboGlyphImage, common.GripImage,
                        common.GripHorzImage, common.GripVertImage, common.WebButtonSection})
    EXPECT_GE(index, 0);
}

TEST_F(TervaneSkinLoad, EveryImageTheWindowsAndControlsNameHasPixels) {
  struct TNamed {
    const char* section;
    const char* key;
  };
  const TNamed named[] = {
      {"GLOBALINFO", "EXBORDER"},        {"GLOBALINFO", "BICONCLOSE"},      {"GLOBALINFO", "BICONMIN"},
      {"GLOBALINFO", "BICONMAX"},        {"GLOBALINFO", "BICONNORM"},       {"GLOBALINFO", "BICONHELP"},
      {"GLOBALINFO", "BICLOSEALONE"},    {"GLOBALINFO", "SICONCLOSE"},      {"GLOBALINFO", "SICONMIN"},
      {"GLOBALINFO", "SICONMAX"},        {"GLOBALINFO", "SICONNORM"},       {"GLOBALINFO", "SICONHELP"},
      {"GLOBALINFO", "TITLEBUTTON"},     {"GLOBALINFO", "CHECK"},           {"GLOBALINFO", "BICONCLOSEGLOW0"},
      {"GLOBALINFO", "BICONMINGLOW0"},   {"GLOBALINFO", "BICONMAXGLOW0"},   {"GLOBALINFO", "BICONNORMGLOW0"},
      {"GLOBALINFO", "BICLOSEALONEGLOW0"}, {"TRACKBAR", "SLIDERCHANNEL"},   {"TRACKBAR", "SLIDERMASK"},
      {"TRACKBAR", "SLIDERVMASK"},       {"TRACKBAR", "TICKHORZ"},          {"TRACKBAR", "TICKVERT"},
      {"STATUSBAR", "STATUSPANELMASK"},  {"MAINMENU", "BORDERSMASK"},       {"DIVIDERV", "BORDERSMASK"},
      {"DIVIDER", "BORDERSMASK"},        {"TOOLBUTTON", "BORDERSMASK"},     {"BUTTON", "BORDERSMASK"},
      {"BUTTON_HUGE", "BORDERSMASK"},    {"GROUPBOX", "BORDERSMASK"},       {"EDIT", "BORDERSMASK"},
      {"FORM", "BORDERSMASK"},           {"FORMTITLE", "BORDERSMASK"},      {"DIALOG", "BORDERSMASK"},
      {"MENUITEM", "BORDERSMASK"},       {"HINT", "BORDERSMASK"}};
  const TDib& master = skin_->MasterBitmap();
  // Images without a bitmap of their own are measured against the master further down, so an empty
  // master ends the test at once.
  ASSERT_GT(master.Width(), 0);
  for (const TNamed& name : named) {
    SCOPED_TRACE(std::string(name.section) + " " + name.key);
    const Integer index = ImageIndexOf(skin_, name.section, name.key);
    // The index subscripts the image table on the next line, so an invalid one must stop here.
    // ASSERT leaves the whole test, not just this turn of the loop; the trace above tells which
    // section and key it was.
    ASSERT_TRUE(ImageIndexValid(skin_, index));
    const TsMaskData& image = skin_->ImageTable()[static_cast<std::size_t>(index)];
    // An entry either carries its own bitmap or is a rectangle of the shared master, and its
    // bounds hold only against the bitmap it is cut from.
    const TDib& pixels = image.Image ? *image.Image : master;
    EXPECT_GT(image.FrameCount, 0);
    EXPECT_GE(image.SourceRect.Left, 0);
    EXPECT_GE(image.SourceRect.Top, 0);
    // Right and Bottom lie just past the last pixel, so they may equal the bitmap's size: in a
    // bitmap 100 wide, Left 90 and Right 100 cover the last ten columns.
    EXPECT_LE(image.SourceRect.Right, pixels.Width());
    EXPECT_LE(image.SourceRect.Bottom, pixels.Height());
    EXPECT_GT(image.SourceRect.Right - image.SourceRect.Left, 0);
  }
  // Every framed section found its own border mask in the cache.
  for (const char* section : {"EDIT", "COMBOBOX", "BUTTON", "BUTTON_BIG", "SPEEDBUTTON", "FORM", "DIALOG", "FORMTITLE"}) {
    const Integer index = SectionIndexOf(skin_, section);
    // A negative index cast to `std::size_t` would become a huge subscript, so it is caught before
    // the table is read.
    ASSERT_GE(index, 0) << section;
    EXPECT_TRUE(ImageIndexValid(skin_, skin_->SectionTable()[static_cast<std::size_t>(index)].BordersMaskIndex))
        << section;
  }
}

TEST_F(TervaneSkinLoad, FramesStatesAndShadowsAreWhatTheWindowsExpect) {
  // For names the section table holds only, as the index found is used without a check. The return
  // type is spelled out because a deduced one would copy the entry instead of referring to it.
  auto section = [&](const char* name) -> const TsGeneralData& {
    return skin_->SectionTable()[static_cast<std::size_t>(SectionIndexOf(skin_, name))];
  };
  // Goes through `section` to the image its border mask index names, so the section must also have
  // a mask.
  auto mask = [&](const char* name) -> const TsMaskData& {
    return skin_->ImageTable()[static_cast<std::size_t>(section(name).BordersMaskIndex)];
  };
  // Inactive and active frames and title bands; three-state buttons.
  EXPECT_EQ(section("FORM").States, 2);
  // The state count comes from the section's description and the frame count from its mask image;
  // the two are checked in pairs, 2 with 2 and 3 with 3.
  EXPECT_EQ(mask("FORM").FrameCount, 2);
  EXPECT_EQ(section("FORMTITLE").States, 2);
  EXPECT_EQ(mask("FORMTITLE").FrameCount, 2);
  EXPECT_EQ(section("BUTTON").States, 3);
  EXPECT_EQ(mask("BUTTON").FrameCount, 3);
  // Rounded window corners come from key-colour corners; the huge button is marked by its name.
  EXPECT_EQ(mask("FORM").CornerKeyColour, ckKeyColour);
  EXPECT_EQ(mask("FORMTITLE").CornerKeyColour, ckKeyColour);
  EXPECT_EQ(mask("BUTTON_HUGE").CornerKeyColour, ckHugeButton);
  // The dark title bar: its active colour is darker than the inactive one and than the client.
  const auto luma = [](TColor c) { return (c & 0xFF) * 3 + (c >> 8 & 0xFF) * 6 + (c >> 16 & 0xFF); };
  // `luma` weighs red, in the low byte, by 3, green by 6 and blue by 1. The sum is not divided by
  // 10, as it is only compared: 0x302010 gives 16 * 3 + 32 * 6 + 48 = 288, and white 2550. State 1
  // is the active one, state 0 the inactive.
  EXPECT_LT(luma(section("FORMTITLE").StateProps[1].Color), luma(section("FORMTITLE").StateProps[0].Color));
  // Together with the line above this orders all three: active title, inactive title, form. The
  // active title thus needs no comparison of its own with the form.
  EXPECT_LT(luma(section("FORMTITLE").StateProps[0].Color), luma(section("FORM").StateProps[0].Color));
  // The selection comes from the skin, not from the system's colours.
  EXPECT_EQ(SelectionColor(skin_, false), section("SELECTION").StateProps[0].Color);
  // Extended-border shadows: the EXBORDER borders less FORMOFFSET on each side, both templates made.
  const TacShadowTemplates& shadows = skin_->Shadows();
  EXPECT_EQ(shadows.ShadowMargins.Left, 16);
  EXPECT_EQ(shadows.ShadowMargins.Top, 14);
  EXPECT_EQ(shadows.ShadowMargins.Right, 16);
  EXPECT_EQ(shadows.ShadowMargins.Bottom, 20);
  // Both pointers are dereferenced below, so a missing template has to end the test here.
  ASSERT_TRUE(shadows.ActiveShadowTemplate && shadows.InactiveShadowTemplate);
  EXPECT_EQ(shadows.ActiveShadowTemplate->Width(), 64);
  EXPECT_EQ(shadows.InactiveShadowTemplate->Height(), 64);
  // Room for Hangul captions: a 32-pixel title band.
  EXPECT_EQ(skin_->LoadedSkin().TitleHeight, 32);
}

}  // namespace
}  // namespace tervane

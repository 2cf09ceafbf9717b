// Lookups, index caches, hue and saturation over the flat test skin.

#include <gtest/gtest.h>

#include <map>

#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/pixels/HueSaturation.h"

namespace tervane {
namespace {

// A skin is loaded into a table store, and the tests then ask for rows by section and key name and
// compare the answers with the indexes and colours that the load left in the tables. A lookup
// gives a row number, which is then used to index the section or image table, and -1 when nothing
// is found. Each test fills stores of its own, so the tests do not depend on one another. The
// recolouring test loads the same skin with and without settings and compares the two results.
void LoadTestFlat(TacSkinTables& tables, const TacSkinLoadSettings& settings = {}) {
  // The source lives only for the length of this call, while the callers go on using the tables,
  // so the load must leave nothing in them that still needs it.
  TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
  LoadSkin(tables, &source, settings);
}

// The flat skin's sections in the order of its description (tools/skin/gen_test_flat.py).
const std::vector<AnsiString> kSections{
    "GLOBALINFO", "FORM",          "FORMTITLE",    "DIALOG",       "BUTTON",         "BUTTON_HUGE", "EDIT",
    "COMBOBOX",   "COMBOBTN",      "PANEL",        "CHECKBOX",     "RADIOBUTTON",    "GROUPBOX",    "TABTOP",
    "TABBOTTOM",  "TABLEFT",       "TABRIGHT",     "PAGECONTROL",  "SCROLLBTNTOP",   "SCROLLBTNBOTTOM",
    "SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLSLIDERV", "SCROLLSLIDERH", "SCROLLBAR1H", "SCROLLBAR1V",
    "SCROLLBAR2H", "SCROLLBAR2V",  "MENULINE",     "MENUITEM",     "SELECTION",      "STATUSBAR",   "WEBBUTTON",
    "MAINMENU",   "ICOLINE",       "DIVIDERV",     "MENUCAPTION",  "EXTRALINE",      "SPEEDBUTTON_SMALL",
    "TOOLBUTTON", "DIVIDER",       "BAR",          "PANEL_LOW",    "SPEEDBUTTON",
    "PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT", "TOOLBAR", "STATUSBARFRAMED",
    "TRACKBAR",   "DIALOGTITLE", "MDIAREA"};

TEST(SkinLookups, TestFlatSectionsImagesAndInheritance) {
  TacSkinTableStore tables;
  LoadTestFlat(tables);
  // Fatal on a mismatch, since the later checks rely on these rows.
  ASSERT_EQ(tables.SectionTable().size(), kSections.size());
  // A section's index is its position in the description: FORM answers 1 and DIALOG 3. The
  // recolouring test relies on this when it takes row 1 as FORM.
  for (std::size_t i = 0; i < kSections.size(); ++i) EXPECT_EQ(SectionIndexOf(&tables, kSections[i]), Integer(i));
  // Names are matched with regard to case, and a missing name and null tables give the same -1.
  EXPECT_EQ(SectionIndexOf(&tables, "form"), -1);
  EXPECT_EQ(SectionIndexOf(nullptr, "FORM"), -1);

  // Images in description order: GLOBALINFO's twelve icons and EXBORDER first, then one mask a
  // section that has one.
  const Integer form = ImageIndexOf(&tables, "FORM", "BORDERSMASK");
  // Rows 0 to 12 belong to GLOBALINFO, so the first mask after them is row 13; an image added to
  // that section moves this number.
  EXPECT_EQ(form, 13);
  const Integer dialog = SectionIndexOf(&tables, "DIALOG");
  // The plain lookup sees only images that the section itself names, so DIALOG has none. The
  // inherited lookup goes on to the parent and finds FORM's mask, and the section's cached index
  // holds that inherited answer, so painting code can use it without a search.
  EXPECT_EQ(ImageIndexOf(&tables, "DIALOG", "BORDERSMASK"), -1);
  EXPECT_EQ(InheritedImageIndexOf(&tables, dialog, "DIALOG", "BORDERSMASK"), form);
  EXPECT_EQ(tables.SectionTable()[static_cast<std::size_t>(dialog)].BordersMaskIndex, form);
  // RADIOBUTTON -> CHECKBOX -> PANEL: the mask two steps up, the colour one.
  const Integer radio = SectionIndexOf(&tables, "RADIOBUTTON");
  EXPECT_EQ(tables.SectionTable()[static_cast<std::size_t>(radio)].BordersMaskIndex,
            ImageIndexOf(&tables, "PANEL", "BORDERSMASK"));
  EXPECT_EQ(tables.SectionTable()[static_cast<std::size_t>(radio)].Color,
            tables.SectionTable()[static_cast<std::size_t>(SectionIndexOf(&tables, "CHECKBOX"))].Color);
  // The legacy notation upper-cases its names; the bitmap file form too.
  EXPECT_GE(ImageIndexOf(&tables, "STATUSBAR", "BORDERSMASK"), 0);
  const Integer corner = ImageIndexOf(&tables, "GROUPBOX", "IMGTOPLEFT");
  // Stops the test on -1, which the cast below would turn into a huge subscript.
  ASSERT_GE(corner, 0);
  EXPECT_EQ(tables.ImageTable()[static_cast<std::size_t>(corner)].BorderLeft, 1);
  EXPECT_EQ(tables.ImageTable()[static_cast<std::size_t>(corner)].CornerKeyColour, ckKeyColour);
  // Every mask state has key-colour staircase corners; the huge button is flagged as such.
  for (const TsMaskData& mask : tables.ImageTable()) {
    // Icons, glyphs and corner images share this table, and the corner rule checked here concerns
    // the masks only.
    if (mask.KeyName != "BORDERSMASK") continue;
    EXPECT_EQ(mask.CornerKeyColour, mask.SectionName == "BUTTON_HUGE" ? ckHugeButton : ckKeyColour) << mask.SectionName;
  }
  // GLOBALINFO keeps -1 in its cache.
  const TsGeneralData& global = tables.SectionTable()[0];
  EXPECT_EQ(global.BordersMaskIndex, -1);
  EXPECT_EQ(global.PatternIndex, -1);
  EXPECT_EQ(global.TopLeftImageIndex, -1);
}

// A skin loaded in place over another with as many rows answers its own names, not the old skin's
// rows that an index of the same size would still give.
TEST(SkinLookups, ASkinLoadedInPlaceAnswersItsOwnNames) {
  TacSkinTableStore tables;
  const AnsiString first = "[ALPHA]\nCOLOR=1\n[BETA]\nCOLOR=2\n";
  const AnsiString second = "[GAMMA]\nCOLOR=3\n[DELTA]\nCOLOR=4\n";
  TacMemorySkinSource firstSource(&first), secondSource(&second);
  LoadSkin(tables, &firstSource, {});
  // Asking for a name here also makes sure that any index built by a lookup exists before the
  // second load, which has to replace it.
  ASSERT_EQ(SectionIndexOf(&tables, "BETA"), 1);
  LoadSkin(tables, &secondSource, {});
  ASSERT_EQ(tables.SectionTable().size(), 2u);
  EXPECT_EQ(SectionIndexOf(&tables, "GAMMA"), 0);
  EXPECT_EQ(SectionIndexOf(&tables, "DELTA"), 1);
  // The old names must be gone as well: ALPHA and BETA held rows 0 and 1, which now belong to
  // GAMMA and DELTA.
  EXPECT_EQ(SectionIndexOf(&tables, "ALPHA"), -1);
  EXPECT_EQ(SectionIndexOf(&tables, "BETA"), -1);
}

TEST(SkinLookups, TestFlatCommonIndexes) {
  TacSkinTableStore tables;
  LoadTestFlat(tables);
  const TacCommonIndexes& c = tables.CommonIndexes();
  // Most expected values come from lookups by name, so a section may move in the description
  // without an edit here; the literal image numbers below do depend on the order of GLOBALINFO's
  // keys.
  const auto section = [&](const char* name) { return SectionIndexOf(&tables, name); };
  const auto mask = [&](const char* name) { return ImageIndexOf(&tables, name, "BORDERSMASK"); };
  EXPECT_EQ(c.GlobalInfo, 0);
  EXPECT_EQ(c.ExtBorderImage, 12);
  // Nine slots: the first eight hold image rows 0 to 7, and the last is -1 because the skin has no
  // such image. The grip follows at row 8.
  const std::array<SmallInt, 9> checks{0, 1, 2, 3, 4, 5, 6, 7, -1};
  EXPECT_EQ(c.CheckImages, checks);
  EXPECT_EQ(c.GripImage, 8);
  EXPECT_EQ(c.GripHorzImage, -1);
  EXPECT_EQ(c.ComboBtnSection, section("COMBOBTN"));
  EXPECT_EQ(c.ComboBtnMask, mask("COMBOBTN"));
  EXPECT_EQ(c.ComboBtnPattern, -1);
  EXPECT_EQ(c.ComboGlyphImage, ImageIndexOf(&tables, "COMBOBOX", "GLYPHMASK"));
  // The order of the names is the order of the slots: top, bottom, left, right for tabs and scroll
  // buttons, and for the bars each horizontal part before its vertical one.
  const char* tabs[] = {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
  const char* buttons[] = {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT"};
  const char* bars[] = {"SCROLLBAR1H", "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(c.TabSections[i], section(tabs[i]));
    EXPECT_EQ(c.TabMasks[i], mask(tabs[i]));
    EXPECT_EQ(c.ScrollBtnSections[i], section(buttons[i]));
    EXPECT_EQ(c.ScrollBtnMasks[i], mask(buttons[i]));
    EXPECT_EQ(c.ScrollBtnGlyphs[i], -1);
    EXPECT_EQ(c.ScrollBarSections[i], section(bars[i]));
    EXPECT_EQ(c.ScrollBarMasks[i], mask(bars[i]));
    EXPECT_EQ(c.ScrollBarPatterns[i], -1);
  }
  // The sliders run the other way from the bars: slot 0 is the vertical one and slot 1 the
  // horizontal.
  EXPECT_EQ(c.SliderSections[0], section("SCROLLSLIDERV"));
  EXPECT_EQ(c.SliderSections[1], section("SCROLLSLIDERH"));
  EXPECT_EQ(c.SliderHorzPattern, ImageIndexOf(&tables, "SCROLLSLIDERH", "PATTERN"));
  EXPECT_EQ(c.SliderVertPattern, -1);
  EXPECT_EQ(c.WebButtonSection, section("WEBBUTTON"));
}

TEST(SkinLookups, ColourReadersAndTheirFallbacks) {
  // Without tables each reader has its own fallback. GlobalColor gives a resolved RGB value, but
  // the selection and edit readers give the system colour constant itself, so a caller that needs
  // RGB must convert it.
  EXPECT_EQ(GlobalColor(nullptr), ColorToRGB(clBtnFace));
  EXPECT_EQ(GlobalTextColor(nullptr), clFuchsia);
  EXPECT_EQ(SelectionColor(nullptr, false), clHighlight);
  EXPECT_EQ(SelectionTextColor(nullptr, true), clHighlightText);
  EXPECT_EQ(EditTextColor(nullptr), clWindowText);
  TacSkinTableStore tables;
  LoadTestFlat(tables);
  const TsGeneralData& selection = tables.SectionTable()[static_cast<std::size_t>(SectionIndexOf(&tables, "SELECTION"))];
  EXPECT_EQ(SelectionColor(&tables, false), selection.Color);
  EXPECT_EQ(SelectionColor(&tables, true), selection.HotColor);
  // Fuchsia in the normal state counts as "no colour" for the reader, which then takes MENUITEM's
  // hot colour, even though the unfocused selection was asked for.
  tables.SectionTable()[static_cast<std::size_t>(SectionIndexOf(&tables, "SELECTION"))].StateProps[0].Color = clFuchsia;
  EXPECT_EQ(SelectionColor(&tables, false),
            tables.SectionTable()[static_cast<std::size_t>(SectionIndexOf(&tables, "MENUITEM"))].HotColor);
}

TEST(SkinRecolour, HueWithKeptIconsAndSaturationModulo101) {
  TacSkinTableStore plain;
  LoadTestFlat(plain);
  TacSkinLoadSettings settings;
  settings.HueOffset = 120;
  TacSkinTableStore shifted;
  LoadTestFlat(shifted, settings);

  // The close, maximise and minimise icons (BIKEEPHUE 1) keep every byte; the rest changes.
  const TDib& before = plain.MasterBitmap();
  const TDib& after = shifted.MasterBitmap();
  // The rectangles come from the plain load, so the areas to compare do not depend on the load
  // under test.
  std::vector<TRect> icons;
  for (const char* key : {"BICONCLOSE", "BICONMAX", "BICONMIN"})
    icons.push_back(plain.ImageTable()[static_cast<std::size_t>(ImageIndexOf(&plain, "GLOBALINFO", key))].SourceRect);
  Integer kept = 0, changed = 0;
  for (Integer y = 0; y < before.Height(); ++y)
    for (Integer x = 0; x < before.Width(); ++x) {
      const bool icon = std::any_of(icons.begin(), icons.end(), [&](const TRect& r) { return r.Contains({x, y}); });
      // Compares all four bytes of the pixel, alpha included.
      const bool same = std::equal(before.ScanLine(y) + x * 4, before.ScanLine(y) + x * 4 + 4, after.ScanLine(y) + x * 4);
      if (icon) {
        EXPECT_TRUE(same) << x << "," << y;
        kept += 1;
      } else if (!same) {
        // Only counted, not required of each pixel, because a grey has no hue to turn and stays as
        // it was.
        changed += 1;
      }
    }
  // Three icons of 24 × 8 pixels make 576. The sum holds only if the rectangles lie inside the
  // bitmap, do not overlap and exclude their right and bottom edges.
  EXPECT_EQ(kept, 3 * 24 * 8);
  EXPECT_GT(changed, before.Width() * 40);
  // Section colours turn by the same rule; -1 contours stay; the own bitmaps change.
  const TsGeneralData& form = shifted.SectionTable()[1];
  EXPECT_EQ(form.Color, ShiftColourHue(120, plain.SectionTable()[1].Color));
  EXPECT_EQ(form.StateProps[StateHot].Color, ShiftColourHue(120, plain.SectionTable()[1].StateProps[StateHot].Color));
  EXPECT_EQ(form.TCLeft, -1);
  EXPECT_EQ(shifted.LoadedSkin().BorderColor, plain.LoadedSkin().BorderColor);  // grey stays grey

  // A system colour is resolved before it turns.
  const AnsiString text = "[S]\nFONTCOLOR=-16777201\nCOLOR=255\n";
  TacMemorySkinSource source(&text);
  TacSkinTableStore system;
  LoadSkin(system, &source, settings);
  // -16777201 is 0xFF00000F as 32 bits, the value of clBtnFace; its bytes are no RGB colour, so
  // turning them directly would give a meaningless result.
  EXPECT_EQ(system.SectionTable()[0].FontColor, ShiftColourHue(120, ColorToRGB(clBtnFace)));

  // Saturation 150 acts as 49; 101 as nothing.
  for (auto [amount, effective] : {std::pair{150, 49}, {-150, -49}, {101, 0}}) {
    // The amount is reduced by remainder and keeps its sign: 150 - 101 = 49, and -150 gives -49.
    // No hue offset is set, so any difference from the plain load comes from saturation alone.
    TacSkinLoadSettings saturate;
    saturate.Saturation = amount;
    TacSkinTableStore tables;
    LoadTestFlat(tables, saturate);
    SCOPED_TRACE(amount);
    EXPECT_EQ(tables.SectionTable()[1].Color,
              static_cast<TColor>(ChangeColourSaturation(effective, static_cast<LongWord>(plain.SectionTable()[1].Color))));
    // The sample is the second pixel of the second row, four bytes into the line.
    const Byte* p = tables.MasterBitmap().ScanLine(1) + 4;
    // The bytes are packed lowest first by shifts, so the value is the same on any machine; the
    // alpha byte ends up on top and passes through the saturation function with the colour.
    const LongWord original = [&] {
      const Byte* q = plain.MasterBitmap().ScanLine(1) + 4;
      return LongWord(q[0]) | LongWord(q[1]) << 8 | LongWord(q[2]) << 16 | LongWord(q[3]) << 24;
    }();
    const LongWord expected = ChangeColourSaturation(effective, original);
    EXPECT_EQ(LongWord(p[0]) | LongWord(p[1]) << 8 | LongWord(p[2]) << 16 | LongWord(p[3]) << 24, expected);
  }
}

}  // namespace
}  // namespace tervane

// The glyph of a user title button in the whole-window cache over the flat test skin: a 24-bit
// glyph centred on its button without the colour of its bottom-left pixel, one pixel right and
// down while pressed, and a 32-bit glyph laid over the title by its own alpha.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/frame/TitleButtonImages.h"
#include "skin/windows/painting/NonClientPainter.h"
#include "skin/windows/sysmenu/SystemMenuAnswers.h"
#include "skin/windows/titlebar/TitleButtonLayout.h"

namespace tervane {
namespace user_button_glyph_test {

// Paints a skinned title bar into an off-screen cache with and without a user button's glyph, and
// compares single pixels of the results. GlyphFixture loads the flat skin and holds the facts of a
// 300 by 200 form; its Paint goes from these through metrics and layout to the painter and hands
// back the cache. Each test paints the plain title first, because that run supplies both the
// button's rectangle and the background that must show through.
constexpr Cardinal kGlyph = 0x2080E0;  // as 0x00BBGGRR
constexpr Cardinal kKey = 0x1020F0;  // red and blue differ: a swapped key would show

// Reads four bytes a pixel, so it suits 32-bit bitmaps only, and ignores the fourth. The bytes lie
// as blue, green, red: 20 80 E0 becomes 0x2080E0, the order of the constants above.
Cardinal PixelAt(const TDib& dib, Integer x, Integer y) {
  const Byte* p = dib.ScanLine(y) + 4 * x;
  return p[2] | (p[1] << 8) | (p[0] << 16);
}

// 10 x 10 in the glyph colour, its left column in the key colour (the bottom-left pixel's).
TDib KeyedGlyph() {
  TDib glyph(10, 10, pf24bit);
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 10; ++x) {
      const Cardinal c = x == 0 ? kKey : kGlyph;
      // Three bytes a pixel make 30 a row, which a DIB pads to 32, so each row is reached through
      // ScanLine.
      Byte* p = glyph.ScanLine(y) + 3 * x;
      p[0] = (c >> 16) & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c & 0xFF;
    }
  return glyph;
}

struct GlyphFixture {
  std::unique_ptr<TacSkinTableStore> skin = std::make_unique<TacSkinTableStore>();
  TacFormFrameFacts form;
  TacTitleButtonFacts buttons;
  TacNonClientLook look;

  GlyphFixture() {
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    LoadSkin(*skin, &source, TacSkinLoadSettings{});
    form.Style.ThickFrame = form.Style.Border = form.Style.Caption = true;
    form.System = {4, 3, 19, 15, 19, 17};
    form.FormCaptionHeight = 19;
    form.HasFrame = true;
    form.Window = {300, 200};
    // Fits the window: 300 less 4 on either side is 292, and 200 less the caption's 19 and twice 4
    // is 173.
    form.Client = {292, 173};
    form.Manager = skin.get();
    TacSysMenuFacts menu;
    menu.SystemMenu = menu.BiMinimize = menu.BiMaximize = menu.SingleOrSizeable = true;
    buttons.Answers = SystemMenuAnswers(menu);
    buttons.SingleOrSizeable = true;
    buttons.Images = *LoadTitleButtonImages(skin.get(), true, false, false);
    TacUserTitleButton user;
    user.UseSkinData = false;
    // Must match the width of the glyphs the tests paint, since the layout sees this number and
    // not the bitmap.
    user.GlyphWidth = 10;
    buttons.UserButtons.push_back(user);
    look.Form.SectionIndex = SectionIndexOf(skin.get(), "FORM");
    look.Form.SectionName = "FORM";
    look.Form.BorderMaskIndex = ImageIndexOf(skin.get(), "FORM", "BORDERSMASK");
    look.TitleSection = SectionIndexOf(skin.get(), "FORMTITLE");
    look.TitleSectionName = "FORMTITLE";
  }

  // Builds metrics, layout and painter anew on each call. The glyph does not enter the layout, so
  // the rectangle from a plain run holds for later runs too. A null glyph leaves the button bare,
  // and the button argument is written only if the layout placed the button.
  TDib Paint(const TDib* glyph, Integer state, TRect* button = nullptr) {
    const TacFrameMetrics metrics(form);
    const TacTitleButtonLayout layout = LayoutTitleButtons(metrics, buttons);
    TacNonClientPainter painter(metrics, *skin, layout, look);
    TacUserGlyphs glyphs;
    if (glyph) glyphs.emplace(kUserButtonCode, *glyph);
    painter.SetUserGlyphs(std::move(glyphs));
    TDib cache;
    painter.Paint(cache, {{kUserButtonCode, state}});
    if (button && layout.Find(kUserButtonCode)) *button = layout.Find(kUserButtonCode)->Rect;
    return cache;
  }
};

TEST(UserButtonGlyph, ACentredGlyphWithoutItsKeyColourShiftedWhilePressed) {
  GlyphFixture f;
  TRect button;
  const TDib plain = f.Paint(nullptr, 0, &button);
  ASSERT_GE(button.Width(), 10);
  const TDib glyph = KeyedGlyph();
  const TDib normal = f.Paint(&glyph, 0);
  // An odd remainder goes to the right: a button 13 wide would leave 1 pixel before the glyph and
  // 2 after it.
  const Integer left = button.Left + (button.Width() - 10) / 2;
  const Integer top = button.Top + (button.Height() - 10) / 2;
  EXPECT_EQ(PixelAt(normal, left + 1, top), kGlyph);
  EXPECT_EQ(PixelAt(normal, left + 9, top + 9), kGlyph);
  EXPECT_EQ(PixelAt(normal, left, top + 5), PixelAt(plain, left, top + 5)) << "the key column shows the title";
  // The first column past the glyph, where nothing may be drawn.
  EXPECT_EQ(PixelAt(normal, left + 10, top + 5), PixelAt(plain, left + 10, top + 5));

  // State 2 is the pressed one. The glyph now covers columns left + 1 to left + 10 and rows top +
  // 1 to top + 10, with its key column at left + 1.
  const TDib pressed = f.Paint(&glyph, 2);
  EXPECT_EQ(PixelAt(pressed, left + 1, top + 5), PixelAt(plain, left + 1, top + 5)) << "the key column, one right";
  EXPECT_EQ(PixelAt(pressed, left + 10, top + 10), kGlyph);
  EXPECT_EQ(PixelAt(pressed, left + 1, top), PixelAt(plain, left + 1, top)) << "one down";
}

TEST(UserButtonGlyph, A32BitGlyphIsLaidOverByItsAlpha) {
  GlyphFixture f;
  TRect button;
  const TDib plain = f.Paint(nullptr, 0, &button);
  // The left half opaque, the right half fully transparent.
  TDib glyph(10, 10, pf32bit);
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 10; ++x) {
      Byte* p = glyph.ScanLine(y) + 4 * x;
      const bool opaque = x < 5;
      // With alpha only 0 or 255 and black where it is 0, plain and premultiplied colours are the
      // same bytes, so the result does not hang on which of them the painter expects.
      p[0] = opaque ? (kGlyph >> 16) & 0xFF : 0, p[1] = opaque ? (kGlyph >> 8) & 0xFF : 0, p[2] = opaque ? kGlyph & 0xFF : 0;
      p[3] = opaque ? 255 : 0;
    }
  const TDib cache = f.Paint(&glyph, 0);
  const Integer left = button.Left + (button.Width() - 10) / 2;
  const Integer top = button.Top + (button.Height() - 10) / 2;
  // The bottom-left pixel has this colour too, so a key colour wrongly applied to a 32-bit glyph
  // would make the opaque half vanish and fail here.
  EXPECT_EQ(PixelAt(cache, left + 2, top + 5), kGlyph);
  EXPECT_EQ(PixelAt(cache, left + 7, top + 5), PixelAt(plain, left + 7, top + 5));
}

}  // namespace user_button_glyph_test
}  // namespace tervane

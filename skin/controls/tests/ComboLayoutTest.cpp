// Where a skinned combo box puts its button, text and arrow, as plain numbers.

#include <gtest/gtest.h>

#include "skin/controls/edits/ComboLayout.h"

namespace tervane::test {
namespace combo_layout_test {

TEST(ComboLayout, ButtonTextAndArrowPlaces) {
  struct Case {
    const char* what;
    Cardinal style;
    bool rightToLeft;
    TRect button;
    TRect text;
  };
  // A window 120 × 24 with a scroll bar 17 wide; styles 1 simple, 2 drop-down, 3 drop-down list.
  const Case cases[] = {
      {"drop-down", 2, false, {101, 2, 118, 22}, {3, 3, 101, 21}},
      {"drop-down list", 3, false, {101, 2, 118, 22}, {3, 3, 101, 21}},
      {"simple: no button, at the right edge", 1, false, {118, 2, 118, 22}, {3, 3, 118, 21}},
      {"right to left", 3, true, {2, 2, 19, 22}, {19, 3, 117, 21}},
      {"simple, right to left", 1, true, {2, 2, 2, 22}, {2, 3, 117, 21}},
  };
  for (const Case& c : cases) {
    const TRect button = ComboButtonRect(120, 24, ComboButtonWidth(c.style, 17), c.rightToLeft);
    EXPECT_EQ(button, c.button) << c.what;
    EXPECT_EQ(ComboTextRect(120, 24, button, c.rightToLeft), c.text) << c.what;
  }
  // The arrow: centred across the button, centred in the window's height (not the button's).
  EXPECT_EQ(ComboGlyphPoint({101, 2, 118, 22}, 8, 24, 8), (TPoint{105, 8}));
  EXPECT_EQ(ComboGlyphPoint({101, 2, 118, 22}, 8, 25, 8), (TPoint{105, 8}));
  EXPECT_EQ(ComboGlyphPoint({118, 2, 118, 22}, 8, 24, 16), (TPoint{114, 4}));
}

TEST(ComboLayout, ArrowHeightAndButtonState) {
  EXPECT_EQ(ComboGlyphHeight(false, 40, 0), 16);
  EXPECT_EQ(ComboGlyphHeight(true, 8, 0), 8);
  EXPECT_EQ(ComboGlyphHeight(true, 17, 1), 8);  // image rows above mask rows
  EXPECT_EQ(ComboGlyphHeight(true, 8, -1), 16);  // a layout that would divide by zero
  EXPECT_EQ(ComboButtonState(true, false), 2);
  EXPECT_EQ(ComboButtonState(true, true), 2);  // pressed while the list shows, whatever the hover
  EXPECT_EQ(ComboButtonState(false, true), 1);
  EXPECT_EQ(ComboButtonState(false, false), 0);
}

}  // namespace combo_layout_test
}  // namespace tervane::test

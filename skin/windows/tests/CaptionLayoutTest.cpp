// Where the caption texts go in the title's band: the added title after the caption or alone in its
// place, each alignment (right to left swapping left and right), vertical centring, and an added
// title with no room left before the buttons.

#include <gtest/gtest.h>

#include "skin/windows/painting/CaptionLayout.h"

namespace tervane {
namespace caption_layout_test {

const TRect Area = Rect(30, 4, 230, 24);  // 200 wide, 20 high

TEST(CaptionLayout, TextsByAlignment) {
  struct Case {
    const char* name;
    TacCaptionAlign align;
    bool rightToLeft, showMain;
    Integer main, added;
    TRect mainRect, addedRect;
  } cases[] = {
      {"left", TacCaptionAlign::Left, false, true, 60, 40, Rect(30, 7, 230, 21), Rect(94, 7, 138, 21)},
      {"left, caption only", TacCaptionAlign::Left, false, true, 60, 0, Rect(30, 7, 230, 21), {}},
      {"added alone", TacCaptionAlign::Left, false, false, 60, 40, {}, Rect(34, 7, 78, 21)},
      {"right", TacCaptionAlign::Right, false, true, 60, 40, Rect(126, 7, 230, 21), Rect(190, 7, 230, 21)},
      {"right to left reads left as right", TacCaptionAlign::Left, true, true, 60, 40, Rect(126, 7, 230, 21),
       Rect(190, 7, 230, 21)},
      {"right to left reads right as left", TacCaptionAlign::Right, true, true, 60, 40, Rect(30, 7, 230, 21),
       Rect(94, 7, 138, 21)},
      {"centre", TacCaptionAlign::Centre, false, true, 60, 40, Rect(78, 7, 138, 21), Rect(142, 7, 186, 21)},
      {"centre, too wide", TacCaptionAlign::Centre, false, true, 300, 40, Rect(30, 7, 230, 21), {}},
  };
  for (const Case& c : cases) {
    const TacCaptionPlaces places = PlaceCaptions(Area, c.showMain, c.main, c.added, 14, c.align, c.rightToLeft);
    EXPECT_EQ(places.Main, c.mainRect) << c.name;
    EXPECT_EQ(places.Added, c.addedRect) << c.name;
  }
}

TEST(CaptionLayout, TheAddedTitleNeedsMoreThanEightPixelsBeforeTheButtons) {
  // The caption ends 10 pixels before the band's end: the added title would start 6 before it.
  EXPECT_TRUE(PlaceCaptions(Area, true, 190, 40, 14, TacCaptionAlign::Left, false).Added.IsEmpty());
  // 13 pixels left: it starts 9 before the end and is cut there.
  EXPECT_EQ(PlaceCaptions(Area, true, 187, 40, 14, TacCaptionAlign::Left, false).Added, Rect(221, 7, 230, 21));
  EXPECT_EQ(PlaceCaptions({}, true, 10, 10, 14, TacCaptionAlign::Left, false).Main, TRect{}) << "no band";
}

}  // namespace caption_layout_test
}  // namespace tervane

// Keeping the launcher's lists and forms on the screen's work area.

#include <gtest/gtest.h>

#include "launcher/ScreenFit.h"

namespace tervane {
namespace {

// A work area from row 0 to 994 (a 1024-row screen with a 30-row task bar); rows of 16.
TEST(DropDownRowsThatFit, AllRowsWhileTheyFitElseWhatFitsOnTheLargerSide) {
  struct Case {
    const char* name;
    Integer count, boxTop, boxBottom;
    Integer rows;
  };
  // The quotient is rounded down and the result is at least 1. For 42 rows, 42 * 16 + 2 = 674 is
  // one more than the 673 below row 321, so 41 remain.
  const Case cases[] = {
      {"four shops", 4, 500, 521, 4},
      {"a thousand shops, more room below", 1000, 300, 321, 41},   // (994 - 321 - 2) / 16
      {"a thousand shops, more room above", 1000, 800, 821, 49},   // (800 - 0 - 2) / 16
      {"exactly what fits below", 41, 300, 321, 41},
      {"one more than fits", 42, 300, 321, 41},
      {"no room at all", 10, 0, 994, 1},
      {"no shops", 0, 500, 521, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DropDownRowsThatFit(c.count, c.boxTop, c.boxBottom, 0, 994, 16), c.rows) << c.name;
  // A height of 0 cannot divide the room, so the count comes back uncut.
  EXPECT_EQ(DropDownRowsThatFit(1000, 300, 321, 0, 994, 0), 1000) << "no row height: left to the system";
}

TEST(MoveOntoArea, AWindowOverAnEdgeComesBackWhole) {
  const TRect area = Rect(0, 0, 1280, 994);
  struct Case {
    const char* name;
    TRect window;
    // The distance to move by, not the new position; {0, 0} leaves the window where it is.
    TPoint shift;
  };
  // Past the bottom right, 1280 - 1400 = -120 and 994 - 1050 = -56. When both sides cannot fit,
  // the left and top edges win.
  const Case cases[] = {
      {"inside", Rect(3, 1, 396, 191), {0, 0}},
      {"title above the screen", Rect(-4, -6, 393, 191), {4, 6}},
      {"past the bottom right", Rect(1200, 950, 1400, 1050), {-120, -56}},
      {"larger than the area keeps its title on it", Rect(-10, -20, 1300, 1100), {10, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveOntoArea(c.window, area), c.shift) << c.name;
}

}  // namespace
}  // namespace tervane

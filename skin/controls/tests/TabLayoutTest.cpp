// The tab control's geometry, natively: the side and look read from the style, the page frame and
// tab band on each side, the rectangle of a tab's item for every side and look, selected or not,
// and the row of a tab on one or several rows, with the guards for empty items and rows that fall
// outside the control's row count.

#include <gtest/gtest.h>

#include "skin/controls/tabs/TabLayout.h"

namespace tervane {
namespace tab_layout_test {

using Side = TacTabSide;
using Look = TacTabLook;

TEST(TabLayoutTest, StyleGivesSideAndLook) {
  struct Case {
    Cardinal style;
    Side side;
    Look look;
  };
  const Case cases[] = {
      {0x0000, Side::Top, Look::Tabs},          {0x0002, Side::Bottom, Look::Tabs},
      {0x0080, Side::Left, Look::Tabs},         {0x0082, Side::Right, Look::Tabs},
      {0x0100, Side::Top, Look::Buttons},       {0x0108, Side::Top, Look::FlatButtons},
      {0x0008, Side::Top, Look::FlatButtons},   {0x0182, Side::Right, Look::Buttons},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TabSideOfStyle(c.style), c.side) << std::hex << c.style;
    EXPECT_EQ(TabLookOfStyle(c.style), c.look) << std::hex << c.style;
  }
}

TEST(TabLayoutTest, PageFrameAndTabBandMeetOnTheTabsSide) {
  struct Case {
    Side side;
    TRect page, frame, tabs;
  };
  const TSize size{200, 150};
  const Case cases[] = {
      {Side::Top, {4, 30, 196, 146}, {0, 26, 200, 150}, {0, 0, 200, 26}},
      {Side::Bottom, {4, 4, 196, 120}, {0, 0, 200, 122}, {0, 122, 200, 150}},
      {Side::Left, {40, 4, 196, 146}, {39, 0, 200, 150}, {0, 0, 39, 150}},
      {Side::Right, {4, 4, 160, 146}, {0, 0, 161, 150}, {161, 0, 200, 150}},
  };
  for (const Case& c : cases) {
    const int side = static_cast<int>(c.side);
    EXPECT_EQ(PageFrameRect(size, true, c.page, c.side), c.frame) << side;
    EXPECT_EQ(TabsRect(size, true, c.page, c.side), c.tabs) << side;
    // Without tabs the page section covers the whole control, and so would the band.
    EXPECT_EQ(PageFrameRect(size, false, c.page, c.side), (TRect{0, 0, 200, 150})) << side;
    EXPECT_EQ(TabsRect(size, false, c.page, c.side), (TRect{0, 0, 200, 150})) << side;
  }
}

TEST(TabLayoutTest, TabItemGrowsTowardsThePageBySideAndSelection) {
  struct Case {
    Side side;
    TRect item;
    bool selected;
    TRect expected;
  };
  const Case cases[] = {
      {Side::Top, {10, 2, 60, 22}, false, {10, 2, 59, 26}},
      {Side::Top, {10, 2, 60, 22}, true, {8, 0, 62, 24}},
      {Side::Bottom, {10, 100, 60, 120}, false, {10, 98, 59, 120}},
      {Side::Bottom, {10, 100, 60, 120}, true, {8, 97, 62, 121}},
      {Side::Left, {2, 10, 22, 60}, false, {2, 9, 25, 60}},
      {Side::Left, {2, 10, 22, 60}, true, {1, 8, 25, 61}},
      {Side::Right, {200, 10, 220, 60}, false, {198, 9, 219, 60}},
      {Side::Right, {200, 10, 220, 60}, true, {197, 8, 221, 62}},
      // A tab scrolled out to the left keeps its place; only its size changes.
      {Side::Top, {-40, 2, 10, 22}, false, {-40, 2, 9, 26}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TabRect(1, 3, c.item, c.selected, c.side, Look::Tabs), c.expected)
        << static_cast<int>(c.side) << (c.selected ? " selected" : "");
}

TEST(TabLayoutTest, ButtonsEmptyItemsAndBadIndexesAreLeftAlone) {
  const TRect item{10, 2, 60, 22};
  for (Look look : {Look::Buttons, Look::FlatButtons})
    for (bool selected : {false, true}) EXPECT_EQ(TabRect(0, 2, item, selected, Side::Bottom, look), item);
  const TRect collapsed{30, 2, 30, 22};
  EXPECT_EQ(TabRect(0, 2, collapsed, true, Side::Top, Look::Tabs), collapsed);
  for (Integer index : {-1, 2, 5}) EXPECT_EQ(TabRect(index, 2, item, false, Side::Top, Look::Tabs), TRect{}) << index;
  EXPECT_EQ(TabRect(0, 0, item, false, Side::Top, Look::Tabs), TRect{});
}

TEST(TabLayoutTest, RowCountsFromTheFarSideOfThePage) {
  struct Case {
    Side side;
    TRect item;
    TRect tabs;
    Integer rows;
    Integer expected;
  };
  const TRect topBand{0, 0, 200, 56}, bottomBand{0, 102, 200, 160};
  const TRect leftBand{0, 0, 56, 150}, rightBand{201, 0, 240, 150};
  const Case cases[] = {
      // One line (scrolled or not): every tab is in row 1.
      {Side::Top, {-40, 2, 10, 20}, topBand, 1, 1},
      {Side::Top, {250, 2, 300, 20}, topBand, 0, 1},
      // Several lines: the farthest row is 1, the one next to the page the last.
      {Side::Top, {2, 2, 60, 20}, topBand, 3, 1},
      {Side::Top, {2, 20, 60, 38}, topBand, 3, 2},
      {Side::Top, {2, 38, 60, 56}, topBand, 3, 3},
      {Side::Bottom, {2, 102, 60, 120}, bottomBand, 3, 3},
      {Side::Bottom, {2, 120, 60, 138}, bottomBand, 3, 2},
      {Side::Bottom, {2, 138, 60, 156}, bottomBand, 3, 1},
      {Side::Left, {2, 2, 20, 60}, leftBand, 2, 1},
      {Side::Left, {20, 2, 38, 60}, leftBand, 2, 2},
      {Side::Right, {201, 2, 219, 60}, rightBand, 2, 2},
      {Side::Right, {219, 2, 237, 60}, rightBand, 2, 1},
      // Items without height or width (no tabs, a collapsed item) divide by nothing.
      {Side::Top, {0, 0, 0, 0}, topBand, 3, 1},
      {Side::Bottom, {2, 120, 60, 120}, bottomBand, 3, 1},
      {Side::Left, {20, 2, 20, 60}, leftBand, 2, 1},
      {Side::Right, {219, 2, 219, 60}, rightBand, 2, 1},
      // A row the formula puts outside the control's rows is the nearest one that exists.
      {Side::Top, {2, 200, 60, 218}, topBand, 3, 3},
      {Side::Bottom, {2, 300, 60, 318}, bottomBand, 3, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TabRow(c.item, c.tabs, c.rows, c.side), c.expected)
        << static_cast<int>(c.side) << " item top " << c.item.Top << " left " << c.item.Left;
}

}  // namespace tab_layout_test
}  // namespace tervane

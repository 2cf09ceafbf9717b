// The outline of a form moved or sized by its frame and the snap to the work area's edges, as
// numbers: which edges each sizing border moves, the minimum size kept (an outline shrinks to
// nothing but never turns inside out), and which coordinate snaps to which edge with and without
// the extended-borders window's shadows (kept inside the work area).

#include <gtest/gtest.h>

#include "skin/windows/titlebar/NonClientHitTest.h"
#include "skin/windows/titlebar/OutlineDrag.h"

namespace tervane {
namespace outline_drag_test {

struct TSizeCase {
  Integer hitCode;
  TPoint delta;
  TSize minimum;
  TRect expected;
};

TEST(OutlineDrag, EachSizingBorderMovesItsEdgesAndKeepsTheMinimumSize) {
  const TRect bounds{100, 80, 400, 280};  // 300 x 200
  const TSizeCase cases[] = {
      // The moved edges follow the mouse.
      {kHitLeft, {-20, 7}, {0, 0}, {80, 80, 400, 280}},
      {kHitRight, {25, -9}, {0, 0}, {100, 80, 425, 280}},
      {kHitTop, {3, -15}, {0, 0}, {100, 65, 400, 280}},
      {kHitBottom, {3, 40}, {0, 0}, {100, 80, 400, 320}},
      {kHitTopLeft, {10, 10}, {0, 0}, {110, 90, 400, 280}},
      {kHitTopRight, {10, 10}, {0, 0}, {100, 90, 410, 280}},
      {kHitBottomLeft, {-10, 10}, {0, 0}, {90, 80, 400, 290}},
      {kHitBottomRight, {-10, -10}, {0, 0}, {100, 80, 390, 270}},
      // Pulled back at the minimum, measured from the opposite edge.
      {kHitLeft, {280, 0}, {120, 90}, {280, 80, 400, 280}},
      {kHitRight, {-280, 0}, {120, 90}, {100, 80, 220, 280}},
      {kHitTop, {0, 190}, {120, 90}, {100, 190, 400, 280}},
      {kHitBottom, {0, -190}, {120, 90}, {100, 80, 400, 170}},
      {kHitBottomRight, {-500, -500}, {120, 90}, {100, 80, 220, 170}},
      // Without a minimum the outline shrinks to nothing, never past its opposite edge.
      {kHitTopLeft, {900, 900}, {0, 0}, {400, 280, 400, 280}},
      {kHitBottomLeft, {500, -500}, {0, 0}, {400, 80, 400, 80}},
      // A code that is no sizing border moves nothing.
      {kHitClient, {50, 50}, {0, 0}, bounds},
  };
  for (const TSizeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.hitCode << " by " << c.delta.X << "," << c.delta.Y);
    const TRect outline = SizedOutline(bounds, c.hitCode, c.delta, c.minimum);
    EXPECT_EQ(outline.Left, c.expected.Left);
    EXPECT_EQ(outline.Top, c.expected.Top);
    EXPECT_EQ(outline.Right, c.expected.Right);
    EXPECT_EQ(outline.Bottom, c.expected.Bottom);
    EXPECT_LE(outline.Left, outline.Right);
    EXPECT_LE(outline.Top, outline.Bottom);
  }
  EXPECT_EQ(MovedOutline(bounds, {-30, 12}), (TRect{70, 92, 370, 292}));
  EXPECT_EQ(DragEdgesOf(kHitCaption), (TacDragEdges{true, true, true, true}));
}

struct TSnapCase {
  const char* name;
  TPoint place;
  Integer sideShadow, topShadow, distance;
  TPoint expected;
};

TEST(ScreenSnap, ANearEdgeTakesTheFormWithItsShadowInside) {
  TacSnapFacts facts;
  facts.WorkArea = {0, 0, 1280, 994};
  facts.Size = {300, 200};
  const TSnapCase cases[] = {
      {"far from every edge", {400, 300}, 0, 0, 10, {400, 300}},
      {"left within the distance", {9, 300}, 0, 0, 10, {0, 300}},
      {"left at the distance", {10, 300}, 0, 0, 10, {10, 300}},
      {"left beyond the screen", {-6, 300}, 0, 0, 10, {0, 300}},
      {"top", {400, 4}, 0, 0, 10, {400, 0}},
      {"right", {1280 - 300 - 5, 300}, 0, 0, 10, {980, 300}},
      {"bottom", {400, 994 - 200 + 7}, 0, 0, 10, {400, 794}},
      {"corner", {975, 3}, 0, 0, 10, {980, 0}},
      {"a distance of 0 never snaps", {1, 1}, 0, 0, 0, {1, 1}},
      // With extended borders the border window's shadow lies against the edge, the form inside.
      {"left with shadow", {12, 300}, 16, 14, 10, {16, 300}},
      {"top with shadow", {400, 10}, 16, 14, 10, {400, 14}},
      {"right with shadow", {960, 300}, 16, 14, 10, {964, 300}},
      {"bottom with shadow", {400, 780}, 16, 14, 10, {400, 778}},
      // Every edge near (a distance larger than the area): the left and top edges win.
      {"every edge near", {2, 300}, 0, 0, 1300, {0, 0}},
  };
  for (const TSnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    facts.SideShadow = c.sideShadow;
    facts.TopShadow = c.topShadow;
    facts.Distance = c.distance;
    EXPECT_EQ(SnapToWorkArea(c.place, facts), c.expected);
  }
  EXPECT_EQ(SnapCoordinate(95, 100, 10, 0), 100);
  EXPECT_EQ(SnapCoordinate(95, 100, 5, 0), 95) << "|difference| must be below the distance";
}

TEST(BorderStretch, AnEdgeDoubleClickFillsTheWorkAreaOneWayAndASecondGivesTheFormsPlaceBack) {
  const TRect work{0, 0, 1280, 994};
  const TRect form = Bounds(200, 150, 340, 230);
  // Side shadow 1, top shadow 3: across less a shadow each side, down from the top shadow to the
  // side shadow above the bottom.
  const TRect wide = StretchedBounds(form, true, false, {}, work, 1, 3);
  EXPECT_EQ(wide, Bounds(1, 150, 1278, 230)) << "top and height kept";
  const TRect tall = StretchedBounds(form, false, false, {}, work, 1, 3);
  EXPECT_EQ(tall, Bounds(200, 3, 340, 990)) << "left and width kept";
  // Back: the saved edges of that direction, the other direction as the form is now (stretched
  // the other way meanwhile, it stays so).
  const TRect saved{200, 150, 540, 380};
  EXPECT_EQ(StretchedBounds(Bounds(1, 3, 1278, 990), true, true, saved, work, 1, 3), Bounds(200, 3, 340, 990));
  EXPECT_EQ(StretchedBounds(Bounds(1, 3, 1278, 990), false, true, saved, work, 1, 3), Bounds(1, 150, 1278, 230));
}

}  // namespace outline_drag_test
}  // namespace tervane

// The extended-borders window's geometry over the flat test skin (shadow margins 4, 6, 4, 4;
// BORDERWIDTH 5; TITLEHEIGHT 24) around a 300 x 200 sizeable form with a 19-pixel caption and a
// 4-pixel system frame: its cache is 310 x 212, the form window's top-left lies at (5, 7) in it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin/engine/description/SkinLoader.h"
#include "skin/windows/borders/BorderGeometry.h"
#include "skin/windows/frame/TitleButtonImages.h"
#include "skin/windows/frame/WindowRegion.h"

namespace tervane {
namespace {

struct BorderFixture {
  TacSkinTableStore skin;
  TacFormFrameFacts form;
  TacTitleButtonFacts buttons;

  BorderFixture() {
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    TacSkinLoadSettings settings;
    settings.ExtendedBorders = true;
    LoadSkin(skin, &source, settings);
    form.Style.ThickFrame = form.Style.Border = form.Style.Caption = true;
    form.System = {4, 3, 19, 15, 19, 17};
    form.FormCaptionHeight = 19;
    form.HasFrame = true;
    form.Window = {300, 200};
    form.Client = {292, 173};
    form.Manager = &skin;
    form.BorderForm = TacBorderFormSkin{&skin};
    TacSysMenuFacts menu;
    menu.SystemMenu = menu.BiMinimize = menu.BiMaximize = menu.SingleOrSizeable = true;
    buttons.Answers = SystemMenuAnswers(menu);
    buttons.SingleOrSizeable = true;
    buttons.Images = *LoadTitleButtonImages(&skin, true, false, false);
  }
  TacBorderFacts Facts() const {
    TacBorderFacts facts = BorderFactsOf(TacFrameMetrics(form), {310, 212});
    facts.IconRect = {9, 11, 25, 27};  // 5 + 4 wide 16; 4 / 2 + 6 + (24 + 6 - 8 - 16) / 2
    facts.GripShown = facts.GripImage = true;
    facts.GripPosition = {292, 194};   // 310 - 8 - 5 - 4 - 1, 212 - 8 - 5 - 4 - 1
    return facts;
  }
  TacTitleButtonLayout Layout() const { return LayoutTitleButtons(TacFrameMetrics(form), buttons); }
};

TEST(BorderGeometry, PlacementAroundTheFormAndTheHoleOverItsClientArea) {
  BorderFixture f;
  TacBorderFacts facts = f.Facts();
  EXPECT_EQ(BorderFormLeft(facts), 5);     // 5 - 4 + 4
  EXPECT_EQ(BorderCaptionTop(facts), 7);   // 6 + 24 - 4 - 19
  EXPECT_EQ(BorderWindowRect(facts, {100, 100, 400, 300}), (TRect{95, 93, 405, 305}));
  facts.SystemCaptionTaller = true;        // then 6 + 1 + 4 from the top
  EXPECT_EQ(BorderOffset(facts), (TPoint{5, 11}));

  // The hole the client shows through is exactly the form window's own region (client and menu
  // part, without system frame and caption), moved to border-window coordinates.
  const TacFrameMetrics metrics(f.form);
  const TRect hole = ClientHole({metrics.LeftFrameWidth(), metrics.TopFrameHeight(0), f.form.Client}, 0);
  TacRegionFacts regionFacts;
  regionFacts.HasFrame = regionFacts.ThickFrame = regionFacts.HasBorderForm = true;
  regionFacts.Form = f.form.Window;
  regionFacts.SystemFrame = 4;
  regionFacts.CaptionHeight = 19;
  TRect formRegion = PlanWindowRegion(regionFacts).Rect;
  formRegion.Offset(5, 7);
  EXPECT_EQ(hole, formRegion);
  EXPECT_EQ(hole, (TRect{9, 30, 301, 203}));

  // A menu line: the hole reaches up over it, unless the menu lines are drawn in the title.
  const TacClientHoleFacts withMenu{9, 49, {292, 154}, 0, 0, 1, 18};
  EXPECT_EQ(ClientHole(withMenu, 0).Top, 31);
  EXPECT_EQ(ClientHole(withMenu, kMenuLinesInTitle).Top, 49);
}

TEST(BorderGeometry, RegionWholeLessTheHoleInnerWhenZoomedNoneWhileAnimating) {
  BorderFixture f;
  TacBorderFacts facts = f.Facts();
  const TRect hole{9, 30, 301, 203};
  const TacBorderRegion normal = BorderRegion(facts, hole);
  EXPECT_EQ(normal.Outer, (TRect{0, 0, 310, 212}));
  EXPECT_TRUE(normal.Contains({0, 0}));
  EXPECT_TRUE(normal.Contains({305, 20}));
  EXPECT_FALSE(normal.Contains({150, 100}));
  EXPECT_TRUE(normal.Contains({150, 203}));

  facts.Zoomed = true;  // 4 + 4 + 1, 6 + 4, 310 - 4 - 1 - 4, 212 - 4 - 1 - 4
  const TacBorderRegion zoomed = BorderRegion(facts, hole);
  EXPECT_EQ(zoomed.Outer, (TRect{9, 10, 301, 203}));
  EXPECT_FALSE(zoomed.Contains({5, 100}));
  EXPECT_TRUE(zoomed.Contains({150, 20}));
  EXPECT_FALSE(zoomed.Contains({150, 100}));

  for (const Cardinal flag : {kSkinChanging, kMinimizing, kBlendOnMoving, kHideAnimation}) {
    SCOPED_TRACE(flag);
    facts.OwnerFlags = flag;
    facts.Zoomed = false;
    EXPECT_TRUE(BorderRegion(facts, hole).Empty);
    facts.Zoomed = true;
    const TacBorderRegion animating = BorderRegion(facts, hole);
    EXPECT_EQ(animating.Outer, (TRect{9, 10, 301, 203}));
    EXPECT_TRUE(animating.Contains({150, 100}));  // the whole picture, no hole
  }
}

TEST(BorderGeometry, HitGridOfTheBorderWindow) {
  BorderFixture f;
  f.buttons.Help = true;
  f.buttons.UserButtons = {{true, true, true, 0}};
  TacBorderFacts facts = f.Facts();
  facts.MenuHeight = 18;
  const TacTitleButtonLayout layout = f.Layout();
  // The window's own answer (19 on frame and title, client in the shadow) and the code it hands
  // to the form for non-client mouse messages.
  const struct {
    TPoint point;
    Integer nc, code;
  } grid[] = {
      {{1, 100}, kHitClient, kHitNowhere},     {{3, 100}, kHitClient, kHitNowhere},
      {{4, 100}, kHitObject, kHitLeft},        {{8, 100}, kHitObject, kHitLeft},
      {{9, 100}, kHitObject, kHitNowhere},     {{302, 100}, kHitObject, kHitRight},
      {{306, 100}, kHitObject, kHitRight},     {{307, 100}, kHitClient, kHitNowhere},
      {{150, 5}, kHitClient, kHitCaption},     {{150, 6}, kHitObject, kHitTop},
      {{150, 10}, kHitObject, kHitTop},        {{150, 11}, kHitObject, kHitCaption},
      {{150, 204}, kHitObject, kHitBottom},    {{150, 208}, kHitObject, kHitBottom},
      {{150, 209}, kHitClient, kHitNowhere},   {{6, 8}, kHitObject, kHitTopLeft},
      {{305, 8}, kHitObject, kHitTopRight},    {{6, 206}, kHitObject, kHitBottomLeft},
      {{305, 206}, kHitObject, kHitBottomRight}, {{15, 15}, kHitObject, kHitSysMenu},
      {{150, 30}, kHitObject, kHitCaption},    {{150, 31}, kHitObject, kHitMenu},
      {{150, 42}, kHitObject, kHitMenu},       {{150, 43}, kHitObject, kHitNowhere},
      {{297, 20}, kHitObject, kCloseCode},     {{289, 20}, kHitObject, kMaximizeCode},
      {{281, 20}, kHitObject, kMinimizeCode},  {{266, 20}, kHitObject, kHelpCode},
      {{252, 20}, kHitObject, kHitCaption},    {{237, 20}, kHitObject, kUserButtonCode},
      {{296, 198}, kHitObject, kHitBottomRight}, {{292, 198}, kHitObject, kHitNowhere},
  };
  for (const auto& cell : grid) {
    SCOPED_TRACE(std::to_string(cell.point.X) + "," + std::to_string(cell.point.Y));
    EXPECT_EQ(BorderNcHitTest(facts, cell.point), cell.nc);
    EXPECT_EQ(BorderHitTest(facts, layout, f.buttons.Answers, true, cell.point), cell.code);
  }

  // A disabled owner answers -1 everywhere; a zoomed one has no shadow and no sizing edges.
  facts.OwnerDisabled = true;
  EXPECT_EQ(BorderHitTest(facts, layout, f.buttons.Answers, true, {297, 20}), kHitNowhere);
  facts.OwnerDisabled = false;
  facts.Zoomed = true;
  EXPECT_EQ(BorderNcHitTest(facts, {1, 100}), kHitObject);
  EXPECT_EQ(BorderHitTest(facts, layout, f.buttons.Answers, true, {5, 100}), kHitNowhere);
  EXPECT_EQ(BorderHitTest(facts, layout, f.buttons.Answers, true, {150, 8}), kHitCaption);
}

TEST(BorderGeometry, OnAWindowTooSmallForTwoApartEdgesTheBottomAndRightOnesAnswer) {
  BorderFixture f;
  const TacTitleButtonLayout layout = f.Layout();
  // Shadow 4, 6, 4, 4 and a 4-pixel frame: the top edge is rows 6 to 10, the bottom one the eight
  // rows above the bottom shadow; the left edge columns 4 to 8, the right one the same on the right.
  const struct {
    TSize size;
    TPoint point;
    Integer code;
  } cases[] = {
      {{310, 16}, {150, 9}, kHitBottom},      // rows 6-10 and 8-12 overlap
      {{310, 16}, {6, 9}, kHitBottomLeft},
      {{310, 16}, {150, 7}, kHitTop},         // above the bottom edge: still the top
      {{14, 212}, {7, 100}, kHitRight},       // columns 4-8 and 6-10 overlap
      {{14, 212}, {7, 8}, kHitTopRight},
      {{14, 212}, {5, 100}, kHitLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.cx) + "x" + std::to_string(c.size.cy) + " at " + std::to_string(c.point.X) +
                 "," + std::to_string(c.point.Y));
    TacBorderFacts facts = f.Facts();
    facts.Size = c.size;
    facts.GripShown = false;
    EXPECT_EQ(BorderHitTest(facts, layout, f.buttons.Answers, false, c.point), c.code);
  }
}

TEST(BorderGeometry, WhileAResizeIsFollowedTheHoleKeepsToThePictureTheBorderWindowShows) {
  // The client was 292 x 173 (a 300 x 200 window); the hole starts at (9, 30).
  TacClientHoleFacts hole{9, 30, {292, 173}};
  hole.LastClient = {0, 0, 292, 173};
  hole.Window = {300, 200};
  hole.MinSize = {120, 0};
  const struct {
    const char* name;
    TSize client, window, pending;
    bool showing;
    Cardinal flags;
    TRect expected;
  } cases[] = {
      // Not resizing: the client as it is now, whatever is pending.
      {"NotFollowed", {250, 150}, {258, 177}, {240, 160}, false, 0, {9, 30, 259, 180}},
      // Growing: the old client, which the border window's picture still frames.
      {"Growing", {330, 190}, {338, 217}, {}, false, kBorderResizing, {9, 30, 301, 203}},
      // Shrinking to a pending size: the client that size will have.
      {"ShrinkingToPending", {292, 173}, {300, 200}, {260, 180}, false, kBorderResizing, {9, 30, 261, 183}},
      // A pending width at the minimum is not taken: the client as it is.
      {"PendingAtTheMinimum", {292, 173}, {300, 200}, {120, 0}, false, kBorderResizing, {9, 30, 301, 203}},
      // No pending size: the client as it is.
      {"NothingPending", {280, 160}, {288, 187}, {}, false, kBorderResizing, {9, 30, 289, 190}},
      // In its first showing the form has no picture to keep: the client as it is.
      {"Showing", {330, 190}, {338, 217}, {}, true, kBorderResizing, {9, 30, 339, 220}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TacClientHoleFacts facts = hole;
    facts.Client = c.client;
    facts.Window = c.window;
    facts.NewSize = c.pending;
    facts.Showing = c.showing;
    EXPECT_EQ(ClientHole(facts, c.flags), c.expected);
  }
}

TEST(BorderGeometry, WhileBlendingTheBorderWindowSnapsWithItsShadowOutsideTheWorkArea) {
  BorderFixture f;
  const TacBorderFacts facts = f.Facts();  // 310 x 212, shadow 4, 6, 4, 4
  const TRect work{0, 0, 1280, 1000};
  const struct {
    const char* name;
    TPoint place;
    Integer align, distance;
    TPoint expected;
  } cases[] = {
      {"NearLeft", {-1, 300}, 0, 10, {-4, 300}},
      {"NearTop", {400, 3}, 0, 10, {400, -6}},
      {"NearRight", {1280 - 306 + 7, 300}, 0, 10, {1280 - 306, 300}},
      {"NearBottom", {400, 1000 - 208 - 5}, 0, 10, {400, 1000 - 208}},
      {"AlignOffsetLeavesAGap", {0, 300}, 3, 10, {-1, 300}},
      {"FartherThanTheDistance", {20, 300}, 0, 10, {20, 300}},
      {"NoDistanceNoSnap", {-1, 3}, 0, 0, {-1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SnapBorderWindow(c.place, facts, work, c.align, c.distance), c.expected);
  }
}

TEST(BorderGeometry, TheBlurRegionIsTheFrameLessTheBlackPixelsOfItsCorners) {
  BorderFixture f;
  const TacBorderFacts facts = f.Facts();
  TDib cache(310, 212, pf32bit);
  for (Integer y = 0; y < cache.Height(); ++y)
    for (Integer x = 0; x < cache.Width(); ++x) {
      Byte* p = cache.ScanLine(y) + 4 * x;
      p[0] = p[1] = p[2] = 0x80;
      p[3] = 255;
    }
  auto black = [&](Integer x, Integer y) {
    Byte* p = cache.ScanLine(y) + 4 * x;
    p[0] = p[1] = p[2] = 0;
  };
  // The outer rectangle is (3, 5, 307, 209); corner squares of 2 take 3 x 3 pixels each.
  black(3, 5);      // top-left corner
  black(5, 7);      // its last row and column
  black(305, 5);    // top-right
  black(3, 208);    // bottom-left
  black(306, 208);  // bottom-right
  black(6, 5);      // just past a square: kept
  black(150, 100);  // in the middle: kept
  const TacBlurPlan plan = BlurPlan(facts, cache, 2);
  EXPECT_EQ(plan.Outer, (TRect{3, 5, 307, 209}));
  EXPECT_EQ(plan.Removed, (std::vector<TPoint>{{3, 5}, {5, 7}, {305, 5}, {3, 208}, {306, 208}}));
  // Without a corner size, or with a picture it cannot read, nothing is cut.
  EXPECT_TRUE(BlurPlan(facts, cache, 0).Removed.empty());
  EXPECT_TRUE(BlurPlan(facts, TDib(310, 212, pf24bit), 2).Removed.empty());
}

TEST(BorderGeometry, CursorsOfTheHitCodes) {
  const struct {
    Integer code;
    TacBorderCursor cursor;
  } cases[] = {
      {kHitCaption, TacBorderCursor::Arrow},      {kHitMenu, TacBorderCursor::Arrow},
      {kHitLeft, TacBorderCursor::SizeWE},        {kHitRight, TacBorderCursor::SizeWE},
      {kHitTop, TacBorderCursor::SizeNS},         {kHitBottom, TacBorderCursor::SizeNS},
      {kHitTopLeft, TacBorderCursor::SizeNWSE},   {kHitBottomRight, TacBorderCursor::SizeNWSE},
      {kHitTopRight, TacBorderCursor::SizeNESW},  {kHitBottomLeft, TacBorderCursor::SizeNESW},
      {kHitObject, TacBorderCursor::None},        {kCloseCode, TacBorderCursor::None},
      {kHitNowhere, TacBorderCursor::None},       {kHitSysMenu, TacBorderCursor::None},
  };
  for (const auto& c : cases) EXPECT_EQ(BorderCursorFor(c.code), c.cursor) << c.code;
}

}  // namespace
}  // namespace tervane

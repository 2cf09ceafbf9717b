// The extended-borders window's geometry over the flat test skin (shadow margins 4, 6, 4, 4;
// BORDERWIDTH 5; TITLEHEIGHT 24) around a 300 x 200 sizeable form with a 19-pixel caption and a
// 4-pixel system frame: its cache is 310 x 212, the form window's top-left lies at (5, 7) in it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

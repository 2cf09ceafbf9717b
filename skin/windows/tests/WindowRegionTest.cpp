// The window region of a skinned form: the key-pixel runs of the skins' frame and title corners
// (the flat test skin has two-step staircases in all four corners of every mask, the launcher's
// skin two-step cuts in the top corners only), and which region each kind of form gets.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/windows/frame/WindowRegion.h"

namespace tervane {
namespace {

// Checks how the shape of a skinned window is worked out: the rectangles cut away for the masks'
// key pixels, the kind of region chosen from a form's facts, and whether a point lies inside the
// outcome. LoadedSkin loads a skin, looks up its frame mask and title section, and its Regions
// passes both to BuildRegionList for a given window size. Rectangles leave out their right and
// bottom edges, so {0, 0, 2, 1} is two pixels of row 0.
struct LoadedSkin {
  TacSkinTableStore tables;
  Integer frameImage = -1;
  Integer titleSection = -1;

  explicit LoadedSkin(const std::string& name) {
    TacFolderSkinSource source((TERVANE_SKINS_FOLDER + name).c_str());
    LoadSkin(tables, &source, {});
    frameImage = tables.SectionTable()[static_cast<std::size_t>(SectionIndexOf(&tables, "FORM"))].BordersMaskIndex;
    titleSection = SectionIndexOf(&tables, "FORMTITLE");
  }
  std::vector<TRect> Regions(Integer width, Integer height) {
    return BuildRegionList(&tables, frameImage, titleSection, "FORMTITLE", width, height);
  }
};

// Lets the lists be compared whatever order the runs were found in. All four edges take part, so
// equal sets of rectangles sort to equal lists, and repeated ones are kept and counted.
std::vector<TRect> Sorted(std::vector<TRect> rects) {
  std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) {
    return std::tie(a.Top, a.Left, a.Right, a.Bottom) < std::tie(b.Top, b.Left, b.Right, b.Bottom);
  });
  return rects;
}

// The top corners' staircase of a W wide window: two key pixels on row 0, one on row 1.
std::vector<TRect> TopStairs(Integer width) {
  // For a width of 300 the right-hand runs are {298, 0, 300, 1} and {299, 1, 300, 2}.
  return {{0, 0, 2, 1}, {width - 2, 0, width, 1}, {0, 1, 1, 2}, {width - 1, 1, width, 2}};
}

TEST(WindowRegion, FlatSkinCutsAStaircaseInEveryCorner) {
  LoadedSkin skin("test-flat");
  ASSERT_GE(skin.frameImage, 0);
  std::vector<TRect> expected = TopStairs(300);  // the frame's top corners
  // The staircase upside down in a window 200 high: one pixel at each side on row 198, two on row
  // 199.
  const std::vector<TRect> bottom = {{0, 198, 1, 199}, {299, 198, 300, 199}, {0, 199, 2, 200}, {298, 199, 300, 200}};
  expected.insert(expected.end(), bottom.begin(), bottom.end());
  const std::vector<TRect> title = TopStairs(300);  // the title's top corners, the same runs again
  expected.insert(expected.end(), title.begin(), title.end());
  // Twelve rectangles in all: four for the frame's top, four for its bottom and four for the
  // title.
  EXPECT_EQ(Sorted(skin.Regions(300, 200)), Sorted(expected));
}

TEST(WindowRegion, LauncherSkinCutsTheTopCornersOnly) {
  LoadedSkin skin("tervane");
  ASSERT_GE(skin.frameImage, 0);
  std::vector<TRect> expected = TopStairs(417);
  const std::vector<TRect> title = TopStairs(417);
  expected.insert(expected.end(), title.begin(), title.end());
  // Eight rectangles; a run from a bottom corner would make the list longer and fail.
  EXPECT_EQ(Sorted(skin.Regions(417, 311)), Sorted(expected));
}

TEST(WindowRegion, MissingImagesAddNothing) {
  LoadedSkin skin("test-flat");
  EXPECT_TRUE(BuildRegionList(&skin.tables, -1, -1, "FORMTITLE", 300, 200).empty());
  // Without tables the list is empty even though both indices are valid ones.
  EXPECT_TRUE(BuildRegionList(nullptr, skin.frameImage, skin.titleSection, "FORMTITLE", 300, 200).empty());
  // A title section whose mask is its parent's (DIALOG under FORM).
  EXPECT_EQ(BuildRegionList(&skin.tables, -1, SectionIndexOf(&skin.tables, "DIALOG"), "DIALOG", 300, 200).size(), 4u);
}

TEST(WindowRegion, PlanByKindOfForm) {
  // A sizeable form with its frame drawn. Each case changes a fresh copy of it, so the facts named
  // in a case are the only ones that differ.
  TacRegionFacts base;
  base.HasFrame = true;
  base.ThickFrame = true;
  base.Form = {300, 200};
  base.NonClientWidth = 300;
  base.SystemFrame = 4;
  base.CaptionHeight = 19;

  struct Case {
    const char* what;
    void (*change)(TacRegionFacts&);
    TacRegionKind kind;
    TRect rect;
  } cases[] = {
      {"a framed form", [](TacRegionFacts&) {}, TacRegionKind::CutCorners, {0, 0, 300, 200}},
      {"not drawing the frame", [](TacRegionFacts& f) { f.DrawNonClientArea = false; }, TacRegionKind::Keep, {}},
      {"no window yet", [](TacRegionFacts& f) { f.HandleAllocated = false; }, TacRegionKind::Keep, {}},
      {"inside an MDI menu", [](TacRegionFacts& f) { f.InMDIMenu = true; }, TacRegionKind::Keep, {}},
      {"no frame, not iconic, no thick frame",
       [](TacRegionFacts& f) { f.HasFrame = f.ThickFrame = false; }, TacRegionKind::Keep, {}},
      {"iconic without a frame",
       [](TacRegionFacts& f) {
         // The two flags cleared here gave Keep in the case before; being iconic is what turns
         // that into cut corners.
         f.HasFrame = f.ThickFrame = false;
         f.Iconic = true;
       },
       TacRegionKind::CutCorners, {0, 0, 300, 200}},
      {"opted out", [](TacRegionFacts& f) { f.OptedOut = true; }, TacRegionKind::Keep, {}},
      {"docked", [](TacRegionFacts& f) { f.Docked = true; }, TacRegionKind::Remove, {}},
      {"extended borders: the client part",
       [](TacRegionFacts& f) {
         // The expected rectangle starts at 4 and at 4 + 19 = 23, and ends at 300 - 4 = 296 and
         // 200 - 4 = 196.
         f.HasBorderForm = true;
         f.NonClientWidth = 310;
       },
       TacRegionKind::Rectangle, {4, 23, 296, 196}},
      {"maximized: inside the system frame", [](TacRegionFacts& f) { f.Zoomed = true; }, TacRegionKind::Rectangle,
       {4, 4, 296, 196}},
      {"maximized with a size limit",
       [](TacRegionFacts& f) {
         // Zoomed alone gave the rectangle inside the system frame; the size limit brings back the
         // whole form with cut corners.
         f.Zoomed = true;
         f.Constrained = true;
       },
       TacRegionKind::CutCorners, {0, 0, 300, 200}},
      {"maximized MDI child",
       [](TacRegionFacts& f) {
         f.Zoomed = true;
         f.MDIChild = true;
       },
       TacRegionKind::CutCorners, {0, 0, 300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TacRegionFacts facts = base;
    c.change(facts);
    const TacRegionPlan plan = PlanWindowRegion(facts);
    EXPECT_EQ(plan.Kind, c.kind);
    // Keep and Remove carry no rectangle, so it must stay empty for them.
    EXPECT_EQ(plan.Rect, c.rect);
  }
}

TEST(WindowRegion, CutCornersLeaveTheKeyPixelsOut) {
  LoadedSkin skin("tervane");
  const std::vector<TRect> cuts = skin.Regions(300, 200);
  // Written by hand, so this test does not depend on PlanWindowRegion.
  const TacRegionPlan plan{TacRegionKind::CutCorners, {0, 0, 300, 200}};
  EXPECT_FALSE(RegionContains(plan, cuts, {0, 0}));
  EXPECT_FALSE(RegionContains(plan, cuts, {1, 0}));
  EXPECT_FALSE(RegionContains(plan, cuts, {0, 1}));
  // Row 1 loses only its outermost pixel on each side, so columns 1 and 298 are the first ones
  // kept.
  EXPECT_TRUE(RegionContains(plan, cuts, {1, 1}));
  EXPECT_FALSE(RegionContains(plan, cuts, {299, 1}));
  EXPECT_TRUE(RegionContains(plan, cuts, {298, 1}));
  // The bottom-left pixel stays because this skin cuts no bottom corners.
  EXPECT_TRUE(RegionContains(plan, cuts, {0, 199}));
  // Column 300 is already outside a window 300 wide.
  EXPECT_FALSE(RegionContains(plan, cuts, {300, 100}));
}

}  // namespace
}  // namespace tervane

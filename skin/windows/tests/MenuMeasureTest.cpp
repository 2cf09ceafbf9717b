// Skinned menu items classed by caption, measured (heights, widths, a level's columns, menu bar
// items) and laid out for painting (frame strips, column fills, the item image and its parts, the
// divider line, the popup region), in tables of computed figures.

#include <gtest/gtest.h>

#include <string>

#include "skin/windows/menus/MenuMeasure.h"
#include "skin/windows/menus/PopupItemLayout.h"

namespace tervane {
namespace {

TEST(MenuMeasure, ItemClassAndMeasuredTextByCaption) {
  const struct {
    const char* caption;
    TsMenuItemType type;
    const char* measured;  // with the shortcut text "Ctrl+S"
  } cases[] = {
      {"-", smDivider, ""},
      {"-Title-", smCaption, "--Title--"},
      {"--", smCaption, "----"},
      {"-Open", smNormal, "-OpenCtrl+S"},
      {"Save-", smNormal, "Save-Ctrl+S"},
      {"&Save", smNormal, "&SaveCtrl+S"},
      {"", smNormal, "Ctrl+S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(PopupItemType(c.caption), c.type);
    EXPECT_EQ(PopupItemMeasuredText(c.type, c.caption, "Ctrl+S"), c.measured);
  }
}

TEST(MenuMeasure, ItemHeights) {
  // Letter height h, glyph height g, margin m: 1.25 h rounds half to even (17.5 -> 18, 22.5 -> 22).
  const struct {
    TsMenuItemType type;
    Integer letter, glyph, margin, height;
  } cases[] = {
      {smDivider, 16, 16, 2, 2},   {smDivider, 40, 40, 9, 2},  {smCaption, 16, 40, 2, 24},
      {smCaption, 14, 0, 2, 22},   {smCaption, 18, 0, 0, 22},  {smNormal, 13, 16, 2, 20},
      {smNormal, 16, 16, 2, 24},   {smNormal, 13, 32, 3, 38},  {smNormal, 18, 16, 0, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", letter " + std::to_string(c.letter));
    TacPopupItemFacts item;
    item.Type = c.type;
    item.LetterHeight = c.letter;
    item.Glyph = {16, c.glyph};
    item.Margin = c.margin;
    EXPECT_EQ(PopupItemHeight(item), c.height);
  }
}

TEST(MenuMeasure, ItemWidthsWithAndWithoutTheExtraLine) {
  // 2 glyph widths + text + 3 margins + spacing, + the extra line in the first column only.
  const struct {
    Integer glyph, text, margin, spacing, extra;
    bool later;
    Integer width;
  } cases[] = {
      {16, 50, 2, 8, 0, false, 96},  {16, 50, 2, 8, 32, false, 128}, {16, 50, 2, 8, 32, true, 96},
      {24, 0, 0, 0, 0, false, 48},   {16, 50, 5, 1, 10, false, 108},
  };
  for (const auto& c : cases) {
    TacPopupItemFacts item;
    item.Glyph = {c.glyph, 16};
    item.TextWidth = c.text;
    item.Margin = c.margin;
    item.Spacing = c.spacing;
    item.ExtraLineSpace = c.extra;
    item.LaterColumn = c.later;
    EXPECT_EQ(PopupItemWidth(item), c.width) << c.glyph << " " << c.text << " " << c.extra;
  }
  EXPECT_EQ(ExtraLineSpace(true, true, 32), 32);
  EXPECT_EQ(ExtraLineSpace(false, true, 32), 0);
  EXPECT_EQ(ExtraLineSpace(true, false, 32), 0);
}

TEST(MenuMeasure, LevelSizeByColumns) {
  const struct {
    const char* name;
    std::vector<TacMeasuredItem> items;
    TSize size;
  } cases[] = {
      {"empty", {}, {0, 0}},
      {"one column: widest + 12, heights summed", {{{80, 20}}, {{100, 2}}, {{60, 20}}}, {112, 42}},
      {"hidden items count for nothing", {{{80, 20}}, {{300, 50}, false}, {{60, 20}}}, {92, 40}},
      {"a break starts a column, 4 between", {{{80, 20}}, {{60, 20}}, {{50, 20}, true, true}}, {92 + 4 + 62, 40}},
      {"the tallest column", {{{80, 20}}, {{50, 20}, true, true}, {{50, 30}}}, {92 + 4 + 62, 50}},
      {"a break on the first visible item starts nothing",
       {{{80, 20}, false}, {{60, 20}, true, true}}, {72, 20}},
  };
  for (const auto& c : cases) EXPECT_EQ(PopupLevelSize(c.items), c.size) << c.name;
}

TEST(MenuMeasure, MenuBarItemsAndSkinBorderWidth) {
  EXPECT_EQ(MainMenuItemWidth(40, 16, true), 62);
  EXPECT_EQ(MainMenuItemWidth(40, 16, false), 40);
  EXPECT_EQ(SkinBorderWidthOf(false, 5), 0);
  EXPECT_EQ(SkinBorderWidthOf(true, 5), 5);
  EXPECT_EQ(SkinBorderWidthOf(true, 0), 3);
  EXPECT_EQ(SkinBorderWidthOf(true, -1), 3);
}

// A 160 x 100 popup window; an item of 154 x 20 at client (0, 20).
TacPopupItemPlace MiddleItem() {
  TacPopupItemPlace place;
  place.Item = {0, 20, 154, 40};
  place.Level = {160, 100};
  place.SkinBorderWidth = 3;
  return place;
}

TEST(PopupItemLayout, FrameStripsByTheItemsPlaceInItsLevel) {
  TacPopupItemPlace place = MiddleItem();
  EXPECT_EQ(PopupFrameStrips(place), (std::vector<TRect>{{157, 23, 160, 43}})) << "the right strip beside its rows";

  place.FirstVisible = true;
  place.ExtraLineSpace = 32;
  place.SkinBorderWidth = 5;
  EXPECT_EQ(PopupFrameStrips(place), (std::vector<TRect>{{0, 0, 160, 3}, {0, 0, 37, 100}, {157, 23, 160, 43}}))
      << "top, and left with the extra line and the wider border";

  place.FirstVisible = false;
  place.LastVisible = true;
  place.BorderWidth = 4;
  EXPECT_EQ(PopupFrameStrips(place), (std::vector<TRect>{{0, 96, 160, 100}, {156, 24, 160, 44}})) << "bottom";
}

TEST(PopupItemLayout, ColumnEndsAndGapsAreFilledFromTheBackground) {
  TacPopupItemPlace place = MiddleItem();
  EXPECT_TRUE(PopupColumnFills(place).empty());

  place.LastVisible = true;
  EXPECT_EQ(PopupColumnFills(place), (std::vector<TacImageCopy>{{{0, 40, 154, 94}, {3, 43}}})) << "below the last";
  place.Item = {0, 74, 154, 94};
  EXPECT_TRUE(PopupColumnFills(place).empty()) << "the last item reaches the bottom";

  place = MiddleItem();
  place.NextStartsColumn = true;
  EXPECT_EQ(PopupColumnFills(place), (std::vector<TacImageCopy>{{{0, 40, 154, 94}, {3, 43}}})) << "a column ends";

  place = MiddleItem();
  place.Item = {158, 0, 250, 20};
  place.StartsColumn = true;
  EXPECT_EQ(PopupColumnFills(place), (std::vector<TacImageCopy>{{{154, 0, 158, 94}, {157, 3}}})) << "the gap";
}

TEST(PopupItemLayout, ItemImageAndItsParts) {
  TacPopupItemPlace place = MiddleItem();
  place.ExtraLineSpace = 32;
  TacItemImagePlace image = PopupItemImagePlace(place);
  EXPECT_EQ(image.At, (TPoint{32, 20}));
  EXPECT_EQ(image.Size, (TSize{122, 20}));
  EXPECT_EQ(image.BackgroundAt, (TPoint{35, 23}));
  place.FirstColumn = false;
  image = PopupItemImagePlace(place);
  EXPECT_EQ(image.At, (TPoint{0, 20}));
  EXPECT_EQ(image.Size, (TSize{154, 20}));
  place.Item = {10, 0, 5, 0};
  EXPECT_EQ(PopupItemImagePlace(place).Size, (TSize{0, 0})) << "never negative";

  TacItemPartsFacts facts;
  facts.Image = {122, 24};
  facts.Glyph = {16, 16};
  facts.CheckFrame = {8, 8};
  facts.TextWidth = 40;
  const TacItemParts parts = PopupItemParts(facts);
  EXPECT_EQ(parts.Text, (TRect{28, 0, 122, 24}));
  EXPECT_EQ(parts.ShortCut, (TRect{74, 0, 114, 24}));
  EXPECT_EQ(parts.Check, (TPoint{2, 8}));
  EXPECT_EQ(parts.Glyph, (TPoint{4, 4}));

  // Right to left: the glyph column at the right edge, the caption up to it, the shortcut from
  // the left.
  facts.RightToLeft = true;
  const TacItemParts mirrored = PopupItemParts(facts);
  EXPECT_EQ(mirrored.Text, (TRect{0, 0, 94, 24}));
  EXPECT_EQ(mirrored.ShortCut, (TRect{6, 0, 114, 24}));
  EXPECT_EQ(mirrored.Check, (TPoint{112, 8}));
  EXPECT_EQ(mirrored.Glyph, (TPoint{102, 4}));
}

// A right-to-left level's background is mirrored: the extra line, and the frame side that carries
// it, lie at the right; the item image keeps the client's left edge.
TEST(PopupItemLayout, RightToLeftLevelsKeepTheExtraLineAtTheRight) {
  TacPopupItemPlace place = MiddleItem();
  place.FirstVisible = true;
  place.ExtraLineSpace = 32;
  place.SkinBorderWidth = 5;
  place.RightToLeft = true;
  EXPECT_EQ(PopupFrameStrips(place), (std::vector<TRect>{{0, 0, 160, 3}, {123, 0, 160, 100}, {0, 23, 3, 43}}));
  const TacItemImagePlace image = PopupItemImagePlace(place);
  EXPECT_EQ(image.At, (TPoint{0, 20}));
  EXPECT_EQ(image.Size, (TSize{122, 20}));
  EXPECT_EQ(image.BackgroundAt, (TPoint{3, 23}));

  // The extra line copied beside the first column: client (0..154) of a 160-wide window.
  const struct {
    const char* name;
    bool rightToLeft, firstColumn;
    Integer extraLine;
    std::vector<TacImageCopy> copies;
  } cases[] = {
      {"left to right", false, true, 32, {{{0, 0, 32, 100}, {3, 3}}}},
      {"right to left", true, true, 32, {{{122, 0, 154, 100}, {125, 3}}}},
      {"a later column", true, false, 32, {}},
      {"no extra line", false, true, 0, {}},
  };
  for (const auto& c : cases) {
    place.RightToLeft = c.rightToLeft;
    place.FirstColumn = c.firstColumn;
    place.ExtraLineSpace = c.extraLine;
    EXPECT_EQ(PopupExtraLineCopy(place), c.copies) << c.name;
  }
  EXPECT_EQ(ItemSpanBesideExtraLine({154, 20}, 32, false), (TRect{32, 0, 154, 20}));
  EXPECT_EQ(ItemSpanBesideExtraLine({154, 20}, 32, true), (TRect{0, 0, 122, 20}));
  EXPECT_EQ(MirroredIn({28, 0, 152, 2}, 154), (TRect{2, 0, 126, 2}));
}

TEST(PopupItemLayout, DividerLineAndRegion) {
  // Icon column 2 + 16 + 8: the line starts 2 past it (after the extra line) and ends a margin
  // before the right edge.
  EXPECT_EQ(DividerLine({154, 2}, 0, 26, 2, 8), (TRect{28, 0, 152, 2}));
  EXPECT_EQ(DividerLine({154, 2}, 32, 26, 2, 8), (TRect{60, 0, 152, 2}));
  EXPECT_EQ(DividerLine({154, 2}, 0, 0, 2, 8), (TRect{10, 0, 152, 2})) << "no icon column";

  // The system mirrors a region given to a window laid out right to left: the cuts are given
  // mirrored so that they land where the picture has them.
  const std::vector<TRect> corners{{0, 0, 2, 1}, {158, 0, 160, 1}};
  const std::vector<TRect> lopsided{{0, 0, 3, 1}, {0, 1, 1, 2}};
  struct TCase {
    const char* Name;
    std::vector<TRect> Corners;
    bool Mirrored;
    std::vector<TRect> Cuts;
  };
  for (const TCase& each : {TCase{"none left out", {}, false, {{0, 0, 1, 1}}},
                            TCase{"none left out, mirrored window", {}, true, {{159, 0, 160, 1}}},
                            TCase{"corners", corners, false, corners},
                            TCase{"corners, mirrored window", corners, true, {{158, 0, 160, 1}, {0, 0, 2, 1}}},
                            TCase{"lopsided, mirrored window", lopsided, true, {{157, 0, 160, 1}, {159, 1, 160, 2}}}}) {
    SCOPED_TRACE(each.Name);
    EXPECT_EQ(PopupRegionCuts(each.Corners, 160, each.Mirrored), each.Cuts);
  }
}

}  // namespace
}  // namespace tervane

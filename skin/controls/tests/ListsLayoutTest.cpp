// The list view's header arithmetic and a grid's colours by property name, natively: indexes from
// messages that name no item, the header positions and states, the places of caption, arrow and
// image; a fake grid class that publishes the grid properties gets the skin's colours and its own
// back, one that publishes only some of them gets only those, and one that publishes none is left
// alone; the fixed cells' look is touched only on an old system with visual styles.

#include <gtest/gtest.h>

#include <limits>

#include <vector>

#include "platform/classes/PublishedProperties.h"
#include "skin/controls/lists/GridColours.h"
#include "skin/controls/lists/ListViewLayout.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/description/SkinSource.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {
namespace lists_layout_test {

// View numbers 0 to 3 map to the four styles in order. Anything outside that range, here 4 and -1,
// falls back to vsList, so callers need no range check of their own.
TEST(ListViewLayoutTest, AListViewAnswerGivesItsViewStyle) {
  const std::pair<Integer, TacViewStyle> cases[] = {
      {0, vsIcon}, {1, vsReport}, {2, vsSmallIcon}, {3, vsList}, {4, vsList}, {-1, vsList}};
  for (const auto& [view, style] : cases) EXPECT_EQ(ViewStyleOfView(view), style) << view;
}

// An empty order array means the items were never moved, so position 2 is item 2. Otherwise the
// order entry is the answer, but only while it is itself a valid index: with three items the stale
// entries 7 and -3 both give -1. A position inside the count but past the end of the order array,
// such as 3 of 5 with three entries, also gives -1 and does not fall back to the position.
TEST(ListViewLayoutTest, AHeaderPositionNamesAnItemOnlyWithinTheItems) {
  const std::vector<Integer> none;
  const std::vector<Integer> dragged{2, 0, 1};
  const std::vector<Integer> stale{2, 7, -3};  // an order array read before items went away
  struct Case {
    const std::vector<Integer>* order;
    Integer position, count, item;
  } cases[] = {
      {&none, 0, 3, 0},     {&none, 2, 3, 2},     {&none, 3, 3, -1},  {&none, -2, 3, -1},
      {&dragged, 0, 3, 2},  {&dragged, 2, 3, 1},  {&dragged, 3, 3, -1}, {&dragged, 0, 0, -1},
      {&stale, 0, 3, 2},    {&stale, 1, 3, -1},   {&stale, 2, 3, -1},   {&dragged, 1, 5, 0},
      {&dragged, 3, 5, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeaderItemAtPosition(*c.order, c.position, c.count), c.item)
        << "position " << c.position << " of " << c.count;
}

TEST(ListViewLayoutTest, ThePositionUnderAPointIsTheFirstItemThatHoldsIt) {
  // The rectangles are half-open: x = 50 belongs to the second item, while x = 200 and y = 20 lie
  // outside. The third item has no width, so the search must pass over it and go on to the fourth.
  // A miss is -2, which keeps the empty area apart from the -1 that the other header functions use
  // for no item.
  const std::vector<TRect> items{{0, 0, 50, 20}, {50, 0, 120, 20}, {120, 0, 120, 20}, {120, 0, 200, 20}};
  EXPECT_EQ(HeaderPositionAt(items, {0, 0}), 0);
  EXPECT_EQ(HeaderPositionAt(items, {49, 19}), 0);
  EXPECT_EQ(HeaderPositionAt(items, {50, 5}), 1);
  EXPECT_EQ(HeaderPositionAt(items, {120, 5}), 3);  // the empty item holds nothing
  EXPECT_EQ(HeaderPositionAt(items, {200, 5}), -2);
  EXPECT_EQ(HeaderPositionAt(items, {10, 20}), -2);
  EXPECT_EQ(HeaderPositionAt({}, {10, 10}), -2);
}

TEST(ListViewLayoutTest, APressedItemIsTheOnlyOneNotNormal) {
  // States are 0 normal, 1 hot and 2 pressed. A press anywhere in the header outranks hovering:
  // with item 1 pressed, item 0 stays 0 even though it is the hot one. The area past the items,
  // -2, stays 0 even when hot or pressed is also -2.
  struct Case {
    Integer item, hot, pressed, state;
  } cases[] = {
      {1, 1, -1, 1}, {0, 1, -1, 0}, {1, 1, 1, 2}, {0, 0, 1, 0},  // pressed: the hot one is not hot
      {-2, -2, -1, 0}, {-2, 1, -2, 0},                         // the empty area never hot nor pressed
      {0, -1, -1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeaderItemState(c.item, c.hot, c.pressed), c.state) << c.item << " " << c.hot << " " << c.pressed;
}

TEST(ListViewLayoutTest, APressOnADividerOrOutsideTheItemsPressesNothing) {
  // The arguments are item index, hit flags and item count. Only flag 2 with an index from 0 to
  // count - 1 counts as a press; index 3 of 3 is already outside.
  EXPECT_EQ(PressedHeaderItem(1, 2 /* on the item */, 3), 1);
  EXPECT_EQ(PressedHeaderItem(1, 4, 3), -1);
  EXPECT_EQ(PressedHeaderItem(1, 8, 3), -1);
  EXPECT_EQ(PressedHeaderItem(3, 2, 3), -1);
  EXPECT_EQ(PressedHeaderItem(-1, 1, 3), -1);
}

TEST(ListViewLayoutTest, CaptionArrowAndImageFollowTheAlignment) {
  // An item of 100 × 20: the caption band is (4, 1, 96, 19); caption 30 wide, arrow 10 (+ 6 room)
  // × 8, image space 20 with images of 16.
  struct Case {
    const char* name;
    // Alignment is 0 left, 1 right and 2 centre. The arrow value is its width plus the room before
    // it, 10 + 6 = 16, and state 2 is pressed.
    Integer alignment, arrow, image, state;
    TRect text;
    TPoint arrowAt, imageAt;
  } cases[] = {
      {"left", 0, 0, 0, 0, {4, 1, 34, 19}, {40, 9}, {4, 9}},
      {"left with image", 0, 0, 20, 0, {24, 1, 54, 19}, {60, 9}, {4, 1}},
      {"left, pressed", 0, 0, 20, 2, {25, 2, 55, 20}, {60, 9}, {5, 2}},
      {"right with arrow", 1, 16, 0, 0, {50, 1, 80, 19}, {86, 5}, {50, 9}},
      {"centre with arrow and image", 2, 16, 20, 0, {37, 1, 67, 19}, {73, 5}, {17, 1}},
      {"centre, pressed", 2, 0, 0, 2, {36, 2, 66, 20}, {71, 9}, {36, 10}},
  };
  // For the centred case with both extras, the band is 92 wide and the content is 20 + 30 + 16 =
  // 66, leaving 26. Half of that, 13, starts the image at 4 + 13 = 17, the caption at 37 and the
  // arrow at 67 + 6 = 73. A press moves caption and image by one pixel each way but leaves the
  // arrow where it was: pressed and centred, the caption goes from 35 to 36 and the arrow stays at
  // 65 + 6 = 71.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Heights are passed only when there is an arrow or an image. The vertical place is half of
    // what the 18 high band leaves over: 5 for an arrow 8 high, 1 for an image 16 high, and 9
    // where the height is 0.
    const TacHeaderItemPlaces places = PlaceHeaderItem(100, 20, c.alignment, 30, c.arrow, c.arrow ? 8 : 0, c.image,
                                                       c.image ? 16 : 0, c.state);
    EXPECT_EQ(places.Text, c.text);
    EXPECT_EQ(places.Arrow, c.arrowAt);
    EXPECT_EQ(places.Image, c.imageAt);
  }
}

TEST(ListViewLayoutTest, AThumbsScrollDistanceStaysWithin32Bits) {
  constexpr Integer kMax = std::numeric_limits<Integer>::max(), kMin = std::numeric_limits<Integer>::min();
  // The delta is (position - last) * step, so 12 - 5 = 7 lines of 17 pixels give 119. Both the
  // difference and the product can leave 32 bits: kMax - kMin already does before it is
  // multiplied. Too large a result is held one step inside the limit, not at it: (kMax / 16 + 1) *
  // 17 passes kMax and becomes kMax - 17. A negative step turns the direction round, and its size
  // still sets the margin.
  struct Case {
    Integer position, last, step, delta;
  } const cases[] = {
      {12, 5, 17, 119},
      {5, 12, 17, -119},
      {7, 7, 17, 0},
      {kMax - 1, 0, 1, kMax - 1},
      {kMax, -1, 1, kMax - 1},
      {kMin, 1, 1, kMin + 1},
      {kMax / 16 + 1, 0, 17, kMax - 17},
      {kMin / 16 - 1, 0, 17, kMin + 17},
      {kMax, kMin, 3, kMax - 3},
      {kMax, 0, -17, kMin + 17},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThumbScrollDelta(c.position, c.last, c.step), c.delta) << c.position << " " << c.last << " " << c.step;
}

// ---- grids ----

class TFakeFont : public TObject {
  TERVANE_CLASS(TFakeFont, TObject)
 public:
  TColor color = clWindowText;
};

class TFakeLook : public TObject {
  TERVANE_CLASS(TFakeLook, TObject)
 public:
  // Both "from" colours start as clNone, the value that saving replaces with the button face; the
  // "to" colours are plain and come back unchanged.
  TColor from = clNone, to = 0x102030, mirrorFrom = clNone, mirrorTo = 0x405060;
};

class TFakeLines : public TObject {
  TERVANE_CLASS(TFakeLines, TObject)
 public:
  // Three different values, so that a restored shadow can be told from a restored data colour.
  TColor fixed = 0x111111, data = 0x222222, shadow = 0x333333;
};

// The names published for OptionsEh in SetUpTestSuite follow this order; keep the two in step.
enum TFakeOption { dghFixed3D, dghFrozen3D, dghFooter3D };
using TFakeOptions = TFlags<TFakeOption>;

// Shared by the publishing and the unpublished grid, so that those two differ only in what they
// publish. Being a plain base, it can also be copied out of a grid to remember the starting
// values.
struct TGridFields {
  // Fixed, selection and selection text start as system colours, which come back from a restore
  // resolved to RGB; the rest are plain numbers that must come back as they were.
  TColor fixed = clBtnFace, gridLine = 0x010203, fixedLine = 0x040506, selection = clHighlight,
         selectionText = clHighlightText, footer = 0x0A0B0C, footerCell = 0x0D0E0F, title = 0x101112,
         indicator = 0x131415;
  TFakeFont titleFont, fixedFont;
  TFakeLook look;
  TFakeLines lines;
  // dghFooter3D starts set so that a change to dghFixed3D can be seen to leave its neighbour
  // alone.
  TFakeOptions options{dghFixed3D, dghFooter3D};
};

// A grid that publishes every property the grid colours use.
class TFakeGrid : public TObject, public TGridFields {
  TERVANE_CLASS(TFakeGrid, TObject)
};

// A grid of another kind: a title font, a fixed colour and the line colours, nothing else.
class TPlainGrid : public TObject {
  TERVANE_CLASS(TPlainGrid, TObject)
 public:
  TColor fixed = clBtnFace;
  TFakeFont titleFont;
  TFakeLines lines;
};

// Publishes "ControlLook" with nothing in it: the grid's own properties still count.
class TEmptyLookGrid : public TObject {
  TERVANE_CLASS(TEmptyLookGrid, TObject)
 public:
  TColor gridLine = 0x777777;
  TObject* Look() { return nullptr; }
};

// The same fields, nothing published.
class TUnpublishedGrid : public TObject, public TGridFields {
  TERVANE_CLASS(TUnpublishedGrid, TObject)
};

// Turns a pointer to a colour member into the getter and setter that publishing wants. The lambdas
// capture the pointer by value, so they stay usable after this function returns. For a member
// declared in TGridFields they take a TGridFields&, to which a TFakeGrid binds as well.
template <class C>
auto Field(TColor C::*member) {
  return std::pair{[member](C& c) { return c.*member; }, [member](C& c, TColor v) { c.*member = v; }};
}

class GridColoursTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The test runner can call this again when it repeats the suite, so the flag keeps the
    // publishing to once per process.
    static bool published = false;
    if (published) return;
    published = true;
    auto ordinal = [](auto publisher, const char* name, auto member) {
      auto [get, set] = Field(member);
      publisher.Ordinal(name, get, set);
    };
    ordinal(TPublished<TFakeFont>(), "Color", &TFakeFont::color);
    ordinal(TPublished<TFakeLook>(), "FixedGradientFrom", &TFakeLook::from);
    ordinal(TPublished<TFakeLook>(), "FixedGradientTo", &TFakeLook::to);
    ordinal(TPublished<TFakeLook>(), "FixedGradientMirrorFrom", &TFakeLook::mirrorFrom);
    ordinal(TPublished<TFakeLook>(), "FixedGradientMirrorTo", &TFakeLook::mirrorTo);
    ordinal(TPublished<TFakeLines>(), "FixedColor", &TFakeLines::fixed);
    ordinal(TPublished<TFakeLines>(), "DataColor", &TFakeLines::data);
    ordinal(TPublished<TFakeLines>(), "ShadowColor", &TFakeLines::shadow);
    // The members are declared in the base, so even &TFakeGrid::fixed has the type TColor
    // TGridFields::*, which is what lets them share one table.
    const std::pair<const char*, TColor TGridFields::*> colours[] = {
        {"FixedColor", &TFakeGrid::fixed},         {"GridLineColor", &TFakeGrid::gridLine},
        {"GridFixedLineColor", &TFakeGrid::fixedLine}, {"SelectionColor", &TFakeGrid::selection},
        {"SelectionTextColor", &TFakeGrid::selectionText}, {"FooterColor", &TFakeGrid::footer},
        {"FooterCellColor", &TFakeGrid::footerCell}, {"TitleColor", &TFakeGrid::title},
        {"IndicatorIconColor", &TFakeGrid::indicator},
    };
    for (const auto& [name, member] : colours) ordinal(TPublished<TFakeGrid>(), name, member);
    TPublished<TFakeGrid>()
        .Object("TitleFont", [](TFakeGrid& g) { return &g.titleFont; })
        .Object("FixedFont", [](TFakeGrid& g) { return &g.fixedFont; })
        .Object("ControlLook", [](TFakeGrid& g) { return &g.look; })
        .Object("LineColors", [](TFakeGrid& g) { return &g.lines; })
        .Set("OptionsEh", {"dghFixed3D", "dghFrozen3D", "dghFooter3D"}, [](TFakeGrid& g) { return g.options; },
             [](TFakeGrid& g, TFakeOptions o) { g.options = o; });
    ordinal(TPublished<TPlainGrid>(), "FixedColor", &TPlainGrid::fixed);
    TPublished<TPlainGrid>()
        .Object("TitleFont", [](TPlainGrid& g) { return &g.titleFont; })
        .Object("LineColors", [](TPlainGrid& g) { return &g.lines; });
    ordinal(TPublished<TEmptyLookGrid>(), "GridLineColor", &TEmptyLookGrid::gridLine);
    TPublished<TEmptyLookGrid>().Object("ControlLook", &TEmptyLookGrid::Look);
  }

  void SetUp() override {
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    LoadSkin(flat_, &source, {});
    // A fatal failure here keeps the test body from running, so a skin that did not load shows up
    // at this line and not as a list of wrong colours.
    ASSERT_GE(flat_.SectionTable().size(), 7u);
  }

  // The skin's colours as numbers that differ from every field's own.
  static TacGridSkinColours Marked() {
    // The last digits number the fields, so a wrong value in a failed check tells which colour
    // landed there. Footer and IndicatorIcon are optional and are filled here too, so that
    // applying these colours reaches the footer, title and indicator properties.
    TacGridSkinColours c;
    c.Fixed = 0xA00001, c.Text = 0xA00002, c.Border = 0xA00003, c.GridLine = 0xA00004, c.GradientFrom = 0xA00005;
    c.GradientTo = 0xA00006, c.MirrorFrom = 0xA00007, c.MirrorTo = 0xA00008, c.Selection = 0xA00009;
    c.SelectionText = 0xA0000A, c.LineData = 0xA0000B, c.Footer = 0xA0000C, c.IndicatorIcon = 0xA0000D;
    return c;
  }

  TacSkinTableStore flat_;
};

TEST_F(GridColoursTest, TheSkinsColoursComeFromGlobalInfoTheBordersAndTheBlends) {
  using flat_skin::SectionColour;
  auto rgb = [](flat_skin::Rgb c) { return RGBColor(c.R, c.G, c.B); };
  constexpr int kGlobal = 0, kEdit = 6, kSelection = 30;
  const Integer own = SectionIndexOf(&flat_, "EDIT");
  const TacGridSkinColours c = GridSkinColoursOf(&flat_, nullptr, own);
  // The second argument chooses between a section's normal colour, false, and its hot one, true.
  const TColor global = rgb(SectionColour(kGlobal, false)), hot = rgb(SectionColour(kGlobal, true));
  const TColor editText = rgb(SectionColour(kEdit, true));  // the flat skin's font colour is its hot colour
  EXPECT_EQ(c.Fixed, global);
  EXPECT_EQ(c.Text, hot);
  EXPECT_EQ(c.Border, 0x404040);
  // The grid line and the line data colour blend the same pair, the general text colour and the
  // font colour of the grid's own section, and differ only in the weight, 0.7 against 0.8.
  EXPECT_EQ(c.GridLine, static_cast<TColor>(BlendColours(hot, editText, 0.7)));
  EXPECT_EQ(c.LineData, static_cast<TColor>(BlendColours(hot, editText, 0.8)));
  EXPECT_EQ(c.GradientFrom, static_cast<TColor>(BlendColours(global, hot, 0.5)));
  EXPECT_EQ(c.GradientTo, global);
  EXPECT_EQ(c.MirrorFrom, static_cast<TColor>(BlendColours(global, 0, 0.95)));
  EXPECT_EQ(c.MirrorTo, static_cast<TColor>(BlendColours(global, 0xFFFFFF, 0.9)));
  EXPECT_EQ(c.Selection, rgb(SectionColour(kSelection, true)));
  EXPECT_EQ(c.Footer, std::optional<TColor>(global));
  EXPECT_EQ(c.IndicatorIcon, std::optional<TColor>(editText));
  // Index -1 names no section, so there is no font colour to take for the icon and the optional
  // stays empty.
  EXPECT_EQ(GridSkinColoursOf(&flat_, nullptr, -1).IndicatorIcon, std::nullopt);
}

TEST_F(GridColoursTest, WithoutASkinSystemColoursAreBlendedAsTheColoursTheyStandFor) {
  TacSkinTableStore empty;
  const TacGridSkinColours c = GridSkinColoursOf(&empty, nullptr, 0);
  // A system colour is a code that names an entry, not an RGB value. It has to be resolved before
  // blending, or the blend would mix the bits of the code.
  const auto window = static_cast<LongWord>(ColorToRGB(clWindow));
  const auto text = static_cast<LongWord>(ColorToRGB(clWindowText));
  EXPECT_EQ(c.GridLine, static_cast<TColor>(BlendColours(window, text, 0.7)));
  EXPECT_EQ(c.Footer, std::nullopt);
  EXPECT_EQ(c.IndicatorIcon, std::nullopt);
}

TEST_F(GridColoursTest, AGridGetsTheSkinsColoursAndItsOwnBack) {
  TFakeGrid grid;
  // Copies only the TGridFields part, taken before anything is saved or applied, to compare with
  // after the restore.
  const TGridFields before = grid;
  TacGridSavedColours saved;
  saved.Save(&grid);
  EXPECT_EQ(saved.TitleFontColor, ColorToRGB(clWindowText));  // the fixed font's replaces the title font's
  EXPECT_EQ(saved.GradientFrom, clBtnFace);                   // clNone is kept as the button face

  // Apply is static and remembers nothing, so Save must come first; saved afterwards, the skin's
  // colours would pass for the grid's own.
  TacGridSavedColours::Apply(&grid, Marked());
  EXPECT_EQ(grid.fixed, 0xA00001);
  EXPECT_EQ(grid.titleFont.color, 0xA00002);
  EXPECT_EQ(grid.fixedFont.color, 0xA00002);
  EXPECT_EQ(grid.gridLine, 0xA00004);
  EXPECT_EQ(grid.look.from, 0xA00005);
  EXPECT_EQ(grid.look.mirrorTo, 0xA00008);
  EXPECT_EQ(grid.selection, 0xA00009);
  EXPECT_EQ(grid.selectionText, 0xA0000A);
  // The line colours' own object wins over the grid's line properties for what it holds.
  EXPECT_EQ(grid.fixedLine, 0xA00003);
  EXPECT_EQ(grid.lines.fixed, 0xA00003);
  EXPECT_EQ(grid.lines.data, 0xA0000B);
  // The skin has no shadow colour of its own: data and shadow both take LineData.
  EXPECT_EQ(grid.lines.shadow, 0xA0000B);
  // One footer colour serves three properties: footer, footer cell and title.
  EXPECT_EQ(grid.footer, 0xA0000C);
  EXPECT_EQ(grid.footerCell, 0xA0000C);
  EXPECT_EQ(grid.title, 0xA0000C);
  EXPECT_EQ(grid.indicator, 0xA0000D);

  saved.Restore(&grid);
  // The system colour went in as a code and comes back as the RGB value it stood for when it was
  // saved.
  EXPECT_EQ(grid.fixed, ColorToRGB(before.fixed));
  EXPECT_EQ(grid.look.from, clBtnFace);
  EXPECT_EQ(grid.look.to, before.look.to);
  EXPECT_EQ(grid.footer, before.footer);
  EXPECT_EQ(grid.indicator, before.indicator);
  EXPECT_EQ(grid.selection, ColorToRGB(clHighlight));
  // The line colours come back from the line object's values, the shadow as the data colour.
  EXPECT_EQ(grid.lines.fixed, before.lines.fixed);
  EXPECT_EQ(grid.lines.data, before.lines.data);
  // One saved value serves data, shadow and the grid's own line colour. The shadow started as
  // 0x333333 and the grid line as 0x010203, and both end as the data colour 0x222222.
  EXPECT_EQ(grid.lines.shadow, before.lines.data);
  EXPECT_EQ(grid.gridLine, before.lines.data);
}

TEST_F(GridColoursTest, ATitleFontColourOfAGridWithoutControlLookIsKeptAsStored) {
  TPlainGrid grid;
  // A system colour code shows the difference: had Save resolved it to RGB, as it does for a grid
  // with ControlLook, the last check would not find clBtnText again.
  grid.titleFont.color = clBtnText;
  TacGridSavedColours saved;
  saved.Save(&grid);
  TacGridSavedColours::Apply(&grid, Marked());
  EXPECT_EQ(grid.fixed, 0xA00001);
  EXPECT_EQ(grid.titleFont.color, 0xA00002);
  EXPECT_EQ(grid.lines.shadow, 0xA0000B);
  saved.Restore(&grid);
  EXPECT_EQ(grid.titleFont.color, clBtnText);
}

TEST_F(GridColoursTest, AGridThatPublishesNothingIsLeftAlone) {
  TUnpublishedGrid grid;
  // A value other than the default, so that a write of either the default or a saved zero would be
  // noticed.
  grid.fixed = 0x123456;
  TacGridSavedColours saved;
  saved.Save(&grid);
  // A property that is not found leaves its saved field at zero. Restore must then not bring that
  // zero to the grid, which the checks below confirm.
  EXPECT_EQ(saved.FixedColor, 0);
  TacGridSavedColours::Apply(&grid, Marked());
  saved.Restore(&grid);
  EXPECT_EQ(grid.fixed, 0x123456);
  EXPECT_EQ(grid.titleFont.color, clWindowText);
  EXPECT_EQ(grid.look.from, clNone);
  EXPECT_EQ(grid.lines.shadow, 0x333333);
  EXPECT_EQ(grid.footer, 0x0A0B0C);
  // Version 5 with visual styles would qualify, but without a published options set there is
  // nothing to change.
  EXPECT_FALSE(Fixed3DLookApplies({5, true}, &grid));
  TacGridSavedColours::Apply(nullptr, Marked());  // no grid at all
}

TEST_F(GridColoursTest, AnEmptyControlLookStillLetsTheGridsOwnLineColoursChange) {
  TEmptyLookGrid grid;
  TacGridSavedColours saved;
  saved.Save(&grid);
  TacGridSavedColours::Apply(&grid, Marked());
  EXPECT_EQ(grid.gridLine, 0xA00004);
  saved.Restore(&grid);
  // This grid publishes no LineColors, so its line colour returns as its own 0x777777 and not as a
  // data colour.
  EXPECT_EQ(grid.gridLine, 0x777777);
}

TEST_F(GridColoursTest, TheFixedCellsLookIsTouchedOnlyBeforeVersion6WithVisualStyles) {
  TFakeGrid grid;
  struct Case {
    TacSystemLook look;
    bool applies;
  } cases[] = {{{5, true}, true}, {{5, false}, false}, {{6, true}, false}, {{10, true}, false}};
  // Both conditions must hold and the version limit is exclusive: 5 with styles applies, 5 without
  // them does not, and neither does 6 with them.
  for (const Case& c : cases)
    EXPECT_EQ(Fixed3DLookApplies(c.look, &grid), c.applies) << c.look.MajorVersion << " " << c.look.VisualStyles;
  EXPECT_TRUE(Fixed3DOf(&grid));
  // The published setter replaces the whole set, so changing one element has to start from the
  // grid's current options; otherwise dghFooter3D would be lost.
  SetFixed3D(&grid, false);
  EXPECT_FALSE(Fixed3DOf(&grid));
  EXPECT_TRUE(grid.options.Contains(dghFooter3D));  // the other elements stay
  SetFixed3D(&grid, true);
  EXPECT_TRUE(grid.options.Contains(dghFixed3D));
}

}  // namespace lists_layout_test
}  // namespace tervane::test

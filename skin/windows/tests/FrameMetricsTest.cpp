// The frame geometry of a skinned form over the project's skins (the flat test skin and the
// launcher's own), with and without extended borders: captions, frame widths, the client offset
// in the cache, the maximized size, menu lines and title buttons.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/windows/frame/FrameMetrics.h"

namespace tervane {
namespace {

// Loads a skin of the project's folder; with extendedBorders its shadow margins are filled.
std::unique_ptr<TacSkinTableStore> LoadProjectSkin(const std::string& name, bool extendedBorders) {
  auto tables = std::make_unique<TacSkinTableStore>();
  TacFolderSkinSource source((TERVANE_SKINS_FOLDER + name).c_str());
  TacSkinLoadSettings settings;
  settings.ExtendedBorders = extendedBorders;
  LoadSkin(*tables, &source, settings);
  return tables;
}

// System metrics of a classic theme, fixed so that the expected values are plain numbers.
TacSystemFrameMetrics Metrics(Integer caption = 19) {
  TacSystemFrameMetrics metrics;
  metrics.FrameWidth = 4;
  metrics.DialogFrameWidth = 3;
  metrics.CaptionHeight = caption;
  metrics.SmallCaptionHeight = 15;
  metrics.MenuHeight = 19;
  metrics.HScrollHeight = 17;
  return metrics;
}

// A sizeable 300 x 200 form with a caption: its client area is what the system frame leaves.
TacFormFrameFacts SizeableForm(const TacSkinTables* skin, bool borderForm, Integer caption = 19) {
  TacFormFrameFacts facts;
  facts.Style.ThickFrame = true;
  facts.Style.Border = true;
  facts.Style.Caption = true;
  facts.System = Metrics(caption);
  facts.FormCaptionHeight = caption;
  facts.HasFrame = true;
  facts.Window = {300, 200};
  facts.Client = {300 - 2 * 4, 200 - caption - 2 * 4};
  facts.Manager = skin;
  if (borderForm) facts.BorderForm = TacBorderFormSkin{skin};
  return facts;
}

struct MetricsCase {
  const char* skin;
  bool borderForm;
  Integer captionExtended, captionSystem, frameExtended, topShadow, sideShadow;
  Integer leftFrame, topFrame, topFrameWithMenu, nonClientWidth, topStrip, titleAdjustment;
};

// test-flat: TITLEHEIGHT 24, BORDERWIDTH 5, shadow margins 4, 6, 4, 4 (EXBORDER 6/8/6/6 less
// FORMOFFSET 2). tervane: TITLEHEIGHT 32, BORDERWIDTH 4, shadow margins 16, 14, 16, 20 (EXBORDER
// 20/18/20/24 less FORMOFFSET 4). Without a border form the skin's values play no part.
const MetricsCase kMetricsCases[] = {
    {"test-flat", false, 19, 19, 4, 0, 0, 4, 23, 42, 300, 23, 0},
    {"test-flat", true, 24, 19, 5, 1, 1, 9, 30, 49, 310, 24, -1},
    {"tervane", false, 19, 19, 4, 0, 0, 4, 23, 42, 300, 23, 0},
    {"tervane", true, 32, 19, 4, 9, 0, 20, 46, 65, 332, 32, -9},
};

TEST(FrameMetrics, FormMetricsOverBothSkinsWithAndWithoutExtendedBorders) {
  for (const MetricsCase& c : kMetricsCases) {
    SCOPED_TRACE(std::string(c.skin) + (c.borderForm ? " with a border form" : " without a border form"));
    const auto skin = LoadProjectSkin(c.skin, c.borderForm);
    const TacFrameMetrics metrics(SizeableForm(skin.get(), c.borderForm));
    EXPECT_EQ(metrics.CaptionHeight(true), c.captionExtended);
    EXPECT_EQ(metrics.CaptionHeight(false), c.captionSystem);
    EXPECT_EQ(metrics.SkinFrameWidth(true), c.frameExtended);
    EXPECT_EQ(metrics.SkinFrameWidth(false), 4);
    EXPECT_EQ(metrics.WindowFrameWidth(false), c.borderForm ? 0 : 4);
    EXPECT_EQ(metrics.BorderFormTopShadow(), c.topShadow);
    EXPECT_EQ(metrics.BorderFormSideShadow(), c.sideShadow);
    EXPECT_EQ(metrics.LeftFrameWidth(), c.leftFrame);
    EXPECT_EQ(metrics.TopFrameHeight(0), c.topFrame);
    EXPECT_EQ(metrics.NonClientWidth(), c.nonClientWidth);
    EXPECT_EQ(metrics.TopStripHeight(), c.topStrip);
    EXPECT_EQ(metrics.TitleHeightAdjustment(), c.titleAdjustment);

    // One line of menu bar: SM_CYMENU - 1 below the title, and 1 more with a border form.
    TacFormFrameFacts withMenu = SizeableForm(skin.get(), c.borderForm);
    withMenu.HasOwnMenuBar = true;
    withMenu.Client.cy -= withMenu.System.MenuHeight;
    EXPECT_EQ(TacFrameMetrics(withMenu).MenuLineHeight(), 18);
    EXPECT_EQ(TacFrameMetrics(withMenu).TopFrameHeight(1), c.topFrameWithMenu);
  }
}

TEST(FrameMetrics, LeftFrameIsHalfTheWidthDifferenceRoundedDownLessTheScrollBar) {
  TacFormFrameFacts facts = SizeableForm(nullptr, false);
  facts.Client.cx = 300 - 9;
  EXPECT_EQ(TacFrameMetrics(facts).LeftFrameWidth(), 4);
  facts.Client.cx = 300 - 8 - 16;
  facts.VScrollWidth = 16;
  EXPECT_EQ(TacFrameMetrics(facts).LeftFrameWidth(), 4);
}

TEST(FrameMetrics, CaptionHeightByStyleAndState) {
  const auto flat = LoadProjectSkin("test-flat", true);
  struct Case {
    const char* what;
    bool hasFrame, caption, iconic, toolWindow, borderForm, taller;
    Integer systemCaption, expected;
  } cases[] = {
      {"sizeable", true, true, false, false, false, false, 19, 19},
      {"tool window", true, true, false, true, false, false, 19, 15},
      {"iconic tool window", true, true, true, true, false, false, 19, 19},
      {"no border, not a child", false, false, false, false, false, false, 19, 0},
      {"no border, iconic", false, false, true, false, false, false, 19, 19},
      {"frame without caption", true, false, false, false, false, false, 19, 0},
      {"extended", true, true, false, false, true, false, 19, 24},
      {"extended, system caption taller", true, true, false, false, true, true, 22, 26},
      {"extended, skin title taller than caption + 4", true, true, false, false, true, true, 19, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TacFormFrameFacts facts = SizeableForm(flat.get(), c.borderForm, c.systemCaption);
    facts.HasFrame = c.hasFrame;
    facts.Style.Caption = c.caption;
    facts.Style.Iconic = c.iconic;
    facts.ToolWindow = c.toolWindow;
    facts.SystemCaptionTaller = c.taller;
    EXPECT_EQ(TacFrameMetrics(facts).CaptionHeight(true), c.expected);
  }
}

TEST(FrameMetrics, SystemFrameAndBorderFormValues) {
  const TacSystemFrameMetrics metrics = Metrics();
  TacFrameStyle thick, dialog, none;
  thick.ThickFrame = true;
  thick.Border = true;
  dialog.Border = true;
  EXPECT_EQ(FormFrameWidth(thick, nullptr, true, metrics), 4);
  EXPECT_EQ(FormFrameWidth(dialog, nullptr, true, metrics), 3);
  EXPECT_EQ(FormFrameWidth(none, nullptr, true, metrics), 0);

  const auto flat = LoadProjectSkin("test-flat", true);
  const TacBorderFormSkin borderForm{flat.get()};
  EXPECT_EQ(FormFrameWidth(dialog, &borderForm, true, metrics), 5);
  EXPECT_EQ(FormFrameWidth(dialog, &borderForm, false, metrics), 3);
  EXPECT_EQ(OwnFrameWidth(dialog, &borderForm, true, metrics), 0);
  EXPECT_EQ(OwnFrameWidth(dialog, nullptr, true, metrics), 3);

  // A skin whose extended frame is narrower than the system's puts the form window's edge
  // outside the drawn frame.
  flat->LoadedSkin().BorderWidth = 2;
  TacFormFrameFacts facts = SizeableForm(flat.get(), true);
  EXPECT_EQ(TacFrameMetrics(facts).BorderFormSideShadow(), -2);

  // A border form whose skin data has no manager has no skin values: 0, not a dereference.
  const TacBorderFormSkin orphan{nullptr};
  EXPECT_EQ(BorderFormTitleHeight(&orphan), 0);
  EXPECT_EQ(BorderFormBorderWidth(&orphan), 0);
  EXPECT_EQ(BorderFormTitleHeight(nullptr), 0);
  EXPECT_EQ(FormFrameWidth(thick, &orphan, true, metrics), 4);
  facts.Manager = nullptr;
  facts.BorderForm = orphan;
  const TacFrameMetrics orphanMetrics(facts);
  EXPECT_EQ(orphanMetrics.CaptionHeight(true), 19);
  EXPECT_EQ(orphanMetrics.TitleHeightAdjustment(), 0);
  EXPECT_EQ(orphanMetrics.ShadowMargins(), TRect{});
}

TEST(FrameMetrics, IconSizeForCaptionBands) {
  const std::pair<Integer, Integer> cases[] = {{-101, 16}, {-100, 1}, {0, 1}, {8, 1},  {9, 8},
                                               {16, 8},    {17, 16},  {30, 16}};
  for (const auto& [caption, size] : cases) EXPECT_EQ(IconSizeForCaption(caption), size) << caption;
}

TEST(FrameMetrics, MaximizedPlaceAndSize) {
  const TRect workArea{0, 0, 1024, 738};
  const auto tervane = LoadProjectSkin("tervane", true);

  // Without a border form: the system frame lies outside the work area on every side.
  TacFormFrameFacts plain = SizeableForm(tervane.get(), false);
  plain.Style.Zoomed = true;
  TacMaxInfo info = TacFrameMetrics(plain).MaxInfo(workArea);
  EXPECT_EQ(info.Position, (TPoint{-4, -4}));
  EXPECT_EQ(info.Size, (TSize{1032, 746}));

  // With one: the skin's taller title shortens the caption by the adjustment.
  TacFormFrameFacts extended = SizeableForm(tervane.get(), true);
  extended.Style.Zoomed = true;
  info = TacFrameMetrics(extended).MaxInfo(workArea);
  EXPECT_FALSE(info.SystemCaptionTaller);
  EXPECT_EQ(info.Position, (TPoint{-4, -4 + 9}));
  EXPECT_EQ(info.Size, (TSize{1032, 746 - 9}));

  // The extended draw mode adds the title's height over the maximized one and BITOP.
  tervane->LoadedSkin().BorderMode = 1;
  EXPECT_EQ(TacFrameMetrics(extended).TitleHeightAdjustment(), (32 - 30) + 1 - 9);
  info = TacFrameMetrics(extended).MaxInfo(workArea);
  EXPECT_EQ(info.Position, (TPoint{-4, -4 + 6}));

  // A maximized title lower than the system caption + 4 flags the system caption as the taller.
  tervane->LoadedSkin().BorderMode = 0;
  tervane->LoadedSkin().MaxTitleHeight = 20;
  info = TacFrameMetrics(extended).MaxInfo(workArea);
  EXPECT_TRUE(info.SystemCaptionTaller);
  EXPECT_EQ(info.Position, (TPoint{-4, -4 + 9}));
  extended.Style.Zoomed = false;
  EXPECT_FALSE(TacFrameMetrics(extended).MaxInfo(workArea).SystemCaptionTaller);
}

TEST(FrameMetrics, IconAndGripPlaces) {
  const auto tervane = LoadProjectSkin("tervane", true);
  // Without a border form: BILEFT 8 right of the frame, centred in frame + caption.
  const TacFrameMetrics plain(SizeableForm(tervane.get(), false));
  EXPECT_EQ(plain.IconRect(16, 16, false), (TRect{12, 4, 28, 20}));
  // With one: inside the shadow, centred in the skin's title.
  const TacFrameMetrics extended(SizeableForm(tervane.get(), true));
  EXPECT_EQ(extended.IconRect(16, 16, false), (TRect{4 + 8 + 16, 23, 44, 39}));
  // Maximized, the title height differs from the maximized one: shifted by (32 - 30) / 2 - 2.
  EXPECT_EQ(extended.IconRect(16, 16, true), (TRect{28, 22, 44, 38}));

  EXPECT_EQ(plain.GripPosition({300, 200}, {12, 12}), (TPoint{300 - 12 - 4 - 1, 200 - 12 - 4 - 1}));
  EXPECT_EQ(extended.GripPosition({332, 234}, {12, 12}), (TPoint{332 - 12 - 4 - 16 - 1, 234 - 12 - 4 - 20 - 1}));
}

TEST(FrameMetrics, MenuLinesAreCountedByTheMenuHeight) {
  struct Case {
    const char* what;
    TacMenuLineQuery query;
    TacMenuLineCount expected;
  } cases[] = {
      {"no menu", {false, false, 100, 140, 19}, {0, false}},
      {"minimized", {true, true, 100, 140, 19}, {0, false}},
      {"item rectangle unknown", {true, false, std::nullopt, 140, 19}, {1, false}},
      {"one line", {true, false, 140, 140, 19}, {1, true}},
      {"two lines", {true, false, 123, 140, 19}, {2, true}},
      {"three lines", {true, false, 106, 140, 19}, {3, true}},
      {"a menu height of 2 measures nothing", {true, false, 100, 140, 2}, {1, false}},
      {"a menu height of 0", {true, false, 100, 140, 0}, {1, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TacMenuLineCount count = CountMenuLines(c.query);
    EXPECT_EQ(count.Lines, c.expected.Lines);
    EXPECT_EQ(count.Cacheable, c.expected.Cacheable);
  }
  // The client top the count measures to: the form's top plus frame and caption.
  TacFormFrameFacts facts = SizeableForm(nullptr, false);
  facts.HasOwnMenuBar = true;
  facts.Client.cy -= 19;
  EXPECT_EQ(TacFrameMetrics(facts).MenuClientTop(100), 100 + 200 - 154 - 4);
}

TEST(FrameMetrics, TitleButtonSizes) {
  const auto flat = LoadProjectSkin("test-flat", false);
  const auto tervane = LoadProjectSkin("tervane", false);
  const Integer flatClose = ImageIndexOf(flat.get(), "GLOBALINFO", "BICONCLOSE");
  const Integer tervaneClose = ImageIndexOf(tervane.get(), "GLOBALINFO", "BICONCLOSE");
  const Integer tervaneUser = ImageIndexOf(tervane.get(), "GLOBALINFO", "TITLEBUTTON");
  ASSERT_GE(flatClose, 0);
  ASSERT_GE(tervaneClose, 0);
  // On the master bitmap: one 8-pixel frame of three. A file of its own: 138 / 3.
  EXPECT_EQ(ButtonImageWidth(flat.get(), flatClose), 8);
  EXPECT_EQ(ButtonImageWidth(tervane.get(), tervaneClose), 46);
  EXPECT_EQ(CloseButtonHeight(flat.get(), flatClose), 8);
  EXPECT_EQ(ButtonImageWidth(flat.get(), -1), 21);
  EXPECT_EQ(ButtonImageWidth(nullptr, 0), 21);
  EXPECT_EQ(CloseButtonHeight(flat.get(), 9999), 21);
  EXPECT_EQ(UserButtonWidth(0, tervane.get(), tervaneUser), 46);
  EXPECT_EQ(UserButtonWidth(60, tervane.get(), tervaneUser), 62);
  EXPECT_EQ(UserButtonWidth(10, flat.get(), -1), 21);
  EXPECT_EQ(MDIButtonWidth(flat.get(), -1), 16);
  EXPECT_EQ(MDIButtonWidth(tervane.get(), tervaneClose), 46);
  // An image of its own holds its mask under the picture: half its height.
  EXPECT_EQ(MDIButtonHeight(tervane.get(), tervaneClose), 31);
  EXPECT_TRUE(MaskIsSingleState(-1, flat.get()));
  EXPECT_FALSE(MaskIsSingleState(flatClose, flat.get()));

  // An image whose state count is 0 divides by nothing: one state of its whole width.
  TsMaskData& close = tervane->ImageTable()[static_cast<std::size_t>(tervaneClose)];
  close.FrameCount = 0;
  close.MaskLayout = -1;
  EXPECT_EQ(ButtonImageWidth(tervane.get(), tervaneClose), 138);
  EXPECT_EQ(UserButtonWidth(0, tervane.get(), tervaneClose), 138);
  TsMaskData& flatImage = flat->ImageTable()[static_cast<std::size_t>(flatClose)];
  flatImage.FrameCount = 0;
  flatImage.MaskLayout = -1;
  EXPECT_EQ(MDIButtonWidth(flat.get(), flatClose), 24);
  EXPECT_EQ(MDIButtonHeight(flat.get(), flatClose), 8);
}

TEST(FrameMetrics, TitleButtonsWidthCountsVisibleButtonsAndSpacing) {
  TacTitleButtonsQuery query;
  query.RightMargin = 1;
  query.Spacing = 2;
  query.SingleOrSizeable = true;
  query.CloseWidth = 30;
  query.MaxWidth = 20;
  query.MinWidth = 10;
  query.HelpWidth = 5;
  EXPECT_EQ(TitleButtonsWidth(query), 1);
  query.VisibleClose = true;
  EXPECT_EQ(TitleButtonsWidth(query), 31);
  query.VisibleMax = query.VisibleMin = query.Help = true;
  EXPECT_EQ(TitleButtonsWidth(query), 31 + 22 + 12 + 7);
  query.SingleOrSizeable = false;
  EXPECT_EQ(TitleButtonsWidth(query), 31 + 20 + 10 + 5);
  query.UserButtonWidths = {21, 21};
  EXPECT_EQ(TitleButtonsWidth(query), 66 + 8 + 42);
  // Without a system menu (no close) the help button and the user buttons still take their room.
  query.VisibleClose = query.VisibleMax = query.VisibleMin = false;
  query.SingleOrSizeable = true;
  EXPECT_EQ(TitleButtonsWidth(query), 1 + 7 + 8 + 46);
}

}  // namespace
}  // namespace tervane

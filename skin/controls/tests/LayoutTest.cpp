// The placement arithmetic of the check box, group box, toolbar, panel and speed button handlers,
// natively: which image a button style takes, state frames of skin images that declare no frames
// or bands (no division by zero), the caption places, a toolbar caption divided into two lines,
// the panel's section from its bevels, and the speed button's glyph and caption places in tables.

#include <gtest/gtest.h>

#include <string>

#include "skin/controls/buttons/CheckBoxLayout.h"
#include "skin/controls/panels/PanelLayout.h"
#include "skin/controls/speedbuttons/SpeedButtonLayout.h"
#include "skin/controls/toolbars/ToolButtonLayout.h"

namespace tervane {
namespace {

// ---- check boxes and group boxes ---------------------------------------------------------------

TEST(CheckBoxLayout, OnlyTheRadioStylesTakeTheRadioImages) {
  struct Case {
    LongWord style;
    bool radio;
  };
  // BS_CHECKBOX, BS_AUTOCHECKBOX, BS_RADIOBUTTON, BS_3STATE, BS_AUTO3STATE, BS_GROUPBOX,
  // BS_AUTORADIOBUTTON, and a radio button with BS_LEFTTEXT and WS_TABSTOP.
  for (const Case& c : {Case{2, false}, Case{3, false}, Case{4, true}, Case{5, false}, Case{6, false},
                        Case{7, false}, Case{9, true}, Case{0x00010029, true}})
    EXPECT_EQ(IsRadioButtonStyle(c.style), c.radio) << std::hex << c.style;
}

TEST(CheckBoxLayout, AStateFrameNeverDividesByZero) {
  struct Case {
    TacStateImage image;
    TSize frame;
  };
  const Case cases[] = {
      {{0, 0, 24, 16, 3, 1}, {8, 8}},    // three states over an image and its mask
      {{0, 0, 8, 8, 1, 0}, {8, 8}},      // one state, no mask band
      {{0, 0, 8, 8, 0, 0}, {8, 8}},      // no frames declared: one
      {{0, 0, 8, 8, 2, -1}, {4, 8}},     // MaskLayout -1: one band
      {{0, 0, 8, 8, -3, -5}, {8, 8}},    // nonsense counts: one of each
      {{30, 20, 8, 8, 0, 0}, {10, 10}},  // an image of its own: three states over two bands
  };
  for (const Case& c : cases) EXPECT_EQ(CheckFrameSize(c.image), c.frame);
}

TEST(CheckBoxLayout, ImageAndCaptionSitByTheTextSide) {
  const TSize window{100, 21}, frame{13, 13}, text{40, 15};
  EXPECT_EQ(CheckImageRect(frame, window, false), (TRect{0, 4, 13, 17}));
  EXPECT_EQ(CheckImageRect(frame, window, true), (TRect{87, 4, 100, 17}));

  // After the image: image width + 4 in, one pixel up (and left when it wraps).
  TacCheckText right = CheckTextPlace(window, 13, text, false, false, false);
  EXPECT_EQ(right.Rect, (TRect{17, 2, 57, 17}));
  EXPECT_EQ(right.Flags, 0u);
  EXPECT_EQ(CheckTextPlace(window, 13, text, true, false, false).Rect, (TRect{16, 2, 56, 17}));
  // Text on the left: from x = 2; reading right to left too, ending 6 pixels before the image.
  EXPECT_EQ(CheckTextPlace(window, 13, text, false, true, false).Rect, (TRect{2, 3, 42, 18}));
  TacCheckText rtl = CheckTextPlace(window, 13, text, false, true, true);
  EXPECT_EQ(rtl.Rect, (TRect{41, 3, 81, 18}));
  EXPECT_EQ(rtl.Flags, 0x20002u);  // DT_RTLREADING | DT_RIGHT
  EXPECT_EQ(CheckTextPlace(window, 13, text, true, true, true).Flags, 0x20000u);
  // A text taller than the box starts at the top.
  EXPECT_EQ(CheckTextPlace(window, 13, TSize{40, 30}, true, true, false).Rect.Top, 0);
}

TEST(CheckBoxLayout, AGroupCaptionBandIsAtLeastSixHighAndEndsInsideTheBox) {
  EXPECT_EQ(GroupCaptionRect(200, TSize{0, 0}, false), (TRect{6, 0, 14, 6}));  // frame starts 3 down
  EXPECT_EQ(GroupCaptionRect(200, TSize{50, 13}, false), (TRect{6, 0, 64, 15}));
  EXPECT_EQ(GroupCaptionRect(200, TSize{50, 13}, true), (TRect{136, 0, 194, 15}));
  EXPECT_EQ(GroupCaptionRect(60, TSize{50, 13}, false).Right, 59);   // 64 would run past 60
  EXPECT_EQ(GroupCaptionRect(64, TSize{50, 13}, false).Right, 64);   // exactly to the edge stays
}

// ---- toolbar buttons ---------------------------------------------------------------------------

TEST(ToolButtonLayout, StatesAndShifts) {
  struct Case {
    Byte state;
    bool inside;
    TacToolButtonLook look;
  };
  const Case cases[] = {
      {0, true, {0, 0}},                                          // disabled, even under the cursor
      {kToolStateEnabled, false, {0, 0}},
      {kToolStateEnabled, true, {1, 0}},                          // hot without a hover message
      {kToolStateEnabled | kToolStatePressed, false, {2, 1}},
      {kToolStatePressed, true, {0, 0}},                          // pressed but disabled
  };
  for (const Case& c : cases) {
    const TacToolButtonLook look = ToolButtonLook(c.state, c.inside);
    EXPECT_EQ(look.State, c.look.State) << int(c.state) << c.inside;
    EXPECT_EQ(look.Shift, c.look.Shift) << int(c.state) << c.inside;
  }
}

TEST(ToolButtonLayout, ImagePlacesAndFramesOfImagesThatDeclareNone) {
  EXPECT_EQ(ToolImageLeft(40, 16, 0, 0), 12);
  EXPECT_EQ(ToolImageLeft(40, 16, 8, 1), 9);  // beside the arrow, pressed
  EXPECT_EQ(ToolImageFrame(TSize{16, 8}, 2, 0), (TSize{8, 8}));
  EXPECT_EQ(ToolImageFrame(TSize{16, 8}, 0, -1), (TSize{16, 8}));
  EXPECT_EQ(ToolTextArea(TSize{60, 40}, 16, 0), (TRect{2, 20, 58, 38}));
  EXPECT_EQ(ToolTextArea(TSize{60, 40}, 0, 1), (TRect{3, 3, 59, 39}));
}

TEST(ToolButtonLayout, ACaptionIsDividedAfterTheWordsThatFit) {
  const auto measure = [](std::string_view text) { return static_cast<Integer>(text.size()) * 6; };
  struct Case {
    const char* caption;
    Integer width;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"Back", 10, "", ""},                          // one word
      {"Recent places", 10, "", ""},                 // two words stay on one line
      {"Go up one", 100, "", ""},                    // fits
      {"Go up one level", 50, "Go up", "one level"},
      {"Go up one level", 60, "Go up one", "level"},
      {"Create a new folder", 20, "Create", "a new folder"},  // even the first word is too wide
  };
  for (const Case& c : cases) {
    const TacCaptionLines lines = SplitToolCaption(c.caption, c.width, measure);
    if (std::string(c.first).empty()) {
      EXPECT_TRUE(lines.First.empty()) << c.caption;
      continue;
    }
    EXPECT_EQ(lines.First, c.first) << c.caption;
    EXPECT_EQ(lines.Second, c.second) << c.caption;
  }
}

// ---- panels ------------------------------------------------------------------------------------

TEST(PanelLayout, TheBevelsChooseTheSection) {
  struct Case {
    Integer outer, inner;
    bool single;
    const char* section;
  };
  const Case cases[] = {
      {bevLowered, bevRaised, false, "GROUPBOX"}, {bevRaised, bevLowered, false, "GROUPBOX"},
      {bevLowered, bevNone, false, "PANEL_LOW"},  {bevLowered, bevLowered, true, "PANEL_LOW"},
      {bevRaised, bevNone, false, "PANEL"},       {bevRaised, bevRaised, true, "PANEL"},
      {bevNone, bevRaised, true, "PANEL_LOW"},    {bevSpace, bevNone, false, "CHECKBOX"},
      {bevNone, bevNone, false, "CHECKBOX"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(PanelSectionFor(c.outer, c.inner, c.single), c.section) << c.outer << c.inner << c.single;
}

TEST(PanelLayout, CaptionInsetLineAndBorder) {
  EXPECT_EQ(PanelCaptionInset(bevLowered, bevRaised, 2, 3), 7);
  EXPECT_EQ(PanelCaptionInset(bevNone, bevNone, 2, 3), 3);
  // One line, centred: a two-line caption shows its first line only.
  EXPECT_EQ(CaptionLineRect(TRect{0, 0, 100, 41}, 13), (TRect{0, 14, 100, 27}));
  EXPECT_EQ(NonClientBorder(100, 100), 0);
  EXPECT_EQ(NonClientBorder(104, 100), 2);
}

// ---- speed buttons -----------------------------------------------------------------------------

TEST(SpeedButtonLayout, GlyphStripsThatHoldNoImagesGiveNoGlyph) {
  EXPECT_EQ(SpeedButtonGlyphSize(64, 16, 4), (TSize{16, 16}));
  EXPECT_EQ(SpeedButtonGlyphSize(64, 16, 0), (TSize{}));
  EXPECT_EQ(SpeedButtonGlyphSize(0, 0, 1), (TSize{}));
}

TEST(SpeedButtonLayout, GlyphAndCaptionPlaces) {
  // A 100 x 30 button, a 16 x 16 glyph, a caption of 40 x 13, Spacing 4.
  struct Case {
    Integer layout, margin;
    bool pressed, glyph, caption;
    TRect glyphRect, captionRect;
  };
  const Case cases[] = {
      // Margin -1: glyph, spacing and caption centred as one group.
      {gsLeft, -1, false, true, true, {20, 7, 36, 23}, {40, 8, 80, 21}},
      {gsLeft, -1, true, true, true, {21, 8, 37, 24}, {41, 9, 81, 22}},   // pressed: one right and down
      {gsRight, -1, false, true, true, {64, 7, 80, 23}, {20, 8, 60, 21}},
      {gsTop, -1, false, true, true, {42, -1, 58, 15}, {30, 19, 70, 32}},
      {gsBottom, -1, false, true, true, {42, 15, 58, 31}, {30, -2, 70, 11}},
      // A fixed margin; pressed moves the glyph whatever the margin.
      {gsLeft, 5, false, true, true, {5, 7, 21, 23}, {25, 8, 65, 21}},
      {gsLeft, 5, true, true, true, {6, 8, 22, 24}, {26, 9, 66, 22}},
      {gsRight, 5, false, true, true, {79, 7, 95, 23}, {35, 8, 75, 21}},
      // No caption: the spacing is not counted.
      {gsLeft, -1, false, true, false, {42, 7, 58, 23}, {}},
      // No glyph: centred, pressed on both axes; at a margin, pressed only on the centred axis.
      {gsLeft, -1, false, false, true, {}, {30, 8, 70, 21}},
      {gsLeft, -1, true, false, true, {}, {31, 9, 71, 22}},
      {gsLeft, 5, true, false, true, {}, {5, 9, 45, 22}},
      {gsTop, 5, true, false, true, {}, {31, 5, 71, 18}},
  };
  for (const Case& c : cases) {
    TacSpeedButtonPlace place;
    place.Button = {100, 30};
    place.Glyph = c.glyph ? TSize{16, 16} : TSize{};
    place.Text = c.caption ? TSize{40, 13} : TSize{};
    place.HasCaption = c.caption;
    place.Layout = c.layout;
    place.Margin = c.margin;
    place.Spacing = 4;
    place.Pressed = c.pressed;
    const std::string what = "layout " + std::to_string(c.layout) + " margin " + std::to_string(c.margin) +
                             (c.pressed ? " pressed" : "") + (c.glyph ? " glyph" : "") + (c.caption ? " caption" : "");
    if (c.glyph) {
      EXPECT_EQ(SpeedButtonGlyphRect(place), c.glyphRect) << what;
    }
    if (c.caption) {
      EXPECT_EQ(SpeedButtonCaptionRect(place), c.captionRect) << what;
    }
  }
}

}  // namespace
}  // namespace tervane

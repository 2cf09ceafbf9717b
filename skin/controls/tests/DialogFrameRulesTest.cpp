// The skinned dialog's rules over its saved styles and show state: the frame kind, the code a
// placed title button answers, and its own system menu's items.

#include <gtest/gtest.h>

#include "skin/controls/dialogwindow/DialogFrameRules.h"

namespace tervane::test {
namespace dialog_frame_rules_test {

using namespace dialog_frame_style;

// The tests feed style bits and show state to pure rules, with no window made: the style gives a
// frame kind, and style, kind and state together in a TacDialogFacts give the button codes and
// menu items. This style lacks the thick frame and both size boxes, so it stands for the fixed
// dialog; the next one has them all.
constexpr Cardinal kMessageBox = kPopup | kCaption | kSysMenu | kModalFrame;
constexpr Cardinal kSizeableMax = kPopup | kCaption | kSysMenu | kThickFrame | kMaximizeBox | kMinimizeBox;

TEST(DialogFrameRules, FrameKindFromStyle) {
  struct Case {
    const char* What;
    Cardinal Style;
    TacDialogFrameKind Kind;
  };
  // A popup needs both bits of the caption: WS_BORDER alone gives dfNone, and so does a thick
  // frame without a caption. With a caption, the thick frame wins over the modal frame.
  const Case cases[] = {
      {"a message box", kMessageBox, dfDialog},
      {"a popup with only WS_BORDER of the caption", kPopup | 0x00800000u | kModalFrame, dfNone},
      {"a popup without a caption but a thick frame", kPopup | kThickFrame, dfNone},
      {"a sizeable popup with a caption", kPopup | kCaption | kThickFrame | kModalFrame, dfSizeable},
      {"a child-less overlapped dialog without modal frame", kCaption, dfSizeable},
      {"an overlapped dialog with a modal frame", kCaption | kModalFrame, dfDialog},
  };
  for (const Case& c : cases) EXPECT_EQ(DialogFrameKind(c.Style), c.Kind) << c.What;
}

TEST(DialogFrameRules, TitleButtonsActOnlyWhenTheyCan) {
  // One facts object serves the whole test, so each step inherits the fields set before it and the
  // order of the steps matters.
  TacDialogFacts facts;
  facts.SavedStyle = kSizeableMax;
  facts.FrameKind = dfSizeable;
  EXPECT_EQ(DialogButtonHitCode(facts, kDialogHitMaximize), kDialogHitMaximize);
  EXPECT_EQ(DialogButtonHitCode(facts, kDialogHitMinimize), kDialogHitMinimize);

  facts.Zoomed = true;  // the maximize button restores
  EXPECT_EQ(DialogButtonHitCode(facts, kDialogHitMaximize), kDialogHitMaximize);

  facts.Zoomed = false;
  // SavedStyle still holds kMaximizeBox here, so the caption code comes from the frame kind alone.
  facts.FrameKind = dfDialog;  // a dialog frame cannot be maximized
  EXPECT_EQ(DialogButtonHitCode(facts, kDialogHitMaximize), kDialogHitCaption);

  facts.Iconic = true;  // an iconic dialog's minimize button restores it
  EXPECT_EQ(DialogButtonHitCode(facts, kDialogHitMinimize), kDialogHitMinimize);
  EXPECT_EQ(DialogButtonHitCode(facts, kDialogHitMaximize), kDialogHitMaximize) << "restore from iconic";

  facts.ClassStyle = kClassNoClose;  // close and help always answer their own code
  EXPECT_EQ(DialogButtonHitCode(facts, kDialogHitClose), kDialogHitClose);
  EXPECT_EQ(DialogButtonHitCode(facts, kDialogHitHelp), kDialogHitHelp);
  EXPECT_FALSE(facts.CloseEnabled());
}

TEST(DialogFrameRules, SystemMenuItemsFollowTheSavedStylesAndState) {
  using Items = TacDialogMenuItems;
  // The first flag is whether the item is visible, the second whether it is enabled. They are
  // compared separately, so a hidden item's enabled flag counts too.
  const TacMenuItemState hidden{false, false}, shown{true, true}, dimmed{true, false}, hiddenOn{false, true};
  struct Case {
    const char* What;
    Cardinal Style;
    bool Iconic, Zoomed;
    Items Expected;  // Restore, Move, Size, Minimize, Maximize, Close
  };
  // Zoomed dims Move and Maximize but leaves Size enabled; iconic dims Size and Minimize but
  // leaves Move enabled. Without kSysMenu, Close is hidden yet still enabled.
  const Case cases[] = {
      {"a message box: only Move and Close", kMessageBox, false, false,
       {hidden, shown, {false, true}, {false, false}, {false, false}, shown}},
      {"a sizeable dialog, normal", kSizeableMax, false, false, {dimmed, shown, shown, shown, shown, shown}},
      {"a sizeable dialog, zoomed", kSizeableMax, false, true, {shown, dimmed, shown, shown, dimmed, shown}},
      {"a sizeable dialog, iconic", kSizeableMax, true, false, {shown, shown, dimmed, dimmed, shown, shown}},
      {"no system menu: no Close, no Restore", kPopup | kCaption | kThickFrame, false, false,
       {{false, false}, shown, shown, hidden, hidden, hiddenOn}},
  };
  for (const Case& c : cases) {
    // Made anew for each row, so no state leaks between rows; ClassStyle keeps its default, with
    // which Close is expected enabled.
    TacDialogFacts facts;
    facts.SavedStyle = c.Style;
    // Derived by the rule tested above, as kMessageBox gives dfDialog, so a mistake there can fail
    // these rows too.
    facts.FrameKind = DialogFrameKind(c.Style);
    facts.Iconic = c.Iconic;
    facts.Zoomed = c.Zoomed;
    const Items items = DialogMenuItems(facts);
    EXPECT_EQ(items.Restore, c.Expected.Restore) << c.What;
    EXPECT_EQ(items.Move, c.Expected.Move) << c.What;
    EXPECT_EQ(items.Size, c.Expected.Size) << c.What;
    EXPECT_EQ(items.Minimize, c.Expected.Minimize) << c.What;
    EXPECT_EQ(items.Maximize, c.Expected.Maximize) << c.What;
    EXPECT_EQ(items.Close, c.Expected.Close) << c.What;
  }
}

}  // namespace dialog_frame_rules_test
}  // namespace tervane::test

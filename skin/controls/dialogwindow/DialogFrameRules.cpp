/*
 * Pure decisions from style bits and show state: the frame kind is settled first, and the button
 * and menu rules then read it from the facts.
 */
#include "skin/controls/dialogwindow/DialogFrameRules.h"

namespace tervane {

TacDialogFrameKind DialogFrameKind(Cardinal style) {
  using namespace dialog_frame_style;
  // Both caption bits must be set: a popup with only the border bit (0x80800000) gives dfNone,
  // even if it also has a thick frame, since this test runs first.
  if ((style & kPopup) && (style & kCaption) != kCaption) return dfNone;
  if (style & kThickFrame) return dfSizeable;
  if (style & kModalFrame) return dfDialog;
  return dfSizeable;
}

Integer DialogButtonHitCode(const TacDialogFacts& facts, Integer buttonCode) {
  switch (buttonCode) {
    case kDialogHitMaximize:
      // A zoomed dialog fails CanMaximize but passes CanRestore, so the button still answers 9.
      return facts.CanMaximize() || facts.CanRestore() ? buttonCode : kDialogHitCaption;
    case kDialogHitMinimize:
      return facts.Iconic || facts.CanMinimize() ? buttonCode : kDialogHitCaption;
    default:
      return buttonCode;
  }
}

TacDialogMenuItems DialogMenuItems(const TacDialogFacts& facts) {
  const TacDialogFrameKind kind = facts.FrameKind;
  TacDialogMenuItems items;
  items.Restore = {facts.SingleOrSizeable() && facts.HasSysMenu(), facts.CanRestore()};
  items.Move = {true, !facts.Zoomed};
  items.Size = {kind != dfDialog && kind != dfNone, kind != dfSingle && !facts.Iconic};
  items.Minimize = {facts.HasMinBox(), facts.HasMinBox() && !facts.Iconic};
  items.Maximize = {facts.HasMaxBox(), facts.CanMaximize()};
  items.Close = {facts.HasSysMenu(), true};
  return items;
}

}  // namespace tervane

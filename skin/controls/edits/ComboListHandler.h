#pragma once
// TacComboListWnd (Windows): the handler of a combo box's list window, the drop-down list of a
// drop-down combo box or the list a simple combo box always shows. The combo box handler makes it
// when it learns the list window and frees it when the skin goes or that handler goes.
//
// The list belongs to no control, so it is subclassed and keeps its own colours; the handler draws
// a flat frame around it (a one-pixel line in `BorderPenColor` over `EditColor`: the window colour
// in dialog mode, else the section's), the skinned scroll bars, and for a simple combo box the strip
// of the combo box below the list (from the combo box's parent's background, when it answers with a
// bitmap). A press on the frame outside the bars does nothing; a press on a bar scrolls. A release
// over the client area reaches the list with the hit code (HTCLIENT) in wParam.
//
// Hooking keeps the list's size: the list is told to compute its frame again with the handler in
// place, at the size it has.

#include "skin/controls/edits/EditHandlers.h"

namespace tervane {

class TacComboListWnd : public TacEditWnd {
 public:
  using TacEditWnd::TacEditWnd;

  // `CreateFor`: hooks the list window (no skin data: the handler makes its own) with the section
  // (the combo box passes "EDIT"); the repaint flag is whether the combo box has items.
  static TacHandlerPtr<TacComboListWnd> CreateFor(HWND list, TsCommonData* skinData, TacSkinTables* manager,
                                                  const AnsiString& section, bool repaint, bool simple);

  // ---- fields ----
  bool ListActive = false;   // between the list messages 0x1AE and 0x1AF: printing leaves the frame out
  bool SimpleStyle = false;  // the list of a simple combo box

  // `PrepareCache`: the cache becomes the frame look (a simple list's the edit look).
  void PrepareCache();

  // The frame's width on the window and in a print.
  static constexpr Integer kFrameWidth = 2;
  static constexpr Integer kPrintFrameWidth = 3;

 protected:
  void Created(const AnsiString& section) override;
  // The list keeps its visual style when the combo box had no items to repaint.
  bool KeepsVisualStyle(bool repaint) const override;
  void WndProc(TMessage& message) override;
  // A dropped-down list (no owner control, not a simple combo box's) keeps the capture after a
  // press on its bar and does not see the release.
  bool ReleasesCaptureAfterBarPress() const override;
  bool PassesBarReleaseOn() const override;

 private:
  void HandleNCPaint(TMessage& message);
  void HandleNCButtonDown(TMessage& message);
  void HandleButtonUp(TMessage& message);
  void HandlePrint(TMessage& message);
  // The skinned hit code of a screen point.
  LRESULT HitCode(TPoint screen);
  // The strip of a simple combo box below its list.
  void PaintStripBelow();
};

}  // namespace tervane

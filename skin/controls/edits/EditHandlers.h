#pragma once
// The edit-like handlers (Windows): TacBaseWnd, the thin layer between the scroll window handler
// and every handler of an edit-like window, and TacEditWnd, which skins single-line and multi-line
// edits and list boxes, and is the base of the combo box, drop-down list, list, tree and grid
// handlers.
//
// TacEditWnd paints the window's frame (its own non-client border, as wide as the client area's
// top in window coordinates) from the skin section, "EDIT" unless another is named; the control
// keeps painting its own client area, with the skin's background and font colours given to its
// owner control; the scroll bars are the skinned ones of TacScrollWnd. The window's own procedure
// never paints the frame while the handler is hooked. When the skin goes (scSkinRemoved) or the
// handler lets go, the control gets its own colours back and the system draws its frame again.
//
// Colours are applied on the first paint, erase, frame paint or print after creation, and again on
// scReloadLook. While they are applied the skin data is marked updating (so nothing paints
// half-coloured) and StyleGuard keeps the handler out of its own colour changes; both are cleared
// on every way out, also when the colour change cost the handler its window.
//
// A window no control owns (a child of a system dialog, a combo box's list) keeps its own colours;
// the handler only notes the colour its list frame is filled with (`EditColor`: the window colour in
// dialog mode, else the section's) and the frame's pen (`BorderPenColor`).

#include "skin/controls/scrolling/ScrollWnd.h"

namespace tervane {

class TacBaseWnd : public TacScrollWnd {
 public:
  using TacScrollWnd::TacScrollWnd;

 protected:
  ~TacBaseWnd() override = default;
  void WndProc(TMessage& message) override;
};

class TacEditWnd : public TacBaseWnd {
 public:
  using TacBaseWnd::TacBaseWnd;

  // ---- fields ----
  TRect ClientRectCache{-1, -1, -1, -1};  // Top −1: not computed yet
  TColor EditColor = clWindow;
  Integer SavedFocusColor = 0;
  TColor BorderPenColor = 0;

  // `CachedClientRect`: the client area in window coordinates, computed when first asked and again
  // after the window computed its frame anew (WM_NCCALCSIZE).
  const TRect& CachedClientRect();

  void SaveStdParams() override;
  void RestoreStdParams() override;
  void SetSkinParams() override;

 protected:
  ~TacEditWnd() override = default;
  // The section named at creation, "EDIT" when none, always set, and before the window is hooked
  // so that the bars take their room in the first frame the window computes.
  void PrepareSection(const AnsiString& section) override;
  // A list view keeps its visual style under desktop composition.
  bool KeepsVisualStyle(bool repaint) const override;
  void WndProc(TMessage& message) override;

  // The inherited handling of descendants: TacBaseWnd's routine and the edit's after-steps
  // (frame repainted after a size change, the bars reloaded after keys, clicks and list changes).
  void InheritedHandling(TMessage& message);
  // The cache's frame strips (as wide as the client area's top) onto a window DC.
  void CopyFrameToDC(HDC dc);
  // The window DC of a paint message with an empty clip box paints nothing (a print target does).
  bool ClipIsEmpty(HDC dc) const;

 private:
  bool HandleSkinCommand(TMessage& message);
  void HandleFocus(TMessage& message);
  void HandlePaint(TMessage& message);
  void HandleEraseBackground(TMessage& message);
  void HandleNCPaint(TMessage& message);
  void HandlePrint(TMessage& message);
  void ApplyOwnerColours(TControl& owner, const TsGeneralData& section, bool hot);
};

// `UpdateEditWndHandler`: keeps an edit handler for the skin data's owner control in step with
// whether it is skinned: a handler that let go is freed; a skinned control without one gets one
// (its window, the skin data, its manager and section, repainting); an unskinned control loses it.
void UpdateEditWndHandler(TsCommonData& skinData, TacHandlerPtr<TacEditWnd>& handler);

}  // namespace tervane

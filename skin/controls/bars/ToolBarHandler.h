#pragma once
// TacToolBarVCLWnd, the tool bar handler (Windows). The platform's tool bar draws itself through
// its advanced custom-draw events; the handler takes both: the bar's background comes from the
// skin data's cache (section "TOOLBAR" unless another is named), and every button is drawn whole
// from the section "TOOLBUTTON" (background, border mask, caption, glyph, drop-down arrow part) in
// state 0 normal, 1 hot, 2 pressed or checked; a disabled or indeterminate button is faded into
// what lies behind the bar. A non-flat bar's system draws no hot buttons, so the handler follows
// the button under the mouse itself.
//
// The events stay the handler's while it lives: skin command 1 sets them again, skin command 2
// clears them, and they are cleared when the handler goes or the bar's window is destroyed, so
// the bar never calls into a handler that is gone. A handler made for a window that is not a
// tool bar has no `ToolBar` and only paints nothing of its own.

#include "platform/ui/controls/ToolBar.h"
#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacToolBarVCLWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  TToolBar* ToolBar = nullptr;
  TToolButton* DropDownButton = nullptr;
  Integer HotIndex = -1;

  // The button's rectangle in the bar's client area (TB_GETITEMRECT); empty for a bad index.
  TRect ItemRect(Integer index) const;
  // The first button under the client point, when it is a button, check or drop-down button; -1.
  Integer ButtonAtPoint(TPoint point) const;
  // The client rectangle in window coordinates (its Left and Top are the frame's widths).
  TRect ClientOffsetRect() const;

  // The two custom-draw events.
  void CustomDraw(TToolBar* sender, const TRect& rect, TCustomDrawStage stage, bool& defaultDraw);
  void CustomDrawButton(TToolBar* sender, TToolButton* button, TCustomDrawState state, TCustomDrawStage stage,
                        TTBCustomDrawFlags& flags, bool& defaultDraw);

  // Draws one button now through the window's DC.
  void RepaintButton(Integer index);
  // The bar's background (section in state 0 over its parent) into the cache.
  void PrepareCache();
  // The frame around the client area from the cache (dc null: the window's).
  void PaintBorder(HDC dc);

  // The state index of a button's look (see CustomDrawButton).
  static Integer ButtonStateIndex(const TToolButton& button, TCustomDrawState state);

 protected:
  ~TacToolBarVCLWnd() override = default;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;
  void BeforeRelease() override;

 private:
  void InstallEvents();
  void ClearEvents();
  bool Tracking() const;
  bool ButtonUsable(Integer index, bool mustBeUp) const;
  void HandleNotify(TMessage& message);
  void PrintWindow(HDC dc);
  void PaintBackground(HDC dc, const TRect& area);
  void PaintButton(TToolButton& button, TCustomDrawState state);
};

// Registers the tool bar and status bar handlers for the adapter's kinds.
void RegisterBarHandlerKinds();

}  // namespace tervane

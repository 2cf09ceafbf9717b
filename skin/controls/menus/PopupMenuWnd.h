#pragma once
// TacMnuWnd: the handler of a popup menu's own window ("#32768", Windows). The menu skinner
// paints the items and keeps a background picture of each open level; this handler takes the
// window itself:
//   - until its frame is painted the window is layered and fully transparent (made so when it is
//     about to show), so it never appears with the system's look;
//   - its first non-client paint copies the 3-pixel frame from the level's picture (or, when the
//     skinner has none of the window's size, from its own "MAINMENU" item) and then gives the
//     window the skin manager's menu alpha (`MenuSupport.AlphaBlend`; 255 takes the layering off);
//   - its background is erased from its own item;
//   - it answers the skinner whether the window's region is set (skin command 8 after 14, until
//     the next erase), so that the skinner shapes the window again after each erase.
// While no skinned menu is shown (`PopupMenuSkinning` clear) only the scroll window handling
// applies and the window is never made transparent.
//
// When its window goes the handler lets go of it, the skinner's level pictures are dropped, the
// other open popup windows repaint, and when none is left every popup-menu handler of the dialog
// hook is freed (this one after its dispatch returns).

#include "skin/controls/scrolling/ScrollWnd.h"
#include "skin/engine/ui/LayeredWindows.h"

namespace tervane {

class TacMnuWnd : public TacScrollWnd {
 public:
  using TacScrollWnd::TacScrollWnd;

  // ---- fields ----
  bool WasShown = false;   // a non-client paint was handled
  bool RegionSet = false;  // the skinner shaped the window since the last erase

  // `PrepareCache`: the handler's geometry read again and, when its look changed (or its cache is
  // not the window's size), its cache made the window's size with the section's item over no
  // background, its corners restored.
  virtual void PrepareCache();

 protected:
  void WndProc(TMessage& message) override;
  bool IsMenuWindow() const override { return true; }
  void Created(const AnsiString& section) override;

 private:
  void HandleSkinCommand(TMessage& message);
  void WindowGoes(TMessage& message);
  void EraseBackground(TMessage& message);
  void HideUntilFramed(const TMessage& message);
  void PaintFrame(TMessage& message);
  void SetAlpha(Byte alpha);
};

// The call that gives a popup window its constant alpha: the system's by default; a test puts a
// recorder in its place (null gives the system's back).
void SetPopupMenuAlphaFunction(TSetLayeredWindowAttributes function);

// Fills the dialog hook's slot: every popup menu window created while the default manager skins
// popups gets a TacMnuWnd. `UnregisterPopupMenuHandler` empties the slot again.
void RegisterPopupMenuHandler();
void UnregisterPopupMenuHandler();

}  // namespace tervane

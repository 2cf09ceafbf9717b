#pragma once
// The tab control, page control and page handlers (Windows).
//
// TacTabControlWnd paints a system tab control whole into its skin data's cache: the tab band over
// what lies behind the control, every tab of it row by row (the farthest row first, so nearer rows
// overlap it) from the skin's tab sections, then the page frame from the page section
// ("PAGECONTROL", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT" or "PAGECONTROLRIGHT" by the tabs' side;
// "CHECKBOX" without tabs); the active tab is painted last, straight to the screen, over the page
// frame. Captions are written in the tab section's colours (side tabs with a rotated font). The
// tab row's scroll arrows get a spin-button handler, made through a slot the up-down handler's
// library fills.
//
// TacPageControlWnd paints a page control the same way and gives each of its pages a TacPageWnd,
// which paints the page with the page control's cache under it so that page and frame make one
// picture. The page handlers live in one list that owns them; handlers whose page window went are
// taken out of it at the next hooking.

#include "skin/controls/base/MainWnd.h"
#include "skin/controls/tabs/TabLayout.h"

namespace tervane {

class TBitmap;
class TTabSheet;

// Makes the spin-button handler of a tab row's up-down window: the up-down window, the manager,
// the section ("UPDOWNBTN"); no skin data, repaint on. Null until the up-down handler's library
// registers its maker; the tab control then leaves the arrows as they are.
using TacSpinHandlerFactory = TacHandlerPtr<TacMainWnd> (*)(HWND upDown, TacSkinTables* manager,
                                                          const AnsiString& section);
void SetSpinHandlerFactory(TacSpinHandlerFactory factory);

class TacTabControlWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // What the window reports.
  Integer TabCount() const;
  Integer ActiveTab() const;
  TRect ItemRect(Integer index) const;
  TacTabSide TabPosition() const;
  TacTabLook TabStyle() const;
  Integer RowCount() const;

  // The page area (TCM_ADJUSTRECT of the window, its top 2 lower) and the area the page section
  // covers.
  virtual void PageRect(TRect& rect);
  virtual void PageFrameRect(TRect& rect);
  TRect TabsRect();
  TRect TabRect(Integer index, bool selected);
  Integer TabRow(Integer index);

  // Makes the spin-button handler anew for the up-down child window, or frees it when there is
  // none; only while skinned.
  void UpdateSpinHandler();
  TacMainWnd* SpinHandler() const { return spinHandler_.get(); }

  // Rebuilds the look in the cache and copies it to `dc` (null: the window's own DC).
  void PaintControl(HDC dc);
  // The name of the section that paints the page frame.
  AnsiString PageSectionName() const;

 protected:
  ~TacTabControlWnd() override;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;
  // The tab control's handling of a message it does not answer itself.
  void DefaultHandling(TMessage& message);
  void BroadcastToChildren(TMessage& message);

 private:
  void PaintTabRow(const TsBackgroundInfo& background);
  void PaintTab(Integer index, Integer state, TPoint offset, TBitmap& target);
  void PaintTabToDC(Integer index, Integer state, HDC dc);
  void PaintTabCaption(Integer index, Integer state, TRect rect, Integer sectionIndex, TBitmap& target);
  bool HandleSkinCommand(TMessage& message);

  TacHandlerPtr<TacMainWnd> spinHandler_;
};

class TacPageControlWnd : public TacTabControlWnd {
 public:
  using TacTabControlWnd::TacTabControlWnd;

  // Gives every page that is not skinned yet a page handler: the pages of a page control, or the
  // child windows of any other tab control (HookDialogPage). Never a second handler for a page.
  void HookPages();

 protected:
  ~TacPageControlWnd() override = default;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;
};

class TacPageWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // The page object whose window is hooked; null for a page found among a window's children.
  TTabSheet* PageSheet = nullptr;

  // The side of the tabs of the page's parent.
  TacTabSide TabPosition() const;
  // Paints the page from its parent's background into dc; false when there was none to paint.
  bool PaintPage(HDC dc);

 protected:
  ~TacPageWnd() override = default;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;
};

// `HookDialogPage`: a child window of the tab control `tabControl` gets a page handler with the
// manager the tab control answers (scQueryHostInfo), unless it has no manager or the child is
// skinned already. Other windows are skipped.
void HookDialogPage(HWND child, HWND tabControl);

// `PageHandlerList`: the living page handlers (those of destroyed pages are purged at each
// hooking); releasing frees them all.
Integer PageHandlerCount();
TacPageWnd* PageHandlerOf(HWND page);
void ReleasePageHandlers();

// Registers the tab control and page control handlers for the adapter's kinds.
// Also gives the tab row's arrows the up-down handler, unless a factory was set.
void RegisterTabHandlerKinds();

}  // namespace tervane

#pragma once
// The window skinning's start: a program (or a test) that skins forms holds one TacWindowSkinning
// while it runs. It registers what the skin manager and the form skinners reach through their
// slots: applying, removing and refreshing a skin on the forms (TacFormSkinChange), the menu
// skinner of every skin manager made afterwards, and for each form skinner its extended-borders
// window, its menus handed to the menu skinner, its show and hide animations, its minimise and
// restore animation, its blend on moving and its title buttons' fades. Freed, it takes them
// back. Main thread only; one at a time.
//
// Each form skinner gets the control adapter too; which controls it hooks is the class lists' and
// the registered handler kinds' affair. An MDI parent's skinner gets its MDI hook (whose client
// window handler the control hooks register), its menu line and MDI area painted and its window
// list built. An AutoScroll form's bars are made by the factory the scroll bar code registers
// (SetFormScrollFactory); without one they stay the system's.

#include "skin/windows/formskinning/SkinChange.h"
#include "skin/windows/menus/SkinableMenus.h"
#include "skin/windows/provider/FormSkinnerSlots.h"

namespace tervane {

// The form skinner's slots filled by the window skinning.
class TacFormSkinning : public TacFormSkinnerSlots {
 public:
  std::unique_ptr<TacBorderFormSlot> CreateBorderForm(TsSkinProvider& provider) override;
  std::unique_ptr<TacControlAdapterSlot> CreateControlAdapter(TsSkinProvider& provider) override;
  std::unique_ptr<TacFormScrollSlot> CreateFormScroll(TsSkinProvider& provider) override;
  void AnimateShow(TsSkinProvider& provider, Integer time, Byte alpha, TacAnimType kind) override;
  void AnimateHide(TsSkinProvider& provider) override;
  // `HookMenus`: with the default manager's menu skinner, the form's main menu (owner-drawn when
  // skinned and the skinner draws the frame), its items and its popup menus (skinned when skinned
  // and the manager skins popups); through components that own components.
  void HookMenus(TsSkinProvider& provider, bool skinned) override;
  void HookMainMenu(TsSkinProvider& provider, bool ownerDrawn) override;
  void ClearPopupBitmapCache(TsSkinProvider& provider) override;
  void RepaintBorderWindows(HWND own) override;
  void HookPopupMenu(TsSkinProvider& provider, TPopupMenu& menu) override;
  void HookMenuBarItem(TsSkinProvider& provider, TMenuItem& item) override;
  void RepaintHotMenuItem(TsSkinProvider& provider) override;
  void StartMinimizeAnimation(TsSkinProvider& provider) override;
  bool StartRestoreAnimation(TsSkinProvider& provider) override;
  bool MinimizeAnimationRunning(TsSkinProvider& provider) override;
  void StartBlendOnMoving(TsSkinProvider& provider) override;
  bool AnimateTitleButton(TsSkinProvider& provider, TacTitleButtonState& button, Integer state) override;
  // The MDI hook, the MDI parent's frame, the menu line and MDI area, the window list (mdi/).
  std::unique_ptr<TacMDIHookSlot> CreateMDIHook(TsSkinProvider& provider) override;
  void RepaintMDIParentFrame(TsSkinProvider& provider, bool redrawNow) override;
  void PaintMenuArea(TsSkinProvider& provider, TBitmap& cache) override;
  bool BuildWindowMenu(TsSkinProvider& provider, TMessage& message) override;
  void RemoveWindowList(TsSkinProvider& provider) override;
};

// The menu skinner's road to a form skinner's menu line picture and whether it has an
// extended-borders window: the skinner the menu's window answers, else the MDI parent's.
class TacFormMenuLine : public TacMenuLineSource {
 public:
  bool Find(TMenuItem* item, HDC dc, const TRect& rect, TacMenuLinePlace& place) override;
};

class TacWindowSkinning {
 public:
  TacWindowSkinning();
  ~TacWindowSkinning();
  TacWindowSkinning(const TacWindowSkinning&) = delete;
  TacWindowSkinning& operator=(const TacWindowSkinning&) = delete;

 private:
  TacFormSkinChange skinChange_;
  TacFormSkinning formSlots_;
  TacFormMenuLine menuLine_;
};

}  // namespace tervane

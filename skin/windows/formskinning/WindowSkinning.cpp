#include "skin/windows/formskinning/WindowSkinning.h"

#include "platform/ui/windows/Application.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/animation/MinimizeAnimation.h"
#include "skin/windows/animation/MoveBlend.h"
#include "skin/windows/animation/TitleButtonAnimation.h"
#include "skin/windows/borderwindow/BorderForm.h"
#include "skin/windows/borderwindow/SpareBorderWindow.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/formskinning/ProviderBorderForm.h"
#include "skin/windows/mdi/MDIForm.h"
#include "skin/windows/mdi/MenuArea.h"
#include "skin/windows/mdi/WindowMenu.h"
#include "skin/windows/menus/SkinableMenus.h"

namespace tervane {

namespace {

TsSkinManager* SkinManagerOf(TsSkinProvider& provider) {
  return dynamic_cast<TsSkinManager*>(provider.SkinData()->GetSkinManager());
}

TsSkinableMenus* MenuSkinnerOf(TsSkinProvider& provider) {
  TsSkinManager* manager = SkinManagerOf(provider);
  return manager ? dynamic_cast<TsSkinableMenus*>(manager->SkinableMenus()) : nullptr;
}

}  // namespace

std::unique_ptr<TacBorderFormSlot> TacFormSkinning::CreateBorderForm(TsSkinProvider& provider) {
  return std::make_unique<TacProviderBorderForm>(provider);
}

std::unique_ptr<TacControlAdapterSlot> TacFormSkinning::CreateControlAdapter(TsSkinProvider& provider) {
  return std::make_unique<TacCtrlAdapter>(provider);
}

std::unique_ptr<TacFormScrollSlot> TacFormSkinning::CreateFormScroll(TsSkinProvider& provider) {
  const TacFormScrollFactory factory = FormScrollFactory();
  return factory ? factory(provider) : nullptr;
}

void TacFormSkinning::AnimateShow(TsSkinProvider& provider, Integer time, Byte alpha, TacAnimType kind) {
  AnimateShowProviderForm(&provider, time, alpha, kind);
}

void TacFormSkinning::AnimateHide(TsSkinProvider& provider) { AnimateHideProviderForm(&provider); }

void TacFormSkinning::HookMenuBarItem(TsSkinProvider& provider, TMenuItem& item) {
  TsSkinManager* manager = SkinManagerOf(provider);
  if (!manager || !manager->IsDefault() || !provider.DrawNonClientArea() || !manager->SkinnedPopups()) return;
  if (TsSkinableMenus* menus = MenuSkinnerOf(provider)) menus->HookMenuItem(&item, true);
}

void TacFormSkinning::RepaintHotMenuItem(TsSkinProvider& provider) {
  TCustomForm* form = provider.Form();
  TsSkinableMenus* menus = MenuSkinnerOf(provider);
  if (!menus || !form || !form->HandleAllocated()) return;
  const TsSkinableMenus::THotMainMenuItem hot = menus->HotMainMenuItem();
  if (!hot.Item || hot.Window != form->Handle()) return;
  menus->ClearHotMainMenuItem();
  provider.RepaintMenuItem(hot.Item, hot.Rect);
}

void TacFormSkinning::HookMenus(TsSkinProvider& provider, bool skinned) {
  TCustomForm* form = provider.Form();
  TsSkinManager* manager = SkinManagerOf(provider);
  if (!form || !manager || !manager->IsDefault()) return;
  TsSkinableMenus* menus = MenuSkinnerOf(provider);
  if (!menus) return;
  const bool ownerDrawn = skinned && provider.DrawNonClientArea();
  const bool popups = skinned && manager->SkinnedPopups();
  auto visit = [&](auto& self, TComponent* owner) -> void {
    for (Integer i = 0; i < owner->ComponentCount(); ++i) {
      TComponent* component = owner->Components(i);
      if (auto* mainMenu = dynamic_cast<TMainMenu*>(component)) {
        menus->HookMainMenu(mainMenu, ownerDrawn);
        menus->HookItems(mainMenu->Items(), popups);
      } else if (auto* popup = dynamic_cast<TPopupMenu*>(component)) {
        menus->HookPopup(popup, popups);
      } else if (auto* item = dynamic_cast<TMenuItem*>(component)) {
        // A main menu's items were handed over with their menu; they only lead to what they own.
        if (!dynamic_cast<TMainMenu*>(item->GetParentMenu())) menus->HookMenuItem(item, popups);
      }
      self(self, component);
    }
  };
  visit(visit, form);
}

void TacFormSkinning::HookMainMenu(TsSkinProvider& provider, bool ownerDrawn) {
  TCustomForm* form = provider.Form();
  TsSkinManager* manager = SkinManagerOf(provider);
  if (!form || !manager || !manager->IsDefault()) return;
  // Only the form's current main menu, the one its frame shows as the menu bar: other main menus
  // the form owns are not on the frame and are left as they are.
  if (TsSkinableMenus* menus = MenuSkinnerOf(provider)) menus->HookMainMenu(form->Menu(), ownerDrawn);
}

void TacFormSkinning::ClearPopupBitmapCache(TsSkinProvider& provider) {
  if (TsSkinableMenus* menus = MenuSkinnerOf(provider)) menus->ClearPopupBitmapCache();
}

void TacFormSkinning::RepaintBorderWindows(HWND own) {
  // The border windows repaint themselves on their owners' own moves, and their procedure passes a
  // skin command on untouched: the command is for windows that handle it. The sender's own border
  // window was just updated. Each answer may free border windows: the list is taken first and each
  // window checked.
  for (const HWND window : BorderWindows())
    if (window != own && ::IsWindow(window)) SendSkinCommand(window, scRepaintNow);
}

void TacFormSkinning::HookPopupMenu(TsSkinProvider& provider, TPopupMenu& menu) {
  TsSkinManager* manager = SkinManagerOf(provider);
  if (!manager || !manager->IsDefault()) return;
  if (TsSkinableMenus* menus = MenuSkinnerOf(provider)) menus->HookPopup(&menu, manager->SkinnedPopups());
}

void TacFormSkinning::StartMinimizeAnimation(TsSkinProvider& provider) { tervane::StartMinimizeAnimation(&provider); }

bool TacFormSkinning::StartRestoreAnimation(TsSkinProvider& provider) {
  return tervane::StartRestoreAnimation(provider);
}

bool TacFormSkinning::MinimizeAnimationRunning(TsSkinProvider& provider) {
  auto* timer = dynamic_cast<TacMinTimer*>(provider.AnimationTimer.get());
  return timer && timer->Enabled() && !timer->Frames().RestoreDirection;
}

void TacFormSkinning::StartBlendOnMoving(TsSkinProvider& provider) { tervane::StartBlendOnMoving(provider); }

bool TacFormSkinning::AnimateTitleButton(TsSkinProvider& provider, TacTitleButtonState& button, Integer state) {
  // Towards hot or pressed the new look fades in; back to normal the overlay fades out.
  tervane::AnimateTitleButton(button, state, TitleFadeSteps(state), provider, state != tbsNormal);
  return true;
}

std::unique_ptr<TacMDIHookSlot> TacFormSkinning::CreateMDIHook(TsSkinProvider& provider) {
  return std::make_unique<TsMDIForm>(provider);
}

void TacFormSkinning::RepaintMDIParentFrame(TsSkinProvider&, bool redrawNow) { tervane::RepaintMDIParentFrame(redrawNow); }

void TacFormSkinning::PaintMenuArea(TsSkinProvider& provider, TBitmap& cache) {
  PaintMenuLine(provider, cache);
  PaintMDIArea(provider, cache);
}

bool TacFormSkinning::BuildWindowMenu(TsSkinProvider& provider, TMessage& message) {
  return WindowMenuList().Build(provider, message);
}

void TacFormSkinning::RemoveWindowList(TsSkinProvider& provider) { WindowMenuList().Remove(provider); }

bool TacFormMenuLine::Find(TMenuItem* item, HDC dc, const TRect& rect, TacMenuLinePlace& place) {
  TMenu* menu = item ? item->GetParentMenu() : nullptr;
  const HWND window = menu ? menu->WindowHandle() : nullptr;
  auto* skinner = window ? reinterpret_cast<TsSkinProvider*>(SendSkinCommand(window, scQueryFormSkinner)) : nullptr;
  if (!skinner && Application) {
    // A merged child menu shows on its MDI parent's bar.
    TCustomForm* parent = Application->MainForm();
    if (parent && parent->FormStyle() == fsMDIForm && parent->HandleAllocated())
      skinner = reinterpret_cast<TsSkinProvider*>(SendSkinCommand(parent->Handle(), scQueryFormSkinner));
  }
  if (!skinner) return false;
  place.ExtendedBorders = skinner->ExtBorderForm() != nullptr;
  return FindMenuLinePlace(*skinner, dc, rect, place.Picture, place.At);
}

TacWindowSkinning::TacWindowSkinning() {
  // The caption painters and the glow permission read whether a 32-bit program runs on 64-bit
  // Windows without composition: decided once, before any form is skinned.
  StartSkinUtilities(DwmCompositionEnabled());
  SetSkinChangeSlots(&skinChange_);
  SetFormSkinnerSlots(&formSlots_);
  InstallSkinableMenus();
  SetMenuLineSource(&menuLine_);
}

TacWindowSkinning::~TacWindowSkinning() {
  SetMenuLineSource(nullptr);
  FreeSpareBorderWindow();
  SetMenuSkinnerFactory(nullptr);
  SetFormSkinnerSlots(nullptr);
  SetSkinChangeSlots(nullptr);
  EndSkinUtilities();
}

}  // namespace tervane

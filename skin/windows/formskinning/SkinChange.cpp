#include "skin/windows/formskinning/SkinChange.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/windows/Application.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/utilities/ComponentWatch.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/animation/MinimizeAnimation.h"
#include "skin/windows/animation/MoveBlend.h"
#include "skin/windows/borderwindow/SpareBorderWindow.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/SkinnedForms.h"

namespace tervane {

namespace {

bool skinLoading = false;

bool ApplicationIconic() {
  return Application != nullptr && Application->HandleAllocated() && ::IsIconic(Application->Handle());
}

bool ChangeAnimated(const TacSkinManagerCore& manager) {
  return manager.IsDefault() && AnimationActive(manager.AnimEffects().SkinChanging);
}

TsSkinProvider* SkinnerOf(TCustomForm* form) {
  return reinterpret_cast<TsSkinProvider*>(PerformSkinCommand(form, scQueryFormSkinner));
}

// A form done with a change (or never to take part in it): no longer held for it, its old look
// dropped.
void LetGoOfChange(TsSkinProvider& skinner) {
  skinner.FormFlags &= ~ffSkinChanging;
  skinner.SkinChangePicture.reset();
  skinner.ShowAnimationRunning = false;
}

bool Minimized(TCustomForm* form) {
  return form->WindowState() == wsMinimized || (form->HandleAllocated() && ::IsIconic(form->Handle()));
}

// Which forms a step of the change takes. The picture and the freeze take what shows: the window
// showing (a frozen window no longer is, so it is never frozen twice), not minimized; both take the
// same forms, so that every form pictured is frozen and so thawed again. The thaw takes every
// frozen form, also one minimized or hidden since (during another form's animation), which would
// otherwise stay held.
enum class TacChangeStep { Picture, Freeze, Thaw };

// The skinner of a listed form that takes part in `step` of a skin change of `manager`: a top-level
// form (not an MDI child), visible as the step asks, skinned by that manager. Null otherwise.
TsSkinProvider* CountedSkinner(TCustomForm* form, TacSkinManagerCore& manager, TacChangeStep step) {
  if (!form || form->FormStyle() == fsMDIChild || form->Parent() != nullptr) return nullptr;
  if (form->ComponentState().Contains(csDestroying)) return nullptr;
  if (step != TacChangeStep::Thaw &&
      (!form->HandleAllocated() || !::IsWindowVisible(form->Handle()) || Minimized(form)))
    return nullptr;
  TsSkinProvider* skinner = SkinnerOf(form);
  if (!skinner || !skinner->SkinData()) return nullptr;
  if (skinner->SkinData()->GetSkinManager() != static_cast<TacSkinTables*>(&manager)) return nullptr;
  return skinner;
}

// The listed forms as a step of the change began, each watched: the step runs the program's code
// (prints, paints, redraws), which may free any of them meanwhile.
class TacWatchedForms {
 public:
  TacWatchedForms() : forms_(SkinnedForms()) {
    watches_.reserve(forms_.size());
    for (TCustomForm* form : forms_) watches_.push_back(std::make_unique<TacComponentWatch>(form));
  }
  std::size_t Count() const { return forms_.size(); }
  TCustomForm* operator[](std::size_t i) const { return forms_[i]; }
  bool Alive(std::size_t i) const { return watches_[i]->Alive(); }

 private:
  std::vector<TCustomForm*> forms_;
  std::vector<std::unique_ptr<TacComponentWatch>> watches_;
};

void Broadcast(TacSkinManagerCore& manager, Word command) {
  TMessage message{SM_ALPHACMD, SkinCommandWParam(command), manager.ManagerParam(), 0};
  BroadcastToApplicationForms(message);
}

// The application's visible main form and its skinner, or null.
TsSkinProvider* MainFormSkinner() {
  if (Application == nullptr || ApplicationIconic()) return nullptr;
  TCustomForm* mainForm = Application->MainForm();
  if (!mainForm || !mainForm->Visible() || !mainForm->HandleAllocated()) return nullptr;
  return SkinnerOf(mainForm);
}

void RedrawMainForm(HWND window, UINT extra) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | extra);
}

// SC_MINIMIZE of the application: the main form's picture shrinks towards the taskbar while the
// application minimises underneath with the system's own animation off.
bool MinimizeApplication(TacSkinManagerCore& manager) {
  TsSkinProvider* skinner = MainFormSkinner();
  if (!skinner) return false;
  if (!manager.AnimEffects().Minimizing.Active) {
    // The system minimises the form alone: its border window would stay on the screen.
    if (TacBorderFormSlot* border = skinner->ExtBorderForm(); border && border->Window()) border->FreeBorderWindow();
    return false;
  }
  if (!skinner->DrawNonClientArea()) return false;
  StartMinimizeAnimation(skinner);
  // With composition the system's own minimise runs (the application's handler).
  if (DwmCompositionEnabled()) return false;
  const TacSystemMinAnimationOff quiet;
  Application->Minimize();
  return true;
}

// SC_RESTORE of the application: the picture grows back out of the taskbar before the main form
// shows again.
bool RestoreApplication(TacSkinManagerCore& manager) {
  TCustomForm* mainForm = Application != nullptr ? Application->MainForm() : nullptr;
  TsSkinProvider* skinner = mainForm && mainForm->HandleAllocated() ? SkinnerOf(mainForm) : nullptr;
  if (!skinner) return false;
  const HWND window = mainForm->Handle();
  if (skinner->FormFlags & ffHideSnapshot) {
    // Hidden with its hide picture taken: shown again without any animation.
    skinner->FormFlags &= ~ffHideSnapshot;
    if (manager.ExtendedBorders() && skinner->AllowExtBorders() && !skinner->ExtBorderForm())
      skinner->SkinData()->CacheBitmap.reset();
    const TacSystemMinAnimationOff quiet;
    // The program's OnRestore and the paints that follow run its code, which may free the skinner.
    const TDeferredDeletion::TCallScope restoring(skinner->Lifetime());
    Application->Restore();
    if (skinner->Lifetime().Pending()) return false;
    if (DwmCompositionEnabled()) {
      RedrawMainForm(window, 0);
      if (skinner->Lifetime().Pending()) return false;
      if (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYERED) {
        skinner->SkinData()->BackgroundChanged = true;
        ::SetWindowLongPtrA(window, GWL_EXSTYLE,
                            ::GetWindowLongPtrA(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
      }
    }
    return false;
  }
  if (manager.AnimEffects().Minimizing.Active && mainForm->Visible()) {
    if (!skinner->DrawNonClientArea()) return false;
    if (!StartRestoreAnimation(*skinner)) {
      // No picture to grow: the form itself comes back at once, under the cover laid over it when
      // it hid, if there is one, until it is drawn.
      const TacOwnedForm cover = skinner->TakeHideCover();
      if (cover == nullptr) {
        ::ShowWindow(window, SW_RESTORE);
      } else if (cover->HandleAllocated()) {
        ::SetWindowPos(window, cover->Handle(), 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_SHOWWINDOW | SWP_NOOWNERZORDER |
                           SWP_NOSENDCHANGING);
      }
      RedrawMainForm(window, RDW_UPDATENOW);
    }
    if (DwmCompositionEnabled()) return false;
    const TacSystemMinAnimationOff quiet;
    Application->Restore();
    return true;
  }
  if (!DwmCompositionEnabled()) return false;
  {
    const TacSystemMinAnimationOff quiet;
    Application->Restore();
  }
  RedrawMainForm(window, 0);
  return true;
}

}  // namespace

bool SkinLoading() { return skinLoading; }

void FreezeSkinnedForms(TacSkinManagerCore& manager) {
  if (ApplicationIconic()) return;
  if (ChangeAnimated(manager)) skinLoading = true;
  // The form's own code sees its redraw switched off, and may free the forms after it.
  const TacWatchedForms forms;
  for (std::size_t i = 0; i < forms.Count(); ++i) {
    if (!forms.Alive(i)) continue;
    TCustomForm* form = forms[i];
    TsSkinProvider* skinner = CountedSkinner(form, manager, TacChangeStep::Freeze);
    if (!skinner) continue;
    skinner->ShowAnimationRunning = true;
    skinner->FormFlags |= ffRedrawFrozen;
    if (TacBorderFormSlot* border = skinner->ExtBorderForm(); border && border->Window()) {
      // The border window keeps the old look, the whole form, while the form draws nothing; its
      // pushed picture needs no redraw.
      if (skinner->SkinChangePicture)
        UpdateLayeredBitmap(border->Window(), skinner->SkinChangePicture.get(), FormAlpha(*form), nullptr);
      border->ApplyRegionWithoutRedraw();
    }
    ::SendMessageA(form->Handle(), WM_SETREDRAW, FALSE, 0);
  }
}

void FinishSkinChange(TacSkinManagerCore& manager, bool animate) {
  if (ApplicationIconic()) return;
  if (manager.IsDefault()) skinLoading = false;
  // The animations handle messages while they run: a form (and its skinner) may be freed
  // meanwhile, and the manager too (its owner form closed for good), so every form and the
  // manager are watched and asked again after each animation.
  const TacWatchedForms forms;
  const auto alive = [&](std::size_t i) { return forms.Alive(i); };
  const TacComponentWatch managerWatch(&manager);
  // The forms this change froze, taken while the manager is sure to live.
  std::vector<bool> frozen(forms.Count(), false);
  bool borderWindowsMade = false;
  for (std::size_t i = 0; i < forms.Count(); ++i) {
    const TsSkinProvider* skinner = CountedSkinner(forms[i], manager, TacChangeStep::Thaw);
    frozen[i] = skinner && (skinner->FormFlags & ffRedrawFrozen);
  }

  // Drawing on again marks a window visible: not for a form hidden meanwhile. Its window draws
  // again once it is shown, and its skinner counts it so: a lock left counted would keep the
  // caption cover away from it for good. Each redraw runs the form's own code, which may free
  // the forms after it.
  for (std::size_t i = 0; i < forms.Count(); ++i) {
    if (!frozen[i] || !alive(i)) continue;
    if (forms[i]->Visible()) {
      ::SendMessageA(forms[i]->Handle(), WM_SETREDRAW, TRUE, 0);
    } else if (TsSkinProvider* skinner = SkinnerOf(forms[i])) {
      skinner->RedrawLockCount = std::max<Integer>(0, skinner->RedrawLockCount - 1);
    }
  }
  for (std::size_t i = 0; i < forms.Count(); ++i) {
    if (!frozen[i] || !alive(i)) continue;
    TCustomForm* form = forms[i];
    TsSkinProvider* skinner = SkinnerOf(form);
    if (!skinner || !(skinner->FormFlags & ffRedrawFrozen)) continue;
    const bool shown = form->Visible() && !Minimized(form);
    if (!shown || !managerWatch.Alive()) {
      // Minimized or hidden while frozen (during another form's animation), or its manager gone
      // during one: nothing is faded, but the form must not stay held as if a change still ran (its
      // frame and OnPaint would never be painted again). The first pass let a shown one draw.
      LetGoOfChange(*skinner);
      skinner->FormFlags &= ~ffRedrawFrozen;
      if (shown)
        ::RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      continue;
    }
    if (animate) {
      const TacFormAnimation& change = manager.AnimEffects().SkinChanging;
      if (change.Active) {
        borderWindowsMade = borderWindowsMade || skinner->ExtBorderForm() != nullptr;
        if (skinner->DrawNonClientArea()) {
          AnimateSkinChange(form, change.Time, FormAlpha(*form), change.Mode);
        } else {
          AnimateSkinChange(form, 0, 255, atFading);
        }
        if (!alive(i) || (skinner = SkinnerOf(form)) == nullptr) continue;
      }
      skinner->FormFlags &= ~ffSkinChanging;
      skinner->SkinChangePicture.reset();
      const HWND window = form->Handle();
      if (skinner->ExtBorderForm() && ::IsZoomed(window)) {
        // Shown maximised again without being drawn in between, so that the system places it
        // for its new frame; the active window stays active.
        const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
        ::SetWindowLongPtrA(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
        const HWND active = ::GetActiveWindow();
        ::ShowWindow(window, SW_SHOWMAXIMIZED);
        ::SetWindowLongPtrA(window, GWL_STYLE, ::GetWindowLongPtrA(window, GWL_STYLE) | WS_VISIBLE);
        if (active != nullptr) ::SetActiveWindow(active);
      }
      skinner->ShowAnimationRunning = false;
      // The paints run the program's OnPaint, which may free the form or its skinner.
      skinner->FormFlags &= ~ffRedrawFrozen;
      const TDeferredDeletion::TCallScope call(skinner->Lifetime());
      if (skinner->DrawNonClientArea()) {
        skinner->BuildRegionList();
        skinner->ApplyRegion(true);
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (!alive(i) || skinner->Lifetime().Pending()) continue;
        if (TacBorderFormSlot* border = skinner->ExtBorderForm()) {
          border->ApplyRegion();
          border->UpdateBorderWindow(true, 255);
        }
      } else {
        ::RedrawWindow(window, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      }
    } else {
      LetGoOfChange(*skinner);
      skinner->FormFlags &= ~ffRedrawFrozen;
      ::SendMessageA(form->Handle(), WM_SETREDRAW, TRUE, 0);
    }
  }
  // The cross-fades' new border windows were made on top of the display server's stack, whatever
  // their place in the system's order.
  if (borderWindowsMade) RestackProgramWindows();
}

// Held, the forms pictured for the change would not paint their frames or call their OnPaint until
// the next change.
void TacFormSkinChange::AbandonSkinChange(TacSkinManagerCore& manager) {
  if (manager.IsDefault()) skinLoading = false;
  for (TCustomForm* form : std::vector<TCustomForm*>(SkinnedForms())) {
    TsSkinProvider* skinner = CountedSkinner(form, manager, TacChangeStep::Thaw);
    if (!skinner || (skinner->FormFlags & ffRedrawFrozen)) continue;
    LetGoOfChange(*skinner);
  }
}

bool TacFormSkinChange::PrepareSkinChange(TacSkinManagerCore& manager) {
  if (ApplicationIconic() || manager.Designing() || manager.ComponentState().Contains(csLoading) ||
      manager.Reading() || SkinChangeInProgress())
    return false;
  if (ChangeAnimated(manager)) skinLoading = true;
  // A picture's print runs the program's paint code: the forms after it, or its skinner, may go.
  const TacWatchedForms forms;
  for (std::size_t i = 0; i < forms.Count(); ++i) {
    if (!forms.Alive(i)) continue;
    TsSkinProvider* skinner = CountedSkinner(forms[i], manager, TacChangeStep::Picture);
    if (!skinner) continue;
    if (TacBorderFormSlot* border = skinner->ExtBorderForm(); border && border->Window()) {
      // The old look, taken while it is still the old skin's: the border window shows it while
      // the new skin is applied, and the skin change fades it out.
      skinner->FormFlags |= ffSkinChanging;
      const TDeferredDeletion::TCallScope picturing(skinner->Lifetime());
      std::unique_ptr<TBitmap> picture = skinner->MakeFormBitmap(false);
      if (skinner->Lifetime().Pending()) continue;
      skinner->SkinChangePicture = std::move(picture);
    }
    skinner->ShowAnimationRunning = true;
  }
  return true;
}

void TacFormSkinChange::ApplySkin(TacSkinManagerCore& manager, bool animate) {
  ReleaseAllGlowEffects(false);
  if (!manager.Designing() && animate) FreezeSkinnedForms(manager);
  if (auto* skinManager = dynamic_cast<TsSkinManager*>(&manager); skinManager && skinManager->SkinableMenus())
    skinManager->SkinableMenus()->ResetSkinBorderWidth();
  manager.CacheCommonIndexes();
  // Active before the forms hear of it: their skin data take section indexes only from an active
  // skin. A form not skinned yet still takes the unskinned road (its indexes are not valid yet).
  manager.LoadedSkin().Active = true;
  Broadcast(manager, scSkinApplied);
  if (manager.IsDefault() && !manager.CBTHookInstalled) manager.InstallCBTHook();
  if (animate) manager.RefreshAll(false);
}

void TacFormSkinChange::RemoveSkin(TacSkinManagerCore& manager) {
  ReleaseAllGlowEffects(false);
  manager.RemoveCBTHook();
  manager.LoadedSkin().Active = false;
  Broadcast(manager, scSkinRemoved);
  // After the forms let go of their border windows.
  FreeSpareBorderWindow();
}

void TacFormSkinChange::RefreshAll(TacSkinManagerCore& manager, bool animate) {
  if (!manager.Designing()) Broadcast(manager, scPrepareRepaint);
  if (manager.Reading()) {
    Broadcast(manager, scReloadLook);
  } else {
    if (animate) FreezeSkinnedForms(manager);
    Broadcast(manager, scReloadLook);
    FinishSkinChange(manager, true);
  }
  RedrawSkinnedDialogs();
}

bool TacFormSkinChange::MainWindowMessage(TacSkinManagerCore& manager, TMessage& message) {
  switch (message.Msg) {
    case WM_WINDOWPOSCHANGED: {
      // The main form hidden while the application ends: its hide animation runs to its end here.
      const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
      if (!position || !(position->flags & SWP_HIDEWINDOW) || !manager.LayeredWindowsAvailable() ||
          !AnimationActive(manager.AnimEffects().FormHide) || ApplicationIconic() || Application == nullptr ||
          !Application->Terminated())
        return false;
      TCustomForm* mainForm = Application->MainForm();
      if (!mainForm || !mainForm->Visible() || !mainForm->HandleAllocated()) return false;
      TsSkinProvider* skinner = SkinnerOf(mainForm);
      if (!skinner || !skinner->DrawNonClientArea() || !skinner->AllowAnimation || skinner->NoNextAnimation)
        return false;
      skinner->NoNextAnimation = true;
      skinner->FormFlags |= ffHideSnapshot;
      if (TacBorderFormSlot* border = skinner->ExtBorderForm(); border && border->Window()) border->ApplyRegion();
      TsSkinProvider::SetLayeredHidden(mainForm->Handle(), true);
      mainForm->Update();
      skinner->FormFlags &= ~ffBlendOnMoving;
      AnimateHideProviderForm(skinner);
      return false;
    }
    case WM_SYSCOMMAND:
      if (!manager.SkinActive()) return false;
      switch (message.WParam & 0xFFF0) {
        case SC_MINIMIZE:
          manager.MinimizeState = TacSkinManagerCore::kMinimizeStateMinimizing;
          return MinimizeApplication(manager);
        case SC_RESTORE:
          manager.MinimizeState = TacSkinManagerCore::kMinimizeStateRestoring;
          return RestoreApplication(manager);
        default:
          manager.MinimizeState = TacSkinManagerCore::kMinimizeStateNone;
          return false;
      }
    case kPopupPaintMessage:
    case kPopupPaintLastMessage: {
      auto* skinManager = dynamic_cast<TsSkinManager*>(&manager);
      if (!manager.SkinnedPopups()) return false;
      // Answered while popups are skinned, also with no menu skinner to paint the window: the
      // application window's own handler has nothing to do with it.
      if (TacMenuSkinnerSlot* menus = skinManager ? skinManager->SkinableMenus() : nullptr) {
        if (message.Msg == kPopupPaintMessage)
          menus->PaintPostedPopup(message.LParam);
        else
          menus->PaintPostedPopupWindow(reinterpret_cast<HWND>(message.LParam));
      }
      message.Result = 1;
      return true;
    }
    case WM_THEMECHANGED:
      return true;
    case CM_ACTIVATE:
      if (Screen != nullptr)
        for (Integer i = Screen->FormCount() - 1; i >= 0; --i) {
          TForm* form = Screen->Forms(i);
          if (form->HandleAllocated()) SendSkinCommand(form->Handle(), scRepaintNow);
        }
      return false;
    default:
      return false;
  }
}

}  // namespace tervane

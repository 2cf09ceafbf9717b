// The form skinner's window procedure: every message of the form passes through FormWindowProc,
// and whatever it does not consume goes on to the form's own procedure exactly once (PassOn).
//
// Order: the skin commands every form answers, skinned or not; then, while the form is destroyed
// or its skin data is not skinned, the unskinned road (skin command 1 prepares the form, everything
// else passes on); then the skinned form's skin commands and its window messages.

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/FlagGuard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/MessageOrigin.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/commondata/CommonMessages.h"
#include "skin/engine/controltree/GraphicChildren.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/description/SkinRecords.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/utilities/ComponentWatch.h"
#include "skin/engine/pixels/Gradients.h"
#include "skin/engine/ui/LayeredWindows.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/composition/FormPicture.h"
#include "skin/windows/nonclient/FrameCopy.h"
#include "skin/windows/provider/ControlsRedrawHold.h"
#include "skin/windows/provider/PreviewHandOff.h"
#include "skin/windows/provider/SkinnedForms.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/WindowProcHook.h"

namespace tervane {

namespace {

// Component-library notifications the procedure tells by number.
constexpr Cardinal kNotifyAnswerZero = 0xB04C;
constexpr Cardinal kReflectedAnswerZero = 0xBC4D;
constexpr Cardinal kDwmSendIconicThumbnail = 0x323;
constexpr Cardinal kDwmSendIconicLivePreview = 0x326;
// The taskbar asks for the window menu.
constexpr Cardinal kPopupSystemMenu = 0x313;
// The longest a hide animation is waited for after its own time.
constexpr Integer kHideWaitMargin = 1000;

TsSkinManager* SkinManagerOf(TacSkinTables* tables) { return dynamic_cast<TsSkinManager*>(tables); }

// A skin editor's transfer is being applied (WM_COPYDATA).
bool editorTransferRunning = false;

NativeInt ManagerParamOf(TacSkinTables* tables) { return reinterpret_cast<NativeInt>(tables); }

// The form's own procedure draws a copy of itself (PaintTo): nothing of the skin then.
bool PaintingCopy(TCustomForm* form) { return form->ControlState().Contains(csPaintCopy); }

bool FormCreating(TCustomForm* form) {
  return form->FormState().Contains(fsCreating) || form->ControlState().Contains(csCreating);
}

void RedrawForm(HWND window, UINT flags) {
  if (window) ::RedrawWindow(window, nullptr, nullptr, flags);
}

// The popup pictures the menu skinner keeps were made with the skin before: they go with it.
void DropMenuPictures(TsSkinProvider& skinner) {
  if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) slots->ClearPopupBitmapCache(skinner);
}

}  // namespace

void TsSkinProvider::PassOn(TMessage& message) {
  if (hook_)
    hook_->CallSaved(message);
  else if (formAfterFree_ && formAfterFree_->Alive() && passOnAfterFree_)
    passOnAfterFree_(message);
}

void TsSkinProvider::FormWindowProc(TMessage& message) {
  // The messages run program code that may free the form and this skinner with it.
  const TDeferredDeletion::TCallScope dispatch(lifetime_);
  if (!FormAlive() || inert_) {
    PassOn(message);
    return;
  }
  if (message.Msg == WM_SETTINGCHANGE || message.Msg == WM_DISPLAYCHANGE || message.Msg == WM_DPICHANGED)
    systemMetrics_.reset();
  if (message.Msg == WM_SETTINGCHANGE && message.WParam == SPI_SETWORKAREA && AnimationTimer)
    AnimationTimer->WorkAreaChanged();
  if (IsSkinCommand(message) && FirstSkinCommandPass(message)) return;
  // The first pass may have run the program's code (a menu change, the form's colour): the form
  // may be gone, and the message with it; a form whose skinner alone went still gets it.
  if (lifetime_.Pending()) {
    PassOn(message);
    return;
  }
  if (form_->ComponentState().Contains(csDestroying) || !skinData_->Skinned(true)) {
    UnskinnedMessage(message);
    return;
  }
  if (IsSkinCommand(message)) {
    SkinnedSkinCommand(message);
    return;
  }
  SkinnedMessage(message);
}

// ---- skin commands, every form ----------------------------------------------------------------------

bool TsSkinProvider::FirstSkinCommandPass(TMessage& message) {
  TacSkinTables* manager = Manager();
  const bool fromOwnManager = manager != nullptr && message.LParam == ManagerParamOf(manager);
  switch (SkinCommandOf(message)) {
    case scSkinApplied:
      if (fromOwnManager && !form_->ComponentState().Contains(csDestroying) && !skinnedSysMenu_) InitNonClient();
      return false;
    case scSkinRemoved:
      SkinRemoved(message);
      return true;
    case scQueryHandled:
      // Skinned or about to be: the broadcasts reach the form through the list of skinned forms.
      // Without any manager nothing will skin it, and it answers as a plain window.
      if (!manager) return false;
      message.Result = 1;
      return true;
    case scUpdateEnded:
      if (skinData_->SkinState & ssMenuChanged) {
        skinData_->SkinState &= ~ssMenuChanged;
        form_->Perform(CM_MENUCHANGED, 0, 0);
      }
      return false;
    case scQueryBackground:
      // A form without a skin answers as any unskinned window (passed on): its cache, if any, is
      // not its look.
      if (!skinData_->Skinned()) return false;
      AnswerBackgroundQuery(message);
      return true;
    case scQuerySkinState:
      message.Result = skinData_->SkinState;
      return true;
    case scQueryAppObject:
      message.Result = reinterpret_cast<NativeInt>(Application);
      return true;
    case scQueryClientOrigin:
      message.Result = static_cast<NativeInt>(MAKELONG(LeftFrameWidth(), TopFrameHeight()));
      return true;
    default:
      return false;
  }
}

void TsSkinProvider::SkinRemoved(TMessage& message) {
  TacSkinTables* manager = Manager();
  if (manager == nullptr || message.LParam != ManagerParamOf(manager)) {
    // Another manager's skin: only the controls hear of it.
    BroadcastToControls(form_, message);
    return;
  }
  formScroll_.reset();
  if (const HWND window = FormHandle()) SetDwmTransitionsDisabled(window, false);
  HandleSkinCommand(message, skinData_.get());
  menuLines_ = -1;
  titleSectionIdx_ = -1;
  captionSectionIdx_ = -1;
  RegionDirty = true;
  BroadcastToControls(form_, message);
  if (lifetime_.Pending()) return;
  ReleaseAdapter();
  DropMenuPictures(*this);
  if (form_->ComponentState().Contains(csDestroying)) return;
  HookMenus(false);
  UpdateSysMenuStyle(false);
  if (form_->FormStyle() == fsMDIForm && mdiSupport_) SetMDIFormHook(false);
  if (TacFormSkinnerSlots* slots = FormSkinnerSlots(); slots && form_->FormStyle() == fsMDIForm)
    slots->RemoveWindowList(*this);
  const HWND window = FormHandle();
  if (window && HasFrame() && !InMDIMenu) ::SetWindowRgn(window, nullptr, TRUE);
  RefreshMainMenu();
  if (form_->ClientHandle())
    ::RedrawWindow(form_->ClientHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  UpdateBorderForm(false);
  for (Integer i = 0; i < form_->ComponentCount(); ++i) {
    if (auto* label = dynamic_cast<TLabel*>(form_->Components(i))) {
      label->Font()->SetColor(clWindowText);
      if (!label->Transparent()) label->SetControlStyle(label->ControlStyle() | csOpaque);
    }
  }
  if (useGlobalColor_ && !skinData_->CustomColor) form_->SetColor(clBtnFace);
  skinData_->CacheBitmap.reset();
  painter_.reset();
  // The window's own look back at once: its own frame, its own client.
  if (window && ::IsWindowVisible(window))
    RedrawForm(window, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TsSkinProvider::AnswerBackgroundQuery(TMessage& message) {
  auto* query = reinterpret_cast<TsBackgroundQuery*>(message.LParam);
  if (!query || !SkinCommandIsTrusted(message)) return;
  query->X = 0;
  query->Y = 0;
  if (skinData_->BackgroundChanged && (!skinData_->Updating || ShowAnimationRunning) &&
      skinData_->NeedsStateRepaint())
    PaintNonClientCache();
  // The controls told of a first cache run the program's code.
  if (lifetime_.Pending()) return;
  if (query->PaintThrough) {
    query->X += LeftFrameWidth();
    query->Y += TopFrameHeight();
  }
  const Integer states = skinData_->Section() ? skinData_->Section()->States : 1;
  const Integer state = skinData_->Section() ? std::min<Integer>(DrawnActive ? 1 : 0, states - 1) : 0;
  skinData_->AnswerBackgroundQuery(*query, state, FormHandle());
  if (query->Kind == bqBitmap && !query->PaintThrough && !query->Bmp) {
    PaintNonClientCache();
    if (lifetime_.Pending()) return;
    if (skinData_->CacheBitmap) query->Bmp = &skinData_->CacheBitmap->Dib();
  }
  // The answer addresses the client origin inside the whole-window cache.
  query->X += LeftFrameWidth();
  query->Y += TopFrameHeight();
  message.Result = 1;
}

// ---- the unskinned road -----------------------------------------------------------------------------

void TsSkinProvider::SkinAppliedUnskinned() {
  StopButtonAnimations();
  DropMenuPictures(*this);
  skinData_->UpdateIndexes();
  titleSectionIdx_ = -1;
  TitleSectionIndex();
  auto* manager = dynamic_cast<TacSkinManagerCore*>(Manager());
  captionSectionIdx_ = SectionIndexOf(Manager(), "CAPTION");
  if (manager) {
    const HWND window = FormHandle();
    UpdateSystemCaptionTaller();
    UpdateSysMenuStyle(true);
    LoadButtonImages();
    // An MDI parent whose active child has the focus is drawn active from the first paint on.
    if (form_->FormStyle() == fsMDIForm && Screen) {
      TForm* child = form_->ActiveMDIChild();
      if (child && child == Screen->ActiveForm()) DrawnActive = true;
    }
    if (!SkinChangeInProgress()) {
      if (form_->Menu() && menuWasOwnerDraw_) mainMenuRefreshed_ = true;
      HookMenus(true);
      if (!mainMenuRefreshed_) mainMenuRefreshed_ = RefreshMainMenu();
    }
    FlagRepaint();
    menuLines_ = -1;
    if (form_->FormStyle() == fsMDIForm) SetMDIFormHook(true);
    ApplyGlobalColour();
    if (window) SetDwmTransitionsDisabled(window, drawNonClientArea_);
  }
  if (controlAdapter_)
    controlAdapter_->AdaptChildren();
  else
    CreateAdapter();
}

void TsSkinProvider::UnskinnedMessage(TMessage& message) {
  if (IsSkinCommand(message)) {
    const Word command = SkinCommandOf(message);
    TacSkinTables* manager = Manager();
    if (command == scSkinApplied && manager && message.LParam == ManagerParamOf(manager) &&
        !form_->ComponentState().Contains(csDestroying)) {
      SkinAppliedUnskinned();
      return;
    }
    if (command == scQueryFormSkinner) {
      message.Result = reinterpret_cast<NativeInt>(this);
      return;
    }
  }
  PassOn(message);
  // The form's own handling is the program's code: the form, or this skinner, may be gone.
  if (lifetime_.Pending()) return;
  if (message.Msg == WM_NCDESTROY && FormAlive() && form_->FormStyle() == fsMDIChild) OnChildDestroyed();
  if (message.Msg == WM_WINDOWPOSCHANGED && message.LParam != 0 &&
      (reinterpret_cast<const WINDOWPOS*>(message.LParam)->flags & SWP_HIDEWINDOW)) {
    if (!HideAnimationAfterHide()) return;
    // A form destroyed while shown is hidden first, and its owned windows are destroyed with it
    // right after: its border window is let go now, while it can still be kept for the next form.
    if (form_->ComponentState().Contains(csDestroying)) extBorderForm_.reset();
  }
}

bool TsSkinProvider::HideAnimationAfterHide() {
  TsSkinManager* manager = SkinManagerOf(Manager());
  const HWND window = FormHandle();
  if (!manager || !window || !LayeredWindowsAvailable() || !AllowAnimation || ::IsIconic(window) ||
      NoNextAnimation || !manager->Active() || !drawNonClientArea_ || !AnimationActive(manager->AnimEffects().FormHide))
    return true;
  TacFormSkinnerSlots* slots = FormSkinnerSlots();
  if (!slots) return true;
  NoNextAnimation = true;
  slots->AnimateHide(*this);
  // Bounded, and handling messages meanwhile: the fade-out runs by its timer's ticks. The program
  // may free the hidden form (and this skinner with it) in that wait.
  WaitForAnimationEnd(manager->AnimEffects().FormHide.Time + kHideWaitMargin);
  if (::IsWindow(window)) SetLayeredHidden(window, false);
  if (lifetime_.Pending()) return false;
  NoNextAnimation = false;
  return FormAlive();
}

// ---- skin commands of a skinned form ----------------------------------------------------------------

void TsSkinProvider::SkinnedSkinCommand(TMessage& message) {
  TacSkinTables* manager = Manager();
  const bool fromOwnManager = manager != nullptr && message.LParam == ManagerParamOf(manager);
  const HWND window = FormHandle();
  switch (SkinCommandOf(message)) {
    case scSkinApplied:
      if (!fromOwnManager) break;
      DropMenuPictures(*this);
      skinData_->UpdateIndexes();
      titleSectionIdx_ = -1;
      TitleSectionIndex();
      captionSectionIdx_ = SectionIndexOf(manager, "CAPTION");
      LoadButtonImages();
      StopButtonAnimations();
      UpdateSysMenuStyle(drawNonClientArea_);
      if (TsSkinManager* skinManager = SkinManagerOf(manager); skinManager && skinManager->SkinableMenus())
        skinManager->SkinableMenus()->UpdateActive();
      FlagRepaint();
      menuLines_ = -1;
      RepaintNonClientNow();
      if (form_->FormStyle() == fsMDIForm) SetMDIFormHook(true);
      break;
    case scReloadLook: {
      if (!fromOwnManager) break;
      if (controlAdapter_)
        controlAdapter_->AdaptChildren();
      else
        CreateAdapter();
      if (drawNonClientArea_) UpdateFormScroll();
      if (form_->Parent() && form_->FormStyle() != fsMDIChild) skinData_->SkinState &= ~Word(1);
      menuLines_ = -1;
      auto* core = dynamic_cast<TacSkinManagerCore*>(manager);
      if (!SkinChangeInProgress()) {
        RefreshMainMenu();
        HookMenus(skinData_->Skinned());
      }
      if (HasFrame()) RegionDirty = true;
      if (form_->Visible()) {
        FlagRepaint();
        if (core) UpdateBorderForm(core->ExtendedBorders());
        if (!AnimationPlaying()) {
          TForm* maximizedChild = form_->FormStyle() == fsMDIForm ? form_->ActiveMDIChild() : nullptr;
          if (maximizedChild && maximizedChild->HandleAllocated() && ::IsZoomed(maximizedChild->Handle())) {
            // The child covers the client: the frame with the child's buttons, and the child.
            RepaintNonClientNow();
            ::InvalidateRect(maximizedChild->Handle(), nullptr, TRUE);
          } else {
            RedrawForm(window, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            if (lifetime_.Pending()) return;
            if (form_->ClientHandle())
              RedrawForm(form_->ClientHandle(),
                         RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW | RDW_FRAME);
          }
        }
        // The paints ran the program's code.
        if (lifetime_.Pending()) return;
        ApplyGlobalColour();
        if (mdiSupport_) mdiSupport_->Attach();
        skinData_->Updating = false;
        if (skinnedSysMenu_) skinnedSysMenu_->UpdateLook();
        SendToAdapter(message);
        if (extBorderForm_) extBorderForm_->UpdateBorderWindow(true, 255);
      }
      break;
    }
    case scQueryFormSkinner:
      message.Result = reinterpret_cast<NativeInt>(this);
      break;
    case scUpdateFinished:
      if (skinData_->Updating) {
        skinData_->Updating = false;
        RedrawForm(window, RDW_INVALIDATE | RDW_FRAME);
      }
      break;
    case scSetUpdatingFlag:
      skinData_->Updating = message.WParamLo() == 1;
      if (skinData_->IsUpdating()) FlagRepaint();
      break;
    case scSetImmediatePaint:
      HandleCommonMessage(message, skinData_.get());
      if (skinData_->PaintAtOnce) PaintNonClientCache();
      break;
    case scQueryUpdating:
      message.Result = !AnimationPlaying() && skinData_->NeedsStateRepaint() && skinData_->Updating ? 1 : 0;
      break;
    case scFlagBackgroundChanged:
      FlagRepaint();
      break;
    case scQueryPatterned: {
      const TsGeneralData* section = skinData_->Section();
      message.Result = section && section->GradientPercent + section->ImagePercent > 0 ? 1 : 0;
      message.LParam = message.Result;
      break;
    }
    case scQueryBackgroundColour:
      message.Result = static_cast<NativeInt>(skinData_->GetBackgroundColour(0, window));
      break;
    case scAttachControl:
      if (!form_->ComponentState().Contains(csLoading) && controlAdapter_) {
        auto* control = reinterpret_cast<TControl*>(message.LParam);
        // What lies in the control that changed; without one, the whole form.
        if (!control) {
          controlAdapter_->AdaptChildren();
        } else if (SkinCommandIsTrusted(message)) {
          if (auto* container = dynamic_cast<TWinControl*>(control)) controlAdapter_->AdaptChildren(container);
        }
      }
      break;
    case scHoverEnd:
      // The mouse went to another window: every title button normal again.
      SetHotButton(0, true);
      TitleMousePressed = false;
      break;
    case scScrollBegin:
      if (skinData_->MustRepaintWithParent()) ::SendMessageA(window, WM_SETREDRAW, FALSE, 0);
      break;
    case scScrollEnd:
      if (skinData_->MustRepaintWithParent()) {
        ::SendMessageA(window, WM_SETREDRAW, TRUE, 0);
        RedrawForm(window, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        if (lifetime_.Pending()) return;
        if (this == MDIParentProvider() && form_->ClientHandle())
          RedrawForm(form_->ClientHandle(), RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      }
      break;
    default:
      PassOn(message);
      break;
  }
}

void TsSkinProvider::ApplyGlobalColour() {
  if (!FormAlive() || Loading() || FormCreating(form_)) return;
  if (useGlobalColor_ && !skinData_->CustomColor) form_->SetColor(GlobalColor(Manager()));
}

// ---- window messages of a skinned form --------------------------------------------------------------

void TsSkinProvider::SkinnedMessage(TMessage& message) {
  const HWND window = FormHandle();
  switch (message.Msg) {
    case WM_CREATE:
      if (form_->FormStyle() == fsMDIChild) {
        OnMDIChildCreate(message);
        return;
      }
      PassOn(message);
      InitNonClient();
      return;
    case WM_NCCREATE:
      PassOn(message);
      // The form's own creation code ran: it may have freed the form.
      if (!lifetime_.Pending() && form_->FormStyle() != fsMDIChild) InitNonClient();
      return;
    case WM_MOVE:
      StopButtonAnimations();
      ReleaseAllGlowEffects(false);
      PassOn(message);
      return;
    case WM_SIZE:
      OnSize(message);
      return;
    case WM_ACTIVATE:
      OnActivate(message);
      return;
    case WM_SETREDRAW:
      RedrawLockCount = message.WParam == 1 ? std::max<Integer>(0, RedrawLockCount - 1) : RedrawLockCount + 1;
      PassOn(message);
      return;
    case WM_SETTEXT:
      OnSetText(message);
      return;
    case WM_PAINT:
      OnPaint(message);
      return;
    case WM_CLOSE:
      OnClose(message);
      return;
    case WM_ERASEBKGND:
      OnEraseBackground(message);
      return;
    case WM_SYSCOLORCHANGE:
      PassOn(message);
      if (lifetime_.Pending()) return;
      RefreshMainMenu();
      return;
    case WM_SHOWWINDOW:
      OnShowWindow(message);
      return;
    case WM_SETTINGCHANGE:
      FlagRepaint();
      PassOn(message);
      return;
    case WM_CONTEXTMENU:
      // The form's popup menu goes to the menu skinner before the form shows it.
      if (TPopupMenu* popup = form_->PopupMenu())
        if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) slots->HookPopupMenu(*this, *popup);
      PassOn(message);
      return;
    case WM_ACTIVATEAPP:
      PassOn(message);
      if (lifetime_.Pending()) return;
      if (extBorderForm_ && !(FormFlags & ffMinimizing)) extBorderForm_->UpdateBorderWindow(false, 255);
      return;
    case WM_CHILDACTIVATE:
      OnChildActivate(message);
      return;
    case WM_MDIACTIVATE:
    case WM_MDIDESTROY:
      OnMDIActivateOrDestroy(message);
      return;
    case WM_ENTERMENULOOP:
      // The system draws the menu bar itself while its loop runs: a maximized child's buttons are
      // kept over the menu line by a window of their own.
      if (mdiSupport_ && !InMDIMenu && ChildButtonsInMenuLine()) {
        InMDIMenu = true;
        mdiSupport_->MenuLoop(true);
      }
      PassOn(message);
      return;
    case WM_EXITMENULOOP:
      InMDIMenu = false;
      if (mdiSupport_) mdiSupport_->MenuLoop(false);
      PassOn(message);
      return;
    case WM_INITMENUPOPUP:
      if (HIWORD(message.LParam) != 0 && message.WParam != 0)
        GreySizeUnlessSizeable(reinterpret_cast<HMENU>(message.WParam));
      // The window list of an MDI parent's window menu is the skinner's (built as the menu opens).
      if (TacFormSkinnerSlots* slots = FormSkinnerSlots(); slots && slots->BuildWindowMenu(*this, message)) return;
      PassOn(message);
      return;
    case WM_GETMINMAXINFO:
      AdjustMaxInfo(message);
      return;
    case WM_MEASUREITEM:
      OnMeasureItem(message);
      return;
    case WM_COPYDATA:
      PassOn(message);
      if (lifetime_.Pending()) return;
      if (message.Result == 0 && window == PreviewHandle() && !editorTransferRunning && message.LParam != 0) {
        // Only the window handed to the editor takes its skin, one transfer at a time.
        if (TsSkinManager* manager = SkinManagerOf(Manager())) {
          const TFlagGuard running(editorTransferRunning);
          manager->ApplySkinFromEditor(message);
        }
      }
      return;
    case WM_NOTIFY: {
      // A tab or page control's OnChange (the program's code) runs inside: it may free the form, or
      // this skinner alone.
      PassOn(message);
      if (lifetime_.Pending() || !FormAlive()) return;
      if (message.LParam && MessageSentByThisThread() &&
          reinterpret_cast<const NMHDR*>(message.LParam)->code == static_cast<UINT>(-551) &&
          controlAdapter_)
        controlAdapter_->AdaptChildren();
      return;
    }
    case WM_STYLECHANGED:
      PassOn(message);
      if (lifetime_.Pending()) return;
      if (static_cast<int>(message.WParam) == GWL_EXSTYLE &&
          !(FormFlags & (ffNoCaptionCover | ffMinimizing | ffRestoring)) && extBorderForm_ && message.LParam) {
        const auto* change = reinterpret_cast<const STYLESTRUCT*>(message.LParam);
        if ((change->styleOld ^ change->styleNew) & WS_EX_LAYERED) extBorderForm_->UpdateBorderWindow(false, 255);
      }
      return;
    case WM_SETICON:
      if (Loading() || message.LParam == 0 || AnimationPlaying() || !FormShowing()) {
        PassOn(message);
        return;
      }
      if (!DwmCompositionEnabled()) ::SendMessageA(window, WM_SETREDRAW, FALSE, 0);
      PassOn(message);
      if (!DwmCompositionEnabled()) ::SendMessageA(window, WM_SETREDRAW, TRUE, 0);
      if (lifetime_.Pending()) return;
      RepaintTitleNow();
      return;
    case WM_NCPAINT:
      OnNcPaint(message);
      return;
    case WM_NCACTIVATE:
      OnNcActivate(message);
      return;
    case WM_ENTERIDLE:
      message.Result = 0;
      return;
    case WM_PARENTNOTIFY: {
      PassOn(message);
      // The program's handler of the notice (a click on a child) may free the form.
      if (lifetime_.Pending()) return;
      const Word event = message.WParamLo();
      if (Loading() || form_->ComponentState().Contains(csLoading) || (event != WM_CREATE && event != WM_DESTROY))
        return;
      if (event == WM_CREATE && controlAdapter_) controlAdapter_->AdaptChildren();
      if (lifetime_.Pending()) return;
      TMessage state{SM_ALPHACMD, SkinCommandWParam(scQuerySkinState), 1, 0};
      BroadcastToControls(form_, state);
      // The controls' answers are their code: the form may be gone.
      if (lifetime_.Pending()) return;
      if (drawNonClientArea_ && formScroll_) formScroll_->ReloadScrollInfo();
      return;
    }
    case WM_SIZING:
      PassOn(message);
      if (lifetime_.Pending()) return;
      if (extBorderForm_) extBorderForm_->UpdateBorderWindow(false, 255);
      return;
    case WM_EXITSIZEMOVE:
      PassOn(message);
      if (lifetime_.Pending()) return;
      if (extBorderForm_) {
        extBorderForm_->UpdateBorderWindow(true, 255);
        // Its picture of the form ran the program's paint code.
        if (lifetime_.Pending()) return;
        if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) slots->RepaintBorderWindows(extBorderForm_->Window());
      }
      return;
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
    case CM_MOUSELEAVE:
      OnMouseLeft(message);
      return;
    case WM_NCHITTEST:
      OnNcHitTest(message);
      return;
    case WM_NCMOUSEMOVE:
      OnNcMouseMove(message);
      return;
    case WM_NCLBUTTONDOWN:
      OnNcLButtonDown(message);
      return;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP:
      OnNcLButtonUp(message);
      return;
    case WM_NCLBUTTONDBLCLK:
      OnNcLButtonDblClk(message);
      return;
    case WM_NCRBUTTONDOWN:
      // The caption's and the icon's menu comes on button up.
      if (message.WParam != HTCAPTION && message.WParam != HTSYSMENU) PassOn(message);
      return;
    case WM_NCRBUTTONUP:
      OnNcRButtonUp(message);
      return;
    case kPopupSystemMenu: {
      POINT cursor{};
      ::GetCursorPos(&cursor);
      ShowSystemMenu(cursor.x, cursor.y);
      return;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(message);
      return;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(message.LParam) != window) CancelBorderDrag();
      PassOn(message);
      return;
    case WM_SYSCOMMAND:
      OnSysCommand(message);
      return;
    case WM_WINDOWPOSCHANGING:
      OnWindowPosChanging(message);
      return;
    case WM_WINDOWPOSCHANGED:
      OnWindowPosChanged(message);
      return;
    case WM_PRINT:
      OnPrint(message);
      return;
    case WM_PRINTCLIENT:
    case kDwmSendIconicThumbnail:
    case kDwmSendIconicLivePreview:
      return;
    case kSkinEditorMessage:
      if (message.WParam == 1) {
        form_->Close();
      } else if (message.WParam == 3) {
        PassOn(message);
      } else if (message.WParam == 4) {
        message.Result = 1;
      }
      return;
    case CM_VISIBLECHANGED:
      if (message.WParam == 1) NoteParentBeforeCreation();
      if (runtimeInitPending_ && message.WParam == 1) {
        runtimeInitPending_ = false;
        RuntimeInit();
        if (auto* manager = dynamic_cast<TacSkinManagerCore*>(Manager())) UpdateBorderForm(manager->ExtendedBorders());
      }
      {
        // The form shows or hides inside: the program's OnShow and OnHide and the show animation's
        // waits may free the form, this skinner too.
        PassOn(message);
        if (lifetime_.Pending() || !FormAlive()) return;
      }
      if (message.WParam == 0) {
        if (skinData_->CacheBitmap && !form_->ComponentState().Contains(csDestroying))
          skinData_->CacheBitmap->SetSize(0, 0);
        StopButtonAnimations();
      } else if (form_->Parent()) {
        RepaintChildControls(form_);
      }
      return;
    case CM_ENABLEDCHANGED:
      PassOn(message);
      if (lifetime_.Pending()) return;
      if (drawNonClientArea_) InvalidateNonClient();
      return;
    case CM_MOUSEENTER:
      PassOn(message);
      if (lifetime_.Pending()) return;
      if (TsSkinManager* manager = SkinManagerOf(Manager()); manager && window) manager->SetActiveControl(window);
      // Back over the form: a click-through hole the mouse left in the shadow is closed.
      if (extBorderForm_ && !(FormFlags & ffBorderResizing)) extBorderForm_->RestorePunchedRegion();
      return;
    case CM_FLOAT:
      PassOn(message);
      if (lifetime_.Pending()) return;
      formScroll_.reset();
      if (window && Manager())
        ::SendMessageA(window, SM_ALPHACMD, SkinCommandWParam(scReloadLook), ManagerParamOf(Manager()));
      return;
    case CM_MENUCHANGED:
      if (FormCreating(form_) || !form_->Visible() || ShowAnimationRunning) {
        PassOn(message);
        return;
      }
      if (!(skinData_->SkinState & ssInsideUpdate)) {
        menuLines_ = -1;
        MenuLineDirty = true;
        FlagRepaint();
      }
      PassOn(message);
      return;
    case CM_SHOWINGCHANGED:
      OnShowingChanged(message);
      return;
    case CM_CONTROLLISTCHANGE: {
      PassOn(message);
      auto* control = reinterpret_cast<TControl*>(message.WParam);
      // The program's handler of the change may have freed the form (the control with it).
      if (!control || !MessageSentByThisThread() || lifetime_.Pending()) return;
      if (auto* windowed = dynamic_cast<TWinControl*>(control); windowed && controlAdapter_ &&
                                                               controlAdapter_->CanAdapt(windowed))
        controlAdapter_->AdaptControl(windowed);
      // While the form loads, its controls learn the skin's state when it is applied.
      if (dynamic_cast<TWinControl*>(control) && !Loading() && !form_->ComponentState().Contains(csLoading)) {
        TMessage state{SM_ALPHACMD, SkinCommandWParam(scQuerySkinState), 1, 0};
        BroadcastToControls(form_, state);
        if (lifetime_.Pending()) return;
      }
      PerformSkinCommand(control, scQuerySkinState, 1);
      return;
    }
    case kNotifyAnswerZero:
    case kReflectedAnswerZero:
      message.Result = 0;
      return;
    default:
      PassOn(message);
      return;
  }
}

void TsSkinProvider::OnActivate(TMessage& message) {
  PassOn(message);
  if (lifetime_.Pending() || !FormShowing()) return;
  if (drawNonClientArea_) UpdateFormScroll();
  if (FormCreating(form_)) return;
  menuLines_ = -1;
  // Any activation counts, a click included: clicking is how users mostly activate a form, and
  // menu items added while it was inactive must be skinned whichever way it was activated.
  if (message.WParamLo() != WA_INACTIVE) {
    HookMenus(skinData_->Skinned());
    if (skinnedSysMenu_) skinnedSysMenu_->UpdateItems(false);
    if (form_->BorderStyle() == bsNone) RepaintChildControls(form_);
  }
}

void TsSkinProvider::GreySizeUnlessSizeable(HMENU menu) {
  // A window menu offers Size only while its window can be sized by the skinned frame: a form that
  // is maximized or minimized, or whose border does not size, keeps it grey. The other window menu
  // an MDI parent opens is its maximized child's (the child's icon in the menu line): grey too.
  const HWND window = FormHandle();
  const bool own = window && ::GetSystemMenu(window, FALSE) == menu;
  if (!own || !SizeableNow()) ::EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
}

void TsSkinProvider::OnMeasureItem(TMessage& message) {
  ReclaimMDIParent();
  const auto* measure = reinterpret_cast<const MEASUREITEMSTRUCT*>(message.LParam);
  TMainMenu* menu = form_->Menu();
  if (measure && measure->CtlType == ODT_MENU && menu && MenuLineVisible() && Manager()) {
    // An item put on the bar after the menus were handed over (or merged from a child) is measured
    // and drawn by the menu skinner like the others.
    TMenuItem* item = menu->FindItem(static_cast<Word>(measure->itemID));
    if (!item) item = TMenuItem::FromItemData(measure->itemData);
    const bool onBar = item && (item->GetParentMenu() == menu || item->GetParentMenu() == menu->MergedMenu());
    if (TacFormSkinnerSlots* slots = FormSkinnerSlots(); slots && onBar && item->IsTopLevelOfMainMenu())
      slots->HookMenuBarItem(*this, *item);
  }
  PassOn(message);
}

void TsSkinProvider::OnSetText(TMessage& message) {
  const HWND window = FormHandle();
  if (!FormShowing() || FormCreating(form_) || !drawNonClientArea_ || !window) {
    PassOn(message);
    return;
  }
  ActiveGlow.reset();
  InactiveGlow.reset();
  TsSkinProvider* parent = form_->FormStyle() == fsMDIChild ? LiveMDIParent() : nullptr;
  const bool maximizedInParent = parent && parent != this && ::IsZoomed(window) &&
                                 ::GetParent(window) == parent->Form()->ClientHandle();
  if (maximizedInParent) {
    // Shown maximized, the child's caption is the parent's: the system would draw it there.
    parent->ShowCaptionCover(false);
    PassOn(message);
    // The program's handlers may have freed the parent's skinner meanwhile: the cover goes only if
    // the same one is still live.
    if (LiveMDIParent() == parent) parent->HideCaptionCover();
  } else if (DwmCompositionEnabled()) {
    if (!extBorderForm_) ::SendMessageA(window, WM_SETREDRAW, FALSE, 0);
    PassOn(message);
    if (!extBorderForm_) ::SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    if (lifetime_.Pending()) return;
    RepaintTitleNow();
  } else {
    // The system draws its own caption while it takes the text: a cover hides it until the skin's
    // caption is painted again.
    FlagRepaint();
    ShowCaptionCover(false);
    PassOn(message);
    if (lifetime_.Pending()) return;
    HideCaptionCover();
    ::SendMessageA(window, WM_NCPAINT, 0, 0);
  }
  if (lifetime_.Pending()) return;
  if (extBorderForm_) extBorderForm_->UpdateBorderWindow(true, 255);
}

void TsSkinProvider::OnClose(TMessage& message) {
  TsSkinManager* manager = SkinManagerOf(Manager());
  if (!manager || !AllowAnimation || !AnimationActive(manager->AnimEffects().FormHide) || !drawNonClientArea_ ||
      (FormFlags & ffHideSnapshot)) {
    PassOn(message);
    return;
  }
  PassOn(message);
  if (!FormAlive() || form_->ComponentState().Contains(csDestroying)) return;
  // A refused close leaves the form as it was: its cache stays the skin's look (a picture of the
  // whole form would give its client a stale background). A form released, or the main form whose
  // close ends the application, is still shown here and hidden later: its picture is taken.
  const HWND window = FormHandle();
  if (window && ::IsWindowVisible(window) && !::IsIconic(window) &&
      !(Application && (Application->Terminated() || Application->Releasing(form_))))
    return;
  // The picture the hide animation fades out: the form as it looks now.
  FormFlags |= ffHideSnapshot;
  if (auto picture = MakeFormBitmap(true)) skinData_->CacheBitmap = std::move(picture);
  if (lifetime_.Pending()) return;
  FormFlags &= ~ffHideSnapshot;
  skinData_->BackgroundChanged = false;
  if (extBorderForm_ && extBorderForm_->Window() && ::IsWindowVisible(extBorderForm_->Window()))
    extBorderForm_->UpdateBorderWindow(false, FormAlpha(*form_));
}

// ---- painting and showing ---------------------------------------------------------------------------

void TsSkinProvider::OnSize(TMessage& message) {
  const HWND window = FormHandle();
  if (skinData_->Updating) {
    FlagRepaint();
    PassOn(message);
    return;
  }
  const TRect last = previousClientRect_;
  const TSize client{static_cast<Integer>(LOWORD(message.LParam)), static_cast<Integer>(HIWORD(message.LParam))};
  if (window) InvalidateSizeDependentParts(window, last, client);
  ActiveGlow.reset();
  InactiveGlow.reset();
  menuLines_ = -1;
  if (!form_->Parent()) {
    // Children asking for their background meanwhile wait for the cache of the new size.
    skinData_->Updating = true;
    PassOn(message);
    skinData_->Updating = false;
  } else {
    PassOn(message);
  }
  if (!FormAlive()) return;
  if (!AnimationPlaying()) {
    if (FormShowing() && window) {
      if (!CacheSizeChanged() || (::IsIconic(window) && compositionAtCreate_)) {
        if (form_->FormStyle() == fsMDIForm && skinData_->NeedsStateRepaint()) RepaintNonClientNow();
        if (form_->FormStyle() == fsMDIChild && message.WParam == SIZE_MAXIMIZED) {
          // The parent's menu line now carries this child's buttons.
          if (TsSkinProvider* parent = LiveMDIParent()) {
            parent->FlagRepaint();
            parent->MenuLineDirty = true;
          }
          RedrawForm(window, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
        }
      } else {
        ResizedAndShowing(window);
      }
      if (FormAlive() && drawNonClientArea_ && !skinData_->Updating) TellGradientMoved(last, client);
    } else {
      FlagRepaint();
    }
  }
  previousClientRect_ = {0, 0, client.cx, client.cy};
}

void TsSkinProvider::TellGradientMoved(const TRect& last, TSize client) {
  // Children painted over a gradient take their part of it from its new length. Told whether or
  // not the cache still has the old size: a paint of the frame during the resize may have
  // repainted it already.
  const TsGeneralData* section = skinData_->Section();
  if (!section || section->GradientPercent <= 0 || section->GradientArray->empty()) return;
  const Integer mode = section->GradientArray->front().Mode;
  if ((mode == GradientVertical && client.cy != last.Bottom) || (mode == GradientHorizontal && client.cx != last.Right)) {
    TMessage moved{SM_ALPHACMD, SkinCommandWParam(scBackgroundMoved, 1), 0, 0};
    BroadcastToControls(form_, moved);
  }
}

void TsSkinProvider::InvalidateSizeDependentParts(HWND window, const TRect& last, TSize client) {
  const bool grew = client.cx > last.Right || client.cy > last.Bottom;
  const bool shrank = client.cx < last.Right || client.cy < last.Bottom;
  TacSkinTables* manager = Manager();
  if (!manager) return;
  const auto invalidate = [&](Integer left, Integer top, Integer width, Integer height, bool erase) {
    const RECT rect{left, top, left + width, top + height};
    ::InvalidateRect(window, &rect, erase ? TRUE : FALSE);
  };
  // The grip sits at the client's bottom-right corner: where it was and where it goes.
  const TSize grip = GripImageSize();
  if (GripVisible() && grip.cx > 0) {
    const bool erase = !skinData_->NeedsStateRepaint();
    if (grew && !skinData_->NeedsStateRepaint() && last.Right != 0)
      invalidate(last.Right - grip.cx, last.Bottom - grip.cy, grip.cx, grip.cy, erase);
    if (shrank) invalidate(client.cx - grip.cx, client.cy - grip.cy, grip.cx, grip.cy, erase);
  }
  // The FORM's right corner images were painted at the old right edge: the part of their old place
  // still inside the client is asked for again. Nothing on the screen depends on it under Wine: the
  // images show in the client only where it is laid from the cache (a background that changes with
  // the state), and there a new size has the whole client repainted (ResizedAndShowing's redraw, or
  // with the system's frame the invalidation for a larger old cache); a plain background is one
  // colour.
  if ((shrank || last.Right == 0) && skinData_->Section()) {
    const TsGeneralData& section = *skinData_->Section();
    for (const auto& [index, bottom] : {std::pair{section.TopRightImageIndex, false},
                                       std::pair{section.BottomRightImageIndex, true}}) {
      if (!ImageIndexValid(manager, index)) continue;
      const TsMaskData& image = manager->ImageTable()[static_cast<std::size_t>(index)];
      const Integer width = MaskFrameWidth(image), height = MaskFrameHeight(image);
      invalidate(last.Right - width, bottom ? last.Bottom - height : 0, width, height, true);
    }
  }
}

void TsSkinProvider::ResizedAndShowing(HWND window) {
  RegionDirty = true;
  FlagRepaint();
  const TBitmap* cache = skinData_->CacheBitmap.get();
  const bool cacheLarger = skinData_->NeedsStateRepaint() && cache &&
                           (cache->Width() > form_->Width() || cache->Height() > form_->Height());
  if (!drawNonClientArea_) {
    if (cacheLarger) ::InvalidateRect(window, nullptr, FALSE);
    return;
  }
  const bool scrollBars = formScroll_ && (formScroll_->HorzBarHeight() > 0 || formScroll_->VertBarWidth() > 0);
  if (extBorderForm_) {
    if (!extBorderForm_->Window()) extBorderForm_->CreateBorderWindow();
    if (!scrollBars && ResizeMode == rmStandard) FormFlags |= ffBorderResizing;
    extBorderForm_->UpdateBorderWindow(true, 255);
    FormFlags &= ~ffBorderResizing;
    skinData_->Updating = true;
    ApplyRegion(true);
    skinData_->Updating = false;
  } else {
    ApplyRegion(true);
    RepaintNonClientNow();
  }
  if (!FormAlive() || skinData_->Updating) return;
  if (!extBorderForm_ || scrollBars) {
    RedrawForm(window, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW | RDW_NOFRAME);
  } else {
    if (!extBorderForm_->Window()) extBorderForm_->CreateBorderWindow();
    RedrawForm(window, RDW_INVALIDATE | RDW_UPDATENOW);
    if (lifetime_.Pending()) return;
    if (extBorderForm_ && extBorderForm_->Window()) {
      ::SetWindowPos(extBorderForm_->Window(), window, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
      if (compositionAtCreate_) extBorderForm_->ApplyRegion();
    }
  }
  if (lifetime_.Pending()) return;
  RepaintChildControls(form_);
}

void TsSkinProvider::OnPaint(TMessage& message) {
  if (PaintingCopy(form_)) {
    // The copy's erase laid the client from the skin; the form's labels and other controls without
    // a window go over it, as they do on the window (the form's own paint, which would draw them,
    // does not run on the skinned road).
    if (const auto dc = reinterpret_cast<HDC>(message.WParam); dc && FormAlive())
      PaintChildrenForAnimation(dc, form_, TPoint{0, 0}, true);
    return;
  }
  if (extBorderForm_ && !ShowAnimationRunning &&
      (!extBorderForm_->Window() || !::IsWindowVisible(extBorderForm_->Window())))
    extBorderForm_->UpdateBorderWindow(false, 255);
  if (!FormShowing()) {
    PassOn(message);  // the form's own paint calls its OnPaint
    return;
  }
  const HWND window = FormHandle();
  // A plain background (its look not depending on state) is also painted on the erase, but an
  // update need not come with one: a form skinned after it was shown, or a region invalidated
  // without erasing (a resize), would show nothing there. The copy is clipped to what is invalid.
  if (!skinData_->NeedsStateRepaint() && !ComponentState().Contains(csDestroying) && skinData_->BackgroundChanged)
    ::InvalidateRect(window, nullptr, TRUE);
  // Nothing is painted, the program's OnPaint neither: the form is going, animated from a
  // picture or covered by a maximized child.
  if (!ClientPaintWanted(message.WParam != 0)) {
    if (message.WParam == 0) {
      const TPaintDC validated(window);
    }
    message.Result = 0;
    return;
  }
  {
    std::optional<TPaintDC> paint;
    const HDC dc = message.WParam != 0 ? reinterpret_cast<HDC>(message.WParam) : paint.emplace(window).Handle();
    PaintClientArea(dc, true);
    // The controls told of a first cache run the program's code, which may free the form.
    if (!FormAlive()) return;
    // An MDI parent's own graphic controls (aligned beside its client window) are left out of its
    // client area everywhere else (its erase and its printed picture): its paint puts them over
    // a background that changes with the state.
    if (form_->FormStyle() == fsMDIForm && skinData_->NeedsStateRepaint())
      PaintChildrenForAnimation(dc, form_, TPoint{0, 0}, true);
  }
  message.Result = 0;
  // A new child opens maximized like its predecessor, once its client has been painted.
  MaximizeOpenedChild();
  if (!FormAlive()) return;
  if (!ShowAnimationRunning && form_->OnPaint) form_->OnPaint(form_);
}

void TsSkinProvider::OnEraseBackground(TMessage& message) {
  if (!FormShowing()) {
    PassOn(message);
    return;
  }
  if ((skinData_->SkinState & ssInsideUpdate) || skinData_->Updating) return;
  const auto dc = reinterpret_cast<HDC>(message.WParam);
  if (PaintingCopy(form_) || message.WParam == static_cast<NativeUInt>(message.LParam)) {
    if (dc && !skinData_->BackgroundChanged) {
      if (skinData_->NeedsStateRepaint()) {
        PaintClient(dc);
      } else {
        // The colour the window's client shows (the active one while the form is drawn active).
        const TOwnedBrush brush(::CreateSolidBrush(CaptionColor()));
        RECT rect{0, 0, form_->ClientWidth(), form_->ClientHeight()};
        ::FillRect(dc, &rect, brush.Get());
      }
    }
    message.Result = 1;
    return;
  }
  // Behind a maximized child the parent's client is not seen: it takes the road of a plain
  // background, as the maximized child does.
  TForm* activeChild = form_->FormStyle() == fsMDIForm ? form_->ActiveMDIChild() : nullptr;
  const bool maximizedChild = activeChild && activeChild->HandleAllocated() && ::IsZoomed(activeChild->Handle());
  if (skinData_->NeedsStateRepaint() && !maximizedChild) {
    // The client part of the cache behind the children that do not paint themselves whole.
    if (dc && CurrentCache() && !lifetime_.Pending())
      PaintChildControlsBackground(form_, *skinData_,
                                   Bounds(LeftFrameWidth(), TopFrameHeight(), form_->ClientWidth(),
                                          form_->ClientHeight()),
                                   false, dc, {0, 0, form_->ClientWidth(), form_->ClientHeight()});
    if (lifetime_.Pending()) return;
    // The children paint over the background just laid: every erase tells them, as a child
    // cannot know that the background under it was laid again.
    RepaintChildControls(form_);
    message.Result = 1;
    return;
  }
  if (form_->FormStyle() == fsMDIChild) ShortenChildCacheInsideParent();
  // A plain background: the client painted whole from the cache.
  PaintForm(dc);
  if (!FormAlive()) return;
  // The child opening maximized is the active one from its first erase (the paint that follows
  // maximizes it and ends its opening).
  if (OpensMaximized()) SetActiveMDIChildProvider(this);
  message.Result = 1;
}

void TsSkinProvider::ShortenChildCacheInsideParent() {
  TBitmap* cache = skinData_->CacheBitmap.get();
  TCustomForm* parent = MDIParentForm();
  const HWND mdiClient = parent ? parent->ClientHandle() : nullptr;
  if (!cache || cache->Empty() || !mdiClient) return;
  // The child's bounds are in its MDI client window's coordinates (the parent's aligned controls
  // lie outside that window). The bottom-right corner is one past the child: a tiled child ending
  // on the client's edge lies inside.
  RECT client{};
  ::GetClientRect(mdiClient, &client);
  const TRect bounds = form_->BoundsRect();
  if (bounds.Left < client.left || bounds.Top < client.top || bounds.Right > client.right ||
      bounds.Bottom > client.bottom)
    return;
  // A child lying whole inside its parent's client keeps only its title strip: the rest of the
  // cache is painted anew at the form's size.
  const TacFrameMetrics metrics = FrameMetrics();
  const Integer strip = metrics.SkinFrameWidth(true) + metrics.CaptionHeight(true) +
                        MenuLineCount() * metrics.MenuLineHeight() + 1;
  if (strip < cache->Height()) cache->SetSize(cache->Width(), strip);
  FlagRepaint();
}

void TsSkinProvider::OnShowWindow(TMessage& message) {
  const HWND window = FormHandle();
  if (form_->FormStyle() != fsMDIChild && message.WParam == 1) {
    FormFlags &= Cardinal{ffRestoring};
    if (DwmCompositionEnabled() && !AnimationPlaying() && window &&
        !(::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYERED))
      RedrawForm(window, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
  }
  if (form_->FormStyle() != fsMDIChild && message.LParam == SW_PARENTCLOSING && LastShowKind != 0 && window)
    LastShowKind = ::IsIconic(window) ? 2 : ::IsZoomed(window) ? 3 : 1;
  // The main form shown again with the application while its minimise animation still runs: the
  // animation brings it back, nothing is repainted under it.
  if (form_->FormStyle() != fsMDIChild && message.LParam == SW_PARENTOPENING && Application &&
      Application->MainForm() == form_) {
    TsSkinManager* manager = SkinManagerOf(Manager());
    if (manager && AnimationActive(manager->AnimEffects().Minimizing)) {
      PassOn(message);
      return;
    }
  }
  // The form's own handling may free it, and this skinner with it.
  PassOn(message);
  if (message.WParam != 1 || lifetime_.Pending() || !FormAlive()) return;
  // A maximized child's title and buttons are drawn in its parent's menu line.
  if (form_->FormStyle() == fsMDIChild && window && ::IsZoomed(window))
    if (TsSkinProvider* parent = LiveMDIParent()) parent->InvalidateNonClient();
  // Children made before the parent was skinned get their skinners now.
  if (form_->FormStyle() == fsMDIForm)
    for (Integer i = 0; i < form_->MDIChildCount(); ++i) {
      TForm* child = form_->MDIChildren(i);
      if (child->HandleAllocated() && SendSkinCommand(child->Handle(), scQueryHandled) != 1)
        SkinWindowThroughHook(child->Handle());
    }
  if (form_->Parent() && form_->FormStyle() != fsMDIChild) {
    skinData_->SkinState &= ~Word(1);
    FlagRepaint();
  }
}

void TsSkinProvider::OnNcPaint(TMessage& message) {
  if (!skinnedSysMenu_) InitNonClient();
  // A menu line whose menu has no handle yet cannot be measured: the frame waits for it. The form
  // gives its menu a handle when it puts it on its window (SetMenu), which makes the system lay out
  // and paint the frame again: that paint draws it.
  const bool menuWithoutHandle = MenuLineVisible() && !form_->Menu()->HandleAllocated();
  if (drawNonClientArea_ && ((skinData_->SkinState & (ssInsideUpdate | ssMenuChanged)) || menuWithoutHandle ||
                             (FormFlags & ffHideSnapshot)))
    return;
  if (runtimeInitPending_) {
    runtimeInitPending_ = false;
    RuntimeInit();
  }
  if (drawNonClientArea_) UpdateFormScroll();
  if (form_->Parent()) {
    skinData_->Updating = skinData_->IsUpdating();
    if (skinData_->Updating) return;
  }
  if (!drawNonClientArea_ || (AnimationPlaying() && form_->FormStyle() == fsMDIChild)) {
    PassOn(message);
    return;
  }
  const HWND window = FormHandle();
  if (window && ::IsIconic(window)) FlagRepaint();
  if (ShowAnimating || !FormShowing() || Loading() || form_->ControlState().Contains(csDestroyingHandle) ||
      !skinnedSysMenu_ || !window)
    return;
  if (!controlAdapter_) CreateAdapter();
  if (!skinData_->CacheBitmap) {
    if (auto* manager = dynamic_cast<TacSkinManagerCore*>(Manager())) UpdateBorderForm(manager->ExtendedBorders());
  }
  // A maximize or restore can paint the frame before the form hears of its new size: the region
  // is settled with the frame's paint.
  const TWindowDC dc(window);
  switch (PaintNonClient(dc.Handle())) {
    case TacFramePaint::Painted:
      FirstPaintDone = true;
      framePaintedWhileShowing_ = true;
      message.Result = 0;
      return;
    case TacFramePaint::SystemDraws:
      PassOn(message);
      return;
    case TacFramePaint::Skipped:
      message.Result = 0;
      return;
  }
}

void TsSkinProvider::OnNcActivate(TMessage& message) {
  const HWND window = FormHandle();
  if (!drawNonClientArea_ || ComponentState().Contains(csDestroying) || !window) {
    PassOn(message);
    return;
  }
  if (!skinnedSysMenu_) InitNonClient();
  FormFlags |= ffInNcActivate;
  const bool active = message.WParam != 0;
  const bool changed = active != DrawnActive;
  if (!(FormFlags & ffNoCaptionCover)) DrawnActive = active;
  // A form shown maximized again with its parent (LastShowKind 3) keeps its frame until it is
  // painted whole; any other activation repaints the cache.
  if (DrawnActive || LastShowKind != 3) {
    if (LastShowKind != 3) FlagRepaint();
    // The children asking for their background wait until the form's next paint, frame or client,
    // which clears this again.
    if (LastShowKind == 3 && !extBorderForm_) skinData_->Updating = true;
  } else {
    LastShowKind = 0;
  }
  if (changed) FlagRepaint();

  if (FormShowing() && ::IsWindowVisible(window)) {
    // The system paints its own caption and frame for the new state: its drawing is kept off the
    // screen (redraw off, or a cover over the caption) and the skin's frame painted afterwards.
    const bool composition = DwmCompositionEnabled();
    const bool lockRedraw = composition ? !extBorderForm_ : (ShowAnimating || runtimeInitPending_);
    const bool cover = !composition && !lockRedraw && (!extBorderForm_ || MenuLineVisible()) && !form_->OnPaint;
    if (composition && extBorderForm_ && skinData_->CacheBitmap && MenuLineVisible() && MenuLineCount() > 0) {
      // The system draws the menu bar the border window leaves uncovered: the border window goes
      // behind the form with the new look first.
      if (!extBorderForm_->Window()) extBorderForm_->CreateBorderWindow();
      extBorderForm_->UpdateBorderWindow(true, FormAlpha(*form_));
      // Its picture of the form ran the program's paint code.
      if (lifetime_.Pending()) return;
      if (extBorderForm_->Window())
        ::SetWindowPos(extBorderForm_->Window(), window, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
    }
    if (lockRedraw) ::SendMessageA(window, WM_SETREDRAW, FALSE, 0);
    if (cover) ShowCaptionCover(false);
    // The region is put back where it no longer fits the window (it is set anew on every resize).
    if (extBorderForm_ && !composition && !ShowAnimating && !AnimationPlaying() &&
        (RegionDirty || RegionSizeChanged()))
      ApplyRegion(false);
    PassOn(message);
    if (!FormAlive()) return;
    if (lockRedraw) ::SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    if (cover) HideCaptionCover();
    if (composition && !extBorderForm_) RedrawForm(window, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (lifetime_.Pending()) return;
    if (!composition && runtimeInitPending_) RedrawForm(window, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  } else {
    PassOn(message);
    if (!FormAlive()) return;
  }
  // The window is drawn in the state asked for; TRUE lets the system go on with the activation.
  message.Result = TRUE;
  // A child being made and shown: the parent's menu line takes its menu.
  if (form_->FormStyle() == fsMDIChild && FormCreating(form_) && ::IsWindowVisible(window)) {
    if (TsSkinProvider* parent = LiveMDIParent(); parent && parent->mdiSupport_) {
      parent->menuLines_ = -1;
      parent->InvalidateNonClient();  // what the MDI hook's frame repaint hands on to its skinner
      if (const HWND client = parent->form_->ClientHandle()) ::SendMessageA(client, WM_NCPAINT, 0, 0);
    }
  }
  if ((::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYERED) && !AnimationTimer) RepaintNonClientNow();
  if (FormCreating(form_)) {
    FormFlags &= ~ffInNcActivate;
    return;
  }
  if (HasFrame() && !(FormFlags & ffNoCaptionCover)) {
    if (form_->FormStyle() == fsMDIForm && ChildButtonsInMenuLine()) {
      // The maximized child's buttons in the menu line look active while the child is.
      TForm* child = form_->ActiveMDIChild();
      DrawnActive = active || (child && child->Active());
      if (DrawnActive) menuLines_ = -1;
    } else if (changed) {
      menuLines_ = -1;
    }
  }
  FormFlags &= ~ffInNcActivate;
  if (!AnimationTimer) RepaintNonClientNow();
  HookMenus(skinData_->Skinned());
  if (!mainMenuRefreshed_) mainMenuRefreshed_ = RefreshMainMenu();
  if (!controlAdapter_) CreateAdapter();
}

void TsSkinProvider::OnShowingChanged(TMessage& message) {
  const HWND window = FormHandle();
  TsSkinManager* manager = SkinManagerOf(Manager());
  const bool showing = form_->Showing();  // the notice comes once the flag changed, before the window
  // A child shown while its parent is missing or still animating its own show waits for it.
  const TsSkinProvider* parent = form_->FormStyle() == fsMDIChild ? LiveMDIParent() : nullptr;
  const bool childWaits = form_->FormStyle() == fsMDIChild && (!parent || parent->ShowAnimationRunning);
  // The picture the last hiding took is over once the form shows again, also for a child that
  // waits: left behind, it would keep the frame from ever being painted.
  if (drawNonClientArea_ && showing) FormFlags &= ~ffHideSnapshot;
  if (drawNonClientArea_ && showing && !childWaits) {
    if (form_->FormStyle() == fsMDIForm) SetMDIFormHook(true);
    AnimationTimer.reset();
    if (PreviewMode()) SendPreviewHandle(window);
    HookMenus(skinData_->Skinned());
    if (controlAdapter_) controlAdapter_->AdaptChildren();
  }
  if (!showing) {
    PassOn(message);
    if (lifetime_.Pending()) return;
    const bool keepBorder = manager && AllowAnimation && AnimationActive(manager->AnimEffects().FormHide);
    if (!keepBorder) extBorderForm_.reset();
    return;
  }
  if (!drawNonClientArea_) {
    if (DwmCompositionEnabled() && window) ::SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    PassOn(message);
    if (lifetime_.Pending()) return;
    skinData_->Updating = false;
    if (DwmCompositionEnabled()) RedrawForm(window, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return;
  }
  // The window handed to a skin editor shows its edits at once.
  ShowAnimating = AllowAnimation && (form_->FormStyle() == fsMDIChild || !form_->Parent()) && manager &&
                  AnimationActive(manager->AnimEffects().FormShow) && (!window || window != PreviewHandle()) &&
                  FormSkinnerSlots() != nullptr;
  Byte blend = 255;
  bool alphaTaken = false;
  // Held from here until the animation takes the picture; given back on every way out.
  std::optional<TacControlsRedrawHold> controlsHeld;
  if (ShowAnimating && window) {
    skinData_->Updating = true;
    ShowAnimationRunning = true;
    if (SetLayeredHidden(window, true)) {
      ApplyRegion(false);
      regionBusy_ = false;
    } else {
      blend = form_->AlphaBlendValue();
      alphaTaken = true;
      form_->SetAlphaBlendValue(0);
    }
    // The controls stay undrawn until the animation has taken the form's picture.
    controlsHeld.emplace(*form_);
  } else {
    skinData_->Updating = false;
  }
  if (manager) UpdateBorderForm(manager->ExtendedBorders());
  // The region is given at the first WM_NCPAINT, not here while the window is still hidden: given
  // early, the first client paint of a form with extended borders never reached the screen under
  // Wine (the download form's labels and bar stayed blank during a transfer).
  framePaintedWhileShowing_ = false;
  // The program's OnShow runs inside the pass-on and may free the form and this skinner.
  {
    const TFlagGuard showing(showing_);
    PassOn(message);
  }
  if (lifetime_.Pending() || !FormAlive()) return;
  if (drawNonClientArea_) UpdateFormScroll();
  const bool heldForAnimation = controlsHeld.has_value();
  controlsHeld.reset();
  // OnShow may also have freed the manager or the window skinning: both are asked for again.
  manager = SkinManagerOf(Manager());
  TacFormSkinnerSlots* slots = FormSkinnerSlots();
  if (ShowAnimating && window && manager && slots) {
    ::SetWindowLongPtrA(window, GWL_EXSTYLE,
                        ::GetWindowLongPtrA(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    ShowAnimating = false;
    skinData_->Updating = false;
    const TacFormAnimation& show = manager->AnimEffects().FormShow;
    // Its waits handle messages: the form and this skinner may go meanwhile.
    slots->AnimateShow(*this, show.Time, blend, show.Mode);
    if (lifetime_.Pending() || !FormAlive()) return;
    ShowAnimationRunning = false;
    regionBusy_ = false;
  } else if (heldForAnimation) {
    // The animation given up while the form was shown (by the program's OnShow, or with what it
    // needs gone): the form made invisible for it is shown as it is.
    ::SetWindowLongPtrA(window, GWL_EXSTYLE,
                        ::GetWindowLongPtrA(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    if (alphaTaken) form_->SetAlphaBlendValue(blend);
    ShowAnimating = false;
    skinData_->Updating = false;
    ShowAnimationRunning = false;
    regionBusy_ = false;
    RedrawForm(window, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
  } else if (!framePaintedWhileShowing_) {
    // A frame the show did not paint (the form was not ready for it) is painted now. One it
    // painted is not asked for again: that would cost a second non-client paint of the form and
    // an erase and a non-client paint of every child, and the client is still to be painted.
    RedrawForm(window, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
  }
  // A child shown maximized: its buttons and menu go into the parent's menu line.
  if (form_->FormStyle() == fsMDIChild && window && ::IsZoomed(window))
    if (TacFormSkinnerSlots* parentSlots = FormSkinnerSlots()) parentSlots->RepaintMDIParentFrame(*this, true);
}

void TsSkinProvider::PrintChildWindows(HDC dc) {
  // Taken first: printing sends the children messages, which may change the form's controls.
  std::vector<TWinControl*> children;
  for (Integer i = 0; i < form_->ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(form_->Controls(i));
    if (child && child->Visible() && child->HandleAllocated()) children.push_back(child);
  }
  // Each as the form's picture has it: a skinned control prints itself from its skin, with the
  // controls inside it.
  // A child's print is the program's code too: it may free the form, or a child not printed yet.
  std::vector<std::unique_ptr<TacComponentWatch>> watches;
  for (TWinControl* child : children) watches.push_back(std::make_unique<TacComponentWatch>(child));
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (lifetime_.Pending()) return;
    if (!watches[i]->Alive()) continue;
    const TSavedDC saved(dc);
    MoveWindowOrg(dc, children[i]->Left(), children[i]->Top());
    PaintControlPicture(dc, children[i]);
  }
}

void TsSkinProvider::OnPrint(TMessage& message) {
  if (Loading() || FormCreating(form_) || form_->ComponentState().Contains(csDestroying)) return;
  const HWND window = FormHandle();
  const auto dc = reinterpret_cast<HDC>(message.WParam);
  if (!window || !dc) return;
  if (window) SetDwmTransitionsDisabled(window, false);
  // Behind a maximized child only that child prints.
  if (BehindMaximizedChild()) return;
  if (!mainMenuRefreshed_) mainMenuRefreshed_ = RefreshMainMenu();
  if (lifetime_.Pending()) return;
  skinData_->PrintTarget = dc;
  skinData_->Updating = false;
  TBitmap* cache = CurrentCache();
  if (lifetime_.Pending()) return;
  if (cache && drawNonClientArea_) {
    cache->FreeContext();
    if (extBorderForm_) {
      // The whole cache, shadows and all: the picture of the form with its border window.
      CopyCacheRect(dc, cache->Dib(), {0, 0, cache->Width(), cache->Height()}, {0, 0});
    } else if (!HasFrame() && (::GetWindowLongPtrA(window, GWL_STYLE) & WS_THICKFRAME)) {
      // A sizing border without a frame of the skin: printed as it is painted.
      CopyThickFrameToDC(dc);
    } else {
      CopyFrameToDC(dc);
    }
  }
  // The client area at its place in the window.
  {
    const TSavedDC saved(dc);
    ::OffsetViewportOrgEx(dc, LeftFrameWidth(), TopFrameHeight(), nullptr);
    ::IntersectClipRect(dc, 0, 0, form_->ClientWidth(), form_->ClientHeight());
    // Not while the hide animation has the form's picture: the graphic controls would be painted
    // over the picture that took the cache's place. The picture in the making needs them.
    PaintClientArea(dc, false, !(FormFlags & ffHideSnapshot) || takingPicture_);
    // The graphic controls' paint is the program's code: the form, or this skinner, may be gone.
    if (lifetime_.Pending()) return;
    // Asked with its children (PRF_CHILDREN), the picture has the form's windowed controls too.
    if ((message.LParam & PRF_CHILDREN) && form_->FormStyle() != fsMDIForm) PrintChildWindows(dc);
    if (lifetime_.Pending()) return;
  }
  // An MDI parent's client window (with the children) at its place.
  if (const HWND client = form_->FormStyle() == fsMDIForm ? form_->ClientHandle() : nullptr) {
    RECT place{};
    ::GetWindowRect(client, &place);
    RECT own{};
    ::GetWindowRect(window, &own);
    const TSavedDC saved(dc);
    ::OffsetViewportOrgEx(dc, place.left - own.left, place.top - own.top, nullptr);
    ::SendMessageA(client, WM_PRINT, message.WParam, message.LParam);
    if (lifetime_.Pending()) return;
  }
  skinData_->PrintTarget = nullptr;
  message.Result = 0;
  // The handler draws in client coordinates: on the printed picture it draws at the client's place.
  PaintFormOnDC(dc, {LeftFrameWidth(), TopFrameHeight()});
}

}  // namespace tervane

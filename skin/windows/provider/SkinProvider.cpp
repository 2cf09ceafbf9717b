/*
 * Gives one form its skinned frame, title, menu line, scroll bars and window region. The component
 * hooks the form's window procedure, finds its sections and images in the skin manager's tables,
 * and gathers window and form facts that decide sizes, cuts and placement. Construction only
 * prepares and hooks; the first initialization with an active manager and a real window fills in
 * images and menus, and can be repeated. Cached values (menu lines, title section, region cuts,
 * frame bitmap) are shared by the painting and measuring methods and are reset by flags or marks.
 * Letting go of the form happens once, before or during destruction.
 */
#include "skin/windows/provider/SkinProvider.h"

#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Menus.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/controltree/ThemeEntry.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/composition/FlatScrollBars.h"
#include "skin/windows/composition/FormPicture.h"
#include "skin/windows/provider/PreviewHandOff.h"
#include "skin/windows/provider/SkinnedForms.h"
#include "skin/windows/provider/WindowProcHook.h"

namespace tervane {

namespace {

// Supplies the border form, control adapter, form scroll and menu hooks. It is null until
// something registers it, so each user below tests it first and then does without that part. The
// pointer is borrowed and not freed here.
TacFormSkinnerSlots* registeredSlots = nullptr;
TacFormScrollFactory formScrollFactory = nullptr;
// One flag for all skinners, so a menu rebuild running for one form also blocks a nested rebuild
// started for another.
bool refreshingMainMenu = false;

// The skinner of a form: its answer to scQueryFormSkinner.
TsSkinProvider* FormSkinnerOf(TCustomForm* form) {
  // The pointer travels as the numeric result of the command, so an answer of zero reads as null:
  // the form has no skinner.
  return reinterpret_cast<TsSkinProvider*>(PerformSkinCommand(form, scQueryFormSkinner));
}

}  // namespace

TacFormSkinnerSlots* FormSkinnerSlots() { return registeredSlots; }

void SetFormScrollFactory(TacFormScrollFactory factory) { formScrollFactory = factory; }

TacFormScrollFactory FormScrollFactory() { return formScrollFactory; }

void SetFormSkinnerSlots(TacFormSkinnerSlots* slots) { registeredSlots = slots; }

// The two caption heights are read at the first call and kept for the life of the program; the
// other fields are left as the struct initializes them. FrameFacts uses them to work out the
// caption height of the form.
const TacSystemFrameMetrics& CachedCaptionMetrics() {
  static const TacSystemFrameMetrics metrics = [] {
    TacSystemFrameMetrics read;
    read.CaptionHeight = GetSystemMetrics(SM_CYCAPTION);
    read.SmallCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);
    return read;
  }();
  return metrics;
}

// A C++ constructor does not run AfterConstruction by itself, so it is called by hand once the
// object is whole. CreateForForm does the same with the pending flag set in between, which makes
// that call return at once.
TsSkinProvider* NewSkinProvider(TCustomForm* form) {
  auto* provider = new TsSkinProvider(form);
  provider->AfterConstruction();
  return provider;
}

// ---- creation and destruction -----------------------------------------------------------------------

TsSkinProvider::TsSkinProvider(TComponent* owner) : TComponent(owner) {
  auto* ownerForm = dynamic_cast<TCustomForm*>(owner);
  // A throw here leaves no component behind: the base's destructor takes it out of its owner.
  if (!ownerForm) throw EAbort("TsSkinProvider component may be used with forms only!");
  form_ = ownerForm;
  // The base constructor has already put this component in its owner's list, so the design-time
  // search for a second skinner must skip itself. At run time the form is asked instead, and a
  // second skinner is settled without an error.
  if (owner->ComponentState().Contains(csDesigning)) {
    SetDesigning(true);
    for (Integer i = 0; i < owner->ComponentCount(); ++i) {
      TComponent* other = owner->Components(i);
      if (other != this && dynamic_cast<TsSkinProvider*>(other)) {
        form_ = nullptr;
        throw EAbort("Only one instance of the TsSkinProvider component is allowed!");
      }
    }
  } else {
    SetPreviewMode(PreviewRequested());
    if (TsSkinProvider* existing = FormSkinnerOf(ownerForm)) {
      // A skinner from CreateForForm that is still pending has not been initialized, so it gives
      // way to this one. One already in service stays, and this one turns inert: it takes no hook,
      // and its initialization methods return at once.
      if (existing->runtimeInitPending_)
        FreeComponent(existing);
      else
        inert_ = true;
    }
  }

  form_ = GetOwnerForm(this);
  skinData_ = std::make_unique<TsCommonData>(this, true);
  skinData_->ControlKind = kFormControlKind;
  // Through the setter: with a skin already applied (a form made while the program runs) the
  // section is looked up now, so the form is skinned from its first message on.
  skinData_->SetSkinSection("FORM");
  // A form with any control state set is in the middle of something such as creation or reading,
  // so its skin data starts out marked as updating.
  if (form_ && !form_->ControlState().Empty()) skinData_->SetUpdating(true);
  addedTitle_ = std::make_unique<TacAddedTitle>(this);
  titleIcon_ = std::make_unique<TsTitleIcon>();
  titleButtons_ = std::make_unique<TsTitleButtons>(this, this);
  compositionAtCreate_ = DwmCompositionEnabled();
  ButtonMin.Code = kMinimizeCode;
  ButtonMax.Code = kMaximizeCode;
  ButtonClose.Code = kCloseCode;
  ButtonHelp.Code = kHelpCode;
  ChildMin.Code = kChildMinimizeCode;
  ChildMax.Code = kChildMaximizeCode;
  ChildClose.Code = kChildCloseCode;

  // An inert or design-time skinner stops short of this: it has its skin data and title objects
  // but no hook, no listing and no bitmaps. Code that uses those parts must allow for null.
  if (!Designing() && form_ && !inert_) {
    form_->SetDoubleBuffered(false);
    buttonsBackup_ = std::make_unique<TBitmap>();
    // This lock lasts as long as the bitmap does; the destructor unlocks the canvas just before
    // freeing it.
    buttonsBackup_->Canvas()->Lock();
    menuLineBitmap_ = std::make_unique<TBitmap>(0, 0, pf32bit);
    buttonsPending_ = true;
    // One empty rectangle cuts nothing, so a region made before the first real list is the plain
    // window rectangle.
    regionRects_.assign(1, TRect{});
    // The mark for "not counted yet"; MenuLineCount replaces it with a number once the count can
    // be kept.
    menuLines_ = -1;
    hook_ = TacWindowProcHook::Install(form_, TWndMethod(this, &TsSkinProvider::FormWindowProc));
    RegisterSkinnedForm(form_);
    DrawnActive = true;
  }
}

// The pending flag must be set before AfterConstruction runs. While it is set, AfterConstruction,
// Loaded and InitNonClient do nothing, and a new skinner made for the same form frees this one and
// takes its place.
TsSkinProvider* TsSkinProvider::CreateForForm(TCustomForm* form) {
  auto* provider = new TsSkinProvider(form);
  provider->runtimeInitPending_ = true;
  provider->AfterConstruction();
  return provider;
}

TsSkinProvider::~TsSkinProvider() {
  // Comes first because it stops animations and gives back the hook while the parts freed below
  // still exist. If BeforeDestruction has already done it, this call returns at once.
  LetGoOfForm();
  addedTitle_.reset();
  if (skinnedSysMenu_) FreeComponent(skinnedSysMenu_);
  // Balances the lock taken in the constructor. The bitmap exists only for a run-time skinner that
  // is not inert, hence the test.
  if (buttonsBackup_) buttonsBackup_->Canvas()->Unlock();
  buttonsBackup_.reset();
  menuLineBitmap_.reset();
  ActiveGlow.reset();
  InactiveGlow.reset();
  // The user title buttons may repaint a title through this skinner: they go while it is whole.
  titleButtons_.reset();
}

void TsSkinProvider::BeforeDestruction() {
  TComponent::BeforeDestruction();
  // The skinned system menu stays with the skinner: its click may be what is on the stack.
  if (lifetime_.Busy()) LetGoOfForm();
}

// Breaks every tie to the form, in an order that matters: the cover and drag drawing first, then
// the border form, animations and hook, and the pointer to the form last. Afterwards FormAlive is
// false, so methods that test it fall back to empty answers.
void TsSkinProvider::LetGoOfForm() {
  // Set before the work starts, so a second call, nested or from the destructor, does not release
  // the hook or the device context twice.
  if (letGoOfForm_) return;
  letGoOfForm_ = true;
  HideCaptionCover();
  if (borderDrag_.DC) {
    ::RestoreDC(borderDrag_.DC, borderDrag_.SavedDC);
    ::ReleaseDC(borderDrag_.Desktop, borderDrag_.DC);
    borderDrag_.DC = nullptr;
  }
  // Only the skinner that hooked the form gives it back: an inert one never took it (giving back
  // its empty procedure would leave the form without one), and the form stays listed for the
  // skinner that serves it. Without the added title the skinner was never whole.
  if (addedTitle_) {
    // Passing false frees the border form whatever the other conditions say.
    UpdateBorderForm(false);
    if (!Designing()) {
      StopButtonAnimations();
      MDIChildGoing();
      if (hook_) {
        // Needs the form pointer, so it runs before that is cleared at the end.
        UnregisterSkinnedForm(form_);
        hook_->Release();
        hook_ = nullptr;
      }
    }
  }
  ForgetMDIState();
  controlAdapter_.reset();
  formScroll_.reset();
  mdiSupport_.reset();
  AnimationTimer.reset();
  form_ = nullptr;
}

// Starts the frame at once when a skin is already active. Without an active manager nothing is set
// up here, and a later RuntimeInit or InitNonClient has to do it.
void TsSkinProvider::AfterConstruction() {
  if (inert_ || runtimeInitPending_ || Designing()) return;
  auto* manager = dynamic_cast<TacSkinManagerCore*>(Manager());
  if (manager && manager->Active()) InitNonClient();
}

TWndMethod TsSkinProvider::InstalledWindowProc() const { return hook_ ? hook_->Method() : TWndMethod(); }

TWndMethod TsSkinProvider::SavedWindowProc() const { return hook_ ? hook_->Saved() : TWndMethod(); }

// The form pointer alone is not enough: a hook that no longer has a control means the form is
// gone, although the pointer still holds its address. Without a hook, at design time or when
// inert, the pointer decides.
bool TsSkinProvider::FormAlive() const { return form_ && (!hook_ || hook_->Control()); }

// Null covers both a form that is gone and one that has no window yet, so callers need a single
// test. Allocation is checked before the handle is asked for.
HWND TsSkinProvider::FormHandle() const {
  return FormAlive() && form_->HandleAllocated() ? form_->Handle() : nullptr;
}

bool TsSkinProvider::FormShowing() const { return FormAlive() && form_->Showing(); }

TacSkinTables* TsSkinProvider::Manager() const { return skinData_ ? skinData_->GetSkinManager() : nullptr; }

// Only marks the cached frame as out of date and paints nothing. Callers that need the change on
// screen must follow it with a repaint, as RepaintTitleNow does.
void TsSkinProvider::FlagRepaint() {
  if (skinData_) skinData_->BackgroundChanged = true;
}

// ---- component overrides ----------------------------------------------------------------------------

void TsSkinProvider::Loaded() {
  TComponent::Loaded();
  if (inert_ || runtimeInitPending_ || Designing() || !Manager()) return;
  // Form properties read from the stream are complete at this point, so a form that is skinned
  // gets the whole run-time setup and not just the frame.
  if (skinData_->Skinned(true)) RuntimeInit();
}

void TsSkinProvider::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // A component being removed is compared by address only: its own parts are gone by now.
  if (operation == opRemove) {
    // Reached when something other than HideCaptionCover frees the cover, since that method clears
    // this pointer first. The cover must not be freed again, so the pointers are dropped and only
    // the hook is released.
    if (component == captionCoverComponent_) {
      captionCover_ = nullptr;
      captionCoverComponent_ = nullptr;
      if (captionCoverHook_) std::exchange(captionCoverHook_, nullptr)->Release();
    }
    // The manager the skin data uses, whether the skinner took it up or the program gave it: the
    // skin data's own reference only reads a freed one as none, keeping the section found in it.
    // Told before its deletion, the manager's tables are still whole; told from its destructor,
    // they are gone already.
    const TacSkinTables* used = skinData_ ? skinData_->SkinManager.get() : nullptr;
    // Three ways to recognize the manager: the one this skinner took up itself, the one the skin
    // data uses, seen as a component, and a reference that has already expired. Any of them clears
    // the skin data's manager.
    if (component == managerComponent_ || (used && dynamic_cast<const TComponent*>(used) == component) ||
        (skinData_ && skinData_->SkinManager.Expired())) {
      managerComponent_ = nullptr;
      if (skinData_) skinData_->SetSkinManager(nullptr);
    }
    return;
  }
  if (!skinData_) return;
  if (auto* manager = dynamic_cast<TacSkinManagerCore*>(component)) {
    // The first manager to appear is taken up only while the skin data has none; one set earlier
    // stays. FreeNotification makes its later removal reach the branch above even if it has
    // another owner.
    if (!skinData_->GetSkinManager()) {
      skinData_->SetSkinManager(manager);
      managerComponent_ = manager;
      manager->FreeNotification(this);
    }
    return;
  }
  // Controls added after the adapter was built are adapted one by one here; those already present
  // were covered by AdaptChildren in CreateAdapter.
  if (controlAdapter_) {
    if (auto* control = dynamic_cast<TWinControl*>(component); control && controlAdapter_->CanAdapt(control))
      controlAdapter_->AdaptControl(control);
  }
}

// ---- preparation ------------------------------------------------------------------------------------

void TsSkinProvider::InitNonClient() {
  // Safe to call repeatedly, and it is: from AfterConstruction, RuntimeInit and SizeableNow.
  // One-time steps are guarded by their own flags, while indexes, images and repaint flags are
  // renewed on each call. Without a window or an active skin it leaves everything as it was, so a
  // later call can still do the work.
  if (runtimeInitPending_ || inert_ || !FormAlive() || !form_->HandleAllocated()) return;
  auto* manager = dynamic_cast<TacSkinManagerCore*>(Manager());
  if (!manager || !manager->SkinActive()) return;
  TMainMenu* menu = form_->Menu();
  menuWasOwnerDraw_ = menu && menu->OwnerDraw();
  // A menu that is already owner-drawn needs no forced rebuild, so the refresh near the end is
  // marked as done.
  if (menuWasOwnerDraw_) mainMenuRefreshed_ = true;
  skinData_->AfterLoaded();
  if (!skinnedSysMenu_) {
    skinnedSysMenu_ = new TsSystemMenu(this, this);
    skinnedSysMenu_->UpdateItems(false);
  }
  UpdateSysMenuStyle(true);
  // The MDI hook is to be set once, at the first initialization that gets this far, and not on
  // each skin change.
  if (buttonsPending_) {
    buttonsPending_ = false;
    if (form_->FormStyle() == fsMDIForm && !Designing()) SetMDIFormHook(true);
  }
  // The skin data's indexes are renewed before the caption section and button images are looked
  // up, so that all of them refer to the tables of the present skin.
  skinData_->UpdateIndexes();
  captionSectionIdx_ = SectionIndexOf(manager, "CAPTION");
  LoadButtonImages();
  RegionChanged = true;
  CaptionChanged = true;
  CaptionRegionChanged = true;
  // A child skinned now changes what its parent's menu line shows.
  if (form_->FormStyle() == fsMDIChild && skinData_->Skinned()) {
    if (TsSkinProvider* parent = LiveMDIParent(); parent && parent != this) {
      parent->FlagRepaint();
      // Forgets the cached count as well as flagging the paint; otherwise the parent would lay out
      // its frame with the old number of menu lines.
      parent->menuLines_ = -1;
    }
  }
  // The colour is left alone while the form is being created or read, and when the skin data
  // carries a custom colour.
  const bool formReading = form_->ControlState().Contains(csCreating) || form_->ControlState().Contains(csReadingState);
  if (!formReading && !Loading() && useGlobalColor_ && !skinData_->CustomColor) form_->SetColor(GlobalColor(manager));
  HookMenus(skinData_->Skinned());
  // RefreshMainMenu returns false for a missing or empty menu and for a nested rebuild. The flag
  // then stays clear, and the next initialization tries again.
  if (!mainMenuRefreshed_ && RefreshMainMenu()) mainMenuRefreshed_ = true;
  if (!Loading() && form_->Showing()) UpdateBorderForm(manager->ExtendedBorders());
}

void TsSkinProvider::RuntimeInit() {
  // Window transitions of the desktop composition are turned off exactly when the skinner draws
  // the frame itself.
  if (const HWND window = FormHandle()) SetDwmTransitionsDisabled(window, drawNonClientArea_);
  InitNonClient();
  // Made after InitNonClient, and only once. CreateAdapter may leave it null when the form is not
  // skinned, so a later call can still create it.
  if (!controlAdapter_) CreateAdapter();
  if (skinnedSysMenu_) skinnedSysMenu_->UpdateItems(false);
  if (TacSkinTables* manager = Manager()) {
    const Integer global = SectionIndexOf(manager, kGlobalInfoSection);
    const Integer image = InheritedImageIndexOf(manager, global, kGlobalInfoSection, "TITLEBUTTON");
    for (Integer i = 0; i < titleButtons_->Count(); ++i) {
      TsTitleButton* button = titleButtons_->Items(i);
      // An index of -1 means no skin image, for title buttons that opted out of skin data.
      button->ButtonState().ImageIndex = button->UseSkinData() ? image : -1;
    }
  }
  if (mdiSupport_) mdiSupport_->Attach();
  // Sizeable tool windows get fixed settings, overriding whatever the two properties held before.
  if (FormAlive() && form_->BorderStyle() == bsSizeToolWin) {
    AllowBlendOnMoving = false;
    SetUseGlobalColor(true);
  }
}

// Takes WS_SYSMENU away while the skinner draws the frame, and remembers that it managed the bit.
// For example, style 0x00CF0000 becomes 0x00C70000. A second call finds the bit gone, but the flag
// still leads into the branch, where the wanted style equals the present one and nothing is
// written. Disabling puts the bit back only if the flag is set, so a window that never had it does
// not gain it.
void TsSkinProvider::UpdateSysMenuStyle(bool enable) {
  const HWND window = FormHandle();
  if (!window) return;
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  if (enable) {
    if ((style & WS_SYSMENU) || sysMenuStyleRemoved_) {
      const LONG_PTR wanted = drawNonClientArea_ ? (style & ~LONG_PTR(WS_SYSMENU)) : (style | WS_SYSMENU);
      if (wanted != style) SetWindowLongPtrA(window, GWL_STYLE, wanted);
      sysMenuStyleRemoved_ = true;
    } else {
      sysMenuStyleRemoved_ = false;
    }
  } else if (sysMenuStyleRemoved_) {
    SetWindowLongPtrA(window, GWL_STYLE, style | WS_SYSMENU);
    // The window's own small icon is read and set again once the style bit is back.
    const LRESULT icon = SendMessageA(window, WM_GETICON, ICON_SMALL, 0);
    SendMessageA(window, WM_SETICON, ICON_SMALL, icon);
    sysMenuStyleRemoved_ = false;
  }
}

// The argument is only a wish. An extended border also needs a live top-level form with a frame,
// skinner-drawn edges and the property allowing it. Whenever one condition fails, an existing
// border form is freed, so callers can pass true and let this method decide.
void TsSkinProvider::UpdateBorderForm(bool wanted) {
  const bool allowed = wanted && FormAlive() && HasFrame() && drawNonClientArea_ && !form_->Parent() &&
                       form_->FormStyle() != fsMDIChild && allowExtBorders_;
  if (!allowed) {
    extBorderForm_.reset();
    return;
  }
  if (!extBorderForm_) {
    if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) extBorderForm_ = slots->CreateBorderForm(*this);
  }
  // Still null when no slots are registered or they return no border form; the form then keeps its
  // ordinary skinned frame.
  if (!extBorderForm_) return;
  FlagRepaint();
  extBorderForm_->UpdateBorderWindow(true, 255);
}

void TsSkinProvider::HookMenus(bool skinned) {
  if (Designing()) return;
  if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) slots->HookMenus(*this, skinned);
}

void TsSkinProvider::HookMainMenu(bool ownerDrawn) {
  if (Designing() || !FormAlive()) return;
  if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) slots->HookMainMenu(*this, ownerDrawn);
}

// Returns true only if a rebuild was actually run, which InitNonClient uses to decide whether to
// try again. Telling the first item that it changed, with the rebuild argument set, is enough to
// renew the whole menu.
bool TsSkinProvider::RefreshMainMenu() {
  if (refreshingMainMenu || !FormAlive()) return false;
  TMainMenu* menu = form_->Menu();
  if (!menu || menu->Items()->Count() == 0) return false;
  // Cleared however the rebuild ends (a menu change handler may raise).
  const TFlagGuard refreshing(refreshingMainMenu);
  menu->Items()->Items(0)->MenuChanged(true);
  return true;
}

void TsSkinProvider::CreateAdapter() {
  // Without skinned data no adapter is made. Registered slots may also return null, hence the
  // second test before the form's children are adapted.
  if (Designing() || !skinData_->Skinned(false)) return;
  if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) controlAdapter_ = slots->CreateControlAdapter(*this);
  if (controlAdapter_) controlAdapter_->AdaptChildren();
}

// The removal command goes to the adapted controls while the adapter still holds them; freeing it
// first would leave them without the message. With no manager the parameter is zero.
void TsSkinProvider::ReleaseAdapter() {
  if (Designing()) return;
  auto* manager = dynamic_cast<TacSkinManagerCore*>(Manager());
  TMessage message{SM_ALPHACMD, SkinCommandWParam(scSkinRemoved), manager ? manager->ManagerParam() : 0, 0};
  SendToAdapter(message);
  controlAdapter_.reset();
}

void TsSkinProvider::SendToAdapter(TMessage& message) {
  if (!Designing() && controlAdapter_) controlAdapter_->SendToItems(message);
}

void TsSkinProvider::LoadButtonImages() {
  // Close counts as alone when neither maximize nor minimize is shown. Without a system menu
  // object it is not treated as alone.
  const bool closeAlone = skinnedSysMenu_ && !skinnedSysMenu_->VisibleMax() && !skinnedSysMenu_->VisibleMin();
  const bool mdiParent = FormAlive() && form_->FormStyle() == fsMDIForm && !Designing();
  const auto images = LoadTitleButtonImages(Manager(), HasSingleOrSizeableBorder(), closeAlone, mdiParent);
  // When no images can be had, the buttons keep the indexes from before.
  if (!images) return;
  auto set = [](TacTitleButtonState& button, const TacButtonImage& image) {
    button.ImageIndex = image.Index;
    button.BigIcon = image.BigIcon;
  };
  set(ButtonMin, images->Minimize);
  set(ButtonMax, images->Maximize);
  set(ButtonClose, images->Close);
  set(ButtonHelp, images->Help);
  if (mdiParent) {
    set(ChildMin, images->ChildMinimize);
    set(ChildMax, images->ChildMaximize);
    set(ChildClose, images->ChildClose);
  }
  UserButtonImage = images->UserButton;
}

void TsSkinProvider::StopButtonAnimations() {
  for (TacTitleButtonState* button : {&ButtonMin, &ButtonMax, &ButtonClose, &ButtonHelp}) {
    button->Animation.reset();
    // A halo of the direct road stays where the button was: it goes with the fades.
    ReleaseButtonGlow(*button);
  }
  // LetGoOfForm can run without title buttons having been made, so the pointer is tested.
  if (titleButtons_)
    for (Integer i = 0; i < titleButtons_->Count(); ++i) titleButtons_->Items(i)->ButtonState().Animation.reset();
}

// ---- setters ----------------------------------------------------------------------------------------

void TsSkinProvider::SetAllowExtBorders(bool value) {
  if (value == allowExtBorders_) return;
  allowExtBorders_ = value;
  // While the form is loading only the value is kept; the border form is settled later, when
  // InitNonClient or a repaint asks for it.
  if (Loading()) return;
  // True is passed for either value: the new setting is one of the conditions checked inside, so
  // switching it off frees the border form.
  UpdateBorderForm(true);
  FlagRepaint();
  if (const HWND window = FormHandle()) RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TsSkinProvider::SetCaptionAlignment(TAlignment value) {
  if (value == captionAlignment_) return;
  captionAlignment_ = value;
  FlagRepaint();
  if (FormAlive() && form_->Visible() && !Designing() && skinData_->Skinned()) RepaintTitleNow();
}

// Moves the frame between skin and system. Switching on strips the system menu style, then
// rebuilds menu, border form and scroll bars for a visible skinned form. Switching off undoes each
// of these and finally removes the window region, because the system's frame must not be clipped
// to the skin's corners.
void TsSkinProvider::SetDrawNonClientArea(bool value) {
  if (value == drawNonClientArea_) return;
  drawNonClientArea_ = value;
  if (Designing()) return;
  const HWND window = FormHandle();
  if (value) {
    UpdateSysMenuStyle(true);
    if (window && form_->Showing() && skinData_->Skinned()) {
      FlagRepaint();
      HookMainMenu(true);
      if (auto* manager = dynamic_cast<TacSkinManagerCore*>(Manager())) UpdateBorderForm(manager->ExtendedBorders());
      RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
      UpdateFormScroll();
    }
    return;
  }
  extBorderForm_.reset();
  // Only the menu bar goes back to the system: the popup menus keep the skin's look.
  HookMainMenu(false);
  // The system's own frame again, in the theme the window had before (none set by the skin).
  if (window)
    if (const TSetWindowTheme setTheme = SetWindowThemeEntry()) setTheme(window, nullptr, nullptr);
  formScroll_.reset();
  // With the flag passed as false, the style bit is restored only if the skinner had taken charge
  // of it.
  UpdateSysMenuStyle(false);
  if (window && form_->Showing()) SetWindowRgn(window, nullptr, TRUE);
}

void TsSkinProvider::SetMenuLineSkin(const AnsiString& value) {
  if (value == menuLineSkin_) return;
  menuLineSkin_ = value;
  if (Designing()) FlagRepaint();
}

void TsSkinProvider::SetShowAppIcon(bool value) {
  if (value == showAppIcon_) return;
  showAppIcon_ = value;
  FlagRepaint();
  if (FormAlive() && form_->Visible()) {
    if (const HWND window = FormHandle()) SendMessageA(window, WM_NCPAINT, 0, 0);
  }
}

void TsSkinProvider::SetTitleSkin(const AnsiString& value) {
  if (value == titleSkin_) return;
  titleSkin_ = value;
  // The cached index belongs to the old section name; -1 makes TitleSectionIndex look up the new
  // one at its next call.
  titleSectionIdx_ = -1;
  FlagRepaint();
  if (!FormAlive() || !form_->Visible()) return;
  // With extended borders the title is painted in the border window, so that window is updated
  // instead of sending a frame paint to the form.
  if (extBorderForm_)
    extBorderForm_->UpdateBorderWindow(true, 255);
  else if (const HWND window = FormHandle())
    SendMessageA(window, WM_NCPAINT, 0, 0);
}

void TsSkinProvider::SetUseGlobalColor(bool value) {
  if (value == useGlobalColor_) return;
  useGlobalColor_ = value;
  if (!FormAlive()) return;
  // The manager's global colour applies only when the option is on, the form is skinned and no
  // custom colour is set; the other combinations set the standard button face.
  if (skinData_->Skinned() && value && !skinData_->CustomColor)
    form_->SetColor(GlobalColor(Manager()));
  else
    form_->SetColor(clBtnFace);
}

// ---- frame metrics ----------------------------------------------------------------------------------

bool TsSkinProvider::HasFrame() const {
  if (!FormAlive()) return false;
  const HWND window = FormHandle();
  const bool child = window && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD);
  return form_->BorderStyle() != bsNone || child || form_->FormStyle() == fsMDIChild;
}

// Counts the menu's items whether visible or not, unlike MenuLineVisible. Menus that merge
// automatically, MDI children and dialogs have no bar of their own.
bool TsSkinProvider::HasOwnMenuBar() const {
  if (!FormAlive()) return false;
  TMainMenu* menu = form_->Menu();
  return menu && !menu->AutoMerge() && menu->Items()->Count() > 0 && form_->FormStyle() != fsMDIChild &&
         form_->BorderStyle() != bsDialog;
}

bool TsSkinProvider::HasSingleOrSizeableBorder() const {
  return FormAlive() && (form_->BorderStyle() == bsSingle || form_->BorderStyle() == bsSizeable);
}

// The grip disappears when the window is maximized or has no sizing frame, since it could not be
// used for resizing there.
bool TsSkinProvider::GripVisible() const {
  const HWND window = FormHandle();
  return GripMode == gmRightBottom && window && !IsZoomed(window) &&
         (GetWindowLongPtrA(window, GWL_STYLE) & WS_THICKFRAME);
}

const TacSystemFrameMetrics& TsSkinProvider::SystemFrameMetrics() {
  // Read once for this skinner and kept in the optional; the reference returned stays valid as
  // long as that value is not reset.
  if (!systemMetrics_) {
    TacSystemFrameMetrics& read = systemMetrics_.emplace();
    read.FrameWidth = GetSystemMetrics(SM_CXFRAME);
    read.DialogFrameWidth = GetSystemMetrics(SM_CXDLGFRAME);
    read.CaptionHeight = GetSystemMetrics(SM_CYCAPTION);
    read.SmallCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);
    read.MenuHeight = GetSystemMetrics(SM_CYMENU);
    read.HScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  }
  return *systemMetrics_;
}

// Takes one snapshot of everything the frame calculations need. Values that do not depend on the
// form come first, so a form that is gone still yields a usable set with defaults for the rest.
// Style bits stay false until there is a window.
TacFormFrameFacts TsSkinProvider::FrameFacts() {
  TacFormFrameFacts facts;
  facts.System = SystemFrameMetrics();
  facts.Manager = Manager();
  facts.SystemCaptionTaller = SystemCaptionTaller;
  if (extBorderForm_) facts.BorderForm = TacBorderFormSkin{facts.Manager};
  if (formScroll_ && skinData_->Skinned()) {
    facts.HScrollHeight = formScroll_->HorzBarHeight();
    facts.VScrollWidth = formScroll_->VertBarWidth();
  }
  if (!FormAlive()) return facts;
  const bool tool = form_->BorderStyle() == bsToolWindow || form_->BorderStyle() == bsSizeToolWin;
  facts.ToolWindow = tool;
  facts.HasFrame = HasFrame();
  facts.MDIChild = form_->FormStyle() == fsMDIChild;
  facts.MainForm = Application && Application->MainForm() == form_;
  facts.FormBorderWidth = form_->BorderWidth();
  facts.HasOwnMenuBar = HasOwnMenuBar();
  // The form's fields are the fallback for a form without a window. If there is one, its actual
  // rectangle replaces them below, because the fields can lag behind during a move or resize.
  facts.Window = {form_->Width(), form_->Height()};
  if (const HWND window = FormHandle()) {
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    facts.Style.ThickFrame = style & WS_THICKFRAME;
    facts.Style.Border = style & WS_BORDER;
    // WS_CAPTION is two bits, one of them WS_BORDER, so the whole mask is compared. A window with
    // only a border gives 0x00800000, which is nonzero but not 0x00C00000, and rightly counts as
    // having no caption.
    facts.Style.Caption = (style & WS_CAPTION) == WS_CAPTION;
    facts.Style.Child = style & WS_CHILD;
    facts.Style.Iconic = IsIconic(window);
    facts.Style.Zoomed = IsZoomed(window);
    RECT window_rect{}, client{};
    GetWindowRect(window, &window_rect);
    GetClientRect(window, &client);
    facts.Window = {window_rect.right - window_rect.left, window_rect.bottom - window_rect.top};
    facts.Client = {client.right, client.bottom};
  }
  // Has to follow the window block, because the caption height depends on the minimized state read
  // there.
  facts.FormCaptionHeight = FormCaptionHeight(tool, facts.Style.Iconic, CachedCaptionMetrics());
  return facts;
}

Integer TsSkinProvider::MenuLineCount() {
  // A kept count is returned without measuring. Code that changes the menu line has to set -1
  // again, as InitNonClient does for an MDI parent.
  if (menuLines_ != -1) return menuLines_;
  if (!FormAlive()) return 0;
  TMainMenu* menu = form_->Menu();
  TacMenuLineQuery query;
  query.HasMainMenu = menu != nullptr;
  query.Minimized = form_->WindowState() == wsMinimized;
  query.MenuHeight = SystemFrameMetrics().MenuHeight;
  const HWND window = FormHandle();
  RECT item{};
  // GetMenuItemRect answers in screen coordinates, so the bottom of the first item is compared
  // with a client top worked out from the form's screen position.
  if (menu && window && GetMenuItemRect(window, menu->Handle(), 0, &item)) query.FirstItemBottom = item.bottom;
  query.ClientTop = FrameMetrics().MenuClientTop(form_->Top());
  const TacMenuLineCount count = CountMenuLines(query);
  // Some answers hold only for the moment; these are returned but not kept, and the next call
  // measures again.
  if (count.Cacheable) menuLines_ = count.Lines;
  return count.Lines;
}

bool TsSkinProvider::IconVisible() const {
  const HWND window = FormHandle();
  return HasSingleOrSizeableBorder() && showAppIcon_ && window && GetSystemMenu(window, FALSE) != nullptr;
}

Integer TsSkinProvider::IconWidth() {
  if (!IconVisible()) return 0;
  // A title icon width of zero means no size was set, and the size then follows from the caption
  // height. IconHeight applies the same rule.
  return titleIcon_->Width() != 0 ? titleIcon_->Width() : IconSizeForCaption(CaptionHeight(true));
}

Integer TsSkinProvider::IconHeight() {
  if (!IconVisible()) return 0;
  return titleIcon_->Height() != 0 ? titleIcon_->Height() : IconSizeForCaption(CaptionHeight(true));
}

TRect TsSkinProvider::IconRect() {
  const HWND window = FormHandle();
  return FrameMetrics().IconRect(IconWidth(), IconHeight(), window && IsZoomed(window));
}

Integer TsSkinProvider::SystemButtonCount() {
  // A window without a visible close item shows no system buttons at all. Otherwise the count
  // starts at one for close: with maximize and minimize but no help it is 1 + 1 + 1 + 0 = 3.
  if (!skinnedSysMenu_ || !skinnedSysMenu_->VisibleClose()) return 0;
  return 1 + (skinnedSysMenu_->VisibleMax() ? 1 : 0) + (skinnedSysMenu_->VisibleMin() ? 1 : 0) +
         (FormAlive() && form_->BorderIcons().Contains(biHelp) ? 1 : 0);
}

Integer TsSkinProvider::TitleButtonsWidth() {
  TacSkinTables* manager = Manager();
  TacTitleButtonsQuery query;
  if (manager) {
    query.RightMargin = manager->LoadedSkin().BIRight;
    query.Spacing = manager->LoadedSkin().BISpace;
  }
  query.SingleOrSizeable = HasSingleOrSizeableBorder();
  if (skinnedSysMenu_) {
    query.VisibleClose = skinnedSysMenu_->VisibleClose();
    query.VisibleMax = skinnedSysMenu_->VisibleMax();
    query.VisibleMin = skinnedSysMenu_->VisibleMin();
  }
  query.Help = FormAlive() && form_->BorderIcons().Contains(biHelp);
  query.CloseWidth = ButtonImageWidth(manager, ButtonClose.ImageIndex);
  query.MaxWidth = ButtonImageWidth(manager, ButtonMax.ImageIndex);
  query.MinWidth = ButtonImageWidth(manager, ButtonMin.ImageIndex);
  query.HelpWidth = ButtonImageWidth(manager, ButtonHelp.ImageIndex);
  for (Integer i = 0; i < titleButtons_->Count(); ++i) {
    TsTitleButton* button = titleButtons_->Items(i);
    // Hidden title buttons take no room, so only visible ones add a width to the query.
    if (button->Visible())
      query.UserButtonWidths.push_back(UserButtonWidth(button->Glyph()->Width(), manager, UserButtonImage));
  }
  // The namespace is spelled out because the plain name would find this member function, which
  // takes no query.
  return tervane::TitleButtonsWidth(query);
}

bool TsSkinProvider::RegionSizeChanged() const {
  const HWND window = FormHandle();
  // An empty remembered size means no region is applied, so nothing can be out of date and the
  // answer is false. ApplyRegion stores the size with each region it sets.
  if (!window || regionSize_ == TSize{}) return false;
  RECT rect{};
  GetWindowRect(window, &rect);
  return regionSize_ != TSize{rect.right - rect.left, rect.bottom - rect.top};
}

bool TsSkinProvider::CacheSizeChanged() {
  const TBitmap* cache = skinData_->CacheBitmap.get();
  TacSkinTables* manager = Manager();
  // Without a cache, a form or a manager the answer is true, so a caller treats the missing
  // picture like one of the wrong size.
  if (!cache || !FormAlive() || !manager) return true;
  // The size the painter gives it now (with extended borders, the window's grown by the shadows).
  const TacFrameMetrics metrics = FrameMetrics();
  const TSize size = TacNonClientPainter(metrics, *manager, {}, NonClientLook()).CacheSize();
  return cache->Width() != size.cx || cache->Height() != size.cy;
}

TPoint TsSkinProvider::WindowOrigin() {
  const HWND window = FormHandle();
  if (!window) return {};
  if (form_->FormStyle() != fsMDIChild) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.left, rect.top};
  }
  // A child's skinned frame is laid around its client with the skin's frame width and caption
  // height, not the system's frame and caption its window rectangle is made of (a minimized
  // child's skinned frame has no caption above its client): the origin is measured from the client.
  POINT client{0, 0};
  ClientToScreen(window, &client);
  const TacFrameMetrics metrics = FrameMetrics();
  const TacFormFrameFacts& facts = metrics.Facts();
  const Integer caption = facts.Style.Iconic ? 0 : metrics.CaptionHeight(true);
  // For example, with the client at (108, 230), both frame widths 8 and a caption of 22, the
  // origin is (108 - 8, 230 - (8 + 22)) = (100, 200).
  return {client.x - FormFrameWidth(facts.Style, metrics.BorderForm(), true, facts.System),
          client.y - (OwnFrameWidth(facts.Style, metrics.BorderForm(), true, facts.System) + caption)};
}

TPoint TsSkinProvider::ScreenToWindow(Integer x, Integer y) {
  const TPoint origin = WindowOrigin();
  return {x - origin.X, y - origin.Y};
}

// One visible item is enough. An MDI parent whose own items are all hidden still shows the line if
// its active child has a visible one, but the parent needs a menu of its own that does not merge.
bool TsSkinProvider::MenuLineVisible() {
  if (!FormAlive() || form_->BorderStyle() == bsDialog || form_->FormStyle() == fsMDIChild) return false;
  TMainMenu* menu = form_->Menu();
  if (!menu || menu->AutoMerge()) return false;
  const auto anyVisible = [](TMainMenu* items) {
    for (Integer i = 0; i < items->Items()->Count(); ++i)
      if (items->Items()->Items(i)->Visible()) return true;
    return false;
  };
  if (anyVisible(menu)) return true;
  // The parent's menu line also carries its active child's menu.
  if (form_->FormStyle() == fsMDIForm) {
    TForm* child = form_->ActiveMDIChild();
    if (TMainMenu* childMenu = child ? child->Menu() : nullptr; childMenu && anyVisible(childMenu)) return true;
  }
  return false;
}

bool TsSkinProvider::SizeableNow() {
  const HWND window = FormHandle();
  // A maximized or minimized window cannot be dragged larger or smaller, whatever its system menu
  // says.
  if (!window || ::IsZoomed(window) || ::IsIconic(window)) return false;
  if (!skinnedSysMenu_) InitNonClient();
  // InitNonClient may decline, for instance without an active skin. With no menu to consult, the
  // window then counts as sizeable.
  if (!skinnedSysMenu_) return true;
  const TacSysMenuAnswers answers = skinnedSysMenu_->Answers();
  return answers.SizeVisible && answers.SizeEnabled;
}

void TsSkinProvider::AdjustMaxInfo(TMessage& message) {
  const bool applies = drawNonClientArea_ && FormAlive() && form_->BorderStyle() != bsNone &&
                       form_->FormStyle() != fsMDIChild && !form_->Parent() && message.LParam != 0;
  if (applies) {
    HMONITOR monitor = MonitorFromWindow(FormHandle(), MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    // GetMonitorInfo requires the structure size to be filled in before the call.
    info.cbSize = sizeof info;
    GetMonitorInfoA(monitor, &info);
    const TRect work{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    const TacMaxInfo max = FrameMetrics().MaxInfo(work);
    // Kept on the skinner as well: FrameFacts copies it, so later measurements agree with the
    // maximized size given here.
    SystemCaptionTaller = max.SystemCaptionTaller;
    auto* minmax = reinterpret_cast<MINMAXINFO*>(message.LParam);
    minmax->ptMaxPosition = {max.Position.X, max.Position.Y};
    minmax->ptMaxSize = {max.Size.cx, max.Size.cy};
    message.Result = 0;
  }
  // The form's saved procedure runs in every case and comes last, so it sees the values filled in
  // above and may still change them.
  if (hook_) hook_->CallSaved(message);
}

Integer TsSkinProvider::TitleSectionIndex() {
  if (titleSectionIdx_ == -1) titleSectionIdx_ = SectionIndexOf(Manager(), TitleSectionName());
  return titleSectionIdx_;
}

// ---- window region ----------------------------------------------------------------------------------

void TsSkinProvider::BuildRegionList() {
  if (!FormAlive()) {
    regionRects_.clear();
    return;
  }
  // The window's own size: inside a move or size the form's fields still hold the last one.
  regionMaskIndex_ = skinData_->BorderMaskIndex;
  regionTitleIndex_ = TitleSectionIndex();
  regionRectsSize_ = {NonClientWidth(), FrameFacts().Window.cy};
  regionRects_ = tervane::BuildRegionList(Manager(), skinData_->BorderMaskIndex, TitleSectionIndex(),
                                          TitleSectionName(), regionRectsSize_.cx, regionRectsSize_.cy);
}

// Starts with the full window rectangle at the given offset and subtracts each cut. With a 300 by
// 200 window and offset (10, 10), a cut of {0, 0, 4, 1} removes {10, 10, 14, 11}. The caller owns
// the returned handle. A form that is gone gives height 0 and so an empty region.
HRGN TsSkinProvider::MakeRegion(Integer x, Integer y) {
  const Integer height = FormAlive() ? FrameFacts().Window.cy : 0;
  TRegion region(TRect{x, y, x + NonClientWidth(), y + height});
  // Taken by value: the offset must move a copy, or each call would shift the stored cuts further.
  for (TRect cut : regionRects_) {
    cut.Offset(x, y);
    region.Combine(TRegion(cut), RGN_DIFF);
  }
  return region.Release();
}

// Works in three steps: collect the facts, let PlanWindowRegion choose, then carry out the choice.
// Without a window the facts keep their defaults apart from the settings at the top.
void TsSkinProvider::ApplyRegion(bool redraw) {
  const HWND window = FormHandle();
  TacRegionFacts facts;
  facts.DrawNonClientArea = drawNonClientArea_;
  facts.HandleAllocated = window != nullptr;
  facts.InMDIMenu = InMDIMenu;
  if (window) {
    const TacFormFrameFacts frame = FrameFacts();
    facts.HasFrame = frame.HasFrame;
    facts.Iconic = frame.Style.Iconic;
    facts.ThickFrame = frame.Style.ThickFrame;
    facts.Docked = form_->Parent() != nullptr && form_->DragKind() == dkDock;
    facts.HasBorderForm = extBorderForm_ != nullptr;
    facts.Zoomed = frame.Style.Zoomed;
    facts.Constrained = form_->Constraints()->MaxWidth() != 0 || form_->Constraints()->MaxHeight() != 0;
    facts.MDIChild = frame.MDIChild;
    facts.Form = frame.Window;
    facts.NonClientWidth = TacFrameMetrics(frame).NonClientWidth();
    facts.SystemFrame = FormFrameWidth(frame.Style, nullptr, false, frame.System);
    facts.CaptionHeight = frame.FormCaptionHeight;
    // The window is asked whether it opts out only until the first paint is done, and only if it
    // has some frame, is minimized or has a sizing border.
    if (!FirstPaintDone && (facts.HasFrame || facts.Iconic || facts.ThickFrame) && drawNonClientArea_ && !InMDIMenu)
      facts.OptedOut = SendMessageA(window, kRegionOptOutMessage, kRegionOptOutParam, 0) ==
                       static_cast<LRESULT>(kRegionOptOutParam);
  }
  const TacRegionPlan plan = PlanWindowRegion(facts);
  switch (plan.Kind) {
    case TacRegionKind::Keep:
      return;
    case TacRegionKind::Remove:
      SetWindowRgn(window, nullptr, FALSE);
      // Cleared with the region, so RegionSizeChanged stops reporting differences.
      regionSize_ = {};
      return;
    case TacRegionKind::Rectangle:
    case TacRegionKind::CutCorners: {
      // SetWindowRgn sends position messages to the window before it returns. The flag marks that
      // span so their handling can recognize it, and the remembered size is already updated by
      // then.
      regionBusy_ = true;
      TRegion region(plan.Rect);
      if (plan.Kind == TacRegionKind::CutCorners) {
        // The right and bottom cuts lie at the edges of the size the list was taken for: after a
        // resize (WM_SIZE comes before any frame paint at the new size) they are taken again.
        if (regionRectsSize_ != TSize{facts.NonClientWidth, facts.Form.cy}) BuildRegionList();
        region = TRegion(MakeRegion(0, 0));
      }
      RegionDirty = false;
      regionSize_ = facts.Form;
      // The system owns the region after this call, so the wrapper releases the handle instead of
      // deleting it.
      SetWindowRgn(window, region.Release(), redraw ? TRUE : FALSE);
      regionBusy_ = false;
      return;
    }
  }
}

// ---- repainting and pictures ------------------------------------------------------------------------

void TsSkinProvider::RepaintTitleNow() {
  // Paints the title along one of three roads: through the MDI parent's frame for a maximized
  // child, through the border window when there is one, or straight into the form's window device
  // context.
  const HWND window = FormHandle();
  // Nothing for a window on its way out (also one being made anew), nor for a form being freed,
  // whose parts may be gone already.
  if (ShowAnimationRunning || !window || !form_->Visible() || !drawNonClientArea_ ||
      form_->ControlState().Contains(csDestroyingHandle) || form_->ComponentState().Contains(csDestroying) ||
      !skinData_->Skinned())
    return;
  // A maximized child's title lives in its parent's menu line: the parent's frame is repainted.
  if (form_->FormStyle() == fsMDIChild && ::IsZoomed(window)) {
    TsSkinProvider* parent = LiveMDIParent();
    const HWND parentWindow = parent ? parent->FormHandle() : nullptr;
    if (!parentWindow) return;
    parent->FlagRepaint();
    TWindowDC dc(parentWindow);
    // Declared after the device context, so it is destroyed before it: the saved state is restored
    // while the context is still held.
    TSavedDC saved(dc.Handle());
    parent->CopyFrameToDC(dc.Handle());
    return;
  }
  FlagRepaint();
  if (extBorderForm_) {
    // The glow pictures are dropped before the border window is painted again, so old ones are not
    // reused with the new title.
    ActiveGlow.reset();
    InactiveGlow.reset();
    extBorderForm_->UpdateBorderWindow(true, 255);
    return;
  }
  TWindowDC dc(window);
  TSavedDC saved(dc.Handle());
  if (!skinData_->CacheBitmap || skinData_->CacheBitmap->Empty()) {
    // With no painted frame in the cache, the border form is settled first, as it changes the size
    // and place of the frame to paint.
    if (auto* manager = dynamic_cast<TacSkinManagerCore*>(Manager())) UpdateBorderForm(manager->ExtendedBorders());
  }
  CopyFrameToDC(dc.Handle());
}

bool TsSkinProvider::TitleHostLoading() const { return Loading(); }

// Builds the picture in two layers: a copy of the cached frame, then the form and its controls.
// Returns null when no frame has been painted yet, the form is gone, or the skinner's deletion was
// requested during the print. The caller owns the bitmap.
std::unique_ptr<TBitmap> TsSkinProvider::MakeFormBitmap(bool freeCache) {
  // The print paints the form's controls, the program's code, which may free the form or this
  // skinner: a free then only lets go of the form, and the skinner goes on the way out.
  const TDeferredDeletion::TCallScope printing(lifetime_);
  TBitmap* cache = skinData_->CacheBitmap.get();
  if (!cache || cache->Empty() || !FormAlive()) return nullptr;
  auto picture = std::make_unique<TBitmap>(cache->Width(), cache->Height(), pf32bit);
  {
    TCanvasLock lock(*picture->Canvas());
    TCanvasLock cacheLock(*cache->Canvas());
    // The frame as the skinner painted it; the form and its controls are drawn over it.
    BitBlt(picture->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0,
           SRCCOPY);
  }
  TacFormPictureFrame frame;
  frame.HasBorderForm = extBorderForm_ != nullptr;
  frame.LeftFrameWidth = LeftFrameWidth();
  frame.TopFrameHeight = TopFrameHeight();
  frame.ClientWidth = form_->ClientWidth();
  frame.ClientHeight = form_->ClientHeight();
  {
    // Marks that the form is being printed, for exactly the duration of the call and also when it
    // raises.
    const TFlagGuard taking(takingPicture_);
    PaintFormToBitmap(*picture, form_, 0, 0, &frame);
  }
  // If deletion was requested while the controls painted, the form has already been let go, so no
  // later step may rely on it and the picture is dropped.
  if (lifetime_.Pending()) return nullptr;
  // GDI drawing does not maintain alpha, so a plain window's picture is made fully opaque. With a
  // border form the alpha is left alone.
  if (!extBorderForm_) SetRectOpacity(picture->Dib(), {0, 0, picture->Width(), picture->Height()}, 255, false);
  // The local cache pointer is no longer valid after this. CacheSizeChanged reports true until a
  // frame has been painted again.
  if (freeCache) skinData_->CacheBitmap.reset();
  return picture;
}

// Brings the scroll bars in line with the skin state: skinned bars replace the flat ones, or the
// flat ones come back. Forms without automatic scrolling are left out.
void TsSkinProvider::UpdateFormScroll() {
  if (ComponentState().Contains(csDestroying) || !FormHandle() || !form_->AutoScroll() ||
      (FormFlags & ffUpdatingScroll))
    return;
  // Switching the bars can lead back into this method through the form's messages; the bit makes
  // such a nested call return at once and is cleared at the end.
  FormFlags |= ffUpdatingScroll;
  const HWND window = FormHandle();
  if (skinData_->Skinned()) {
    // Every time: the program may have switched the flat bars on since the skinned ones came.
    SwitchFlatScrollBars(window, false);
    // A handler whose window was destroyed cannot serve the re-created one, so it is dropped and a
    // new one is made below.
    if (formScroll_ && formScroll_->WindowDestroyed()) formScroll_.reset();
    if (!formScroll_) {
      if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) formScroll_ = slots->CreateFormScroll(*this);
    }
  } else {
    // The handler switches the flat bars on for the window it was made for, which a re-created
    // form no longer has: the form's present window gets them here.
    formScroll_.reset();
    SwitchFlatScrollBars(window, true);
  }
  FormFlags &= ~ffUpdatingScroll;
}

void TsSkinProvider::UpdateSystemCaptionTaller() {
  const HWND window = FormHandle();
  auto* manager = dynamic_cast<TacSkinManagerCore*>(Manager());
  SystemCaptionTaller = false;
  if (manager && extBorderForm_ && window && ::IsZoomed(window)) {
    const TsSkinData& skin = manager->LoadedSkin();
    const Integer title = skin.MaxTitleHeight != 0 ? skin.MaxTitleHeight : skin.TitleHeight;
    // Applies only to a maximized window with a border form. With a system caption of 23, a skin
    // title of 24 is below 27 and sets the flag, while a title of 27 does not. A maximized title
    // height of zero falls back to the normal one.
    SystemCaptionTaller = title < FrameFacts().FormCaptionHeight + 4;
  }
}

// Returns an empty size if there is no manager or no valid grip image. PaintGrip relies on this
// check before it indexes the image table itself.
TSize TsSkinProvider::GripImageSize() const {
  TacSkinTables* manager = Manager();
  if (!manager) return {};
  const Integer gripIndex = manager->CommonIndexes().GripImage;
  if (!ImageIndexValid(manager, gripIndex)) return {};
  const TsMaskData& grip = manager->ImageTable()[static_cast<std::size_t>(gripIndex)];
  return {MaskFrameWidth(grip), MaskFrameHeight(grip)};
}

// Composes the grip off screen, first the background it lies on, then the masked image, and copies
// the result in one step so the bare background does not show.
void TsSkinProvider::PaintGrip(HDC dc) {
  TacSkinTables* manager = Manager();
  TBitmap* cache = skinData_->CacheBitmap.get();
  if (!manager || !cache || cache->Empty() || !FormAlive()) return;
  const TSize size = GripImageSize();
  if (size.cx <= 0 || size.cy <= 0) return;
  const TsMaskData& grip = manager->ImageTable()[static_cast<std::size_t>(manager->CommonIndexes().GripImage)];
  const TacFrameMetrics metrics = FrameMetrics();
  const TPoint at = metrics.GripPosition({cache->Width(), cache->Height()}, size);

  TBitmap picture(size.cx, size.cy, pf32bit);
  TCanvasLock cacheLock(*cache->Canvas());
  TCanvasLock lock(*picture.Canvas());
  const HDC cacheDC = cache->Canvas()->Handle();
  const HDC pictureDC = picture.Canvas()->Handle();
  TsBackgroundQuery query;
  QueryControlBackground(query, form_, false);
  if (query.Kind == bqBitmap) {
    BitBlt(pictureDC, 0, 0, size.cx, size.cy, cacheDC, at.X, at.Y, SRCCOPY);
  } else {
    // With a plain background the form's colour is enough, except where the skin's edges reach
    // further in than the frame and so into the grip's area.
    FillBitmapRect32(picture.Dib(), {0, 0, size.cx, size.cy}, ColorToRGB(query.Color));
    const Integer frameImage = skinData_->BorderMaskIndex;
    if (ImageIndexValid(manager, frameImage)) {
      const Integer frame = FormFrameWidth(metrics.Facts().Style, metrics.BorderForm(), true, metrics.Facts().System);
      // With a mask edge of 10 and a frame of 8, 2 pixels of the edge lie over the client. They
      // are copied from just inside the cache's shadow: with a cache width of 300 and a shadow of
      // 5, from x = 300 - 5 - 2 = 293. Zero or less means there is nothing to copy.
      const Integer right = MaskRightWidth(*manager, frameImage) - frame;
      const Integer bottom = MaskBottomWidth(*manager, frameImage) - frame;
      const TRect shadow = metrics.ShadowMargins();
      if (right > 0 && bottom > 0) {
        BitBlt(pictureDC, size.cx - right, 0, right, size.cy, cacheDC, cache->Width() - shadow.Right - right, at.Y,
               SRCCOPY);
        BitBlt(pictureDC, 0, size.cy - bottom, size.cx, bottom, cacheDC, at.X, cache->Height() - shadow.Bottom - bottom,
               SRCCOPY);
      }
    }
  }
  // GDI may still hold the copies above in its batch; they must reach the bitmap before the mask
  // drawing works on its pixels directly.
  GdiFlush();
  DrawMaskImage(picture.Dib(), {0, 0}, 0, MakeBackgroundInfo(&picture.Dib(), 0, 0), grip, mbNormal);
  BitBlt(dc, at.X, at.Y, size.cx, size.cy, pictureDC, 0, 0, SRCCOPY);
}

// ---- the caption cover --------------------------------------------------------------------------

void TsSkinProvider::CoverWindowProc(TMessage& message) {
  // Swallowing the erase keeps the cover from being filled with a background before its own paint
  // runs.
  if (message.Msg == WM_ERASEBKGND) return;
  captionCoverHook_->CallSaved(message);
}

// Lays a borderless form over the caption, or over the whole form when asked. The cover is created
// at first use and kept; later calls only place it again. It does nothing while drawing is locked,
// an animation runs or the form has no window.
void TsSkinProvider::ShowCaptionCover(bool wholeForm) {
  if (!drawNonClientArea_ || ShowAnimationRunning || RedrawLockCount > 0 || (FormFlags & ffNoCaptionCover) ||
      !FormHandle())
    return;
  // A border form already carries the title itself, leaving only the menu line to cover; without a
  // menu there is nothing to do.
  if (extBorderForm_ && !form_->Menu()) return;
  const bool mdiChild = form_->FormStyle() == fsMDIChild;
  // The child's own parent, for both its drawing lock and its client window.
  TCustomForm* parentForm = mdiChild ? MDIParentForm() : nullptr;
  // While the parent holds its drawing, the child's caption is not drawn by the system either.
  if (parentForm) {
    if (TsSkinProvider* parent = LiveMDIParent(); parent && parent->form_ == parentForm && parent->RedrawLockCount > 0)
      return;
  }
  if (!captionCover_) {
    captionCover_ = new TForm(Application);
    captionCover_->AfterConstruction();
    captionCover_->SetTag(kUnskinnedTag);
    captionCover_->OnPaint = TNotifyEvent(this, &TsSkinProvider::CoverPaint);
    captionCover_->SetBorderStyle(bsNone);
    captionCoverComponent_ = captionCover_;
    // Lets Notification hear of the cover being freed by someone else, such as its owner, the
    // application.
    captionCover_->FreeNotification(this);
    captionCoverHook_ =
        TacWindowProcHook::Install(captionCover_, TWndMethod(this, &TsSkinProvider::CoverWindowProc));
  }
  // Hidden while it is moved; SetWindowPos below shows it at its new place without activating it.
  captionCover_->SetVisible(false);
  const HWND window = form_->Handle();
  RECT bounds{};
  GetWindowRect(window, &bounds);
  TRect place{bounds.left, bounds.top, bounds.right, bounds.top};
  const TacFrameMetrics metrics = FrameMetrics();
  if (extBorderForm_) {
    const Integer frame = FormFrameWidth(metrics.Facts().Style, nullptr, false, metrics.Facts().System);
    const Integer height = metrics.MenuLineHeight() * MenuLineCount() + 1;
    // Covers the menu line alone. With one line of height 20, the height is 20 * 1 + 1 = 21 and
    // the bottom lies 22 below the top. The top is found by going back from the end of the top
    // frame and taking off the shadows, which lie outside the window.
    place.Top = bounds.top + metrics.TopFrameHeight(MenuLineCount()) - height - metrics.ShadowMargins().Top -
                metrics.BorderFormTopShadow();
    place.Left = bounds.left + frame;
    place.Right = bounds.right - frame;
    place.Bottom = place.Top + height + 1;
  } else {
    place.Bottom = bounds.top + (wholeForm ? bounds.bottom - bounds.top : metrics.TopStripHeight());
  }
  // Inserting behind the window that precedes the form puts the cover directly above the form and
  // below everything already over it. A topmost form needs a topmost cover.
  HWND after = (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? HWND_TOPMOST : GetWindow(window, GW_HWNDPREV);
  // A child's cover is a top-level window over the parent's client, where the child's caption is
  // seen: placed past the parent's aligned controls, above every other window.
  if (mdiChild) {
    // The child's Left and Top are in its MDI client window's coordinates: inside the parent's
    // aligned controls and the client window's sunken edge.
    if (const HWND mdiClient = parentForm ? parentForm->ClientHandle() : nullptr) {
      POINT at{form_->Left(), form_->Top()};
      ::ClientToScreen(mdiClient, &at);
      place = Bounds(at.x, at.y, form_->Width(), metrics.TopStripHeight());
    }
    after = HWND_TOP;
  }
  SetWindowPos(captionCover_->Handle(), after, place.Left, place.Top, place.Width(), place.Height(),
               SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
}

// The hook goes first, while its form still exists. The component pointer is cleared before the
// free, so the removal notice that follows finds no match and does not release the hook a second
// time.
void TsSkinProvider::HideCaptionCover() {
  if (!captionCover_) return;
  captionCoverHook_->Release();
  captionCoverHook_ = nullptr;
  captionCoverComponent_ = nullptr;
  FreeComponent(std::exchange(captionCover_, nullptr));
}

}  // namespace tervane

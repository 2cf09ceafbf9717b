/*
 * Runs the life of a handler that skins one window. Initialize switches the visual style off,
 * saves the standard parameters and hooks the window; from then on WndProc sees each message
 * first, deals with a few itself and hands the rest to CommonHandling, which tries the skin
 * commands and otherwise calls the saved routine. Release and window destruction undo the hooking
 * and restore the saved parameters. The skin data, borrowed or owned, is the state shared by all
 * these steps, and its BackgroundChanged flag asks for a new cache.
 */
#include "skin/controls/base/MainWnd.h"

#include "platform/graphics/Colors.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/controls/base/HandlerRoutes.h"
#include "skin/engine/commondata/CommonMessages.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/controltree/ThemeEntry.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/library/ControlKinds.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/utilities/SkinProperties.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

namespace {
// One value for the whole process, copied by Initialize; a later change does not reach handlers
// already initialised.
bool dialogModeDefault = false;
}  // namespace

bool DialogModeDefault() { return dialogModeDefault; }
void SetDialogModeDefault(bool value) { dialogModeDefault = value; }

// Skin data passed in is borrowed and must outlive its use here; without any, the handler creates
// and owns its own. A manager passed in wins over the one the skin data names.
TacMainWnd::TacMainWnd(HWND window, TsCommonData* skinData, TacSkinTables* manager)
    : SkinManager(manager), handle_(window) {
  if (skinData) {
    skinData_ = skinData;
    if (!manager) SkinManager = skinData->GetSkinManager();
  } else {
    ownedData_ = std::make_unique<TsCommonData>(nullptr, true);
    skinData_ = ownedData_.get();
  }
}

TacMainWnd::~TacMainWnd() = default;

// The result is a TsSkinProvider or null, although the type says less. The static_casts in this
// class rely on that.
TComponent* TacMainWnd::OwnerProvider() const {
  return skinData_ ? dynamic_cast<TsSkinProvider*>(skinData_->OwnerObject) : nullptr;
}

void TacMainWnd::SwitchThemeOff(const AnsiString& section, bool repaint) {
  TSetWindowTheme setTheme = SetWindowThemeEntry();
  if (!setTheme || IsMenuWindow() || section == "DIALOG" || KeepsVisualStyle(repaint)) return;
  const auto* provider = static_cast<TsSkinProvider*>(OwnerProvider());
  if (provider && !provider->DrawNonClientArea()) return;
  // Blank names match no theme class, which makes the system draw the window without its visual
  // style.
  setTheme(handle_, L" ", L" ");
  // Remembered so that GiveVisualStyleBack and the failure path in Initialize undo only what was
  // done here.
  themeSwitchedOff_ = true;
}

void TacMainWnd::GiveVisualStyleBack() {
  if (!themeSwitchedOff_) return;
  // Cleared before the call, so a second call does nothing.
  themeSwitchedOff_ = false;
  if (TSetWindowTheme setTheme = SetWindowThemeEntry(); setTheme && ::IsWindow(handle_))
    setTheme(handle_, nullptr, nullptr);
}

void TacMainWnd::PrepareSection(const AnsiString& section) {
  // A section the owner has already chosen wins over the handler's default.
  if (skinData_->SkinSection.empty()) skinData_->SetSkinSection(section);
}

// The order matters: the standard parameters and the caption are read before the hook goes in, and
// Created runs only once hooking has succeeded. If a step in the try block fails, the exception
// goes on to the caller after the visual style is given back.
void TacMainWnd::Initialize(const AnsiString& section, bool repaint) {
  SwitchThemeOff(section, repaint);
  try {
    PrepareSection(section);
    DialogMode = DialogModeDefault();
    SaveStdParams();
    SkinParamsApplied = false;
    WindowText = ReadWindowCaptionAnsi(handle_);
    HookHandler(repaint);
  } catch (...) {
    // Not hooked: the window keeps the look it had, its visual style included.
    if (TSetWindowTheme setTheme = SetWindowThemeEntry(); setTheme && themeSwitchedOff_)
      setTheme(handle_, nullptr, nullptr);
    throw;
  }
  if (TControl* owner = skinData_->OwnerControl) {
    // The style is kept as it was before csOpaque is added, for BeforeRelease to put back.
    SavedControlStyle = owner->ControlStyle();
    owner->SetControlStyle(TControlStyle(SavedControlStyle).Include(csOpaque));
  }
  Created(section);
}

// A provider's form comes first, then the owner control, both hooked through WindowProc; a window
// with neither is subclassed.
void TacMainWnd::HookWindow() {
  ScrollMessageBusy = false;
  if (auto* provider = static_cast<TsSkinProvider*>(OwnerProvider()); provider && provider->Form())
    Hook(MakeWindowProcRoute(*provider->Form(), handle_, *this));
  else if (skinData_->OwnerControl)
    Hook(MakeWindowProcRoute(*skinData_->OwnerControl, handle_, *this));
  else
    Hook(MakeSubclassRoute(handle_, *this));
}

void TacMainWnd::BeforeRelease() {
  // The control and the window get their own look back while they exist; a window destroyed
  // first has nothing left to restore.
  const bool alive = !Unhooked() && Route() && Route()->WindowAlive();
  if (!alive) return;
  if (TControl* owner = skinData_ ? skinData_->OwnerControl : nullptr; owner && !SavedControlStyle.Empty())
    owner->SetControlStyle(SavedControlStyle);
  RestoreStdParams();
  TSetWindowTheme setTheme = SetWindowThemeEntry();
  const auto* provider = static_cast<TsSkinProvider*>(OwnerProvider());
  // A list view under desktop composition kept its visual style: it gets none given back.
  const bool keptListView = skinData_ && skinData_->ControlKind == ckListView && DwmCompositionEnabled();
  // SwitchThemeOff leaves the style alone for a provider that does not draw the non-client area,
  // so there is nothing to give back in that case.
  if (setTheme && (!provider || provider->DrawNonClientArea()) && !keptListView) setTheme(handle_, nullptr, nullptr);
}

// A window already unhooked counts as success. Otherwise the parameters are restored and the frame
// is redrawn whatever Unhook answers, and that answer is passed on.
bool TacMainWnd::UnhookWindow(bool frameChange) {
  if (Unhooked()) return true;
  const bool ok = Unhook();
  RestoreStdParams();
  if (::IsWindow(handle_) && ::IsWindowVisible(handle_)) RedrawWindowFrame(handle_, frameChange);
  return ok;
}

void TacMainWnd::ReadGeometry() {
  GetWndGeometry(handle_, ParentHwnd, WindowRect, ParentOffset, WindowSize, ParentWindowRect);
}

// Asks the skin data on each call and does not use the SkinManager field that the constructor set.
TacSkinTables* TacMainWnd::DataManager() const { return skinData_ ? skinData_->GetSkinManager() : nullptr; }

bool TacMainWnd::SkinIsActive() const {
  TacSkinTables* manager = DataManager();
  return manager && manager->LoadedSkin().Active;
}

// A case that returns has finished with the message; one that breaks only adds something and lets
// CommonHandling pass the message on.
void TacMainWnd::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY:
      if (skinData_ && skinData_->GlowId != -1) ReleaseGlowEffect(skinData_->GlowId);
      // The window's own routine first; a handler no longer in the chain (it gave the window back
      // but a later party still routes through it) only passes the message on, never sends it to
      // the window again (that would come back here).
      CallSavedProc(message);
      // Both destroy messages come through here; once the first has unhooked the window, the
      // second skips this block. A result other than 0 from the saved routine leaves the hook in
      // place.
      if (!Unhooked() && message.Result == 0) {
        try {
          UnhookWindow(false);
        } catch (...) {
          // The window goes on being destroyed whatever the unhooking met.
        }
      }
      // WM_NCDESTROY is the last message a window receives, so the final step waits for it and
      // comes after the saved routine.
      if (message.Msg == WM_NCDESTROY) WindowGoing();
      return;
    case WM_SIZE:
      if (skinData_) skinData_->BackgroundChanged = true;
      break;
    case WM_SETTEXT:
      // The saved routine stores the new caption first; read earlier, WindowText would keep the
      // old one.
      CallSavedProc(message);
      WindowText = ReadWindowCaptionAnsi(handle_);
      return;
    case WM_CONTEXTMENU:
      // Runs before the message is passed on, so the popup menu is hooked by the time the saved
      // routine can open it.
      HookContextPopup();
      break;
    case WM_MOUSEMOVE:
      // Mouse moves come in a stream; comparing with HoverWindow keeps this to the first one over
      // the window.
      if (TsSkinManager* manager = DefaultManager();
          manager && !manager->Designing() && ::IsWindowEnabled(handle_) && manager->HoverWindow() != handle_)
        manager->SetActiveControl(handle_);
      break;
    case WM_PRINT:
      // The wParam of WM_PRINT is the device context to draw in, and it travels on to the paint
      // handler unchanged.
      message.Result = ::SendMessageA(handle_, WM_PAINT, message.WParam, message.LParam);
      return;
    case WM_UPDATEUISTATE:
      // Swallowed: the saved routine does not see it.
      return;
    default:
      break;
  }
  CommonHandling(message);
}

void TacMainWnd::HookContextPopup() {
  if (!skinData_ || !skinData_->OwnerControl || !skinData_->OwnerControl->PopupMenu()) return;
  TsSkinManager* manager = ManagerOf(reinterpret_cast<NativeInt>(DataManager()));
  if (manager && manager->SkinableMenus())
    manager->SkinableMenus()->HookPopup(skinData_->OwnerControl->PopupMenu(), manager->Active());
}

void TacMainWnd::CommonHandling(TMessage& message) {
  // False from HandleBaseCommand does not mean failure but that the saved routine should see the
  // message as well. Skin commands that arrive while no skin is active go straight to that
  // routine.
  if (!IsSkinCommand(message) || !SkinIsActive() || !HandleBaseCommand(message)) CallSavedProc(message);
}

// Uses skinData_ without a check: CommonHandling calls this only after SkinIsActive, which is
// false without skin data.
bool TacMainWnd::HandleBaseCommand(TMessage& message) {
  TsCommonData& data = *skinData_;
  const NativeInt ownManager = reinterpret_cast<NativeInt>(DataManager());
  const bool trusted = SkinCommandIsTrusted(message);
  switch (SkinCommandOf(message)) {
    case scSkinApplied:
      // The lParam is only compared with this window's manager, not followed, so a command meant
      // for another manager changes nothing here.
      if (message.LParam == ownManager) {
        data.UpdateIndexes();
        data.BackgroundChanged = true;
        BroadcastSkinMessage(data.OwnerControl, handle_, message);
      }
      return false;
    case scSkinRemoved:
      if (message.LParam == ownManager) RestoreStdParams();
      return false;
    case scReloadLook:
      if (message.LParam != ownManager) return false;
      data.UpdateIndexes();
      data.BackgroundChanged = true;
      data.SetUpdating(false);
      if (::IsWindowVisible(handle_)) ::SendMessageA(handle_, WM_PAINT, 0, 0);
      return true;
    case scUpdateFinished:
      if (!data.Updating) return false;
      data.Updating = false;
      // IsUpdating decides afresh; while it still answers true, the flag stays set and the redraw
      // is left out.
      data.Updating = data.IsUpdating();
      if (!data.Updating)
        ::RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      return true;
    case scQueryHandled:
      message.Result = 1;
      return true;
    case scQueryUpdating:
      message.Result = data.Updating ? 1 : 0;
      return true;
    case scAssignSection:
      // The lParam is followed as an address only when SkinCommandIsTrusted accepts the message.
      if (message.LParam != 0 && trusted)
        data.SetSkinSection(reinterpret_cast<const TacSectionInfo*>(message.LParam)->Name);
      return false;
    case scQueryPatterned:
      if (!data.OwnerControl) return false;
      HandleSkinCommand(message, &data);
      return true;
    case scQueryBackgroundColour:
      // Cleared so that an answer from the window's own routine can be recognised; the skin data's
      // colour is used only when that routine leaves 0.
      message.Result = 0;
      CallSavedProc(message);
      if (message.Result == 0) message.Result = static_cast<NativeInt>(data.GetBackgroundColour(0, handle_));
      return true;
    case scRebuildCache:
      PaintWindowBackgroundCache(&data, handle_, false);
      return false;
    case scQueryBackground:
      if (message.LParam != 0 && trusted) {
        data.AnswerBackgroundQuery(*reinterpret_cast<TsBackgroundQuery*>(message.LParam), 0, handle_);
        // 1 as every receiver that answers the question says; senders read the record, not this.
        message.Result = 1;
      }
      return true;
    case scSetPrintTarget:
      // A device context in lParam starts printing and 0 ends it, which also resets PrintTarget to
      // null.
      if (message.LParam != 0)
        data.SkinState |= ssPrinting;
      else
        data.SkinState &= static_cast<Word>(~ssPrinting);
      data.PrintTarget = reinterpret_cast<HDC>(message.LParam);
      return false;
    case scQueryAppObject:
      message.Result = reinterpret_cast<NativeInt>(static_cast<TObject*>(Application));
      return true;
    default:
      return false;
  }
}

TacMainWnd* GetWindowHandler(HWND window) {
  void* value = WindowHandlerProperty(window);
  // The property is a bare address that may outlast its handler, so it is checked against the live
  // handlers before the cast. A live handler that is not a TacMainWnd gives null.
  if (!TacHandlerCore::IsLiveHandler(value)) return nullptr;
  return dynamic_cast<TacMainWnd*>(static_cast<TacHandlerCore*>(value));
}

void RedrawWindowFrame(HWND window, bool frameChange) {
  // With SWP_FRAMECHANGED the system recalculates the frame; the other branch only repaints it,
  // where a wParam of 1 stands for the whole frame.
  if (frameChange)
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  else
    ::SendMessageA(window, WM_NCPAINT, 1, 0);
}

void GetWndGeometry(HWND window, HWND& parent, TRect& windowRect, TPoint& parentOffset, TSize& size,
                    TRect& parentRect) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  windowRect = TRect{rect.left, rect.top, rect.right, rect.bottom};
  parent = ::GetParent(window);
  RECT parentBounds{};
  // Without a parent, parentRect keeps the value the caller passed in.
  if (parent && ::GetWindowRect(parent, &parentBounds))
    parentRect = TRect{parentBounds.left, parentBounds.top, parentBounds.right, parentBounds.bottom};
  size.cx = windowRect.Width() > 0 ? windowRect.Width() : 0;
  size.cy = windowRect.Height() > 0 ? windowRect.Height() : 0;
  POINT origin{rect.left, rect.top};
  // Without a parent this is skipped, and parentOffset is then the window's screen position.
  if (parent) ::ScreenToClient(parent, &origin);
  parentOffset = TPoint{origin.x, origin.y};
}

void BroadcastSkinMessage(TControl* ownerControl, HWND window, TMessage& message) {
  // A control with a window passes the message to its child controls, and a window without a
  // control passes it to its child windows. An owner without a window of its own has no children,
  // so nothing is sent.
  if (auto* container = dynamic_cast<TWinControl*>(ownerControl))
    BroadcastToControls(container, message);
  else if (!ownerControl)
    BroadcastToChildWindows(window, message);
}

void NotifyTopLevelOfChange(HWND window) {
  // GetParent gives the owner of a popup window, so the climb also crosses from an owned window to
  // its owner. A null window sends nothing.
  HWND top = window;
  while (HWND parent = ::GetParent(top)) top = parent;
  if (top) SendSkinCommand(top, scAttachControl, 0);
}

void SetOrdPropertyIfPublished(TControl* control, std::string_view name, Integer value) {
  if (control && HasPublishedProperty(control, name)) SetOrdPropertyByName(control, name, value);
}

TColor GetPublishedColour(TControl* control, std::string_view name) {
  // The 0 for a missing property cannot be told apart from black.
  if (!control || !HasPublishedProperty(control, name)) return 0;
  return ColorToRGB(static_cast<TColor>(GetOrdPropertyByName(control, name)));
}

}  // namespace tervane

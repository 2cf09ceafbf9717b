#include "skin/engine/manager/SkinManager.h"

#include <utility>

#include "platform/system/Process.h"
#include "platform/text/Locale.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/manager/CBTHook.h"
#include "skin/engine/manager/SkinMessageBox.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/ui/LayeredWindows.h"

namespace tervane {

namespace {
TacMenuSkinnerFactory menuSkinnerFactory = nullptr;

// The start-up notice of the skinning library, once a process (when the first manager is made):
// with "/acver" (in any letter case) on the command line, a box names the library and its version.
// Nothing of the library runs from a static initialiser (no order among the files' start-ups, and a
// box shown there would come before the program and its application object exist): the first
// manager is the library's first use, and a program that makes none has no skinning to name.
void NotifyLibraryVersionOnce() {
  static bool told = false;
  if (std::exchange(told, true)) return;
  bool asked = false;
  for (Integer i = 1; i <= ParamCount(); ++i) asked = asked || AnsiLowerCase(ParamStr(i)) == "/acver";
  if (asked)
    SkinMessageBoxEx(nullptr, "Tervane skinning library v" + AnsiString(kSkinLibraryVersion), mtCustom, -1, -1, 0,
                     TMsgDlgButtons{mbOK});
}
}  // namespace

void SetMenuSkinnerFactory(TacMenuSkinnerFactory factory) { menuSkinnerFactory = factory; }

TsSkinManager* DefaultManager() { return dynamic_cast<TsSkinManager*>(DefaultManagerCore()); }

TsSkinManager* ManagerOf(NativeInt param) { return dynamic_cast<TsSkinManager*>(LiveManagerOf(param)); }

TsSkinManager::TsSkinManager(TComponent* owner) : TacSkinManagerCore(owner) {
  NotifyLibraryVersionOnce();
  // No platform check before the hook: the program runs on Windows 7 and later only (built with
  // _WIN32_WINNT 0x0601), always a Windows NT, where the application's window takes the hook.
  if (DefaultManagerCore() == this && !Designing() && Application != nullptr) {
    Application->HookMainWindow(TWindowHook(this, &TsSkinManager::MainWindowHook));
    mainWindowHooked_ = true;
  }
  if (menuSkinnerFactory != nullptr) skinableMenus_ = menuSkinnerFactory(*this);
}

TsSkinManager::~TsSkinManager() {
  // Withdraws the skin while the whole manager still exists, flagged as going.
  Destroying();
  SetActive(false);
  RemoveCBTHook();
  if (mainWindowHooked_ && Application != nullptr)
    Application->UnhookMainWindow(TWindowHook(this, &TsSkinManager::MainWindowHook));
  if (hoverGraphicControl_ != nullptr) hoverGraphicControl_->RemoveFreeNotification(this);
}

void TsSkinManager::Loaded() {
  if (menuSupport_.IcoLineSkin.empty()) menuSupport_.IcoLineSkin = "ICOLINE";
  TacSkinManagerCore::Loaded();
}

void TsSkinManager::Notification(TComponent* component, TOperation operation) {
  TacSkinManagerCore::Notification(component, operation);
  // The hovered graphic control is not owned: forget it when it goes.
  if (operation == opRemove && component == hoverGraphicControl_) hoverGraphicControl_ = nullptr;
}

bool TsSkinManager::LayeredWindowsAvailable() const { return tervane::LayeredWindowsAvailable(); }

void TsSkinManager::InstallCBTHook() {
  if (!IsDefault() || Designing() || CBTHookInstalled) return;
  CBTHookInstalled = true;
  InstallThreadCBTHook();
}

void TsSkinManager::RemoveCBTHook() {
  if (!IsDefault() || Designing() || !CBTHookInstalled) return;
  RemoveThreadCBTHook();
  CBTHookInstalled = false;
}

void TsSkinManager::ShowLoadError(const AnsiString& text) { ShowSkinError(text); }

void TsSkinManager::ShowNotice(const AnsiString& text) {
  SkinMessageBoxEx(nullptr, text, mtCustom, -1, -1, 0, TMsgDlgButtons{mbOK});
}

void TsSkinManager::SkinnedPopupsChanged() {
  if (!Designing() && SkinnedPopups() && skinableMenus_ && IsDefault()) skinableMenus_->UpdateActive();
}

bool TsSkinManager::MainWindowHook(TMessage& message) {
  TacSkinChangeSlots* slots = SkinChangeSlots();
  return slots != nullptr && slots->MainWindowMessage(*this, message);
}

void TsSkinManager::SetActiveControl(HWND window) {
  if (window == hoverWindow_) return;
  if (hoverWindow_ != nullptr && hoverGraphicControl_ != nullptr) {
    SetHoverGraphicControl(nullptr);
    if (hoverGraphicControl_ != nullptr) return;
  }
  // The hover is recorded before the commands go out: a receiver of scHoverStart shows its hot
  // look only when the hover is its own.
  const HWND previous = std::exchange(hoverWindow_, window);
  if (previous != nullptr) SendSkinCommand(previous, scHoverEnd, ManagerParam());
  if (window != nullptr) SendSkinCommand(window, scHoverStart, ManagerParam());
}

void TsSkinManager::SetHoverGraphicControl(TControl* control) {
  if (control == hoverGraphicControl_) return;
  if (control == nullptr && hoverGraphicControl_ != nullptr) {
    const NativeInt answer = PerformSkinCommand(hoverGraphicControl_, scQueryCommonData);
    const auto* state = dynamic_cast<const TacHoverState*>(reinterpret_cast<TObject*>(answer));
    if (answer != 0 && state != nullptr && state->MouseIsAbove()) return;
  }
  TControl* previous = hoverGraphicControl_;
  if (previous != nullptr) previous->RemoveFreeNotification(this);
  hoverGraphicControl_ = control;
  if (control != nullptr) control->FreeNotification(this);
  if (control != nullptr && hoverWindow_ != nullptr) SetActiveControl(nullptr);
  if (previous != nullptr) PerformSkinCommand(previous, scHoverEnd, ManagerParam());
}

void TsSkinManager::ApplySkinFromEditor(TMessage& message) {
  if (message.Msg != WM_COPYDATA || message.LParam == 0) return;
  const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(message.LParam);
  const auto record = ReadEditorRecord(message.WParam, block->lpData, block->cbData);
  if (!record) return;
  ApplyEditorRecord(*record);
  message.Result = 1;
}

}  // namespace tervane

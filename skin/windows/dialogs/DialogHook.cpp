#include "skin/windows/dialogs/DialogHook.h"

#include <array>
#include <memory>
#include <utility>

#include "platform/text/Locale.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/manager/CBTHook.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/provider/SkinnedForms.h"

namespace tervane {

namespace dialog_hook {

// Class atoms of the system's windows.
constexpr UINT_PTR kPopupMenuAtom = 0x8000;
constexpr UINT_PTR kDialogAtom = 0x8002;

// A form's Tag with all these bits set keeps the form unskinned (-98, -1, -2, -33, ...).
constexpr NativeInt kUnskinnedTag = -98;

constexpr std::array<std::string_view, 2> kExcludedFormClasses{"TApplication", "TfcPopup"};

std::vector<TacProvider*> hookProviders;
std::vector<TacAdaptedHandlerPtr> popupMenuHandlers;

bool ApplicationGoing() {
  return Application == nullptr || Application->ComponentState().Contains(csDestroying);
}

bool SkinnedAlready(HWND window) { return SendSkinQuery(window, scQueryHandled); }

// The providers in the list that have no owner are the list's own.
void FreeListed(TacProvider* provider) {
  ForgetHookProvider(provider, true);
  FreeComponent(provider);
}

TacProvider* AddProvider(TComponent* owner) {
  auto provider = std::make_unique<TacProvider>(owner);
  hookProviders.push_back(provider.get());
  return provider.release();  // owned by the owner, or by the list without one
}

void FreeAllProviders() {
  // Freeing a form provider clears its own entry: walk a copy.
  const std::vector<TacProvider*> providers = hookProviders;
  for (TacProvider* provider : providers)
    if (provider) FreeListed(provider);
  hookProviders.clear();
}

void CreatedWindow(HWND window, const CBT_CREATEWNDA& created) {
  const CREATESTRUCTA* create = created.lpcs;
  if (!create) return;
  const auto atom = reinterpret_cast<UINT_PTR>(create->lpszClass);
  if (atom < 0x10000) {
    if (atom == kPopupMenuAtom) {
      TsSkinManager* manager = DefaultManager();
      TacPopupMenuHandlerFactory factory = PopupMenuHandlerFactory();
      if (manager && manager->SkinnedPopups() && factory && !SkinnedAlready(window))
        if (TacAdaptedHandlerPtr handler = factory(window, manager)) popupMenuHandlers.push_back(std::move(handler));
    } else if (atom == kDialogAtom) {
      SkinWindowIfNeeded(window);
    }
    return;
  }
  if (GetWindowClassText(window) == "TPUtilWindow") return;
  if (create->dwExStyle == 0 || create->style == 0) return;
  if (TCustomForm* mainForm = Application->MainForm())
    if (!mainForm->HandleAllocated() || mainForm->Handle() == window) return;
  if (::GetParent(window)) return;
  SkinWindowIfNeeded(window);
}

bool HasUnskinnedTag(const TComponent& form) { return (form.Tag() & kUnskinnedTag) == kUnskinnedTag; }

// A form of the application: its provider and form skinner, and those of an MDI parent's children.
bool SkinForm(TCustomForm* form, const AnsiString& className, const TsSkinManager& manager) {
  if (HasUnskinnedTag(*form) || IsExcludedFormClass(className)) return false;
  const TacSkinningRule rule = className == "TMessageForm" ? srStdDialogs : srStdForms;
  if (!manager.SkinningRules().Contains(rule)) return false;
  AddProvider(form)->AttachForm(form);
  if (form->FormStyle() == fsMDIForm) {
    for (Integer i = 0; i < form->MDIChildCount(); ++i) {
      TForm* child = form->MDIChildren(i);
      if (child->HandleAllocated() && SkinnedAlready(child->Handle())) continue;
      AddProvider(child)->AttachForm(child);
    }
  }
  return true;
}

// A window whose parent is the desktop. GetParent would answer a popup's owner: a dialog or message
// box owned by a window of the program is top-level all the same.
bool TopLevel(HWND window) { return ::GetAncestor(window, GA_PARENT) == ::GetDesktopWindow(); }

// Runs one step of skinning a dialog. When a child's handler could not be made the provider is
// freed with every handler it made: the dialog goes back to its own look whole rather than stay
// half skinned (a hooked frame never prepared); the hook's barrier reports the failure.
template <typename Step>
void FreeProviderOnError(TacProvider& provider, Step&& step) {
  try {
    step();
  } catch (...) {
    FreeListed(&provider);
    throw;
  }
}

bool SkinDialog(HWND window, const AnsiString& className, const TsSkinManager& manager) {
  if (className != "#32770" || !TopLevel(window) || !manager.SkinningRules().Contains(srStdDialogs)) return false;
  if (VisibleSkinnedDialogCount() >= 2 && !HasChildWindowOfClass(window, "toolbarwindow32")) return false;
  TacProvider* provider = AddProvider(nullptr);
  bool attached = false;
  FreeProviderOnError(*provider, [&] { attached = provider->AttachDialog(window); });
  if (!attached) FreeListed(provider);
  return true;
}

// A dialog without a handler of its own (none is registered) is finished when it is activated,
// before it paints: its children, made after its window, are hooked, and a message box goes to
// the place asked for (its own set-up centred it after the provider moved it). The dialog's handler
// does both otherwise.
void FinishWithoutHandler(TacProvider& provider, HWND window) {
  const TsSkinManager* manager = DefaultManager();
  if (provider.DialogHandler() || !manager || !manager->Active()) return;
  provider.MoveToMessageBoxPlace();
  FreeProviderOnError(provider, [&] { provider.SkinChildWindows(window); });
}

void BroadcastToDialogs(const TMessage& message) {
  const std::vector<TacProvider*> providers = hookProviders;
  for (TacProvider* provider : providers) {
    if (!provider || !provider->DialogHandler()) continue;
    const HWND window = provider->DialogWindow();
    if (::IsWindowVisible(window)) ::SendMessageA(window, message.Msg, message.WParam, message.LParam);
  }
}

// After a refresh of the skin: a dialog's handlers draw the new look only when the window is
// drawn anew.
void RedrawDialogs() {
  const std::vector<TacProvider*> providers = hookProviders;
  for (TacProvider* provider : providers) {
    if (!provider || !provider->DialogHandler()) continue;
    const HWND window = provider->DialogWindow();
    if (::IsWindowVisible(window))
      ::RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

void HookRemoved() {
  FreeSkinnedPopupMenus();
  FreeAllProviders();
}

}  // namespace dialog_hook

using namespace dialog_hook;

const std::vector<TacProvider*>& HookProviders() { return hookProviders; }

void ForgetHookProvider(const TacProvider* provider, bool every) {
  for (TacProvider*& entry : hookProviders) {
    if (entry != provider) continue;
    entry = nullptr;
    if (!every) return;
  }
}

bool IsExcludedFormClass(std::string_view className) {
  for (std::string_view excluded : kExcludedFormClasses)
    if (className == excluded) return true;
  return false;
}

AnsiString GetWindowClassText(HWND window) {
  std::array<char, 128> name{};
  const int length = ::GetClassNameA(window, name.data(), static_cast<int>(name.size()));
  return AnsiString(name.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

void DialogHookEvent(int code, WPARAM wParam, LPARAM lParam) {
  if (ApplicationGoing()) return;
  switch (code) {
    case HCBT_CREATEWND:
      if (wParam && lParam)
        CreatedWindow(reinterpret_cast<HWND>(wParam), *reinterpret_cast<const CBT_CREATEWNDA*>(lParam));
      break;
    case HCBT_DESTROYWND:
      ReleaseDeadDialogProviders();
      break;
    case HCBT_ACTIVATE:
      SkinWindowIfNeeded(reinterpret_cast<HWND>(wParam));
      break;
    default:
      break;
  }
}

bool SkinWindowIfNeeded(HWND window) {
  TsSkinManager* manager = DefaultManager();
  if (!manager || ApplicationGoing() || SkinnedAlready(window)) return false;
  const AnsiString className = GetWindowClassText(window);
  const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
  if ((style & WS_POPUP) && !(style & WS_BORDER)) return false;
  if (TacProvider* provider = FindDialogProvider(window)) {
    FinishWithoutHandler(*provider, window);
    return false;
  }
  TCustomForm* form = FindFormByHandle(window);
  if (form && !form->ComponentState().Contains(csLoading)) return SkinForm(form, className, *manager);
  return SkinDialog(window, className, *manager);
}

TCustomForm* FindFormByHandle(HWND window) {
  if (Screen == nullptr) return nullptr;
  for (Integer i = Screen->CustomFormCount() - 1; i >= 0; --i) {
    TCustomForm* form = Screen->CustomForms(i);
    if (!form || form->ComponentState().Contains(csDestroying)) continue;
    if (form->HandleAllocated() && form->Handle() == window) return form;
    if (form->FormStyle() != fsMDIForm) continue;
    for (Integer j = 0; j < form->MDIChildCount(); ++j) {
      TForm* child = form->MDIChildren(j);
      if (child->HandleAllocated() && child->Handle() == window) return child;
    }
  }
  return nullptr;
}

TacProvider* FindDialogProvider(HWND window) {
  // A form's provider has no dialog window: no window at all (the activation that goes to another
  // program names none) would find it, and its "dialog" would be every window on the screen.
  if (!window) return nullptr;
  if (Application != nullptr && Application->Terminated()) return nullptr;
  for (TacProvider* provider : hookProviders)
    if (provider && provider->DialogWindow() == window) return provider;
  return nullptr;
}

Integer VisibleSkinnedDialogCount() {
  Integer count = 0;
  for (const TacProvider* provider : hookProviders)
    if (provider && provider->DialogHandler() && ::IsWindowVisible(provider->DialogWindow())) ++count;
  return count;
}

bool HasChildWindowOfClass(HWND window, std::string_view lowerName) {
  for (HWND child = ::GetTopWindow(window); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (AnsiLowerCase(GetWindowClassText(child)) == lowerName) return true;
    if (HasChildWindowOfClass(child, lowerName)) return true;
  }
  return false;
}

void ReleaseDeadDialogProviders() {
  // By index: freeing handlers may run window code that adds to the list.
  for (std::size_t i = 0; i < hookProviders.size(); ++i) {
    TacProvider* provider = hookProviders[i];
    if (!provider || provider->FormSkinner()) continue;
    const TacDialogHandler* handler = provider->DialogHandler();
    const bool gone = handler ? handler->AdaptedUnhooked() : !::IsWindow(provider->DialogWindow());
    if (!gone) continue;
    hookProviders[i] = nullptr;
    FreeComponent(provider);
  }
}

void FreeSkinnedPopupMenus() {
  // Releasing a handler runs window code that may reach the list again.
  std::vector<TacAdaptedHandlerPtr> going;
  going.swap(popupMenuHandlers);
  going.clear();
}

Integer SkinnedPopupMenuCount() { return static_cast<Integer>(popupMenuHandlers.size()); }

std::vector<TacAdaptedHandler*> SkinnedPopupMenuHandlers() {
  std::vector<TacAdaptedHandler*> handlers;
  for (const TacAdaptedHandlerPtr& handler : popupMenuHandlers) handlers.push_back(handler.get());
  return handlers;
}

TacDialogSkinning::TacDialogSkinning() {
  SetCBTHookHandler(&DialogHookEvent);
  SetCBTHookRemovedHandler(&HookRemoved);
  SetSkinnedDialogsBroadcast(&BroadcastToDialogs);
  SetSkinnedDialogsRedraw(&RedrawDialogs);
  SetSkinWindowEntry(&SkinWindowIfNeeded);
}

TacDialogSkinning::~TacDialogSkinning() {
  SetSkinWindowEntry(nullptr);
  SetSkinnedDialogsBroadcast(nullptr);
  SetSkinnedDialogsRedraw(nullptr);
  SetCBTHookRemovedHandler(nullptr);
  SetCBTHookHandler(nullptr);
  HookRemoved();
}

}  // namespace tervane

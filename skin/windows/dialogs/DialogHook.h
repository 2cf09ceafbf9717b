#pragma once
// The dialog hook (Windows): through the default manager's thread CBT hook it skins the windows
// that carry no form skinner of their own, when they are created or activated: the program's
// other forms (a form skinner made at run time, under the manager's rule srStdForms), the
// platform's message forms "TMessageForm" and the system's dialogs and message boxes "#32770"
// (under srStdDialogs), each through a dialog provider (DialogProvider.h) kept in the hook's list;
// and popup menu windows "#32768" (under SkinnedPopups) through the popup-menu handler's slot.
// Destroying any window frees the providers whose dialogs are gone; removing the hook frees every
// provider and popup-menu handler it made, which gives the windows their own look back.
//
// A program that skins dialogs holds one TacDialogSkinning while it runs (one at a time, main
// thread only); freed, it frees what the hook made and lets the hook pass every event on.

#include <vector>

#include "platform/core/Types.h"
#include "platform/core/Win32.h"
#include "platform/ui/windows/Forms.h"
#include "skin/windows/dialogs/DialogProvider.h"

namespace tervane {

// `HookProviders`: the providers the hook made, in their order; an entry is null once its provider
// went (the list keeps its length until the hook is removed).
const std::vector<TacProvider*>& HookProviders();
// Replaces the provider's first entry (with `every`, each entry) by null.
void ForgetHookProvider(const TacProvider* provider, bool every = false);

// `CBTHookProc`'s part: one event of the thread's CBT hook (the next hook is called anyway).
void DialogHookEvent(int code, WPARAM wParam, LPARAM lParam);
// `SkinWindowIfNeeded`: skins a top-level window when the rules allow; true when a provider was
// made for it (even when its dialog could not be attached).
bool SkinWindowIfNeeded(HWND window);
// `GetWindowClassText`: the window's class name (at most 127 characters).
AnsiString GetWindowClassText(HWND window);
// `FindFormByHandle`: the screen's form (or an MDI parent's child) with this window, the last
// form first; forms being destroyed are skipped.
TCustomForm* FindFormByHandle(HWND window);
// `FindDialogProvider`: the provider whose dialog is the window; null once the application is told
// to terminate.
TacProvider* FindDialogProvider(HWND window);
// `VisibleSkinnedDialogCount`: providers whose dialog handler's window is visible.
Integer VisibleSkinnedDialogCount();
// `HasChildWindowOfClass`: a descendant whose class name, lower-cased, is `lowerName`.
bool HasChildWindowOfClass(HWND window, std::string_view lowerName);
// `ReleaseDeadDialogProviders`: frees the providers whose dialog is gone (its handler let go of
// the window, or, without a handler, the window no longer exists); their entries become null.
void ReleaseDeadDialogProviders();
// `FreeSkinnedPopupMenus`: frees every popup-menu handler the hook made (the list is empty
// before the first is freed, so a handler freed in its own dispatch finds it so).
void FreeSkinnedPopupMenus();
// The popup-menu handlers living.
Integer SkinnedPopupMenuCount();
// `PopupMenuHandlers`: the popup-menu handlers the hook made, in their order.
std::vector<TacAdaptedHandler*> SkinnedPopupMenuHandlers();

// The window classes of forms that are never skinned ("TApplication", "TfcPopup").
bool IsExcludedFormClass(std::string_view className);

class TacDialogSkinning {
 public:
  TacDialogSkinning();
  ~TacDialogSkinning();
  TacDialogSkinning(const TacDialogSkinning&) = delete;
  TacDialogSkinning& operator=(const TacDialogSkinning&) = delete;
};

}  // namespace tervane

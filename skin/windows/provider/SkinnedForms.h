#pragma once
// The process-wide list of forms that carry a form skinner: a form is listed while its skinner
// hooks it. And the two broadcasts through which the skin manager speaks to every form: to the
// application's forms (those not skinned yet) and then to the listed ones, so that each form hears
// a message once. Main thread only.

#include <functional>
#include <vector>

#include "platform/core/Messages.h"
#include "platform/ui/windows/Forms.h"

namespace tervane {

// `RegisterSkinnedForm`: appends the form.
void RegisterSkinnedForm(TCustomForm* form);
// `UnregisterSkinnedForm`: takes every entry of the form out (the order of the others is not
// kept); a form not listed changes nothing. Compares the pointer only, so a form being destroyed
// may be named.
void UnregisterSkinnedForm(const TCustomForm* form);
const std::vector<TCustomForm*>& SkinnedForms();

// `BroadcastToApplicationForms`: every form the application owns, last first, that is not an MDI
// child, neither destroyed nor loading and not skinned already (it does not answer scQueryHandled
// with 1) gets the message through its window, then its controls (and an MDI parent's client
// window); then `BroadcastToSkinnedForms`.
void BroadcastToApplicationForms(TMessage& message);
// `BroadcastToSkinnedForms`: every listed form not being destroyed gets the message through its
// window (through its procedure while it has none), then its controls and an MDI parent's client
// window; then the skinned dialogs (SetSkinnedDialogsBroadcast).
void BroadcastToSkinnedForms(TMessage& message);

// The dialog skinning's part of BroadcastToSkinnedForms: its visible skinned dialogs get the
// message. Null (no dialog skinning): none.
using TacDialogsBroadcast = std::function<void(const TMessage& message)>;
void SetSkinnedDialogsBroadcast(TacDialogsBroadcast broadcast);
// And its redraw of those dialogs after a refresh of the skin (`RefreshAll`): their windows are
// skinned by handlers, not by a form skinner, and are drawn anew only when told. Null: none.
using TacDialogsRedraw = std::function<void()>;
void SetSkinnedDialogsRedraw(TacDialogsRedraw redraw);
void RedrawSkinnedDialogs();

// The dialog skinning's entry for one top-level window (`SkinWindowIfNeeded`): a window without a
// skinner of its own gets one when the manager's rules allow; true when one was made. Without
// dialog skinning (null) nothing is skinned.
using TacSkinWindowEntry = std::function<bool(HWND window)>;
void SetSkinWindowEntry(TacSkinWindowEntry entry);
bool SkinWindowThroughHook(HWND window);

}  // namespace tervane

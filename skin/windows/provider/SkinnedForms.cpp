/*
 * Keeps the list of skinned forms and passes messages to them and their controls. A broadcast to
 * the application's forms leaves out those that report themselves skinned, then hands the same
 * message to the broadcast over the list, which ends with the dialogs' callback. The callbacks are
 * slots filled through setters and skipped while empty. The list holds bare pointers and owns no
 * form, so a form must be unregistered before its memory goes.
 */
#include "skin/windows/provider/SkinnedForms.h"

#include <algorithm>

#include "platform/ui/windows/Application.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane {

namespace {

// A function-local static exists from its first use, so registering works even during static
// initialisation.
std::vector<TCustomForm*>& Registry() {
  static std::vector<TCustomForm*> forms;
  return forms;
}

TacDialogsBroadcast& DialogsBroadcast() {
  static TacDialogsBroadcast broadcast;
  return broadcast;
}

TacDialogsRedraw& DialogsRedraw() {
  static TacDialogsRedraw redraw;
  return redraw;
}

TacSkinWindowEntry& SkinWindowEntry() {
  static TacSkinWindowEntry entry;
  return entry;
}

// The message to the form's window (through its procedure while it has none), its controls and an
// MDI parent's client window.
void SendToFormAndControls(TCustomForm* form, TMessage& message) {
  if (form->HandleAllocated()) {
    message.Result = ::SendMessageA(form->Handle(), message.Msg, message.WParam, message.LParam);
  } else {
    form->Perform(message.Msg, message.WParam, message.LParam);
  }
  BroadcastToControls(form, message);
  if (form->FormStyle() == fsMDIForm && form->ClientHandle() != nullptr)
    ::SendMessageA(form->ClientHandle(), message.Msg, message.WParam, message.LParam);
}

}  // namespace

void RegisterSkinnedForm(TCustomForm* form) {
  // Null is ignored, but a form registered twice is listed twice.
  if (form) Registry().push_back(form);
}

void UnregisterSkinnedForm(const TCustomForm* form) {
  auto& forms = Registry();
  forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
}

const std::vector<TCustomForm*>& SkinnedForms() { return Registry(); }

void SetSkinnedDialogsBroadcast(TacDialogsBroadcast broadcast) { DialogsBroadcast() = std::move(broadcast); }

void SetSkinnedDialogsRedraw(TacDialogsRedraw redraw) { DialogsRedraw() = std::move(redraw); }

void RedrawSkinnedDialogs() {
  if (DialogsRedraw()) DialogsRedraw()();
}

void SetSkinWindowEntry(TacSkinWindowEntry entry) { SkinWindowEntry() = std::move(entry); }

bool SkinWindowThroughHook(HWND window) { return window && SkinWindowEntry() && SkinWindowEntry()(window); }

void BroadcastToApplicationForms(TMessage& message) {
  if (Application != nullptr) {
    // A form may go (or come) while it is told: the index is checked against the count each time.
    for (Integer i = Application->ComponentCount() - 1; i >= 0; --i) {
      // If 5 components shrink to 3 while number 4 is told, index 3 is skipped and the walk goes
      // on at 2.
      if (i >= Application->ComponentCount()) continue;
      auto* form = dynamic_cast<TForm*>(Application->Components(i));
      if (!form || form->FormStyle() == fsMDIChild) continue;
      const TComponentState state = form->ComponentState();
      if (state.Contains(csDestroying) || state.Contains(csLoading)) continue;
      // A form answering 1 is left to the broadcast over the list below.
      if (PerformSkinCommand(form, scQueryHandled) == 1) continue;
      SendToFormAndControls(form, message);
    }
  }
  BroadcastToSkinnedForms(message);
}

void BroadcastToSkinnedForms(TMessage& message) {
  // A copy: a form told may take itself (or another) off the list.
  const std::vector<TCustomForm*> forms = Registry();
  for (TCustomForm* form : forms) {
    const auto& listed = Registry();
    // The pointer is looked up before it is used, since the form may have been deleted meanwhile.
    // Forms added during the walk are not in the copy and are not told.
    if (std::find(listed.begin(), listed.end(), form) == listed.end()) continue;
    if (form->ComponentState().Contains(csDestroying)) continue;
    SendToFormAndControls(form, message);
  }
  if (DialogsBroadcast()) DialogsBroadcast()(message);
}

}  // namespace tervane

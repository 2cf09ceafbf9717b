/*
 * Messages reach the handler while it is set and the saved procedure once it is cleared. Release
 * frees the hook at once when it is on top. Otherwise the later of two events, Release and the
 * control's removal, frees it through Drop.
 */
#include "skin/windows/provider/WindowProcHook.h"

namespace tervane {

namespace {
Integer liveHooks = 0;
}  // namespace

TacWindowProcHook* TacWindowProcHook::Install(TControl* control, TWndMethod handler) {
  return new TacWindowProcHook(control, handler);
}

TacWindowProcHook::TacWindowProcHook(TControl* control, TWndMethod handler)
    : TComponent(nullptr), control_(control), controlComponent_(control), saved_(control->WindowProc()),
      handler_(handler) {
  ++liveHooks;
  control->FreeNotification(this);
  control->SetWindowProc(Method());
}

TacWindowProcHook::~TacWindowProcHook() { --liveHooks; }

Integer TacWindowProcHook::LiveCount() { return liveHooks; }

void TacWindowProcHook::CallSaved(TMessage& message) const {
  if (saved_) saved_(message);
}

bool TacWindowProcHook::OnTop() { return control_ && control_->WindowProc() == Method(); }

void TacWindowProcHook::WindowProc(TMessage& message) {
  const TDeferredDeletion::TCallScope call(lifetime_);
  if (handler_)
    handler_(message);
  else
    CallSaved(message);
}

void TacWindowProcHook::Drop() {
  if (!lifetime_.Pending()) FreeComponent(this);
}

void TacWindowProcHook::Release() {
  // Cleared first: from here WindowProc forwards, and the empty handler tells Notification that
  // the hook may go with the control.
  handler_.Clear();
  if (!control_) return Drop();
  if (OnTop()) {
    control_->SetWindowProc(saved_);
    control_->RemoveFreeNotification(this);
    control_ = nullptr;
    Drop();
  }
}

void TacWindowProcHook::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove || component != controlComponent_) return;
  control_ = nullptr;
  controlComponent_ = nullptr;
  // With a handler still set the hook stays, so a later Release finds no control and drops it.
  if (!handler_) Drop();
}

}  // namespace tervane

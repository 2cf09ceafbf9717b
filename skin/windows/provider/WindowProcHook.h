#pragma once
// Takes over a control's WindowProc for a handler and gives it back.
//
// The procedure installed is the hook's own, an object apart from the handler, so that it can
// outlive it: when the handler lets go while another party has hooked the control after it (the
// control's WindowProc is no longer the hook's), the hook cannot put the old procedure back
// without cutting that party off, so it stays as a plain forwarder until the control is
// destroyed. A hook whose procedure is running is freed when it returns.

#include "platform/classes/Component.h"
#include "platform/core/DeferredDeletion.h"
#include "platform/core/Messages.h"
#include "platform/ui/windows/Controls.h"

namespace tervane {

class TacWindowProcHook final : public TComponent {
  TERVANE_CLASS(TacWindowProcHook, TComponent)

 public:
  // Saves the control's WindowProc and replaces it; messages go to `handler`, which passes them
  // on with CallSaved.
  static TacWindowProcHook* Install(TControl* control, TWndMethod handler);

  // The procedure the hook installed.
  TWndMethod Method() { return TWndMethod(this, &TacWindowProcHook::WindowProc); }
  // The procedure it replaced.
  const TWndMethod& Saved() const { return saved_; }
  void CallSaved(TMessage& message) const;
  // The control, null once it is destroyed.
  TControl* Control() const { return control_; }
  // The hook's procedure is the control's WindowProc.
  bool OnTop();

  // The handler lets go (the hook must not be used afterwards): the saved procedure is put back
  // when the hook is on top and the hook freed; otherwise it forwards until the control goes.
  void Release();

  // Hooks alive in the process (forwarders included).
  static Integer LiveCount();

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  bool DeletionDeferred() override { return lifetime_.Defer(); }

 private:
  friend class TDeferredDeletion;

  TacWindowProcHook(TControl* control, TWndMethod handler);
  ~TacWindowProcHook() override;
  void WindowProc(TMessage& message);
  void Drop();

  TControl* control_;
  TComponent* controlComponent_;  // the same object, compared (never used) after it began to die
  TWndMethod saved_;
  TWndMethod handler_;
  TDeferredDeletion lifetime_{this};  // a procedure running frees the hook when it returns
};

}  // namespace tervane

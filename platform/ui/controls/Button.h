#pragma once
// TButton: a push button ("TButton", a superclass of the system "BUTTON"). A click sets the form's
// ModalResult to the button's; Enter clicks the default button and Escape the cancel button.

#include "platform/ui/windows/Forms.h"

namespace tervane {

class TButton : public TWinControl {
  TERVANE_CLASS(TButton, TWinControl)

 public:
  explicit TButton(TComponent* owner);

  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }

  void Click() override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
  // Drawn as the default button now (Default, or focused).
  bool Active() const { return active_; }
  // Shows the button as the default one or not (the system button's style by default).
  virtual void SetButtonStyle(bool isDefault);

 private:
  void SetActive(bool value);

  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;  // drawn as the default button now
  TModalResult modalResult_ = mrNone;
};

}  // namespace tervane

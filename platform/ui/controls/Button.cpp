/*
 * Wraps the system button: its notifications and the dialog keys become clicks, and it tracks
 * which button is drawn as the default one. default_ is the lasting setting, whereas active_
 * follows the focus and decides whether Enter clicks this button.
 */
#include "platform/ui/controls/Button.h"

namespace tervane {

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  // The click comes from BN_CLICKED, not from the mouse messages.
  SetControlStyle({csSetCaption, csDoubleClicks});
  UpdateBoundsFields(0, 0, 75, 25);
  SetTabStop(true);
  SetColor(clBtnFace);
}

void TButton::SetDefault(bool value) {
  if (value == default_) return;
  default_ = value;
  // Without a window there is nothing to restyle; CreateParams copies default_ to active_ when one
  // is made.
  if (HandleAllocated()) {
    TCustomForm* form = GetParentForm(this);
    SetActive(value && (!form || !dynamic_cast<TButton*>(form->ActiveControl())));
  }
}

void TButton::SetActive(bool value) {
  // Stored first, because an override of SetButtonStyle may read Active().
  active_ = value;
  if (HandleAllocated()) SetButtonStyle(value);
}

void TButton::SetButtonStyle(bool isDefault) {
  ::SendMessageA(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
  // The form's result is set before the inherited click, so code run by that click can still
  // change it.
  if (modalResult_ != mrNone) {
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  }
  TWinControl::Click();
}

void TButton::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = "BUTTON";
  params.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  active_ = default_;
}

void TButton::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CN_COMMAND:
      if (HIWORD(message.WParam) == BN_CLICKED) Click();
      return;
    case CN_CTLCOLORBTN:
      // The corners outside the button show its own colour.
      ::SetBkColor(reinterpret_cast<HDC>(message.WParam), ColorToRGB(Color()));
      message.Result = reinterpret_cast<NativeInt>(Brush()->Handle());
      return;
    case CM_DIALOGKEY:
      // Enter tests active_, not default_: with the focus on another button, that one takes the
      // key. Keys with a modifier held are passed on.
      if (((message.WParam == VK_RETURN && active_) || (message.WParam == VK_ESCAPE && cancel_)) &&
          KeyDataToShiftState(message.LParam).Empty() && CanFocus()) {
        Click();
        message.Result = 1;
        return;
      }
      break;
    case CM_FOCUSCHANGED: {
      // The focused button is the default one while it has the focus; otherwise Default decides.
      auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
      // A null control is not a button, so the default button becomes active when nothing has the
      // focus.
      SetActive(focused == this || (default_ && !dynamic_cast<TButton*>(focused)));
      break;
    }
    default: break;
  }
  TWinControl::Dispatch(message);
}

}  // namespace tervane

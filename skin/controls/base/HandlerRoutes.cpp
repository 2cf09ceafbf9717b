/*
 * Connects a handler to a window's messages and keeps the window property that names the handler.
 * Two routes do this behind one interface, one by replacing the window procedure and one through a
 * control's WindowProc. In both, an arriving message passes the skin command check and then goes
 * to the handler's Dispatch, and the handler reaches the earlier routine through CallPrevious.
 * Install comes first; after Restore, CallPrevious still has somewhere to send a message.
 */
#include "skin/controls/base/HandlerRoutes.h"

#include <memory>

#include "platform/ui/windows/WindowSubclass.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/provider/WindowProcHook.h"

namespace tervane {

bool RefusedSkinCommand(TMessage& message) {
  if (SkinCommandIsTrusted(message)) return false;
  message.Result = 0;
  return true;
}

namespace {

// The property: set and taken off for one handler, never for another one's registration.
class TPropertyPart {
 public:
  TPropertyPart(HWND window, TacHandlerCore& handler) : window_(window), handler_(handler) {}
  void Set() { ::SetPropA(window_, kHandlerProperty, &handler_); }
  void Remove() {
    // The window may be gone already, and a handler that registered later keeps its own entry.
    if (::IsWindow(window_) && ::GetPropA(window_, kHandlerProperty) == &handler_)
      ::RemovePropA(window_, kHandlerProperty);
  }

 protected:
  HWND window_;
  TacHandlerCore& handler_;
};

class TSubclassRoute final : public TacHandlerRoute, TPropertyPart {
 public:
  using TPropertyPart::TPropertyPart;
  void SetProperty() override { Set(); }
  void RemoveProperty() override { Remove(); }
  void Install() override {
    subclass_ = std::make_unique<TWindowSubclass>(window_, TWndMethod(this, &TSubclassRoute::Receive));
  }
  bool OnTop() const override { return subclass_ && subclass_->IsOnTop(); }
  bool WindowAlive() const override { return subclass_ && subclass_->Hooked() && ::IsWindow(window_); }
  void Restore() override {
    // The subclass object is kept after its removal, so CallPrevious can still go through it.
    if (subclass_) subclass_->Remove();
  }
  void CallPrevious(TMessage& message) override {
    if (subclass_)
      subclass_->CallPrevious(message);
    else
      message.Result = ::DefWindowProcA(window_, message.Msg, message.WParam, message.LParam);
  }

 private:
  void Receive(TMessage& message) {
    if (!RefusedSkinCommand(message)) handler_.Dispatch(message);
  }
  std::unique_ptr<TWindowSubclass> subclass_;
};

class TWindowProcRoute final : public TacHandlerRoute, TPropertyPart {
 public:
  TWindowProcRoute(TControl& control, HWND window, TacHandlerCore& handler)
      : TPropertyPart(window, handler), control_(control) {}
  // The hook's callback is bound to this object, so the hook has to be released before the object
  // goes.
  ~TWindowProcRoute() override { Restore(); }
  void SetProperty() override { Set(); }
  void RemoveProperty() override { Remove(); }
  void Install() override {
    hook_ = TacWindowProcHook::Install(&control_, TWndMethod(this, &TWindowProcRoute::Receive));
  }
  bool OnTop() const override { return hook_ && hook_->OnTop(); }
  bool WindowAlive() const override { return hook_ && hook_->Control() != nullptr && ::IsWindow(window_); }
  void Restore() override {
    // The hook frees itself: at once when on top and idle, otherwise when the control goes.
    if (TacWindowProcHook* hook = std::exchange(hook_, nullptr)) {
      // Taken before Release, which may free the hook at once. The exchange above has already
      // cleared hook_, so a second Restore does nothing.
      saved_ = hook->Saved();
      hook->Release();
    }
  }
  // Goes through the hook while it is held, and through the routine saved by Restore afterwards.
  // Before Install there is neither, and the result is 0.
  void CallPrevious(TMessage& message) override {
    if (hook_)
      hook_->CallSaved(message);
    else if (saved_)
      saved_(message);
    else
      message.Result = 0;
  }

 private:
  void Receive(TMessage& message) {
    if (!RefusedSkinCommand(message)) handler_.Dispatch(message);
  }
  TControl& control_;
  TacWindowProcHook* hook_ = nullptr;  // frees itself once released
  TWndMethod saved_;
};

}  // namespace

void* WindowHandlerProperty(HWND window) { return window ? ::GetPropA(window, kHandlerProperty) : nullptr; }

std::unique_ptr<TacHandlerRoute> MakeSubclassRoute(HWND window, TacHandlerCore& handler) {
  return std::make_unique<TSubclassRoute>(window, handler);
}

std::unique_ptr<TacHandlerRoute> MakeWindowProcRoute(TControl& control, HWND window, TacHandlerCore& handler) {
  return std::make_unique<TWindowProcRoute>(control, window, handler);
}

}  // namespace tervane

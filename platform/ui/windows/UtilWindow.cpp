/*
 * Creates hidden windows and delivers their messages to a TWndMethod. The constructor passes the
 * object through CreateWindowExA; WindowProcedure ties it to the window at WM_NCCREATE and finds
 * it by window property from then on. AllocateHWnd and DeallocateHWnd offer the same objects
 * behind a bare handle.
 */
#include "platform/ui/windows/UtilWindow.h"

#include <map>

#include "platform/core/Exceptions.h"
#include "platform/ui/windows/MessageOrigin.h"
#include "platform/ui/windows/WindowClass.h"

namespace tervane {

TUtilWindow::TUtilWindow(TWndMethod method, const TOptions& options) : method_(method) {
  RegisterWindowClass({options.ClassName, nullptr, &TUtilWindow::WindowProcedure});
  WatchMessageOrigins();
  handle_ = ::CreateWindowExA(options.ExStyle, options.ClassName, options.Title, options.Style, 0, 0, 0, 0, nullptr,
                              nullptr, ModuleInstance(), this);
  if (!handle_) RaiseLastOSError();
  // Set only now, so the method sees no message sent during CreateWindowExA, when the object that
  // makes this window may still be under construction, as in TTimer.
  ready_ = true;
}

TUtilWindow::~TUtilWindow() {
  // Null when the window is already gone, as WindowProcedure clears it at WM_NCDESTROY.
  // DestroyWindow works only on the thread that created the window.
  if (handle_) ::DestroyWindow(handle_);
}

bool TUtilWindow::Post(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return handle_ && ::PostMessageA(handle_, msg, wParam, lParam) != 0;
}

void TUtilWindow::Default(TMessage& message) const {
  message.Result = ::DefWindowProcA(handle_, message.Msg, message.WParam, message.LParam);
}

LRESULT CALLBACK TUtilWindow::WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  const TMessageEntry entry(window, msg, wParam, lParam);
  if (!entry.Admitted()) return 0;
  auto* self = static_cast<TUtilWindow*>(::GetPropA(window, UtilWindowProperty()));
  if (!self) {
    // Messages can arrive before WM_NCCREATE, when no object is known for the window yet.
    if (msg != WM_NCCREATE) return ::DefWindowProcA(window, msg, wParam, lParam);
    self = static_cast<TUtilWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->handle_ = window;
    ::SetPropA(window, UtilWindowProperty(), self);
  }
  if (!self->ready_) return ::DefWindowProcA(window, msg, wParam, lParam);
  TMessage message{msg, wParam, lParam, 0};
  try {
    if (self->method_) {
      self->method_(message);
    } else {
      self->Default(message);
    }
  } catch (...) {
    HandleWindowProcException(nullptr);
  }
  // Done after the method has run, so the method still has a valid Handle() during WM_NCDESTROY.
  if (msg == WM_NCDESTROY) {
    ::RemovePropA(window, UtilWindowProperty());
    self->handle_ = nullptr;
  }
  return message.Result;
}

namespace {

// The windows made by AllocateHWnd, owned until DeallocateHWnd.
std::map<HWND, std::unique_ptr<TUtilWindow>>& AllocatedWindows() {
  static std::map<HWND, std::unique_ptr<TUtilWindow>> windows;
  return windows;
}

}  // namespace

HWND AllocateHWnd(TWndMethod method) {
  auto window = std::make_unique<TUtilWindow>(method);
  HWND handle = window->Handle();
  AllocatedWindows().emplace(handle, std::move(window));
  return handle;
}

// Erasing the entry destroys the TUtilWindow and with it the window; a handle that is not in the
// map changes nothing.
void DeallocateHWnd(HWND window) { AllocatedWindows().erase(window); }

}  // namespace tervane

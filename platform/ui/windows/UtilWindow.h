#pragma once
// Hidden helper windows whose messages go to a method: timers, the application window, and any
// object that needs a window of its own to receive messages on the main thread.
//
// The window's class is "TPUtilWindow" unless another name is given (the application uses
// "TApplication"). Once the window exists, the method receives every message and sets its Result;
// it calls DefWindowProcA itself for the messages it does not handle (TUtilWindow::Default).

#include <memory>

#include "platform/core/Messages.h"
#include "platform/core/Win32.h"

namespace tervane {

class TUtilWindow {
 public:
  struct TOptions {
    const char* ClassName = "TPUtilWindow";
    const char* Title = "";
    DWORD Style = WS_POPUP;
    DWORD ExStyle = WS_EX_TOOLWINDOW;
  };

  TUtilWindow(TWndMethod method, const TOptions& options);
  explicit TUtilWindow(TWndMethod method) : TUtilWindow(method, TOptions{}) {}
  TUtilWindow(const TUtilWindow&) = delete;
  TUtilWindow& operator=(const TUtilWindow&) = delete;
  ~TUtilWindow();

  HWND Handle() const { return handle_; }
  // Queues a message for the window, from any thread; false when the queue refused it.
  bool Post(UINT msg, WPARAM wParam, LPARAM lParam) const;
  // DefWindowProcA for the message, with the result stored in it.
  void Default(TMessage& message) const;

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

  TWndMethod method_;
  HWND handle_ = nullptr;
  bool ready_ = false;  // the messages of the creation itself go to DefWindowProcA
};

// The classic pair: a hidden window for `method`, and its release.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND window);

}  // namespace tervane

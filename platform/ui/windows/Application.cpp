#include "platform/ui/windows/Application.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "platform/core/ApplicationException.h"
#include "platform/system/Threads.h"
#include "platform/ui/controls/ControlProperties.h"
#include "platform/core/Win32Extras.h"
#include "platform/ui/windows/MDIClient.h"
#include "platform/ui/windows/MessageOrigin.h"
#include "platform/ui/windows/WindowClass.h"

namespace tervane {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// Makes the two global objects before main and frees them after it.
struct TGlobalObjects {
  TGlobalObjects() {
    Screen = new TScreen(nullptr);
    Application = new TApplication(nullptr);
  }
  ~TGlobalObjects() {
    delete std::exchange(Application, nullptr);
    delete std::exchange(Screen, nullptr);
  }
};
TGlobalObjects globalObjects;

// The C runtime runs the exit handlers and the destructors of static objects in the reverse order
// of their registration: registered when a message loop has run, this one frees the application's
// components before any static object made until then is destroyed. The global objects above are
// older and go last.
void FreeApplicationComponents() {
  if (Application) Application->DestroyComponents();
}

BOOL CALLBACK DisableWindow(HWND window, LPARAM data) {
  auto* context = reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(data);
  if (!SameWindow(window, context->first) && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
    context->second->push_back(window);
    ::EnableWindow(window, FALSE);
  }
  return TRUE;
}

}  // namespace

std::vector<HWND> DisableThreadWindows(HWND except) {
  std::vector<HWND> windows;
  std::pair<HWND, std::vector<HWND>*> context{except, &windows};
  ::EnumThreadWindows(::GetCurrentThreadId(), &DisableWindow, reinterpret_cast<LPARAM>(&context));
  return windows;
}

void EnableThreadWindows(const std::vector<HWND>& windows) {
  for (HWND window : windows)
    if (::IsWindow(window)) ::EnableWindow(window, TRUE);
}

void HandleWindowProcException(TObject* sender) {
  if (Application) {
    Application->HandleException(sender);
  } else {
    // Nothing can show it this late; it must not unwind through the system's code.
  }
}

// TApplication

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
  title_ = ExeName();
  const auto slash = title_.find_last_of("\\/:");
  if (slash != AnsiString::npos) title_.erase(0, slash + 1);
  const auto dot = title_.find_last_of('.');
  if (dot != AnsiString::npos) title_.erase(dot);
  icon_.OnChange = TNotifyEvent(this, &TApplication::IconChanged);
  SetWakeMainThread(TNotifyEvent(this, &TApplication::WakeMainThread));
  SetMainThreadWaitHook(TNotifyEvent(this, &TApplication::MainThreadWaits));
  SetApplicationExceptionHandler(TApplicationExceptionHandler(this, &TApplication::HandleException));
  // Before any program code can look a property up by name.
  RegisterControlProperties();
}

TApplication::~TApplication() {
  SetWakeMainThread(TNotifyEvent());
  SetMainThreadWaitHook(TNotifyEvent());
  SetApplicationExceptionHandler(TApplicationExceptionHandler());
  Destroying();
  DestroyComponents();
  // The window's last messages (WM_DESTROY, WM_NCDESTROY) still come to WndProc, which hands them
  // on through window_: it goes while window_ still holds it, and only then is window_ released
  // (a reset empties the pointer before it destroys what it held).
  if (window_ && window_->Handle()) ::DestroyWindow(window_->Handle());
  window_.reset();
  handle_ = nullptr;
  if (comInitialized_) ::CoUninitialize();
}

AnsiString TApplication::ExeName() const {
  char path[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return AnsiString(path, length);
}

HWND TApplication::Handle() {
  if (!window_) {
    TUtilWindow::TOptions options;
    options.ClassName = "TApplication";
    options.Title = title_.c_str();
    options.Style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    options.ExStyle = 0;
    window_ = std::make_unique<TUtilWindow>(TWndMethod(this, &TApplication::WndProc), options);
    handle_ = window_->Handle();
    if (icon_.Handle()) ::SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.Handle()));
  }
  return handle_;
}

void TApplication::Initialize() {
  if (!comInitialized_) comInitialized_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (icon_.Empty()) {
    // The program's own icon when it has one, else the system's application icon.
    if (::FindResourceA(::GetModuleHandleA(nullptr), "MAINICON", reinterpret_cast<LPCSTR>(RT_GROUP_ICON))) {
      icon_.LoadFromResourceName(::GetModuleHandleA(nullptr), "MAINICON");
    } else {
      icon_.LoadFromResourceName(nullptr, reinterpret_cast<const char*>(IDI_APPLICATION));
    }
  }
  Handle();
}

void TApplication::SetTitle(const AnsiString& title) {
  if (title == title_) return;
  title_ = title;
  if (handle_) ::SetWindowTextA(handle_, title_.c_str());
}

void TApplication::IconChanged(TObject*) {
  if (handle_) ::SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.Handle()));
}

void TApplication::WakeMainThread(TObject*) {
  // On the worker thread: only post, never create.
  if (HWND window = handle_.load()) ::PostMessageA(window, WM_NULL, 0, 0);
}

void TApplication::MainThreadWaits(TObject*) { ProcessMessages(); }

void TApplication::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
  TComponent::Notification(component, operation);
}

void TApplication::FormDestroyed(TCustomForm* form) {
  if (form == mainForm_) mainForm_ = nullptr;
  // A form released and then deleted another way must not be deleted again.
  released_.erase(std::remove(released_.begin(), released_.end(), form), released_.end());
}

void TApplication::ReleaseForm(TCustomForm* form) {
  if (std::find(released_.begin(), released_.end(), form) != released_.end()) return;
  released_.push_back(form);
  // Deleted from the application window's procedure, never from the form's own.
  ::PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

bool TApplication::Releasing(const TCustomForm* form) const {
  return std::find(released_.begin(), released_.end(), form) != released_.end();
}

void TApplication::FreeReleasedForms() {
  while (!released_.empty()) {
    TCustomForm* form = released_.front();
    released_.erase(released_.begin());
    FreeComponent(form);
  }
}

void TApplication::HookMainWindow(TWindowHook hook) {
  if (std::find(hooks_.begin(), hooks_.end(), hook) == hooks_.end()) hooks_.push_back(hook);
}

void TApplication::UnhookMainWindow(TWindowHook hook) {
  hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end());
}

void TApplication::WndProc(TMessage& message) {
  // Hooks first, the last installed first; one that answers true has handled the message.
  const std::vector<TWindowHook> hooks = hooks_;
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    if (std::find(hooks_.begin(), hooks_.end(), *it) == hooks_.end()) continue;
    if ((*it)(message)) return;
  }
  switch (message.Msg) {
    case WM_NULL:
      CheckSynchronize();
      message.Result = 0;
      return;
    case CM_RELEASE: FreeReleasedForms(); return;
    case WM_CLOSE:
      if (mainForm_) mainForm_->Close();
      return;
    case WM_SYSCOMMAND:
      switch (message.WParam & 0xFFF0) {
        case SC_MINIMIZE: Minimize(); return;
        case SC_RESTORE: Restore(); return;
        default: break;
      }
      break;
    case WM_ACTIVATEAPP:
      active_ = message.WParam != 0;
      if (active_ && OnActivate) OnActivate(this);
      if (!active_ && OnDeactivate) OnDeactivate(this);
      break;
    case WM_ENDSESSION:
      if (message.WParam) Terminate();
      break;
    default: break;
  }
  window_->Default(message);
}

void TApplication::Minimize() {
  if (mainForm_ && mainForm_->HandleAllocated()) ::ShowWindow(mainForm_->Handle(), SW_MINIMIZE);
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  if (mainForm_ && mainForm_->HandleAllocated()) ::ShowWindow(mainForm_->Handle(), SW_RESTORE);
  if (OnRestore) OnRestore(this);
}

void TApplication::BringToFront() {
  if (mainForm_ && mainForm_->HandleAllocated()) ::SetForegroundWindow(mainForm_->Handle());
}

void TApplication::Terminate() {
  terminated_ = true;
  ::PostQuitMessage(0);
}

bool TApplication::IsKeyMessage(MSG& message) {
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  HWND window = ::GetCapture();
  if (!window) {
    // The nearest window of ours: the edit inside a combo box answers for the combo box.
    window = message.hwnd;
    while (window && !TWinControl::FindControl(window)) window = ::GetParent(window);
  }
  if (!window || !TWinControl::FindControl(window)) return false;
  return ::SendMessageA(window, CN_BASE + message.message, message.wParam, message.lParam) != 0;
}

bool TApplication::ProcessMessage(MSG& message) {
  if (!::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  // Only a send may carry an address (the queue hook makes such a message WM_NULL already).
  if (message.hwnd && IsAddressMessage(message.message, message.wParam)) return true;
  bool handled = false;
  if (OnMessage) OnMessage(message, handled);
  if (!handled && !TranslateMDIKeys(message) && !IsKeyMessage(message)) {
    ::TranslateMessage(&message);
    const TDispatchedMessage dispatched(message);
    ::DispatchMessageA(&message);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG message;
  while (ProcessMessage(message)) {
  }
}

void TApplication::Idle() {
  bool done = true;
  if (OnIdle) {
    try {
      OnIdle(this, done);
    } catch (...) {
      HandleException(this);
    }
  }
  if (IsMainThread()) CheckSynchronize();
  if (done && !terminated_) ::WaitMessage();
}

void TApplication::HandleMessage() {
  MSG message;
  if (!ProcessMessage(message)) Idle();
}

void TApplication::Run() {
  HandleNeeded();
  if (mainForm_ && showMainForm_) {
    try {
      mainForm_->Show();
    } catch (...) {
      HandleException(this);
    }
  }
  while (!terminated_) {
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
  if (!freedAtExit_) freedAtExit_ = std::atexit(&FreeApplicationComponents) == 0;
}

void TApplication::HandleException(TObject* sender) {
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  auto report = [&](const Exception& error) {
    if (OnException) {
      try {
        OnException(sender, error);
        return;
      } catch (const Exception& inner) {
        ShowException(inner);
        return;
      } catch (...) {
      }
    }
    ShowException(error);
  };
  try {
    std::rethrow_exception(current);
  } catch (const EAbort&) {
    // The silent exception.
  } catch (const Exception& error) {
    report(error);
  } catch (const std::exception& error) {
    report(Exception(error.what()));
  } catch (...) {
    report(Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const Exception& error) {
  AnsiString text = error.Message();
  // A message that does not end in punctuation gets a full stop.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  MessageBox(text, title_, MB_OK | MB_ICONSTOP);
}

Integer TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) {
  HWND owner = ::GetActiveWindow();
  if (!owner || !TWinControl::FindControl(owner)) owner = Handle();
  std::vector<HWND> disabled = DisableThreadWindows(owner);
  ModalStarted();
  const int result = ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
  ModalFinished();
  EnableThreadWindows(disabled);
  return result;
}

}  // namespace tervane

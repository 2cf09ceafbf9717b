#pragma once
// TApplication: the program's message loop, main form, exception display and hidden application
// window, and the two global objects Application and Screen.
//
// The application window has the class "TApplication" and the title Title; it is never shown.
// A second instance finds the first by that title (FindWindowA). Forms without a parent are owned
// by it. It also receives the wake-up of Synchronize (WM_NULL), so calls from worker threads run
// on the main thread in every message loop, the modal loops of message boxes, menus and the
// system's move and size loops included. HookMainWindow hooks see its messages first.
//
// Exceptions: a handler run from a window message that raises reaches HandleException, which
// ignores EAbort, calls OnException when set, and otherwise shows the message in a system message
// box ("#32770", MB_ICONSTOP) titled with Title.
//
// Exit: the forms and other components the application owns are freed as the program begins to
// end, once its message loop has run: a program may return from WinMain (or main) after Run()
// without freeing them itself. They go before the destructors of the static objects made up to the
// loop's end (the registries of windows, menus and skinning they reach among them).

#include <atomic>
#include <memory>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/core/Messages.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/UtilWindow.h"

namespace tervane {

using TExceptionEvent = TDelegate<void(TObject* sender, const Exception& error)>;
using TWindowHook = TDelegate<bool(TMessage& message)>;
using TMessageEvent = TDelegate<void(MSG& message, bool& handled)>;
using TIdleEvent = TDelegate<void(TObject* sender, bool& done)>;

class TApplication : public TComponent {
  TERVANE_CLASS(TApplication, TComponent)

 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  // The hidden application window, made on first use.
  HWND Handle();
  bool HandleAllocated() const { return window_ != nullptr; }

  // Initialises COM for the main thread, loads the icon (resource "MAINICON", or the system's)
  // and makes the application window.
  void Initialize();
  // Constructs a form owned by the application (the first one becomes MainForm and gets its
  // window), stores it in `*reference` before OnCreate runs, and runs AfterConstruction.
  template <class T>
  T* CreateForm(T** reference = nullptr) {
    HandleNeeded();
    T* form = new T(this);
    if (reference) *reference = form;
    if (!mainForm_) {
      mainForm_ = form;
      form->HandleNeeded();
    }
    form->AfterConstruction();
    return form;
  }
  void HandleNeeded() { Handle(); }

  // Shows the main form and runs the message loop until Terminate; the first run also has the
  // components freed at the program's exit (above).
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles every message waiting, then returns.
  void ProcessMessages();
  // Handles one message, or waits for one when there is none (running OnIdle first).
  void HandleMessage();

  // Call inside a catch block: shows or hands on the current exception.
  void HandleException(TObject* sender);
  void ShowException(const Exception& error);
  TExceptionEvent OnException;
  TMessageEvent OnMessage;
  TIdleEvent OnIdle;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;

  // A system message box over the active window, the program's other windows disabled meanwhile.
  Integer MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags = MB_OK);

  void HookMainWindow(TWindowHook hook);
  void UnhookMainWindow(TWindowHook hook);

  TCustomForm* MainForm() const { return mainForm_; }
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& title);
  TIcon* Icon() { return &icon_; }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool value) { showMainForm_ = value; }
  bool Active() const { return active_; }
  TBiDiMode BiDiMode() const { return biDiMode_; }
  void SetBiDiMode(TBiDiMode mode) { biDiMode_ = mode; }
  AnsiString ExeName() const;

  void Minimize();
  void Restore();
  void BringToFront();
  // Counts the modal loops running (message boxes, modal forms).
  void ModalStarted() { ++modalLevel_; }
  void ModalFinished() {
    if (modalLevel_ > 0) --modalLevel_;
  }
  Integer ModalLevel() const { return modalLevel_; }

  // Deletes `form` once the messages queued now have been handled (TCustomForm::Release).
  void ReleaseForm(TCustomForm* form);
  // The form was released and waits for its deletion from the message loop.
  bool Releasing(const TCustomForm* form) const;
  // Forgets a form being destroyed.
  void FormDestroyed(TCustomForm* form);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void WndProc(TMessage& message);
  bool ProcessMessage(MSG& message);
  bool IsKeyMessage(MSG& message);
  void Idle();
  void WakeMainThread(TObject* sender);
  // The main thread waits (for the network, say): the windows go on with their messages.
  void MainThreadWaits(TObject* sender);
  void IconChanged(TObject* sender);
  void FreeReleasedForms();

  std::unique_ptr<TUtilWindow> window_;
  std::atomic<HWND> handle_{nullptr};
  AnsiString title_;
  TIcon icon_;
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool showMainForm_ = true;
  bool active_ = false;
  bool comInitialized_ = false;
  bool freedAtExit_ = false;  // the exit handler is registered
  TBiDiMode biDiMode_ = bdLeftToRight;
  Integer modalLevel_ = 0;
  std::vector<TWindowHook> hooks_;
  std::vector<TCustomForm*> released_;  // forms to delete when CM_RELEASE arrives
};

// The application object of the program.
extern TApplication* Application;

// The windows of this thread that are visible and enabled, disabled now and given back to
// EnableThreadWindows, so a modal window has the input alone.
std::vector<HWND> DisableThreadWindows(HWND except);
void EnableThreadWindows(const std::vector<HWND>& windows);

}  // namespace tervane

#include "data/memory/dataset/Win32Timer.h"

#include "platform/core/ApplicationException.h"
#include "platform/core/Exceptions.h"

#ifdef _WIN32
#include <mutex>

#include "platform/core/Win32.h"
#else
#include "platform/system/ThreadTimers.h"
#endif

namespace tervane {

#ifdef _WIN32

namespace {
constexpr const char* NotEnoughTimers = "Not enough timers available";
}

// A hidden tool window of the class "TOraAlerterWindow" whose window timer 1 ticks the timer
// stored in its user data.
class TWin32Timer::TTimerSource {
 public:
  explicit TTimerSource(TWin32Timer* timer) {
    RegisterWindowClass();
    window_ = ::CreateWindowExA(WS_EX_TOOLWINDOW, ClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                ProgramInstance(), nullptr);
    if (!window_) RaiseLastOSError();
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(timer));
  }
  TTimerSource(const TTimerSource&) = delete;
  TTimerSource& operator=(const TTimerSource&) = delete;

  ~TTimerSource() {
    // Messages sent while the window goes away must not reach the dying timer.
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }

  void Start(Cardinal interval) {
    if (!::SetTimer(window_, TimerId, interval, nullptr)) throw EOutOfResources(NotEnoughTimers);
  }
  void Stop() { ::KillTimer(window_, TimerId); }
  NativeUInt Handle() const { return reinterpret_cast<NativeUInt>(window_); }

 private:
  static constexpr const char* ClassName = "TOraAlerterWindow";
  static constexpr UINT_PTR TimerId = 1;

  static HINSTANCE ProgramInstance() { return ::GetModuleHandleA(nullptr); }

  // Registers the class once; a class of that name with another window procedure (left by other
  // code of the program) is replaced, or our windows would never see their timers.
  static void RegisterWindowClass() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    WNDCLASSA existing{};
    if (::GetClassInfoA(ProgramInstance(), ClassName, &existing)) {
      if (existing.lpfnWndProc == &WindowProcedure) return;
      ::UnregisterClassA(ClassName, ProgramInstance());
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.hInstance = ProgramInstance();
    windowClass.lpszClassName = ClassName;
    if (!::RegisterClassA(&windowClass)) RaiseLastOSError();
  }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TIMER) return ::DefWindowProcA(window, message, wParam, lParam);
    if (auto* timer = reinterpret_cast<TWin32Timer*>(::GetWindowLongPtrA(window, GWLP_USERDATA))) {
      try {
        timer->Timer();
      } catch (...) {
        // Never through the system's message dispatch.
        HandleApplicationException(timer);
      }
    }
    return 1;
  }

  HWND window_ = nullptr;
};

#else

// A timer of the creating thread's queue: it ticks while that thread pumps PumpThreadTimers.
class TWin32Timer::TTimerSource {
 public:
  explicit TTimerSource(TWin32Timer* timer)
      : timer_(timer), queueTimer_(TThreadTimer::TTickEvent(this, &TTimerSource::Tick)) {}

  void Start(Cardinal interval) { queueTimer_.Start(interval); }
  void Stop() { queueTimer_.Stop(); }
  NativeUInt Handle() const { return 0; }

 private:
  void Tick() {
    try {
      timer_->Timer();
    } catch (...) {
      HandleApplicationException(timer_);
    }
  }

  TWin32Timer* timer_;
  TThreadTimer queueTimer_;
};

#endif

TWin32Timer::TWin32Timer(TComponent* owner)
    : TComponent(owner), source_(std::make_unique<TTimerSource>(this)) {}

TWin32Timer::~TWin32Timer() {
  enabled_ = false;
  UpdateTimer();
  source_.reset();
}

void TWin32Timer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TWin32Timer::SetInterval(Cardinal value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TWin32Timer::SetOnTimer(const TNotifyEvent& handler) {
  onTimer_ = handler;
  UpdateTimer();
}

NativeUInt TWin32Timer::Handle() const { return source_->Handle(); }

void TWin32Timer::Timer() {
  if (onTimer_) onTimer_(this);
}

void TWin32Timer::UpdateTimer() {
  source_->Stop();
  if (interval_ != 0 && enabled_ && onTimer_) source_->Start(interval_);
}

}  // namespace tervane

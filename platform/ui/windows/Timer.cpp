/*
 * Turns the WM_TIMER messages of a hidden window into calls of the handler. The setters end in
 * UpdateTimer, which alone arms the system timer; the window's messages come back through WndProc,
 * which calls Timer.
 */
#include "platform/ui/windows/Timer.h"

#include "platform/ui/windows/WindowClass.h"

namespace tervane {

namespace {
constexpr UINT_PTR TimerId = 1;
}

TTimer::TTimer(TComponent* owner)
    : TComponent(owner), window_(std::make_unique<TUtilWindow>(TWndMethod(this, &TTimer::WndProc))) {}

TTimer::~TTimer() {
  // Runs while window_ still exists, as members are destroyed only after this body.
  if (running_) ::KillTimer(window_->Handle(), TimerId);
}

void TTimer::UpdateTimer() {
  // An armed timer is stopped first, so a changed setting starts a full new interval. running_ is
  // cleared before SetTimer and so stays false if the exception is thrown.
  if (running_) ::KillTimer(window_->Handle(), TimerId);
  running_ = false;
  if (interval_ != 0 && enabled_ && onTimer_) {
    if (!::SetTimer(window_->Handle(), TimerId, interval_, nullptr))
      throw EOutOfResources("Not enough timers available");
    running_ = true;
  }
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  // Not compared with the old handler, so setting the same one again also restarts the interval.
  onTimer_ = handler;
  UpdateTimer();
}

void TTimer::Timer() {
  if (onTimer_) onTimer_(this);
}

void TTimer::WndProc(TMessage& message) {
  if (message.Msg == WM_TIMER && message.WParam == TimerId) {
    try {
      Timer();
    } catch (...) {
      HandleWindowProcException(this);
    }
    return;
  }
  window_->Default(message);
}

}  // namespace tervane

#pragma once
// TWin32Timer: OnTimer every Interval milliseconds on the thread that created the timer. Under
// Windows it owns a hidden tool window of the class "TOraAlerterWindow" and runs from that
// window's WM_TIMER messages, so it ticks wherever the thread pumps messages (modal loops too).
// Elsewhere the ticks come from the thread's timer queue (platform/system/ThreadTimers.h), which the
// thread runs by pumping it.
//
// The timer is armed only while Enabled, with a non-zero Interval and an OnTimer handler; every
// real change of these re-arms it, so disabling and enabling restarts the interval. An exception
// in OnTimer goes to the application's exception handler.

#include <memory>

#include "platform/classes/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"

namespace tervane {

class TWin32Timer : public TComponent {
  TERVANE_CLASS(TWin32Timer, TComponent)

 public:
  explicit TWin32Timer(TComponent* owner);
  ~TWin32Timer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  Cardinal Interval() const { return interval_; }
  void SetInterval(Cardinal value);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(const TNotifyEvent& handler);
  // The hidden window (an HWND) under Windows; 0 elsewhere.
  NativeUInt Handle() const;

 protected:
  virtual void Timer();

 private:
  class TTimerSource;  // the system side: the hidden window, or the thread's timer queue
  void UpdateTimer();

  bool enabled_ = true;
  Cardinal interval_ = 1000;
  TNotifyEvent onTimer_;
  std::unique_ptr<TTimerSource> source_;
};

}  // namespace tervane

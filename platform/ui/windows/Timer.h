#pragma once
// TTimer: OnTimer every Interval milliseconds, on the main thread, from a window timer of its own
// hidden "TPUtilWindow" window. Window timers keep firing inside modal loops (message boxes,
// menus, the system's move and size loop), so the ticks do too. The timer runs only while Enabled,
// with a non-zero Interval and an OnTimer handler; an exception in OnTimer goes to the
// application's exception display.

#include <memory>

#include "platform/classes/Component.h"
#include "platform/ui/windows/UtilWindow.h"

namespace tervane {

class TTimer : public TComponent {
  TERVANE_CLASS(TTimer, TComponent)

 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  Cardinal Interval() const { return interval_; }
  void SetInterval(Cardinal value);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);
  // True while the system timer is armed.
  bool Running() const { return running_; }

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& message);

  bool enabled_ = true;
  Cardinal interval_ = 1000;
  TNotifyEvent onTimer_;
  bool running_ = false;
  std::unique_ptr<TUtilWindow> window_;
};

}  // namespace tervane

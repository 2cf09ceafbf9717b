// Scaffold until the timer lands: keeps the settings, never ticks.
#include "data/memory/Win32Timer.h"

namespace tervane {

class TWin32Timer::TTimerSource {};

TWin32Timer::TWin32Timer(TComponent* owner) : TComponent(owner) {}
TWin32Timer::~TWin32Timer() = default;
void TWin32Timer::SetEnabled(bool value) { enabled_ = value; }
void TWin32Timer::SetInterval(Cardinal value) { interval_ = value; }
void TWin32Timer::SetOnTimer(const TNotifyEvent& handler) { onTimer_ = handler; }
void TWin32Timer::Timer() {
  if (onTimer_) onTimer_(this);
}
void TWin32Timer::UpdateTimer() {}

}  // namespace tervane

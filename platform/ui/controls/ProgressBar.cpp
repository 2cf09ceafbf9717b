/*
 * Wraps the system progress bar and keeps range, position, step and style in fields, so that they
 * outlive the window. Setters store the value and send a message only while a handle exists;
 * CreateWnd sends the stored values to each new window. Smoothness and orientation are window
 * styles, so changing them recreates the window.
 */
#include "platform/ui/controls/ProgressBar.h"

#include <algorithm>

#include "platform/core/Win32Extras.h"

namespace tervane {

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { UpdateBoundsFields(0, 0, 150, 16); }

void TProgressBar::CreateParams(TCreateParams& params) {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_PROGRESS_CLASS};
    return ::InitCommonControlsEx(&init) != FALSE;
  }();
  (void)registered;
  TWinControl::CreateParams(params);
  params.SystemClass = PROGRESS_CLASSA;
  if (smooth_) params.Style |= PBS_SMOOTH;
  if (orientation_ == pbVertical) params.Style |= PBS_VERTICAL;
}

void TProgressBar::CreateWnd() {
  TWinControl::CreateWnd();
  // The range goes before the position because the control cuts a position to its current range:
  // 150 in a bar of 0 to 200 would end at the default maximum of 100.
  ApplyRange();
  ::SendMessageA(Handle(), PBM_SETSTEP, static_cast<WPARAM>(step_), 0);
  ::SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::DestroyWnd() {
  // Read back while the window still exists, so that CreateWnd can restore it after a recreation.
  position_ = Position();
  TWinControl::DestroyWnd();
}

void TProgressBar::ApplyRange() {
  if (HandleAllocated()) ::SendMessageA(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

void TProgressBar::SetMin(Integer value) {
  if (value == min_) return;
  min_ = value;
  position_ = std::max(position_, min_);
  ApplyRange();
}

void TProgressBar::SetMax(Integer value) {
  if (value == max_) return;
  max_ = value;
  position_ = std::min(position_, max_);
  ApplyRange();
}

Integer TProgressBar::Position() {
  if (HandleAllocated()) position_ = static_cast<Integer>(::SendMessageA(Handle(), PBM_GETPOS, 0, 0));
  return position_;
}

void TProgressBar::SetPosition(Integer value) {
  // std::clamp needs a low bound not above the high one, hence the inner max; with Max below Min
  // the result is Min.
  position_ = std::clamp(value, min_, std::max(min_, max_));
  if (HandleAllocated()) ::SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetStep(Integer value) {
  step_ = value;
  if (HandleAllocated()) ::SendMessageA(Handle(), PBM_SETSTEP, static_cast<WPARAM>(step_), 0);
}

void TProgressBar::SetSmooth(bool value) {
  if (value == smooth_) return;
  smooth_ = value;
  RecreateWnd();
}

void TProgressBar::SetOrientation(TProgressBarOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  RecreateWnd();
}

void TProgressBar::StepIt() { StepBy(step_); }

void TProgressBar::StepBy(Integer delta) {
  Integer next = Position() + delta;
  // In a range of 0 to 100, 95 plus 10 gives 105 and wraps to 5. An overshoot longer than the
  // range is cut by SetPosition.
  if (next > max_) next = min_ + (next - max_);
  if (next < min_) next = min_;
  SetPosition(next);
}

}  // namespace tervane

#include "skin/engine/animation/HideTimer.h"

#include "platform/ui/windows/Application.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/timers/TimerClock.h"

namespace tervane {
namespace {

TacHideTimer*& TheFadeTimer() {
  static TacHideTimer* timer = nullptr;
  return timer;
}

// An interval the fade never reaches again: with no handler either, the worker stays held.
constexpr LongWord kIdleInterval = 0xFFFF;

}  // namespace

TacHideTimer::TacHideTimer(TComponent* owner) : TacThreadedTimer(owner) {}

TacHideTimer::~TacHideTimer() {
  if (TheFadeTimer() == this) TheFadeTimer() = nullptr;
  // Held before the window and pictures go; a tick the worker asked for meanwhile is dropped.
  SetOnTimer({});
}

void TacHideTimer::Start(TacFadeForm window, std::unique_ptr<TBitmap> image, Integer steps, TacAnimType kind,
                         Byte alpha) {
  stepIndex_ = 0;
  sourceImage_ = std::move(image);
  animForm_ = std::move(window);
  animKind_ = kind;
  SetInterval(kAnimationStepDelay);
  stepCount_ = steps;
  const Integer width = sourceImage_->Width();
  const Integer height = sourceImage_->Height();

  const HWND handle = animForm_->Handle();
  ::SetWindowLongPtrA(handle, GWL_EXSTYLE,
                      ::GetWindowLongPtrA(handle, GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_NOACTIVATE);
  PushLayeredFrame(handle, *sourceImage_, alpha);
  ::ShowWindow(handle, SW_SHOWNOACTIVATE);
  ::SetWindowPos(handle, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW);

  frameImage_ = std::make_unique<TBitmap>(width, height, pf32bit);
  frames_.emplace(width, height, steps, alpha, kind);
}

void TacHideTimer::EndFade() {
  SetInterval(kIdleInterval);
  SetOnTimer({});
  animForm_.reset();
  sourceImage_.reset();
  frameImage_.reset();
  frames_.reset();
}

void TacHideTimer::FadeStep(TObject*) {
  if (InStep || !frames_) return;
  if (stepIndex_ > stepCount_) {
    EndFade();
    return;
  }
  InStep = true;
  const TacAnimFrame frame = frames_->Next();
  // A fade copies its picture once; the zoom draws every frame.
  if (frame.Zoomed || animKind_ == atAero || stepIndex_ == 0) DrawAnimFrame(*frameImage_, *sourceImage_, frame);
  ++stepIndex_;
  InStep = false;
  // The last thing the step does: whoever sees the push may free this timer.
  PushLayeredFrame(animForm_->Handle(), *frameImage_, frame.Alpha);
}

TacHideTimer* FadeTimer() { return TheFadeTimer(); }

void StartFadeOut(TacFadeForm window, std::unique_ptr<TBitmap> image, Integer time, TacAnimType kind, Byte alpha) {
  if (TacHideTimer* timer = FadeTimer()) timer->EndFade();
  const Integer steps = AnimationStepCount(time);
  if (steps == 0 || window == nullptr || image == nullptr) return;  // both freed here

  if (FadeTimer() == nullptr) TheFadeTimer() = new TacHideTimer(Application);
  TacHideTimer* timer = FadeTimer();
  timer->Start(std::move(window), std::move(image), steps, kind, alpha);
  if (ThreadedTimerClock().ApplicationTerminating()) {
    // Ticks stop while the application terminates: the fade runs here, to its end.
    timer->SetOnTimer({});
    while (FadeTimer() == timer && timer->StepIndex() <= timer->StepCount()) {
      timer->FadeStep(timer);
      WaitAnimationFrame(kAnimationStepDelay);
    }
    if (FadeTimer() == timer) timer->FadeStep(timer);  // frees the window and pictures
    return;
  }
  timer->SetOnTimer(TNotifyEvent(timer, &TacHideTimer::FadeStep));
  timer->FadeStep(timer);
  if (FadeTimer() == timer) timer->SetEnabled(true);
}

}  // namespace tervane
